#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kestrin {

// The models loaded last, newest first, each file once.
class RecentModels {
public:
    static constexpr std::size_t kCapacity = 8;

    const std::vector<std::string>& Items() const { return items_; }
    // To the front; a path naming a file already listed moves it there; the oldest beyond the
    // capacity goes.
    void Add(const std::string& path);
    // A list kept from an earlier run: empty and repeated entries are dropped, the capacity kept.
    void Assign(const std::vector<std::string>& paths);
    // True when it was listed.
    bool Remove(const std::string& path);
    // Those whose file is gone (moved, deleted, on a drive no longer there) leave the list; true
    // when any did.
    bool DropMissing();

private:
    std::vector<std::string> items_;
};

}  // namespace kestrin
