#include "core/text/plain_ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrin {
namespace {

TEST(PlainAscii, LatinLettersAreSpelledInAsciiAndTheRestIsAnUnderscore) {
    struct Case {
        const char* text;
        const char* ascii;
    };
    // clang-format off
    const Case cases[] = {
        {"figure_01.obj", "figure_01.obj"},
        {"M\xC3\xBCller", "Mueller"},                  // UTF-8
        {"Mod\xC3\xA8le", "Modele"},
        {"\xC3\x84rger \xC3\x96l \xC3\x9C" "ber Stra\xC3\x9F" "e", "Aerger Oel Ueber Strasse"},
        {"Espa\xC3\xB1" "a \xC3\x87" "a \xC3\x86on \xC3\x98re \xC3\xBE\xC3\xBF", "Espana Ca AEon Ore thy"},
        {"M\xFCller", "Mueller"},                      // a Latin-1 byte of an older Windows program
        {"2\xC3\x97" "3", "2_3"},                      // a sign, not a letter
        {"\xE2\x82\xAC" "5", "_5"},                    // one character beyond Latin-1: one "_"
        {"\xF0\x9F\x98\x80!", "_!"},
        {"\xC3", "A"},                                 // cut short: the byte alone, as Latin-1
        {"\x80\xBF", "__"},                            // no letters in either reading
        {"\xC0\xAF", "A_"},                            // an overlong form is no UTF-8
        {"\xED\xA0\x80", "i__"},                       // nor is a surrogate
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ToPlainAscii(c.text), c.ascii);
        EXPECT_TRUE(IsPlainAscii(ToPlainAscii(c.text)));
        EXPECT_EQ(IsPlainAscii(c.text), std::string(c.text) == c.ascii);
    }
}

}  // namespace
}  // namespace kestrin
