#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrin {

// The number patterns of the output files, named by their count of decimals: "0.##" is kTwoDecimals.
enum class NumberPattern : int { kTwoDecimals = 2, kThreeDecimals = 3, kSixDecimals = 6, kSevenDecimals = 7 };
inline constexpr int DecimalsOf(NumberPattern pattern) { return static_cast<int>(pattern); }

// "0.######", the pattern of every coordinate, normal, texture vertex and colour component the files
// hold; the dropped-face count reads the positions back at it, as POV-Ray will.
inline constexpr NumberPattern kRealPattern = NumberPattern::kSixDecimals;

// Longest text FormatNumber can produce (a double near its maximum, sign, point and 7 decimals).
inline constexpr std::size_t kMaxNumberText = 330;

// Rounding rule of every number we write: the value's decimal expansion to 18 significant digits is
// rounded to the pattern's decimals, halves away from zero; trailing zeros and a trailing point are
// dropped; no exponent; a value that rounds to zero is "0", never "-0". Never depends on the locale.
// Writes into out (at least kMaxNumberText bytes) and returns the length; no allocation.
std::size_t FormatNumber(double value, int decimals, char* out);
// The same rule worked through the 18-digit text, for every value; FormatNumber takes a shorter
// road where it gives the same text.
std::size_t FormatNumberExact(double value, int decimals, char* out);
void AppendNumber(std::string& out, double value, int decimals);
void AppendNumber(std::string& out, double value, NumberPattern pattern);
std::string FormatNumber(double value, NumberPattern pattern);

// kRealPattern's text of a 32-bit float.
std::string FormatReal(float value);

// AppendNumber's text without the 0 before the point (".5", "-.25"): the same value to any reader.
void AppendNumberWithoutLeadingZero(std::string& out, double value, int decimals);
// For a reader that keeps the value as a 32-bit float (the nearest float to the nearest double of
// the text): the shortest text that such a reader takes for the same float as AppendNumber's text
// of value with these decimals, without the 0 before the point. No exponent.
void AppendNumberForFloatReader(std::string& out, double value, int decimals);

// The "general" look of a number as a window's box shows it (the bump size): up to
// significantDigits significant digits of the same 18-digit expansion, a half away from zero,
// trailing zeros dropped, fixed notation from 0.00001 up to significantDigits digits before the
// point, otherwise "1.5E-6" / "2E20" style. 0.5 gives "0.5", 1 gives "1".
std::string FormatGeneralNumber(double value, int significantDigits = 7);

// Nearest integer, a half to the even neighbour (a track bar's position); held to +-1e9 so a wild
// value cannot overflow.
int RoundHalfEven(double value);

struct ParsedNumber {
    double value = 0;         // +-inf when the text's value lies beyond the 64-bit range
    std::size_t length = 0;   // characters taken, 0 when the text does not begin with a number
    bool outOfRange = false;  // beyond the 64-bit range (tiny values read as 0 and are not flagged)
};

// Optional leading blanks and tabs, optional sign, digits with optional point and fraction, optional
// exponent; the longest leading part that is such a number ("1.5x" is 1.5, "abc" and "" are 0).
// "inf", "nan" and hex are not numbers. Point as decimal separator whatever the locale.
ParsedNumber ParseNumber(std::string_view text);
// ParseNumber for every text; ParseNumber itself takes the short road inline where it can.
ParsedNumber ParseNumberInFull(std::string_view text);

// The value of ParseNumber, for boxes whose errors nobody reports.
double ParseNumberOrZero(std::string_view text);

// A number box's text as the files get it: users of a decimal-comma locale type "1,5", which is
// 1.5; one comma with digits on both sides and no point becomes a point, any other text stays.
std::string BoxNumberText(std::string_view typed);

// The whole text, blanks and tabs around it aside, as one number; nullopt when it is not.
std::optional<double> ParseWholeNumber(std::string_view text);

// Nearest 32-bit float; values beyond its range give +-inf, which callers must refuse.
inline float ToFloat32(double value) { return static_cast<float>(value); }

struct ParsedInteger {
    std::int64_t value = 0;  // held at the 64-bit range when the digits go beyond it
    std::size_t length = 0;
    bool outOfRange = false;
};

// Optional sign and decimal digits; the longest leading part; empty gives 0.
ParsedInteger ParseInteger(std::string_view text);
ParsedInteger ParseIntegerInFull(std::string_view text);

// Plain decimal integer text (counts, indices).
void AppendInteger(std::string& out, std::int64_t value);
std::string IntegerText(std::int64_t value);
// A count in plain decimal.
std::string CountText(std::size_t value);

// Windows colour layout: red in the lowest byte; each component byte / 255.
struct ColorVector {
    float red = 0;
    float green = 0;
    float blue = 0;
};
ColorVector ColorToVector(std::uint32_t color);
// Each component times 255, rounded half to even, combined as red + 256 green + 65536 blue.
std::uint32_t VectorToColor(float red, float green, float blue);

// Face corners and coordinates are most of a model's text: their common forms are read here,
// inline in the readers' loops, and everything else by the full rules.
inline ParsedInteger ParseInteger(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    const char* const digits = p;
    // Up to 18 digits cannot leave the 64-bit range.
    const char* const limit = end - digits > 18 ? digits + 18 : end;
    std::uint64_t magnitude = 0;
    while (p < limit && static_cast<unsigned char>(*p - '0') < 10) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p - '0');
        ++p;
    }
    if (p == digits || (p < end && static_cast<unsigned char>(*p - '0') < 10)) return ParseIntegerInFull(text);
    const auto value = static_cast<std::int64_t>(magnitude);
    return {negative ? -value : value, static_cast<std::size_t>(p - text.data()), false};
}

inline ParsedNumber ParseNumber(std::string_view text) {
    // At most 15 digits and a power of ten up to 22 are both exact doubles, so one division
    // rounds correctly, as the full rules would.
    static constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    const char* const first = p;
    std::uint64_t mantissa = 0;
    while (p < end && static_cast<unsigned char>(*p - '0') < 10) {
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
        ++p;
    }
    std::ptrdiff_t digits = p - first;
    std::ptrdiff_t scale = 0;
    if (p < end && *p == '.') {
        ++p;
        const char* const fraction = p;
        while (p < end && static_cast<unsigned char>(*p - '0') < 10) {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
            ++p;
        }
        scale = p - fraction;
        digits += scale;
    }
    if (digits == 0 || digits > 15 || (p < end && (*p == 'e' || *p == 'E'))) return ParseNumberInFull(text);
    const double magnitude = static_cast<double>(mantissa) / kExactPowers[scale];
    return {negative ? -magnitude : magnitude, static_cast<std::size_t>(p - text.data()), false};
}

}  // namespace kestrin
