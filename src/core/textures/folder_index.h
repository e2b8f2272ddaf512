#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/textures/folder_tree.h"

namespace kestrin {

// Every name of one folder, in a table hashed on the names' lower case, so a name is looked up
// exactly or ignoring ASCII letter case in constant time however large the folder.
class FolderNames {
public:
    void Add(std::string_view name);
    void Remove(std::string_view name);
    // The byte-wise smallest name equal to name ignoring ASCII letter case.
    std::optional<std::string> FindIgnoringCase(std::string_view name) const;
    bool Holds(std::string_view name) const;
    // False when a name could not be kept (past 4 GB of names): an absent name may be there.
    bool Complete() const { return complete_; }

private:
    std::string_view NameAt(std::uint32_t offset) const;
    void Rebuild(std::size_t slotCount);
    template <typename Match>
    std::optional<std::string_view> Smallest(std::string_view name, Match match) const;

    std::string names_;                 // each name followed by a '\0'
    std::vector<std::uint32_t> table_;  // kEmpty, kRemoved, or a name's offset in names_
    std::size_t taken_ = 0;             // entries of table_ not kEmpty
    bool complete_ = true;
};

// Entries of folders looked up ignoring ASCII letter case, each folder read once. Listing a folder
// costs in proportion to what it holds, and a batch writes into one folder that grows with it.
//
// Snapshot: the listings are kept as they were read; for one texture check.
// Watched: the system reports every entry added to or removed from a folder read, and the listing
// follows, so one index serves every export of a run however the folders change meanwhile. Safe to
// share between threads.
class FolderIndex {
public:
    enum class Mode { Snapshot, Watched };

    explicit FolderIndex(Mode mode = Mode::Snapshot);
    ~FolderIndex();
    FolderIndex(const FolderIndex&) = delete;
    FolderIndex& operator=(const FolderIndex&) = delete;

    // False for a Watched index the system gave no change reports: it must not be kept past a check.
    bool StaysCurrent() const;

    // The name of an entry of folder equal to name ignoring ASCII letter case; the byte-wise smallest
    // when several are. nullopt when there is none or the folder cannot be read.
    std::optional<std::string> FindIgnoringCase(const std::filesystem::path& folder, std::string_view name);
    // Every entry of folder as it is listed now; nullopt when it is no folder that can be read.
    std::optional<FolderNames> NamesOf(const std::filesystem::path& folder);

    // Every file below root, for searching a texture library by file name. Kept like the
    // listings: for the check (Snapshot), or while no folder of the tree changes (Watched). nullptr
    // when root is no folder that can be read.
    std::shared_ptr<const FolderTree> TreeOf(const std::filesystem::path& root);

    // Folders read from the file system so far, for tests and benchmarks.
    std::size_t FolderReads() const;

private:
    struct Listing {
        dev_t device = 0;
        ino_t inode = 0;
        int watch = -1;
        FolderNames names;
    };

    struct Tree {
        std::shared_ptr<const FolderTree> tree;
        std::vector<int> watches;
    };

    Listing* ListingOf(const std::filesystem::path& folder);
    std::unique_ptr<Listing> Read(const std::filesystem::path& folder, dev_t device, ino_t inode);
    void TakeReports();
    void Forget(std::size_t at);
    void ForgetAll();
    void ForgetTree(std::size_t at);
    // A folder both listed and inside a tree has one watch, which goes with the last of them.
    bool WatchInUse(int watch) const;

    Mode mode_;
    int reports_ = -1;  // the change report channel of a Watched index
    std::vector<std::unique_ptr<Listing>> listings_;
    std::unique_ptr<Listing> unkept_;
    std::vector<Tree> trees_;  // the last used at the back
    std::size_t folderReads_ = 0;
    mutable std::mutex mutex_;
};

}  // namespace kestrin
