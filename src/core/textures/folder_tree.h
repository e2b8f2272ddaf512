#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

// Every file below one folder, read once, so an image named only by its file name (or by a path
// from another machine) is found wherever it lies in a texture library. The walk is bounded: at
// most kMostDepth folders deep and kMostFolders folders in all; each folder is read once however
// links reach it, and a link is followed only to a folder inside the tree, so a loop or a link to
// elsewhere on the disk costs nothing.
class FolderTree {
public:
    static constexpr std::size_t kMostDepth = 12;
    static constexpr std::size_t kMostFolders = 4096;
    struct Bounds {
        std::size_t depth;    // folders below the root
        std::size_t folders;  // the root included
    };

    // Told each folder before it is read; false gives up the walk (the tree is then not made).
    using FolderSeen = std::function<bool(const std::filesystem::path& folder)>;

    // nullptr when root is no folder that can be read.
    static std::unique_ptr<FolderTree> Walk(const std::filesystem::path& root, const FolderSeen& seen = {},
                                            Bounds bounds = {kMostDepth, kMostFolders});

    const std::filesystem::path& Root() const { return root_; }
    dev_t Device() const { return device_; }
    ino_t Inode() const { return inode_; }
    // The walk stopped at a bound: files beyond it are not known.
    bool Cut() const { return cut_; }

    // The file whose path ends in the most of parts (the folders and file name of a stored name),
    // compared ignoring ASCII letter case; at least the file name must match. Of equals, the one
    // nearest the root, then the byte-wise smallest path.
    std::optional<std::filesystem::path> Find(std::span<const std::string_view> parts) const;

private:
    struct File {
        std::string path;  // below the root, '/' between the parts
        std::size_t depth;
    };

    std::filesystem::path root_;
    std::vector<std::string> rootParts_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool cut_ = false;
    std::vector<File> files_;
    // Indices into files_, sorted on the lower-case file name.
    std::vector<std::size_t> byName_;
    std::vector<std::string> lowerNames_;  // parallel to files_
};

}  // namespace kestrin
