/*
 * Checks the small text helpers on literal inputs, mostly in tables that pair an input with the
 * result wanted. The loops use non-fatal expectations and print the row's input on a mismatch, so
 * one wrong row does not hide the others. No state passes between the tests, so a new case is just
 * a new row.
 */
#include "core/text/fields.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

// Fields count from 1 and empty ones are kept: in "a  b" the second blank closes an empty field 2,
// which makes "b" field 3. A number below 1 or past the last field gives empty text.
TEST(ExtractFieldTest, EveryDelimiterCounts) {
    const struct {
        const char* text;
        char delimiter;
        int n;
        const char* expected;
        // clang-format off
    } cases[] = {
        {"a b c", ' ', 2, "b"},  {"a b c", ' ', 4, ""},   {"a  b", ' ', 2, ""},  {"a  b", ' ', 3, "b"},
        {" a", ' ', 1, ""},      {" a", ' ', 2, "a"},      {"a b c", ' ', 3, "c"}, {"abc", ' ', 1, "abc"},
        {"", ' ', 1, ""},        {"a b", ' ', 0, ""},      {"a b", ' ', -1, ""},  {"1//3", '/', 2, ""},
        {"1//3", '/', 3, "3"},   {"1/2", '/', 3, ""},      {"a b ", ' ', 3, ""},
    };
    // clang-format on
    for (const auto& row : cases) {
        EXPECT_EQ(ExtractField(row.text, row.delimiter, row.n), row.expected) << row.text << " #" << row.n;
    }
}

// Inner tabs become one blank each and runs are not merged, so two tabs leave two blanks. The byte
// 0x7f is not trimmed, and it shields the blank before it.
TEST(TabsToSpacesTest, TrimsControlsAndTurnsTabsIntoBlanks) {
    const struct {
        const char* text;
        const char* expected;
        // clang-format off
    } cases[] = {
        {"  v 1 2\r", "v 1 2"}, {"\tv\t1\t\t2\t", "v 1  2"}, {"v  1", "v  1"}, {"\x01\x1f x \x7f", "x \x7f"}, {"", ""},
        {" \t\r\n", ""},
    };
    // clang-format on
    for (const auto& row : cases) {
        // The call edits its argument in place, hence a copy.
        std::string text = row.text;
        TabsToSpaces(text);
        EXPECT_EQ(text, row.expected) << row.text;
    }
}

// Blanks around a comma add no word, but two commas enclose an empty one. Inside quotes, a doubled
// quote stands for one.
TEST(SplitWordsTest, BlanksCommasAndQuotes) {
    using Words = std::vector<std::string>;
    const struct {
        const char* line;
        Words expected;
        // clang-format off
    } cases[] = {
        {"  k 0 38", {"k", "0", "38"}},
        {"a,b", {"a", "b"}},
        {"a , b", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"name \"Light 1\"", {"name", "Light 1"}},
        {"\"say \"\"hi\"\"\" x", {"say \"hi\"", "x"}},
        {"usecamera\tMAIN_CAMERA", {"usecamera", "MAIN_CAMERA"}},
        {"caf\xe9 x", {"caf\xe9", "x"}},
        {"", {}},
        {"   ", {}},
        {"{", {"{"}},
    };
    // clang-format on
    for (const auto& row : cases) EXPECT_EQ(SplitWords(row.line), row.expected) << row.line;
}

// Outer blanks go first, then characters are replaced one for one, so a blank and a tab give two
// underscores.
TEST(SanitizeIdentifierTest, ReplacesTheBreakingCharacters) {
    const struct {
        const char* text;
        const char* expected;
        // clang-format off
    } cases[] = {
        {"my skin.001", "my_skin_001"},
        {"  ", ""},
        {"~`!@#$%^&*()-=+<>?|:;\"/\\.,x \tx", "__________________________x__x"},
        {"it's[1]{x}", "it's[1]{x}"},
        {"1st", "1st"},
        {" body part ", "body_part"},
        {"\xe4rmel", "\xe4rmel"},
    };
    // clang-format on
    for (const auto& row : cases) EXPECT_EQ(SanitizeIdentifier(row.text), row.expected) << row.text;
}

// The last dot counts. A backslash after it means no extension, while a forward slash does not,
// hence "v2/skin".
TEST(ImageTypeKeywordTest, MapsExtensions) {
    const struct {
        const char* name;
        const char* expected;
        // clang-format off
    } cases[] = {
        {"skin.jpg", "jpeg"},  {"skin.JPG", "jpeg"},    {"a.tif", "tiff"},     {"a.bmp", "bmp"},
        {"a.PNG", "png"},      {"a.tga", "tga"},        {"noext", ""},         {"C:\\maps.v2\\skin", ""},
        {"C:skin.gif", "gif"}, {"maps.v2/skin", "v2/skin"}, {"a.b.ppm", "ppm"}, {"a.", ""},
    };
    // clang-format on
    for (const auto& row : cases) EXPECT_EQ(ImageTypeKeyword(row.name), row.expected) << row.name;
}

// "NewLIGHT100" has 11 characters, so a capacity of 10 drops the last zero.
TEST(BoundedTest, CutsToCapacity) {
    EXPECT_EQ(Bounded(std::string(120, 'x'), 100), std::string(100, 'x'));
    EXPECT_EQ(Bounded("NewLIGHT100", 10), "NewLIGHT10");
    EXPECT_EQ(Bounded("short", 10), "short");
}

}  // namespace
}  // namespace kestrin
