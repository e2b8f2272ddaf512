#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

struct MaterialLibraryLookup {
    std::string path;                // the library to read; empty when none was found
    std::vector<std::string> tried;  // every path looked at, in order
};

// The places a mtllib line's text may mean, in the order they are tried: its first word (what the
// line means by the format), the whole text (Poser writes "mtllib Figure 1.mtl" for a figure saved
// as "Figure 1"), each with "\" read as a folder separator, then the base name beside the OBJ file
// for a Windows or Poser path that does not exist here. Relative names are taken from the OBJ's folder.
std::vector<std::string> MaterialLibraryCandidates(const std::string& objFileName, std::string_view lineText);

// The first candidate that is a file. Something of a candidate's name that is no readable file
// refuses the load (through MaterialFileExists) only when no other candidate is a file.
MaterialLibraryLookup FindMaterialLibrary(const std::string& objFileName, std::string_view lineText);

}  // namespace kestrin
