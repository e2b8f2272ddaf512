/*
 * Checks numbers turned into text and text turned back into numbers. Tables give worked results
 * for writing with fixed decimals or significant digits, for reading doubles and 64-bit integers,
 * and for packing colours. Loops over seeded random values then compare two ways to the same
 * answer: FormatNumber with FormatNumberExact, ParseNumber with std::from_chars, and the shortened
 * text with the six-decimal text once both are read as floats. The seeds are fixed, so a failing
 * value comes back on the next run with the same standard library.
 */
#include "core/text/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <charconv>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace kestrin {
namespace {

// Used by the fixed-decimal table and by the short-text tables. A float given as value widens to a
// double without changing.
struct FormatCase {
    double value;
    int decimals;
    const char* expected;
};

// The value is taken to 18 significant digits, and those are rounded at the wanted decimal with
// halves away from zero. Trailing zeros and a bare point are dropped, so 99.996 at two decimals
// becomes 100.00 and then "100". A result of zero carries no minus sign. 1e30 shows the 18 digits:
// the double is 1000000000000000019884624838656, and what follows the eighteenth digit is written
// as zeros.
TEST(FormatNumberTest, RoundsHalvesAwayFromZeroOnEighteenDigits) {
    // clang-format off
    const FormatCase cases[] = {
        {1, 6, "1"},
        {0.5, 6, "0.5"},
        {-2.25, 6, "-2.25"},
        {1.0 / 3.0, 6, "0.333333"},
        {0.0000004, 6, "0"},
        {0.125, 2, "0.13"},       // an exact tie rounds away from zero
        {-0.125, 2, "-0.13"},
        {2.675, 2, "2.67"},       // the double lies below the tie
        {0.0000005, 6, "0"},      // the double is 4.99999999999999977e-7
        {9.995, 2, "9.99"},       // the double is 9.99499999999999922
        {99.996, 2, "100"},
        {0.96, 1, "1"},
        {15.1299999, 2, "15.13"},
        {100, 2, "100"},
        {-0.0, 6, "0"},
        {-0.0000004, 6, "0"},
        {-0.001, 2, "0"},
        {-0.005, 2, "-0.01"},
        {1e10, 6, "10000000000"},
        {-1e10, 6, "-10000000000"},
        {123456789.125, 2, "123456789.13"},
        {0.1, 6, "0.1"},
        {-0.0000001, 6, "0"},
        {0.00000049999, 7, "0.0000005"},
        {1e30, 2, "1000000000000000020000000000000"},
        {1e-30, 7, "0"},
        {5.5, 0, "6"},
        {-5.5, 0, "-6"},
    };
    // clang-format on
    for (const auto& row : cases) {
        char buffer[kMaxNumberText];
        // The text is taken by the returned length, so the test does not rely on a terminating NUL
        // in the buffer.
        const std::size_t length = FormatNumber(row.value, row.decimals, buffer);
        EXPECT_EQ(std::string(buffer, length), row.expected) << row.value << " at " << row.decimals;
    }
}

// The digits come from the float's own value and not from the decimal in the source: 0.1f is
// 0.10000000149..., which six decimals bring back to 0.1. For 3.4e38f the digits of the float
// show, again 18 of them before the zeros.
TEST(FormatNumberTest, Float32ValuesUseTheirExactExpansion) {
    const struct {
        float value;
        const char* expected;
        // clang-format off
    } cases[] = {
        {0.333333343f, "0.333333"}, {1e10f, "10000000000"}, {0.1f, "0.1"},  {-2.5f, "-2.5"},
        {0.05f, "0.05"},            {1.0f, "1"},            {3.4e38f, "339999995214436425000000000000000000000"},
        {1.0e-7f, "0"},             {0.501960813999176025390625f, "0.501961"},
    };
    // clang-format on
    for (const auto& row : cases) EXPECT_EQ(FormatReal(row.value), row.expected) << row.value;
}

TEST(FormatNumberTest, ShortDecimalsComeBackExactly) {
    // k / 1000 has an 18-digit expansion that rounds back to its three decimals, so the text must
    // be exactly the decimal text of k with the point moved.
    std::mt19937 random(42);
    // Thousandths up to 5000000000 either way, so values up to five million with at most three
    // decimals.
    std::uniform_int_distribution<long long> spread(-5000000000LL, 5000000000LL);
    for (int i = 0; i < 20000; ++i) {
        const long long k = spread(random);
        // Padding to four digits leaves at least one before the point. For k = -50: "50", "0050",
        // "0.050", "0.05", and last "-0.05".
        std::string digits = std::to_string(k < 0 ? -k : k);
        while (digits.size() < 4) digits.insert(digits.begin(), '0');
        std::string expected = digits.substr(0, digits.size() - 3) + "." + digits.substr(digits.size() - 3);
        while (expected.back() == '0') expected.pop_back();
        // A whole number has lost all its decimals by now: 7000 goes from "7.000" to "7." and then
        // to "7".
        if (expected.back() == '.') expected.pop_back();
        if (k < 0 && expected != "0") expected.insert(expected.begin(), '-');
        EXPECT_EQ(FormatNumber(static_cast<double>(k) / 1000.0, NumberPattern::kSixDecimals), expected) << k;
    }
}

TEST(FormatNumberTest, PatternsKeepTheirDecimals) {
    EXPECT_EQ(FormatNumber(0.50196, NumberPattern::kThreeDecimals), "0.502");
    EXPECT_EQ(FormatNumber(0.75, NumberPattern::kTwoDecimals), "0.75");
    EXPECT_EQ(FormatNumber(-0.70710678118, NumberPattern::kSevenDecimals), "-0.7071068");
}

// length is the number of characters used up, leading blanks and sign included; 0 means that the
// text does not start with a number.
struct ParseCase {
    const char* text;
    double value;
    std::size_t length;
    bool outOfRange;
};

// Reading stops at the first character that cannot go on with the number, and an exponent without
// digits is left unread: "1e+" gives 1 with length 1. The names "inf" and "nan" and hexadecimal
// are not taken, so "0x10" is a 0 of length 1. A value too large for a double becomes an infinity
// with outOfRange set, while one too small becomes 0 without it. The length covers the whole
// number in both cases.
TEST(ParseNumberTest, TakesTheLongestLeadingNumber) {
    const double inf = std::numeric_limits<double>::infinity();
    // clang-format off
    const ParseCase cases[] = {
        {"", 0, 0, false},         {"1.5", 1.5, 3, false},    {"1.5x", 1.5, 3, false},
        {".5", 0.5, 2, false},     {"5.", 5, 2, false},       {"abc", 0, 0, false},
        {"-2.25", -2.25, 5, false}, {"+3", 3, 2, false},      {"  7", 7, 3, false},
        {"\t7", 7, 2, false},      {"1e3", 1000, 3, false},   {"1E-2", 0.01, 4, false},
        {"1e", 1, 1, false},       {"1e+", 1, 1, false},      {"inf", 0, 0, false},
        {"nan", 0, 0, false},      {"0x10", 0, 1, false},     {"-", 0, 0, false},
        {".", 0, 0, false},        {"1e39", 1e39, 4, false},  {"-1e400", -inf, 6, true},
        {"1e400", inf, 5, true},   {"1e-50", 1e-50, 5, false}, {"1e-400", 0, 6, false},
        {"0.0001e-400", 0, 11, false}, {"12345678901234567890e300", inf, 24, true},
        {"1,5", 1, 1, false},
    };
    // clang-format on
    for (const auto& row : cases) {
        const ParsedNumber parsed = ParseNumber(row.text);
        EXPECT_EQ(parsed.value, row.value) << row.text;
        EXPECT_EQ(parsed.length, row.length) << row.text;
        EXPECT_EQ(parsed.outOfRange, row.outOfRange) << row.text;
    }
}

// ParseNumber judges range by double, so 1e39 passes there without outOfRange although the largest
// float is about 3.4e38. Code that keeps floats has to test the result of ToFloat32 for infinity
// itself. 1e-50 falls below the smallest float and becomes 0.
TEST(ParseNumberTest, Float32RangeIsTheCallersCheck) {
    EXPECT_TRUE(std::isinf(ToFloat32(ParseNumber("1e39").value)));
    EXPECT_EQ(ToFloat32(ParseNumber("1e-50").value), 0.0f);
    EXPECT_EQ(ToFloat32(ParseNumber("0.25").value), 0.25f);
}

// A value out of range is held at the nearest limit, and its digits still count in length, so a
// caller can go on after the whole number. The two limits differ by one: 9223372036854775808 is
// too large, but with a minus sign it is INT64_MIN and fits.
TEST(ParseIntegerTest, SignDigitsAndRange) {
    const struct {
        const char* text;
        std::int64_t value;
        std::size_t length;
        bool outOfRange;
        // clang-format off
    } cases[] = {
        {"", 0, 0, false},
        {"12", 12, 2, false},
        {"-3", -3, 2, false},
        {"+4", 4, 2, false},
        {"7x", 7, 1, false},
        {"x", 0, 0, false},
        {"9223372036854775807", INT64_MAX, 19, false},
        {"9223372036854775808", INT64_MAX, 19, true},
        {"-9223372036854775808", INT64_MIN, 20, false},
        {"-99999999999999999999", INT64_MIN, 21, true},
    };
    // clang-format on
    for (const auto& row : cases) {
        const ParsedInteger parsed = ParseInteger(row.text);
        EXPECT_EQ(parsed.value, row.value) << row.text;
        EXPECT_EQ(parsed.length, row.length) << row.text;
        EXPECT_EQ(parsed.outOfRange, row.outOfRange) << row.text;
    }
}

// Red is in the lowest byte, then green, then blue, so 0x0080FF is full red and not full blue.
// Each component is its byte divided by 255, and the way back rounds and holds the result between
// 0 and 255.
TEST(ColorTest, ConvertsBetweenWindowsLayoutAndVectors) {
    const ColorVector color = ColorToVector(0x0080FF);  // red 255, green 128, blue 0
    EXPECT_FLOAT_EQ(color.red, 1.0f);
    EXPECT_FLOAT_EQ(color.green, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(color.blue, 0.0f);
    EXPECT_EQ(VectorToColor(1, 128.0f / 255.0f, 0), 0x0080FFu);
    EXPECT_EQ(VectorToColor(0.5f, 0.5f, 0.5f), 0x808080u);  // 127.5 goes to the even 128
    EXPECT_EQ(VectorToColor(1.5f, -1, 0), 0x0000FFu);       // held to a byte
}

}  // namespace
}  // namespace kestrin

