/*
 * Answers what a folder holds, ignoring ASCII case where asked, and keeps what it read so that
 * later questions need no new read. A question for names or a tree takes the mutex, applies the
 * waiting inotify reports, and only then looks for a kept entry by device and inode, reading the
 * folder anew if there is none. Reports patch a listing in place but drop a whole tree. Listings
 * and trees can share one watch, so a watch given up with a kept entry is removed only when no
 * other holder is left.
 */
#include "core/textures/folder_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/text/ascii.h"
#include "core/text/open_folder.h"

namespace kestrin {

namespace {

// Enough for a run's output, model and texture folders; past it the least recently used goes.
constexpr std::size_t kMostFolders = 64;
// Texture libraries: a run's content folders and the folders the user adds.
constexpr std::size_t kMostTrees = 16;

constexpr std::uint32_t kEntryAdded = IN_CREATE | IN_MOVED_TO;
// A rename inside a folder is reported as a removal and an addition, so "a.png" renamed to "A.png"
// leaves just the new spelling.
constexpr std::uint32_t kEntryRemoved = IN_DELETE | IN_MOVED_FROM;
// The system sends IN_UNMOUNT and IN_IGNORED unasked, which is why the watch masks below name only
// IN_DELETE_SELF.
constexpr std::uint32_t kFolderGone = IN_DELETE_SELF | IN_UNMOUNT | IN_IGNORED;

// A search stops at kEmpty but must walk on past kRemoved, since names added later may lie behind
// it.
constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
constexpr std::uint32_t kRemoved = 0xFFFFFFFE;
// Offsets stay below the two marks.
constexpr std::size_t kMostNameBytes = 0xFFFF0000;

// Spellings that differ only in ASCII case hash alike, so they all lie on one probe run and a
// single walk meets every one of them.
std::uint64_t HashIgnoringCase(std::string_view name) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(ToLowerAscii(c));
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

// The view ends at the NUL that Add stores after each name. It points into names_, so adding a
// name or rebuilding can invalidate it.
std::string_view FolderNames::NameAt(std::uint32_t offset) const { return std::string_view(names_.data() + offset); }

// slotCount must be a power of two, for the masks, and leave room for every live name at under
// half full; otherwise Add would start another rebuild from inside this one.
void FolderNames::Rebuild(std::size_t slotCount) {
    std::string oldNames;
    oldNames.swap(names_);
    std::vector<std::uint32_t> oldTable(slotCount, kEmpty);
    oldTable.swap(table_);
    taken_ = 0;
    for (const std::uint32_t offset : oldTable) {
        if (offset != kEmpty && offset != kRemoved) Add(std::string_view(oldNames.data() + offset));
    }
}

void FolderNames::Add(std::string_view name) {
    // At most half the slots are ever taken, removed ones included, so every probe meets an empty
    // slot and ends. With 32 of 64 taken, the next name gives 66 > 64 and rebuilds: 32 live names
    // need 132 slots, so the table grows to 256. With only 10 live, 44 are needed and it stays at
    // 64. The first name finds no table and makes one of 64.
    if ((taken_ + 1) * 2 > table_.size()) {
        // Dropped names go too, so a folder whose files come and go keeps a table its own size.
        std::size_t live = 0;
        for (const std::uint32_t offset : table_) live += offset != kEmpty && offset != kRemoved;
        std::size_t count = 64;
        while (count < (live + 1) * 4) count *= 2;
        Rebuild(count);
    }
    if (names_.size() + name.size() + 1 > kMostNameBytes) {
        // The name is left out, and the flag records that the listing lacks something.
        complete_ = false;
        return;
    }
    const std::size_t mask = table_.size() - 1;
    std::size_t free = table_.size();
    for (std::size_t at = HashIgnoringCase(name) & mask;; at = (at + 1) & mask) {
        const std::uint32_t offset = table_[at];
        if (offset == kEmpty) {
            if (free == table_.size()) {
                // Only an empty slot raises taken_; a reused removed slot was counted when it was
                // first filled.
                free = at;
                ++taken_;
            }
            break;
        }
        if (offset == kRemoved) {
            // The first removed slot is remembered, but the walk goes on to an empty one, as the
            // same name may still follow.
            if (free == table_.size()) free = at;
        } else if (NameAt(offset) == name) {
            return;
        }
    }
    table_[free] = static_cast<std::uint32_t>(names_.size());
    names_.append(name);
    names_.push_back('\0');
}

// Matches the exact spelling and does nothing for an unknown name. The bytes stay in names_ until
// the next rebuild.
void FolderNames::Remove(std::string_view name) {
    if (table_.empty()) return;
    const std::size_t mask = table_.size() - 1;
    for (std::size_t at = HashIgnoringCase(name) & mask; table_[at] != kEmpty; at = (at + 1) & mask) {
        if (table_[at] != kRemoved && NameAt(table_[at]) == name) {
            // Marking the slot empty instead would cut off the names further along the run.
            table_[at] = kRemoved;
            return;
        }
    }
}

// Picks the smallest match in byte order, so the answer does not depend on the order the folder
// was read in: with "wood.png" and "Wood.png" present, "WOOD.PNG" finds "Wood.png". match may
// accept only names equal to name but for ASCII case, as others hash elsewhere.
template <typename Match>
std::optional<std::string_view> FolderNames::Smallest(std::string_view name, Match match) const {
    if (table_.empty()) return std::nullopt;
    std::optional<std::string_view> best;
    const std::size_t mask = table_.size() - 1;
    for (std::size_t at = HashIgnoringCase(name) & mask; table_[at] != kEmpty; at = (at + 1) & mask) {
        if (table_[at] == kRemoved) continue;
        const std::string_view candidate = NameAt(table_[at]);
        if (match(candidate) && (!best || candidate < *best)) best = candidate;
    }
    return best;
}

std::optional<std::string> FolderNames::FindIgnoringCase(std::string_view name) const {
    const auto best =
        Smallest(name, [name](std::string_view candidate) { return EqualsIgnoringAsciiCase(candidate, name); });
    return best ? std::optional<std::string>(std::string(*best)) : std::nullopt;
}

bool FolderNames::Holds(std::string_view name) const {
    return Smallest(name, [name](std::string_view candidate) { return candidate == name; }).has_value();
}

FolderIndex::FolderIndex(Mode mode) : mode_(mode) {
    // Non-blocking, so that TakeReports can read until nothing is left without hanging the
    // question that called it.
    if (mode_ == Mode::Watched) reports_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

FolderIndex::~FolderIndex() {
    if (reports_ >= 0) ::close(reports_);
}

bool FolderIndex::StaysCurrent() const { return mode_ == Mode::Snapshot || reports_ >= 0; }

std::size_t FolderIndex::FolderReads() const {
    std::lock_guard lock(mutex_);
    return folderReads_;
}

std::optional<std::string> FolderIndex::FindIgnoringCase(const std::filesystem::path& folder, std::string_view name) {
    std::lock_guard lock(mutex_);
    const Listing* listing = ListingOf(folder);
    if (listing == nullptr || name.find('\0') != std::string_view::npos) return std::nullopt;
    return listing->names.FindIgnoringCase(name);
}

std::optional<FolderNames> FolderIndex::NamesOf(const std::filesystem::path& folder) {
    std::lock_guard lock(mutex_);
    const Listing* listing = ListingOf(folder);
    if (listing == nullptr) return std::nullopt;
    // A copy, which the caller can use after the lock is released and the listing has changed or
    // gone.
    return listing->names;
}

std::shared_ptr<const FolderTree> FolderIndex::TreeOf(const std::filesystem::path& root) {
    std::lock_guard lock(mutex_);
    TakeReports();
    struct stat status {};
    if (::stat(root.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return nullptr;
    for (auto at = trees_.begin(); at != trees_.end(); ++at) {
        // The path counts too: the same folder reached by another spelling of root gets a tree of
        // its own.
        if (at->tree->Device() == status.st_dev && at->tree->Inode() == status.st_ino && at->tree->Root() == root) {
            // Moves the hit to the back and keeps the order of the rest: A, B, C becomes B, C, A
            // when A is asked for. The caller's shared pointer keeps the tree alive after it is
            // dropped here.
            std::rotate(at, at + 1, trees_.end());
            return trees_.back().tree;
        }
    }
    Tree kept;
    bool watched = true;
    // Watched before each folder is read, so no change between the two goes unreported.
    auto watch = [&](const std::filesystem::path& folder) {
        ++folderReads_;
        if (reports_ < 0) return true;
        const int added =
            ::inotify_add_watch(reports_, folder.c_str(), kEntryAdded | kEntryRemoved | IN_DELETE_SELF | IN_ONLYDIR);
        if (added < 0) {
            // inotify returns the same descriptor for a folder already watched, so one reached
            // twice is noted once.
            watched = false;
        } else if (std::find(kept.watches.begin(), kept.watches.end(), added) == kept.watches.end()) {
            kept.watches.push_back(added);
        }
        return true;
    };
    kept.tree = FolderTree::Walk(root, watch);
    if (!kept.tree || (mode_ == Mode::Watched && !watched)) {
        // Without a watch on every folder the tree would go stale: it answers this question only.
        for (const int w : kept.watches) {
            // kept is not in trees_ yet, so this finds only other holders of the watch.
            if (!WatchInUse(w)) ::inotify_rm_watch(reports_, w);
        }
        return kept.tree;
    }
    if (trees_.size() >= kMostTrees) ForgetTree(0);
    trees_.push_back(std::move(kept));
    return trees_.back().tree;
}

// Null when the folder is missing or cannot be read. The pointer holds only under the lock and
// until the next call, which may drop or replace the listing.
FolderIndex::Listing* FolderIndex::ListingOf(const std::filesystem::path& folder) {
    TakeReports();
    // Known by what the path names now, so a folder renamed or replaced under the same path is
    // never answered from the old one.
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return nullptr;
    // The last used at the back, so a batch's output folder stays when model folders come and go.
    for (auto at = listings_.begin(); at != listings_.end(); ++at) {
        if ((*at)->device == status.st_dev && (*at)->inode == status.st_ino) {
            std::rotate(at, at + 1, listings_.end());
            return listings_.back().get();
        }
    }
    if (listings_.size() >= kMostFolders) Forget(0);
    std::unique_ptr<Listing> listing = Read(folder, status.st_dev, status.st_ino);
    if (!listing) return nullptr;
    // Without a watch this listing would go stale: it answers this question only.
    if (mode_ == Mode::Watched && listing->watch < 0) {
        // Held here so that the returned pointer outlives this call; the next unkept listing
        // replaces it.
        unkept_ = std::move(listing);
        return unkept_.get();
    }
    listings_.push_back(std::move(listing));
    return listings_.back().get();
}

std::unique_ptr<FolderIndex::Listing> FolderIndex::Read(const std::filesystem::path& folder, dev_t device,
                                                        ino_t inode) {
    auto listing = std::make_unique<Listing>();
    listing->device = device;
    listing->inode = inode;
    // Watched before it is read, so no change between the two goes unreported.
    if (reports_ >= 0) {
        listing->watch =
            ::inotify_add_watch(reports_, folder.c_str(), kEntryAdded | kEntryRemoved | IN_DELETE_SELF | IN_ONLYDIR);
    }
    const OpenFolder entries(folder);
    struct stat status {};
    // The path may have come to name another folder since the caller's stat, so the opened folder
    // must be the very one the listing is filed under.
    const bool same = entries.Get() != nullptr && ::fstat(::dirfd(entries.Get()), &status) == 0 &&
                      status.st_dev == device && status.st_ino == inode;
    // readdir returns null both at the end and on failure; only errno tells them apart, and a
    // listing cut short must not be returned.
    errno = 0;
    if (same) {
        ++folderReads_;
        while (const dirent* entry = ::readdir(entries.Get())) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") listing->names.Add(name);
        }
    }
    if (errno != 0 || !same) {
        if (listing->watch >= 0) ::inotify_rm_watch(reports_, listing->watch);
        return nullptr;
    }
    return listing;
}

void FolderIndex::TakeReports() {
    if (reports_ < 0) return;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t size = ::read(reports_, buffer, sizeof buffer);
        if (size <= 0) {
            if (size < 0 && errno == EINTR) continue;
            return;  // nothing more for now (EAGAIN), or the channel failed and nothing can be trusted
        }
        for (ssize_t at = 0; at < size;) {
            inotify_event event{};
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + static_cast<ssize_t>(sizeof event);
            // event.len counts the NUL padding after the name: a 16-byte header with a len of 16
            // puts the next report 32 bytes on, and strnlen below cuts the padding off.
            at += static_cast<ssize_t>(sizeof event + event.len);
            // The queue ran over and reports were lost, so any kept entry may be out of date.
            if ((event.mask & IN_Q_OVERFLOW) != 0) {
                ForgetAll();
                continue;
            }
            const int watch = event.wd;
            // Any change below a tree sends the tree: it is walked again when next asked.
            for (std::size_t t = trees_.size(); t-- > 0;) {
                std::vector<int>& watches = trees_[t].watches;
                const auto found = std::find(watches.begin(), watches.end(), watch);
                if (found == watches.end()) continue;
                if ((event.mask & IN_IGNORED) != 0) watches.erase(found);  // the system dropped it already
                ForgetTree(t);
            }
            const auto listing = std::find_if(listings_.begin(), listings_.end(),
                                              [watch](const std::unique_ptr<Listing>& l) { return l->watch == watch; });
            // Reports for a watch already given up, such as the IN_IGNORED that its removal
            // causes, end here.
            if (listing == listings_.end()) continue;
            if ((event.mask & kFolderGone) != 0) {
                if ((event.mask & IN_IGNORED) != 0) (*listing)->watch = -1;  // the system dropped it already
                Forget(static_cast<std::size_t>(listing - listings_.begin()));
            } else if (event.len > 0) {
                const std::string_view entry(name, ::strnlen(name, event.len));
                // A file created between the watch and the read is both listed and reported; Add
                // passes over the second.
                if ((event.mask & kEntryAdded) != 0) (*listing)->names.Add(entry);
                if ((event.mask & kEntryRemoved) != 0) (*listing)->names.Remove(entry);
            }
        }
    }
}

void FolderIndex::Forget(std::size_t at) {
    const int watch = listings_[at]->watch;
    listings_.erase(listings_.begin() + static_cast<std::ptrdiff_t>(at));
    // Asked after the erase, so the listing does not count as a holder of its own watch.
    if (watch >= 0 && !WatchInUse(watch)) ::inotify_rm_watch(reports_, watch);
}

void FolderIndex::ForgetTree(std::size_t at) {
    // Taken out first, because erasing the tree destroys its list while the watches still have to
    // be checked.
    const std::vector<int> watches = std::move(trees_[at].watches);
    trees_.erase(trees_.begin() + static_cast<std::ptrdiff_t>(at));
    for (const int watch : watches) {
        if (!WatchInUse(watch)) ::inotify_rm_watch(reports_, watch);
    }
}

bool FolderIndex::WatchInUse(int watch) const {
    for (const auto& listing : listings_) {
        if (listing->watch == watch) return true;
    }
    for (const Tree& tree : trees_) {
        if (std::find(tree.watches.begin(), tree.watches.end(), watch) != tree.watches.end()) return true;
    }
    return false;
}

void FolderIndex::ForgetAll() {
    while (!listings_.empty()) Forget(listings_.size() - 1);
    while (!trees_.empty()) ForgetTree(trees_.size() - 1);
}

}  // namespace kestrin
