#include "core/text/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace kestrin {

namespace {

constexpr int kSignificantDigits = 18;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The first 18 significant digits of a finite, non-zero magnitude and the power of ten of the
// first: every formatter rounds from these, so the files and the boxes agree on a value's digits.
struct DecimalDigits {
    char digits[kSignificantDigits];
    int exponent = 0;
};

DecimalDigits DigitsOf(double magnitude) {
    char scientific[40];
    const auto result = std::to_chars(scientific, scientific + sizeof scientific, magnitude,
                                      std::chars_format::scientific, kSignificantDigits - 1);
    // "d.ddddddddddddddddde+XX"
    DecimalDigits out;
    out.digits[0] = scientific[0];
    std::memcpy(out.digits + 1, scientific + 2, kSignificantDigits - 1);
    const char* exponentText = scientific + kSignificantDigits + 2;  // after "e"
    std::from_chars(exponentText + (*exponentText == '+' ? 1 : 0), result.ptr, out.exponent);
    return out;
}

}  // namespace

// The value's decimal expansion to 18 significant digits decides the rounding, halves away from
// zero; the result has no exponent, no trailing zeros and never "-0".
std::size_t FormatNumberExact(double value, int decimals, char* out) {
    if (!std::isfinite(value) || value == 0) {
        out[0] = '0';
        return 1;
    }
    const DecimalDigits significant = DigitsOf(std::fabs(value));
    char digits[kSignificantDigits + 1];
    digits[0] = '0';  // room for a carry into a new leading digit
    std::memcpy(digits + 1, significant.digits, kSignificantDigits);
    const int exponent = significant.exponent;

    // digits[i] has weight 10^(exponent - i + 1); digits[0] only takes a carry.
    int lead = 1;
    int last = exponent + decimals + 1;  // index of the last digit kept
    if (last < kSignificantDigits) {
        if (last < 0) {
            out[0] = '0';
            return 1;
        }
        if (digits[last + 1] >= '5') {
            int i = last;
            while (digits[i] == '9') digits[i--] = '0';
            ++digits[i];
            if (i == 0) lead = 0;
        }
    } else {
        last = kSignificantDigits;
    }
    // Positions outside the kept digits read as zeros.
    auto digitAt = [&](int index) -> char { return (index >= lead && index <= last) ? digits[index] : '0'; };
    const int firstIndex = lead;
    const int ones = exponent + 1;
    int lastNonZero = last;
    while (lastNonZero >= firstIndex && digitAt(lastNonZero) == '0') --lastNonZero;
    if (lastNonZero < firstIndex) {
        out[0] = '0';
        return 1;
    }
    std::size_t length = 0;
    if (value < 0) out[length++] = '-';
    if (ones >= firstIndex) {
        for (int i = firstIndex; i <= ones; ++i) out[length++] = digitAt(i);
    } else {
        out[length++] = '0';
    }
    if (lastNonZero > ones) {
        out[length++] = '.';
        for (int i = ones + 1; i <= lastNonZero; ++i) out[length++] = digitAt(i);
    }
    return length;
}

