/*
 * Counts how many materials wrote each MTL key that no setting takes, and joins the counts into
 * one line of text.
 */
#include "core/import/mtl_unused_keys.h"

#include "core/text/ascii.h"
#include "core/text/fields.h"
#include "core/text/numbers.h"

namespace kestrin {

void UnusedMtlKeys::Add(std::string_view key, int material) {
    for (Key& known : keys_) {
        if (!EqualsIgnoringAsciiCase(known.spelling, key)) continue;
        // Only the latest material is remembered, so lines must come material by material: 1, 1, 2
        // counts two, but 1, 2, 1 would count three.
        if (known.lastMaterial != material) ++known.materials;
        known.lastMaterial = material;
        return;
    }
    // A stranger's file may hold any number of made-up keys; the line names the first ones.
    constexpr std::size_t kMostKeys = 64;
    constexpr std::size_t kLongestKey = 40;
    if (keys_.size() < kMostKeys) keys_.push_back({Bounded(key, kLongestKey), 1, material});
}

std::string UnusedMtlKeys::Text() const {
    std::string text = "unused MTL keys: ";
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (i > 0) text += ", ";
        text += keys_[i].spelling;
        text += " (";
        AppendInteger(text, keys_[i].materials);
        if (i == 0) text += keys_[i].materials == 1 ? " material" : " materials";
        text += ')';
    }
    return text;
}

}  // namespace kestrin
