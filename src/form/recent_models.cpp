/*
 * Keeps a bounded, newest-first list of paths in one vector. Paths are compared by their
 * normalised text, so adding, assigning and removing never touch the disk; only DropMissing does.
 */
#include "form/recent_models.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kestrin {
namespace {

// "/a/./b.obj" and "/a/b.obj" are one model.
bool SamePath(const std::string& a, const std::string& b) {
    // Purely lexical: symbolic links are not resolved, and the files need not exist.
    return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
}

}  // namespace

void RecentModels::Add(const std::string& path) {
    if (path.empty()) return;
    // Removing first keeps the list free of duplicates and lets the newest spelling of a path
    // replace the old one.
    Remove(path);
    items_.insert(items_.begin(), path);
    if (items_.size() > kCapacity) items_.resize(kCapacity);
}

void RecentModels::Assign(const std::vector<std::string>& paths) {
    items_.clear();
    for (const std::string& path : paths) {
        if (path.empty() || items_.size() == kCapacity) continue;
        const bool listed =
            std::any_of(items_.begin(), items_.end(), [&](const std::string& item) { return SamePath(item, path); });
        if (!listed) items_.push_back(path);
    }
}

bool RecentModels::Remove(const std::string& path) {
    const auto end =
        std::remove_if(items_.begin(), items_.end(), [&](const std::string& item) { return SamePath(item, path); });
    // Read before the erase, which invalidates the iterator.
    const bool removed = end != items_.end();
    items_.erase(end, items_.end());
    return removed;
}

bool RecentModels::DropMissing() {
    const auto end = std::remove_if(items_.begin(), items_.end(), [](const std::string& item) {
        std::error_code error;
        // With an error code the check returns false instead of throwing, so an unreachable path
        // is dropped, as is a folder.
        return !std::filesystem::is_regular_file(item, error);
    });
    const bool dropped = end != items_.end();
    items_.erase(end, items_.end());
    return dropped;
}

}  // namespace kestrin