namespace {

__extension__ typedef unsigned __int128 Uint128;

constexpr std::uint64_t kPowersOfTen[] = {1,       10,       100,       1000,       10000,       100000,
                                          1000000, 10000000, 100000000, 1000000000, 10000000000, 100000000000};

// The exact expansion of a double decides the same rounding as its 18 significant digits unless
// the digits after the kept ones lie within 2^-24 of a half: only then can the 18-digit rounding
// move the result. So values of up to 11 kept digits are rounded exactly with 128-bit integers,
// and the rare near-halves and everything else take the decimal path.
bool FormatNumberFast(double value, int decimals, char* out, std::size_t& length) {
    if (decimals < 0 || decimals > 7) return false;
    const double magnitude = std::fabs(value);
    const double scaled = magnitude * static_cast<double>(kPowersOfTen[decimals]);
    if (!(scaled < 1e11)) return false;
    if (scaled < 0.4) {
        out[0] = '0';
        length = 1;
        return true;
    }
    std::uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int biased = static_cast<int>(bits >> 52);
    if (biased == 0) return false;  // subnormal: far below any pattern's last decimal anyway
    const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int shift = 1075 - biased;  // magnitude = mantissa / 2^shift
    std::uint64_t kept = 0;
    if (shift <= 0) {
        kept = (mantissa << -shift) * kPowersOfTen[decimals];
    } else {
        if (shift > 120) return false;
        const Uint128 product = static_cast<Uint128>(mantissa) * kPowersOfTen[decimals];
        kept = static_cast<std::uint64_t>(product >> shift);
        const Uint128 remainder = product - (static_cast<Uint128>(kept) << shift);
        const Uint128 half = static_cast<Uint128>(1) << (shift - 1);
        // 2^-24 of a unit is just above the 5e-8 that 18-digit rounding can move an 11-digit value.
        const Uint128 margin = shift > 24 ? static_cast<Uint128>(1) << (shift - 24) : 0;
        const Uint128 distance = remainder > half ? remainder - half : half - remainder;
        if (distance <= margin) return false;
        if (remainder > half) ++kept;
    }
    if (kept == 0) {
        out[0] = '0';
        length = 1;
        return true;
    }
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, kept);
    int count = static_cast<int>(written.ptr - digits);
    int fractionDigits = decimals;
    while (fractionDigits > 0 && digits[count - 1] == '0') {
        --count;
        --fractionDigits;
    }
    length = 0;
    if (value < 0) out[length++] = '-';
    const int integerDigits = count - fractionDigits;
    if (integerDigits <= 0) {
        out[length++] = '0';
    } else {
        std::memcpy(out + length, digits, static_cast<std::size_t>(integerDigits));
        length += static_cast<std::size_t>(integerDigits);
    }
    if (fractionDigits > 0) {
        out[length++] = '.';
        for (int i = integerDigits; i < 0; ++i) out[length++] = '0';
        const int from = integerDigits < 0 ? 0 : integerDigits;
        std::memcpy(out + length, digits + from, static_cast<std::size_t>(count - from));
        length += static_cast<std::size_t>(count - from);
    }
    return true;
}

}  // namespace

std::size_t FormatNumber(double value, int decimals, char* out) {
    std::size_t length = 0;
    if (std::isfinite(value) && FormatNumberFast(value, decimals, out, length)) return length;
    return FormatNumberExact(value, decimals, out);
}

void AppendNumber(std::string& out, double value, int decimals) {
    char buffer[kMaxNumberText];
    out.append(buffer, FormatNumber(value, decimals, buffer));
}

void AppendNumber(std::string& out, double value, NumberPattern pattern) {
    AppendNumber(out, value, DecimalsOf(pattern));
}

std::string FormatNumber(double value, NumberPattern pattern) {
    std::string text;
    AppendNumber(text, value, pattern);
    return text;
}

std::string FormatReal(float value) { return FormatNumber(value, kRealPattern); }

namespace {

// "0.5" as ".5", "-0.5" as "-.5"; anything else as it is.
void AppendWithoutLeadingZero(std::string& out, const char* text, std::size_t length) {
    const std::size_t zeroAt = text[0] == '-' ? 1 : 0;
    if (length > zeroAt + 1 && text[zeroAt] == '0' && text[zeroAt + 1] == '.') {
        if (zeroAt == 1) out += '-';
        out.append(text + zeroAt + 1, length - zeroAt - 1);
        return;
    }
    out.append(text, length);
}

std::size_t SignificantDigits(const char* text, std::size_t length) {
    std::size_t count = 0;
    bool leading = true;
    for (std::size_t i = 0; i < length; ++i) {
        if (!IsDigit(text[i])) continue;
        if (leading && text[i] == '0') continue;
        leading = false;
        ++count;
    }
    return count;
}

}  // namespace

void AppendNumberWithoutLeadingZero(std::string& out, double value, int decimals) {
    char buffer[kMaxNumberText];
    AppendWithoutLeadingZero(out, buffer, FormatNumber(value, decimals, buffer));
}

