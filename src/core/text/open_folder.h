#pragma once

#include <dirent.h>

#include <filesystem>

namespace kestrin {

// A folder open for reading its entries, closed when it goes; Get() is null when it cannot be read.
class OpenFolder {
public:
    explicit OpenFolder(const std::filesystem::path& folder) : dir_(::opendir(folder.c_str())) {}
    ~OpenFolder() {
        if (dir_ != nullptr) ::closedir(dir_);
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    DIR* Get() const { return dir_; }

private:
    DIR* dir_;
};

}  // namespace kestrin
