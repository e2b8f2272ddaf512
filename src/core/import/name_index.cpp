/*
 * Keeps distinct names in a list and finds them through a table of list positions, probing slot
 * after slot from the hash. Adding grows the table first where needed, then one probe either meets
 * the name or yields the slot to fill.
 */
#include "core/import/name_index.h"

#include <functional>

namespace kestrin {

namespace {

std::size_t HashOf(std::string_view name) { return std::hash<std::string_view>{}(name); }

}  // namespace

std::size_t NameIndex::Find(std::string_view name, std::size_t hash) const {
    // The length is a power of two, so length - 1 masks a hash to a slot. An empty table would
    // break this; callers grow it or return first.
    const std::size_t mask = slots_.size() - 1;
    // The loop ends because at least half the slots stay empty.
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t position = slots_[slot];
        if (position == kEmpty || (hashes_[position] == hash && names_[position] == name)) return slot;
    }
}

bool NameIndex::Add(std::string_view name) {
    // Growing moves slots, so it must precede Find. Sixteen slots take 8 names; the ninth makes 18
    // > 16 and doubles them.
    if ((names_.size() + 1) * 2 > slots_.size()) Grow();
    const std::size_t hash = HashOf(name);
    const std::size_t slot = Find(name, hash);
    if (slots_[slot] != kEmpty) return false;
    slots_[slot] = static_cast<std::uint32_t>(names_.size());
    names_.emplace_back(name);
    hashes_.push_back(hash);
    return true;
}

std::optional<std::size_t> NameIndex::PositionOf(std::string_view name) const {
    if (slots_.empty()) return std::nullopt;
    const std::uint32_t position = slots_[Find(name, HashOf(name))];
    if (position == kEmpty) return std::nullopt;
    return position;
}

void NameIndex::Grow() {
    const std::size_t size = slots_.empty() ? 16 : slots_.size() * 2;
    slots_.assign(size, kEmpty);
    const std::size_t mask = size - 1;
    for (std::size_t position = 0; position < names_.size(); ++position) {
        // The names are distinct already, so the first empty slot will do without comparing.
        std::size_t slot = hashes_[position] & mask;
        while (slots_[slot] != kEmpty) slot = (slot + 1) & mask;
        slots_[slot] = static_cast<std::uint32_t>(position);
    }
}

}  // namespace kestrin