void AppendNumberForFloatReader(std::string& out, double value, int decimals) {
    char buffer[kMaxNumberText];
    std::size_t length = FormatNumber(value, decimals, buffer);
    // A shorter decimal lies at least one unit of the text's last digit away, which for up to seven
    // significant digits is more than half a float's step: the text is already the shortest.
    // Sign and point aside, eight characters or fewer hold at most seven digits; a whole number has
    // no fraction digit to drop.
    if (length - (buffer[0] == '-' ? 1 : 0) > 8 && SignificantDigits(buffer, length) > 7) {
        const double read = ParseNumber(std::string_view(buffer, length)).value;
        const float stored = ToFloat32(read);
        char shortest[kMaxNumberText];
        const auto result = std::to_chars(shortest, shortest + sizeof shortest, stored, std::chars_format::fixed);
        const std::size_t shortLength = static_cast<std::size_t>(result.ptr - shortest);
        // The reader rounds twice (to a double, then to a float): kept only where that gives the same float.
        if (result.ec == std::errc{} && shortLength < length && std::isfinite(stored) &&
            ToFloat32(ParseNumber(std::string_view(shortest, shortLength)).value) == stored) {
            std::memcpy(buffer, shortest, shortLength);
            length = shortLength;
        }
    }
    AppendWithoutLeadingZero(out, buffer, length);
}

std::string FormatGeneralNumber(double value, int significantDigits) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0";
    significantDigits = std::clamp(significantDigits, 1, 15);

    // The first significantDigits of the 18, rounded half away from zero; a carry out of the first
    // digit makes it "1" one power of ten up.
    const DecimalDigits significant = DigitsOf(std::fabs(value));
    std::string text(significant.digits, static_cast<std::size_t>(significantDigits));
    int exponent = significant.exponent;
    if (significant.digits[significantDigits] >= '5') {
        int i = significantDigits - 1;
        while (i >= 0 && text[static_cast<std::size_t>(i)] == '9') text[static_cast<std::size_t>(i--)] = '0';
        if (i < 0) {
            text.insert(text.begin(), '1');
            text.pop_back();
            ++exponent;
        } else {
            ++text[static_cast<std::size_t>(i)];
        }
    }
    while (text.size() > 1 && text.back() == '0') text.pop_back();

    std::string out = value < 0 ? "-" : "";
    const int count = static_cast<int>(text.size());
    if (exponent >= significantDigits || exponent < -5) {
        out += text[0];
        if (count > 1) {
            out += '.';
            out.append(text, 1);
        }
        out += 'E';
        AppendInteger(out, exponent);
    } else if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += text;
    } else if (count <= exponent + 1) {
        out += text;
        out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
    } else {
        out.append(text, 0, static_cast<std::size_t>(exponent + 1));
        out += '.';
        out.append(text, static_cast<std::size_t>(exponent + 1));
    }
    return out;
}

int RoundHalfEven(double value) {
    if (std::isnan(value)) return 0;
    if (value > 1e9) return 1000000000;
    if (value < -1e9) return -1000000000;
    double rounded = std::floor(value);
    const double fraction = value - rounded;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0)) rounded += 1;
    return static_cast<int>(rounded);
}

