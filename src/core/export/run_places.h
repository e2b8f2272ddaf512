#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace kestrin {

// Each model entry's place in one run's own list, or kNoPlace. Sized by the run, not the model: every
// worker that writes runs holds one per kind, and a table over all of a large model's entries would
// cost tens of megabytes a worker. The entries a run uses mostly lie close together, so a table over
// their span is direct; a run spread across the model gets an open-addressing table of its size.
class RunPlaces {
public:
    static constexpr std::uint32_t kNoPlace = std::numeric_limits<std::uint32_t>::max();

    // For a run whose entries lie in first..last and are looked up at most `uses` times; every
    // place starts as kNoPlace. An empty run has last < first.
    void Reset(std::size_t first, std::size_t last, std::size_t uses) {
        first_ = first;
        const std::size_t span = last >= first ? last - first + 1 : 0;
        direct_ = span <= 4 * uses + kSmallSpan;
        if (direct_) {
            places_.assign(span, kNoPlace);
            return;
        }
        const std::size_t size = std::bit_ceil(std::max<std::size_t>(2 * uses, 16));
        shift_ = 64 - std::countr_zero(size);
        keys_.assign(size, kNoKey);
        places_.assign(size, kNoPlace);
    }

    // The place of `entry`, which lies in the span given to Reset; set it when it is kNoPlace.
    std::uint32_t& operator[](std::size_t entry) {
        if (direct_) return places_[entry - first_];
        const std::size_t mask = keys_.size() - 1;
        // Fibonacci hashing spreads dense entries over the table.
        std::size_t slot = static_cast<std::size_t>((static_cast<std::uint64_t>(entry) * kGolden) >> shift_);
        while (keys_[slot] != entry && keys_[slot] != kNoKey) slot = (slot + 1) & mask;
        keys_[slot] = entry;
        return places_[slot];
    }

    // The place of an entry looked up before, or kNoPlace.
    std::uint32_t At(std::size_t entry) const {
        if (direct_) return places_[entry - first_];
        const std::size_t mask = keys_.size() - 1;
        std::size_t slot = static_cast<std::size_t>((static_cast<std::uint64_t>(entry) * kGolden) >> shift_);
        while (keys_[slot] != entry && keys_[slot] != kNoKey) slot = (slot + 1) & mask;
        return keys_[slot] == entry ? places_[slot] : kNoPlace;
    }

private:
    static constexpr std::size_t kSmallSpan = 1024;
    static constexpr std::size_t kNoKey = std::numeric_limits<std::size_t>::max();
    static constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;

    std::size_t first_ = 0;
    bool direct_ = true;
    int shift_ = 60;
    std::vector<std::size_t> keys_;
    std::vector<std::uint32_t> places_;
};

}  // namespace kestrin
