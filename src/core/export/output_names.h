#pragma once

#include <sys/types.h>

#include <array>
#include <filesystem>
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
// compressed model's ".gz" goes with it ("figure.obj.gz" and "figure.obz" give "figure.pov").
OutputFileNames DeriveOutputNames(std::string_view objFileName);

// The path without its extension, as DeriveOutputNames uses it.
std::string WithoutExtension(std::string_view path);

// The absolute path with "." and ".." and, as far as they exist, links resolved: two spellings
// of one file give one path.
std::filesystem::path ComparablePath(const std::string& name);

// What the same-file test compares of one name: the device and inode of the file it leads to
// when there is one (through links), else its comparable path. Taken once, it is compared with
// many names at the cost of one stat each.
class FileIdentity {
public:
    explicit FileIdentity(const std::string& name);
    bool SameAs(const FileIdentity& other) const;

private:
    bool exists_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::filesystem::path path_;
};

// One file by two names, in any spelling: one existing file (hard links and symbolic links
// included), or one comparable path (a dangling link taken to where it leads). The one same-file
// test of the program.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace kestrin
