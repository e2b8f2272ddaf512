#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

// The five names WriteOutputFiles takes, full paths as the Output Files page holds them.
struct OutputFileNames {
    std::string obj;
    std::string pov;
    std::string geometryInclude;
    std::string materialInclude;
    std::string udo;
};

// One of the four outputs: where its name is, how errors and the summary name it, and whether
// POV-Ray reads it (the UDO file is Moray's).
struct OutputFileRole {
    std::string OutputFileNames::*name;
    std::string_view role;     // "the scene file is a folder"
    std::string_view logName;  // the summary's "POV file file stored in ..."
    bool readByPovray;
};

// The four outputs, in the order they are checked, written into the summary and put in place.
inline constexpr std::array<OutputFileRole, 4> kOutputFiles{{
    {&OutputFileNames::pov, "scene file", "POV file", true},
    {&OutputFileNames::geometryInclude, "geometry include file", "POV geometry include file", true},
    {&OutputFileNames::materialInclude, "material include file", "POV material include file", true},
    {&OutputFileNames::udo, "UDO file", "Moray UDO file", false},
}};

// The outputs an export writes, in that order: the UDO file only with withUdo.
std::vector<const std::string*> OutputNames(const OutputFileNames& names, bool withUdo);
// The three files a render reads.
std::vector<const std::string*> PovrayReadNames(const OutputFileNames& names);

// The four output names "Load..." proposes for an OBJ file: the same path with ".pov", ".inc",
// "_mat.inc" and ".udo" in place of its extension (a name without one gets them appended). The
// extension starts at the last "." after the last folder separator ("/", "\\" or a drive ":"); a
// compressed model's ".gz" goes with it ("figure.obj.gz" and "figure.obz" give "figure.pov"). The
// file name's letters beyond ASCII are spelled in ASCII (ToPlainAscii: "Müller.obj" gives
// "Mueller.pov"), since POV-Ray 3.7 opens no other name; the folder stays as it is.
OutputFileNames DeriveOutputNames(std::string_view objFileName);

// The first of the three files POV-Ray reads whose name POV-Ray 3.7 cannot open (a byte above 127):
// the scene's file name, or an include's name as the scene's include line gives it, from the
// scene's folder. Nothing when it opens all three. Derived names never meet it.
const OutputFileRole* UnopenableOutput(const OutputFileNames& names);

// The log line that says so, for a model whose file name is not plain ASCII; empty for one that is.
std::string PlainAsciiNote(std::string_view objFileName);

// The path without its extension, as DeriveOutputNames uses it.
std::string WithoutExtension(std::string_view path);

}  // namespace kestrin