namespace kestrin {
namespace {

// FormatNumber must give the same characters as FormatNumberExact, whichever way it takes to them.
TEST(FormatNumberTest, ShortRoadMatchesTheDecimalRule) {
    std::mt19937_64 random(7);
    std::uniform_int_distribution<std::uint32_t> bits;
    std::uniform_real_distribution<double> wide(-200000.0, 200000.0);
    char fast[kMaxNumberText];
    char exact[kMaxNumberText];
    auto compare = [&](double value, int decimals) {
        // The call fills the buffer before the string's constructor copies from it, because
        // arguments are evaluated before the constructor runs.
        const std::string a(fast, FormatNumber(value, decimals, fast));
        const std::string b(exact, FormatNumberExact(value, decimals, exact));
        // ASSERT_EQ leaves only the lambda here, so the loops go on after a mismatch and report
        // each later one too.
        ASSERT_EQ(a, b) << "value " << value << " at " << decimals;
    };
    for (int i = 0; i < 2000000; ++i) {
        // Every kind of float32, as the writers see them, and doubles of the light and camera fields.
        std::uint32_t pattern = bits(random);
        float single;
        // Copying the bytes reads the bit pattern as a float without breaking the aliasing rules,
        // as a pointer cast would.
        std::memcpy(&single, &pattern, sizeof single);
        // About one pattern in 256 has the exponent of an infinity or NaN, which have no decimal
        // text to compare.
        if (!std::isfinite(single)) continue;
        // Goes round 2, 3, 6 and 7 decimals, the counts of the named patterns: i = 5 gives 3.
        const int decimals = (i % 4 == 0) ? 2 : (i % 4 == 1) ? 3 : (i % 4 == 2) ? 6 : 7;
        compare(single, decimals);
        compare(wide(random), decimals);
        // Dividing by 100000 brings the values to between -2 and 2, and passing through float
        // gives them the long binary tails that widened floats have.
        compare(static_cast<double>(static_cast<float>(wide(random) / 100000.0)), 6);
    }
    // Exact halves and near-halves at each pattern.
    for (const double value : {0.125, 0.0000005, 2.5e-7, 1.0000005, 0.4999999, 0.05, 1234.5675, 0.00000049999}) {
        for (const int decimals : {2, 3, 6, 7}) {
            compare(value, decimals);
            // Halves round away from zero, so a value and its negative must differ in the sign
            // alone.
            compare(-value, decimals);
        }
    }
}

}  // namespace
}  // namespace kestrin

