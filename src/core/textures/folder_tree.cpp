/*
 * Walks a folder tree breadth first and answers later searches from memory. Walk collects the
 * files, then builds lowerNames_ and the sorted byName_ over them; Find uses a binary search there
 * to reach the files sharing a name and ranks them by how much of the wanted path they match.
 * byName_ holds positions in files_, so files_ must keep its order once the index is built. Find
 * does not look at the disk, so a file it returns may have gone since the walk.
 */
#include "core/textures/folder_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <set>
#include <system_error>
#include <utility>

#include "core/text/ascii.h"
#include "core/text/open_folder.h"
#include "core/text/progress_sink.h"

namespace kestrin {

namespace {

namespace fs = std::filesystem;

// Changes only A to Z and leaves other bytes, such as those of UTF-8 letters, as they are. Walk
// and Find must fold names the same way, or the binary search misses files.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// Compares whole path parts, so /lib/tex2 is not inside /lib/tex although the text begins alike. A
// folder counts as inside itself.
bool IsInside(const fs::path& path, const fs::path& folder) {
    const auto [mismatch, ignored] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return mismatch == folder.end();
}

// The parts of a path below the root as '/' separated text, in order.
std::vector<std::string_view> Split(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        // The loop runs one step past the end so that the last part is closed too. Empty parts are
        // dropped: "a//b" gives "a" and "b". The parts are views into path, which must outlive
        // them.
        if (i == path.size() || path[i] == '/') {
            if (i > start) parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

}  // namespace

std::unique_ptr<FolderTree> FolderTree::Walk(const fs::path& root, const FolderSeen& seen, Bounds bounds) {
    struct stat status {};
    if (::stat(root.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return nullptr;
    std::error_code error;
    const fs::path inside = fs::canonical(root, error);
    if (error) return nullptr;
    std::unique_ptr<FolderTree> tree(new FolderTree());
    // The root is kept as the caller spelled it, so Find returns paths under that spelling; the
    // canonical form serves only to test links.
    tree->root_ = root;
    tree->device_ = status.st_dev;
    tree->inode_ = status.st_ino;
    for (const fs::path& part : fs::absolute(root, error).lexically_normal()) {
        if (!part.empty() && part != "/") tree->rootParts_.push_back(part.string());
    }

    struct Pending {
        std::string relative;
        std::size_t depth;
    };
    // Device and inode identify a folder whatever path leads to it, which is what ends a loop of
    // links.
    std::set<std::pair<dev_t, ino_t>> visited{{status.st_dev, status.st_ino}};
    std::deque<Pending> pending{{std::string(), 0}};
    while (!pending.empty()) {
        const Pending at = std::move(pending.front());
        pending.pop_front();
        const fs::path folder = at.relative.empty() ? root : root / at.relative;
        if (seen && !seen(folder)) return nullptr;
        const OpenFolder entries(folder);
        if (entries.Get() == nullptr) continue;
        const int fd = ::dirfd(entries.Get());
        while (const dirent* entry = ::readdir(entries.Get())) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            std::string relative = at.relative.empty() ? std::string(name) : at.relative + "/" + std::string(name);
            // The entry as a link leads: a link to a file is that file.
            struct stat target {};
            if (::fstatat(fd, entry->d_name, &target, 0) != 0) continue;
            if (S_ISREG(target.st_mode)) {
                tree->files_.push_back({std::move(relative), at.depth + 1});
                continue;
            }
            if (!S_ISDIR(target.st_mode)) continue;
            if (!visited.insert({target.st_dev, target.st_ino}).second) continue;
            // A real subfolder of a folder in the tree is inside by itself. Only a link, or an
            // entry whose type the file system does not tell, has to be resolved and checked.
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                const fs::path resolved = fs::canonical(folder / std::string(name), error);
                if (error || !IsInside(resolved, inside)) continue;
            }
            // With a depth bound of 12, a folder 12 levels below the root is still read and one at
            // 13 sets cut_. The walk goes on, so files in folders already queued are still
            // collected.
            if (at.depth + 1 > bounds.depth || visited.size() > bounds.folders) {
                tree->cut_ = true;
                continue;
            }
            pending.push_back({std::move(relative), at.depth + 1});
        }
    }
    tree->lowerNames_.reserve(tree->files_.size());
    for (const File& file : tree->files_) tree->lowerNames_.push_back(Lower(Split(file.path).back()));
    tree->byName_.resize(tree->files_.size());
    for (std::size_t i = 0; i < tree->byName_.size(); ++i) tree->byName_[i] = i;
    // Files with equal names end up side by side in no particular order; Find settles ties itself.
    std::sort(tree->byName_.begin(), tree->byName_.end(),
              [&](std::size_t a, std::size_t b) { return tree->lowerNames_[a] < tree->lowerNames_[b]; });
    return tree;
}

std::optional<fs::path> FolderTree::Find(std::span<const std::string_view> parts) const {
    if (parts.empty()) return std::nullopt;
    const std::string name = Lower(parts.back());
    const auto first = std::lower_bound(byName_.begin(), byName_.end(), name,
                                        [&](std::size_t at, const std::string& n) { return lowerNames_[at] < n; });
    const File* best = nullptr;
    std::size_t bestMatched = 0;
    for (auto at = first; at != byName_.end() && lowerNames_[*at] == name; ++at) {
        const File& file = files_[*at];
        // The whole path, the root's own folders included, compared from its end.
        std::vector<std::string_view> whole(rootParts_.begin(), rootParts_.end());
        for (std::string_view part : Split(file.path)) whole.push_back(part);
        // For the parts "tex", "wood.png" and the root /lib/tex, the file "wood.png" matches 2
        // because the root's own "tex" counts, while "old/wood.png" matches 1, so the first wins.
        std::size_t matched = 0;
        while (matched < parts.size() && matched < whole.size() &&
               EqualsIgnoringAsciiCase(parts[parts.size() - 1 - matched], whole[whole.size() - 1 - matched])) {
            ++matched;
        }
        const bool better = best == nullptr || matched > bestMatched ||
                            (matched == bestMatched &&
                             (file.depth < best->depth || (file.depth == best->depth && file.path < best->path)));
        if (better) {
            best = &file;
            bestMatched = matched;
        }
    }
    if (best == nullptr) return std::nullopt;
    return root_ / best->path;
}

}  // namespace kestrin
