#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

// Distinct names in the order they were first added, found by hash: a model may use 100,000
// material names, too many to walk the list for each usemtl line. Open addressing over positions
// in the list, so a name costs one string and no node of its own.
class NameIndex {
public:
    // Adds name unless it is there already; true when it was added.
    bool Add(std::string_view name);
    bool Contains(std::string_view name) const { return PositionOf(name).has_value(); }
    // Where name is in Names(), if it is there.
    std::optional<std::size_t> PositionOf(std::string_view name) const;
    const std::vector<std::string>& Names() const { return names_; }

private:
    static constexpr std::uint32_t kEmpty = UINT32_MAX;

    // The slot that holds name, or the empty slot where it would go.
    std::size_t Find(std::string_view name, std::size_t hash) const;
    void Grow();

    std::vector<std::string> names_;
    std::vector<std::size_t> hashes_;   // of names_, so growing hashes nothing again
    std::vector<std::uint32_t> slots_;  // positions in names_; a power of two long, at most half full
};

}  // namespace kestrin