namespace kestrin {
namespace {

TEST(ParseNumberTest, ShortDecimalsReadAsFromCharsReadsThem) {
    std::mt19937_64 random(3);
    // At most 15 digits, so each mantissa is below 2^53 and is held exactly by a double.
    std::uniform_int_distribution<long long> mantissas(-999999999999999LL, 999999999999999LL);
    std::uniform_int_distribution<int> points(0, 16);
    for (int i = 0; i < 300000; ++i) {
        std::string text = std::to_string(mantissas(random));
        const int point = points(random);
        const std::size_t digitsStart = text[0] == '-' ? 1 : 0;
        // The point goes in only where a digit stays before it. "-123" has three digits: point 2
        // gives "-1.23", while 0 or anything from 3 up leaves the integer as it is.
        if (point > 0 && static_cast<std::size_t>(point) < text.size() - digitsStart) {
            text.insert(text.size() - static_cast<std::size_t>(point), ".");
        }
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        const ParsedNumber parsed = ParseNumber(text);
        ASSERT_EQ(parsed.value, expected) << text;
        ASSERT_EQ(parsed.length, text.size()) << text;
    }
}

// Seven significant digits, with trailing zeros dropped. The exponent form begins when the rounded
// value needs more than seven digits before the point: 9999999.6 rounds to 10000000 and is written
// "1E7". On the small side 0.00001 is still plain and 0.0000015 is "1.5E-6". The exponent has
// neither a plus sign nor padding.
TEST(BoxNumberTest, GeneralFormatWithSevenSignificantDigits) {
    struct Case {
        double value;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        {0.5, "0.5"},         {1, "1"},
        {0, "0"},             {-2.25, "-2.25"},
        {1.0 / 3, "0.3333333"}, {2.0 / 3, "0.6666667"},
        {1234567, "1234567"}, {12345678, "1.234568E7"},
        {9999999.6, "1E7"},   {0.00001, "0.00001"},
        {0.0000015, "1.5E-6"}, {100, "100"},
        {static_cast<float>(0.1), "0.1"}, {5, "5"},
        {-0.000123, "-0.000123"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(FormatGeneralNumber(c.value), c.expected) << c.value;
}

// Ties go to the even integer, unlike in FormatNumber, where they go away from zero: 2.5 gives 2
// here and 5.5 gives "6" there. Values far beyond an int are held at 1000000000 either way, since
// converting 1e300 to int directly is undefined.
TEST(BoxNumberTest, RoundHalfEvenGoesToTheEvenNeighbourAndHoldsWildValues) {
    struct Case {
        double value;
        int expected;
    };
    const Case cases[] = {{0.5, 0},
                          {1.5, 2},
                          {2.5, 2},
                          {-0.5, 0},
                          {-1.5, -2},
                          {4.9525, 5},
                          {150, 150},
                          {1e300, 1000000000},
                          {-1e300, -1000000000}};
    for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.expected) << c.value;
}

TEST(BoxNumberTest, RoundsFromTheSameDigitsAsTheFiles) {
    // A box and a file showing one value to the same decimals must agree, ties and near-ties included.
    // One digit before the point, so significant digits are the decimals and one.
    const std::pair<double, int> cases[] = {
        {2.675, 2}, {1.125, 2}, {-1.125, 2}, {1.0000005, 6}, {9.9999995, 6}, {1.45, 1}, {3.0000004999999999, 6}};
    for (const auto& [value, decimals] : cases) {
        std::string file;
        AppendNumber(file, value, decimals);
        // 2.675 to two decimals means three significant digits. Both ways must give "2.67", as the
        // double lies just below the tie.
        EXPECT_EQ(FormatGeneralNumber(value, decimals + 1), file) << value;
    }
}

}  // namespace
}  // namespace kestrin

namespace kestrin {
namespace {

// A reader that keeps 32-bit floats: the nearest double to the text, then the nearest float to it.
float FloatReaderValue(const std::string& text) {
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at a character it does not know, so the end is checked to be sure
    // that the whole text was read.
    EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
    return static_cast<float>(value);
}

// std::from_chars takes no ".5"; the readers of these texts do.
std::string WithLeadingZero(std::string text) {
    // The place for the zero is after a minus sign: "-.25" becomes "-0.25", while "0.5" and "3"
    // come back unchanged. The size check covers an empty text and a lone "-".
    const std::size_t at = text.starts_with('-') ? 1 : 0;
    if (text.size() > at && text[at] == '.') text.insert(at, "0");
    return text;
}

// The first table drops only the zero before a point, so a value that rounds to zero is still "0".
// The second may also drop digits that a float cannot hold: near 98765 floats are 1/128 apart, so
// "98765.43" reads to the same float as the longer "98765.429688".
TEST(ShortNumberTextTest, SameValueInFewerCharacters) {
    // clang-format off
    const FormatCase withoutZero[] = {
        {0.5, 6, ".5"}, {-0.25, 6, "-.25"}, {0, 6, "0"}, {-0.0000001, 6, "0"}, {1.5, 6, "1.5"},
        {-3, 6, "-3"}, {0.1234567, 6, ".123457"}, {-0.001, 2, "0"}, {10.05, 3, "10.05"},
    };
    // clang-format on
    for (const FormatCase& c : withoutZero) {
        std::string text;
        AppendNumberWithoutLeadingZero(text, c.value, c.decimals);
        EXPECT_EQ(text, c.expected) << c.value;
    }
    // clang-format off
    const FormatCase forFloats[] = {
        {0.1f, 6, ".1"},
        {-0.75f, 6, "-.75"},
        {123.456789f, 6, "123.45679"},     // "123.456787" of the six decimals reads to the same float
        {-4096.0625f, 6, "-4096.0625"},    // exact
        {16777216.0f, 6, "16777216"},
        {1e-7f, 6, "0"},
        {1.2345678f, 6, "1.234568"},       // seven digits are already the shortest
        {98765.4321f, 6, "98765.43"},
    };
    // clang-format on
    for (const FormatCase& c : forFloats) {
        std::string text;
        AppendNumberForFloatReader(text, c.value, c.decimals);
        EXPECT_EQ(text, c.expected) << c.value;
    }
}

// Over floats of every size the text reads to the float the six-decimal text reads to, and is never
// longer than it less its leading zero.
TEST(ShortNumberTextTest, FloatReaderGetsTheSameFloatAsFromTheSixDecimals) {
    std::mt19937_64 random(11);
    std::uniform_int_distribution<std::uint32_t> bits;
    for (int i = 0; i < 300000; ++i) {
        // The mask keeps the sign and the fraction, and the exponent field becomes 100 to 159, for
        // powers from 2^-27 to 2^32. Infinities and NaNs cannot come up, so no check for them is
        // needed.
        std::uint32_t pattern = bits(random);
        // Floats from about 1e-8 to 1e10: beyond them the six decimals carry no digit a float keeps.
        pattern = (pattern & 0x807FFFFFu) | ((100u + pattern % 60u) << 23);
        float single;
        std::memcpy(&single, &pattern, sizeof single);
        std::string six, shortText, noZero;
        AppendNumber(six, single, 6);
        AppendNumberForFloatReader(shortText, single, 6);
        AppendNumberWithoutLeadingZero(noZero, single, 6);
        // Only the short text can lack its leading zero; the six-decimal text from AppendNumber
        // keeps it.
        ASSERT_EQ(FloatReaderValue(WithLeadingZero(shortText)), FloatReaderValue(six)) << six << " as " << shortText;
        ASSERT_LE(shortText.size(), noZero.size()) << six << " as " << shortText;
        // An exponent might be shorter still for large values, but the short text must stay in
        // plain decimals.
        ASSERT_EQ(shortText.find_first_of("eE"), std::string::npos) << shortText;
    }
}

}  // namespace
}  // namespace kestrin
