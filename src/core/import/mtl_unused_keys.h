#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

// The keys of one library that no material setting takes, with how many materials wrote each,
// for one warning line per file instead of one per line.
class UnusedMtlKeys {
public:
    // The key of a line of material number `material` (from 1); a key counts once per material,
    // spelled as it was met first, letter case aside.
    void Add(std::string_view key, int material);
    bool Empty() const { return keys_.empty(); }
    // "unused MTL keys: Ps (3 materials), aniso (1)", in the order the keys were met.
    std::string Text() const;

private:
    struct Key {
        std::string spelling;
        int materials = 0;
        int lastMaterial = 0;
    };
    std::vector<Key> keys_;
};

}  // namespace kestrin
