#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/text/fields.h"
#include "core/text/numbers.h"

namespace kestrin {

// The text of an OBJ or MTL line as the readers see it: outer blanks and control codes gone, tabs
// turned into blanks. A line without a tab is only trimmed; the scratch buffer keeps its capacity
// from line to line.
class LineCleaner {
public:
    std::string_view Clean(std::string_view raw) {
        if (std::memchr(raw.data(), '\t', raw.size()) == nullptr) return TrimControls(raw);
        scratch_.assign(raw);
        TabsToSpaces(scratch_);
        return scratch_;
    }

private:
    std::string scratch_;
};

// The 32-bit value of a parsed number field. A value beyond the 32-bit range refuses the load, so no
// infinity ever reaches an output file.
[[noreturn]] void RefuseFloat32(std::string_view field, const std::string& file, std::uint64_t line);
inline float CheckedFloat32(const ParsedNumber& parsed, std::string_view field, const std::string& file,
                            std::uint64_t line) {
    const float value = ToFloat32(parsed.value);
    // An infinite or NaN float fails this comparison too.
    if (parsed.outOfRange || !(value >= -3.4028235e38f && value <= 3.4028235e38f)) RefuseFloat32(field, file, line);
    return value;
}

inline bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

// Keyword and the text after it of a trimmed line whose tabs are still in. Tabs separate here as
// blanks would after cleaning, so value lines (nearly all of a file) need no copy; lines whose text
// is taken as a name are cleaned first.
struct KeywordLine {
    std::string_view keyword;
    std::string_view rest;
};

inline KeywordLine SplitKeyword(std::string_view trimmed) {
    std::size_t end = 0;
    while (end < trimmed.size() && !IsSeparator(trimmed[end])) ++end;
    return {trimmed.substr(0, end), trimmed.substr(end)};
}

// Field 1 of a cleaned line.
inline std::string_view KeywordOf(std::string_view line) { return line.substr(0, line.find(' ')); }

// Everything after field 1, blanks included.
inline std::string_view TextAfterKeyword(std::string_view line) {
    const std::size_t blank = line.find(' ');
    return blank == std::string_view::npos ? std::string_view{} : line.substr(blank);
}

// True when keyword equals upper (written in upper case) in any letter case.
inline bool KeywordIs(std::string_view keyword, std::string_view upper) {
    if (keyword.size() != upper.size()) return false;
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        char c = keyword[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i]) return false;
    }
    return true;
}

// Walks the non-empty fields of a text, in order, separated by blanks or tabs: exporters pad with
// two blanks, and reading an empty field as 0 would shift every value after it. A number is read
// where its field starts and only the field's tail is skipped, so each byte is looked at once.
class ValueCursor {
public:
    explicit ValueCursor(std::string_view text) : text_(text) {}

    // Moves to the start of the next field; false when none is left.
    bool NextField() {
        while (pos_ < text_.size() && IsSeparator(text_[pos_])) ++pos_;
        return pos_ < text_.size();
    }

    // The text from the current position to the end of the line.
    std::string_view Rest() const { return text_.substr(pos_); }

    // Moves past consumed characters and then past the end of the current field or corner part.
    // Returns the text passed over.
    std::string_view Advance(std::size_t consumed, char alsoStopAt = ' ') {
        const std::size_t start = pos_;
        pos_ += consumed;
        while (pos_ < text_.size() && !IsSeparator(text_[pos_]) && text_[pos_] != alsoStopAt) ++pos_;
        return text_.substr(start, pos_ - start);
    }

    // True, and moves past it, when the current character is c.
    bool Take(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // The next field read as a 32-bit number; 0 when no field is left.
    float NextFloat(const std::string& file, std::uint64_t line) {
        if (!NextField()) return 0;
        const ParsedNumber parsed = ParseNumber(Rest());
        const std::string_view field = Advance(parsed.length);
        return CheckedFloat32(parsed, field, file, line);
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// The high bit of each byte of word that equals the byte repeated in pattern (exact: no borrow
// between bytes).
inline std::uint64_t EqualBytes(std::uint64_t word, std::uint64_t pattern) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t diff = word ^ pattern;
    return ~(((diff & kLow7) + kLow7) | diff | kLow7);
}

// Number of high bits set in a word holding only high bits; the multiply adds them in the top byte,
// and needs no popcount instruction the default target may lack.
inline std::size_t CountHighBits(std::uint64_t highBits) {
    return static_cast<std::size_t>(((highBits >> 7) * 0x0101010101010101ULL) >> 56);
}

// At least the number of fields of a trimmed text that follows its keyword (one separator before each
// field), exact without padding. Face lines are half of a figure's bytes, so eight bytes at a time.
inline std::size_t FieldCountBound(std::string_view rest) {
    constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
    constexpr std::uint64_t kTabs = 0x0909090909090909ULL;
    std::size_t count = 0;
    std::size_t i = 0;
    for (; i + 8 <= rest.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, rest.data() + i, sizeof word);
        count += CountHighBits(EqualBytes(word, kBlanks) | EqualBytes(word, kTabs));
    }
    for (; i < rest.size(); ++i) count += static_cast<std::size_t>(IsSeparator(rest[i]));
    return count;
}

}  // namespace kestrin
