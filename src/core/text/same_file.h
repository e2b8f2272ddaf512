#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace kestrin {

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
