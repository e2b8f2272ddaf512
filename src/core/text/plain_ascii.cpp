/*
 * Turns text of uncertain encoding into ASCII in one pass from left to right. ToPlainAscii copies
 * bytes below 128 and asks Utf8Length about any other position, which either decodes a whole
 * character or reports 0. The code point, or the raw byte when decoding failed, then goes through
 * SpelledInAscii, so both encodings share one table.
 */
#include "core/text/plain_ascii.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace kestrin {

namespace {

// U+00C0 to U+00FF in ASCII; "_" for the two that are no letters (multiplication and division).
// clang-format off
constexpr std::string_view kLatin1Letters[64] = {
    "A", "A", "A", "A", "Ae", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
    "D", "N", "O", "O", "O", "O", "Oe", "_", "O", "U", "U", "U", "Ue", "Y", "Th", "ss",
    "a", "a", "a", "a", "ae", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "d", "n", "o", "o", "o", "o", "oe", "_", "o", "u", "u", "u", "ue", "y", "th", "y",
};
// clang-format on

std::string_view SpelledInAscii(std::uint32_t codePoint) {
    // The range check keeps the index within 0 to 63: 0xFC gives 60, which holds "ue".
    if (codePoint >= 0xC0 && codePoint <= 0xFF) return kLatin1Letters[codePoint - 0xC0];
    return "_";
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 character at text[at] (a byte above 127), with its code
// point; 0 when the bytes there are no such character.
std::size_t Utf8Length(std::string_view text, std::size_t at, std::uint32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    std::uint32_t least = 0;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, and leads above 0xF4 only values
    // beyond 0x10FFFF, so they fall through to 0 like stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
        least = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if (!IsContinuation(next)) return 0;
        codePoint = codePoint << 6 | (next & 0x3Fu);
    }
    // Rejects what the bit patterns alone let through: E0 80 80 decodes to 0, below the 0x800 a
    // three-byte form must reach, and ED A0 80 to the surrogate 0xD800.
    if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

bool IsPlainAscii(std::string_view text) {
    // Where char is signed, bytes above 127 are negative and would pass the comparison without the
    // cast.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string ToPlainAscii(std::string_view text) {
    std::string ascii;
    ascii.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c < 0x80) {
            ascii += static_cast<char>(c);
            ++at;
            continue;
        }
        std::uint32_t codePoint = 0;
        const std::size_t length = Utf8Length(text, at, codePoint);
        // The bytes C3 BC decode to 3 << 6 | 0x3C = 0xFC, and a lone byte FC is looked up as
        // itself, so both give "ue".
        ascii += SpelledInAscii(length > 0 ? codePoint : c);
        // A failed decode still advances by one byte, so the loop ends and the bytes after a
        // broken lead are each examined afresh.
        at += std::max<std::size_t>(length, 1);
    }
    return ascii;
}

}  // namespace kestrin
