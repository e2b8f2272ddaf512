#include "core/text/text_output.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/text/output_file.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

using Write = std::function<void(TextOutput&)>;

TEST(TextOutputTest, WritesTheFilesSpellings) {
    struct Row {
        Write write;
        std::string expected;
    };
    // clang-format off
    const Row rows[] = {
        {[](TextOutput& out) { out.Line("//materials list"); },                              "//materials list\r\n"},
        {[](TextOutput& out) { out.EndLine(); },                                             "\r\n"},
        {[](TextOutput& out) { out.RealVector(0.0f, 1.5f, -2.0f); },                         "<0,1.5,-2>"},
        {[](TextOutput& out) { out.RealVector(0.25f, 1.0f); },                               "<0.25,1>"},
        {[](TextOutput& out) { out.RealVector(-0.0000004f, 1234567.0f, 0.0000015f); },       "<0,1234567,0.000002>"},
        {[](TextOutput& out) { out.NumberVector(NumberPattern::kSevenDecimals, 0.12345678, 1.0, -1e-7); },
                                                                                             "<0.1234568,1,-0.0000001>"},
        {[](TextOutput& out) { out.NumberVector(NumberPattern::kThreeDecimals, 0.5, 0.0625, 1.0); }, "<0.5,0.063,1>"},
        {[](TextOutput& out) { out.TextVector("0", "12.5", "-3"); },                         "<0,12.5,-3>"},
        {[](TextOutput& out) { out.Number(15.1299, NumberPattern::kTwoDecimals); },         "15.13"},
        {[](TextOutput& out) { out.Real(-0.0f); },                                           "0"},
        {[](TextOutput& out) { out.Integer(-42); },                                          "-42"},
        {[](TextOutput& out) { out.NumberWithoutLeadingZero(-0.25, kRealPattern); },         "-.25"},
        {[](TextOutput& out) { out.NumberForFloatReader(0.1f, kRealPattern); },              ".1"},
        {[](TextOutput& out) { out.Vector([](TextOutput& o, int i) { o.Integer(i); }, 3, 0, 7); }, "<3,0,7>"},
    };
    // clang-format on
    for (const Row& row : rows) {
        std::string text = "kept ";
        TextOutput out(text);
        row.write(out);
        EXPECT_EQ(text, "kept " + row.expected);
    }
}

// Every kind of write, with a first text of `lead` bytes so that the later ones meet the buffer's end
// at every place: a file must hold exactly what the same writes give in memory.
std::vector<Write> WritesAfter(std::size_t lead) {
    return {
        [lead](TextOutput& out) { out.Text(std::string(lead, 'a')); },
        [](TextOutput& out) { out.Char('b'); },
        [](TextOutput& out) { out.Line(std::string(4095, 'c')); },
        [](TextOutput& out) { out.RealVector(-1.25f, 0.5f, 3.0f); },
        [](TextOutput& out) { out.Block(std::string(511, 'd')); },
        [](TextOutput& out) { out.Block(std::string(512, 'e')); },
        [](TextOutput& out) { out.Text(std::string(4096, 'f')); },
        [](TextOutput& out) { out.Number(-123456.789, NumberPattern::kSevenDecimals); },
        [](TextOutput& out) { out.Block(std::string(9000, 'g')); },
        [](TextOutput& out) { out.Integer(9007199254740993); },
        [](TextOutput& out) { out.Text(""); },
        [](TextOutput& out) { out.Block(""); },
        [](TextOutput& out) { out.Char('h'); },
    };
}

TEST(TextOutputTest, AFileHoldsWhatTheSameWritesGiveInMemory) {
    for (const std::size_t lead : {0, 1, 328, 511, 3766, 4094, 4095, 4096, 4097, 8191}) {
        test::TempDir dir;
        const std::string target = dir.File("out.inc");
        std::string expected;
        TextOutput inMemory(expected);
        OutputFile file(target, 4096);
        for (const Write& write : WritesAfter(lead)) {
            write(inMemory);
            write(file);
        }
        EXPECT_EQ(file.BytesWritten(), expected.size()) << lead;
        file.Commit();
        EXPECT_EQ(test::ReadFile(target), expected) << "first text of " << lead << " bytes";
    }
}

}  // namespace
}  // namespace kestrin