ParsedNumber ParseNumberInFull(std::string_view text) {
    if (!text.empty() && (IsDigit(text[0]) || text[0] == '.' || text[0] == '-')) {
        const std::size_t digitAt = text[0] == '-' ? 1 : 0;
        if (digitAt < text.size() && (IsDigit(text[digitAt]) || text[digitAt] == '.')) {
            double value = 0;
            const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
            if (result.ec == std::errc{}) {
                return {value, static_cast<std::size_t>(result.ptr - text.data()), false};
            }
        }
    }
    ParsedNumber parsed;
    std::size_t i = 0;
    const std::size_t size = text.size();
    while (i < size && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < size && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t mantissaStart = i;
    std::size_t integerDigits = 0;  // significant, leading zeros skipped
    std::size_t fractionZeros = 0;  // zeros after the point before the first other digit
    bool seenNonZero = false;
    bool anyDigit = false;
    while (i < size && IsDigit(text[i])) {
        anyDigit = true;
        if (text[i] != '0' || seenNonZero) {
            seenNonZero = true;
            ++integerDigits;
        }
        ++i;
    }
    if (i < size && text[i] == '.') {
        ++i;
        while (i < size && IsDigit(text[i])) {
            anyDigit = true;
            if (!seenNonZero) {
                if (text[i] == '0') {
                    ++fractionZeros;
                } else {
                    seenNonZero = true;
                }
            }
            ++i;
        }
    }
    if (!anyDigit) return parsed;
    std::size_t end = i;
    long long exponent = 0;
    if (i < size && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool exponentNegative = false;
        if (j < size && (text[j] == '+' || text[j] == '-')) {
            exponentNegative = text[j] == '-';
            ++j;
        }
        if (j < size && IsDigit(text[j])) {
            while (j < size && IsDigit(text[j])) {
                if (exponent < 1000000000) exponent = exponent * 10 + (text[j] - '0');
                ++j;
            }
            if (exponentNegative) exponent = -exponent;
            end = j;
        }
    }
    parsed.length = end;
    // from_chars takes no '+'; the sign is applied afterwards.
    double magnitude = 0;
    const auto result = std::from_chars(text.data() + mantissaStart, text.data() + end, magnitude);
    if (result.ec == std::errc::result_out_of_range) {
        const long long leading =
            integerDigits > 0 ? static_cast<long long>(integerDigits) - 1 : -static_cast<long long>(fractionZeros) - 1;
        if (leading + exponent > 0) {
            magnitude = std::numeric_limits<double>::infinity();
            parsed.outOfRange = true;
        } else {
            magnitude = 0;
        }
    }
    parsed.value = negative ? -magnitude : magnitude;
    return parsed;
}

double ParseNumberOrZero(std::string_view text) { return ParseNumber(text).value; }

std::string BoxNumberText(std::string_view typed) {
    std::string text(typed);
    const std::size_t comma = text.find(',');
    const bool digitsAround = comma != std::string::npos && comma > 0 && comma + 1 < text.size() &&
                              text[comma - 1] >= '0' && text[comma - 1] <= '9' && text[comma + 1] >= '0' &&
                              text[comma + 1] <= '9';
    if (digitsAround && text.find(',', comma + 1) == std::string::npos && text.find('.') == std::string::npos) {
        text[comma] = '.';
    }
    return text;
}

std::optional<double> ParseWholeNumber(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t last = text.find_last_not_of(" \t");
    const std::string_view number = text.substr(first, last - first + 1);
    const ParsedNumber parsed = ParseNumber(number);
    if (parsed.length != number.size()) return std::nullopt;
    return parsed.value;
}

ParsedInteger ParseIntegerInFull(std::string_view text) {
    ParsedInteger parsed;
    std::size_t i = 0;
    const std::size_t size = text.size();
    bool negative = false;
    if (i < size && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t digitsStart = i;
    // Up to 18 digits cannot leave the 64-bit range: face indices take this road.
    std::uint64_t magnitude = 0;
    while (i < size && i - digitsStart < 18 && IsDigit(text[i])) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
        ++i;
    }
    if (i == digitsStart) return parsed;
    constexpr std::uint64_t kMaxMagnitude = std::numeric_limits<std::int64_t>::max();
    while (i < size && IsDigit(text[i])) {
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        if (!parsed.outOfRange) {
            // The minimum, one beyond the maximum, is in range when negative.
            const std::uint64_t limit = kMaxMagnitude + (negative ? 1 : 0);
            if (magnitude > (limit - digit) / 10) {
                parsed.outOfRange = true;
            } else {
                magnitude = magnitude * 10 + digit;
            }
        }
        ++i;
    }
    parsed.length = i;
    if (parsed.outOfRange) {
        parsed.value = negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    } else if (negative) {
        parsed.value = magnitude == kMaxMagnitude + 1 ? std::numeric_limits<std::int64_t>::min()
                                                      : -static_cast<std::int64_t>(magnitude);
    } else {
        parsed.value = static_cast<std::int64_t>(magnitude);
    }
    return parsed;
}

void AppendInteger(std::string& out, std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

std::string IntegerText(std::int64_t value) {
    std::string text;
    AppendInteger(text, value);
    return text;
}

std::string CountText(std::size_t value) { return IntegerText(static_cast<std::int64_t>(value)); }

ColorVector ColorToVector(std::uint32_t color) {
    return {static_cast<float>(color & 0xFF) / 255.0f, static_cast<float>((color >> 8) & 0xFF) / 255.0f,
            static_cast<float>((color >> 16) & 0xFF) / 255.0f};
}

std::uint32_t VectorToColor(float red, float green, float blue) {
    // Held to a byte: a component above 1 would otherwise spill into its neighbour.
    auto toByte = [](float component) -> std::uint32_t {
        const double scaled = std::nearbyint(static_cast<double>(component) * 255.0);
        if (!(scaled > 0)) return 0;
        if (scaled > 255) return 255;
        return static_cast<std::uint32_t>(scaled);
    };
    return toByte(red) + 256 * toByte(green) + 65536 * toByte(blue);
}

}  // namespace kestrin
