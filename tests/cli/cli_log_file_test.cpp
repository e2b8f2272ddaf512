// The --log file: every model's log in the order the models were named, whatever order they end in.
#include "cli_log_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace kestrin::cli {
namespace {

std::vector<LoggedLine> LogOf(std::size_t model) {
    std::vector<LoggedLine> lines;
    // Models of different lengths, one without any line.
    for (std::size_t i = 0; i < model * 3 % 7; ++i) {
        lines.push_back({"model " + std::to_string(model) + " line " + std::to_string(i), kProgressBlue});
    }
    return lines;
}

std::string InOrder(std::size_t models) {
    std::string text;
    for (std::size_t m = 0; m < models; ++m) {
        for (const LoggedLine& line : LogOf(m)) text += line.text + "\n";
    }
    return text;
}

TEST(RunLogFileTest, WritesTheModelsInTheirOrderWhicheverEndsFirst) {
    const std::vector<std::vector<std::size_t>> endings{
        {0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {1, 3, 0, 2, 5, 4}, {2, 0, 1, 5, 3, 4}};
    // Everything waiting in memory, some of it in the temporary file, all of it there.
    for (const std::size_t budget : {std::size_t{1} << 20, std::size_t{60}, std::size_t{0}}) {
        for (const std::vector<std::size_t>& ending : endings) {
            test::TempDir dir;
            RunLogFile file(dir.File("run.log"), budget);
            for (const std::size_t model : ending) file.ModelEnded(model, LogOf(model));
            ASSERT_TRUE(file.Finish());
            EXPECT_EQ(test::ReadFile(dir.File("run.log")), InOrder(ending.size())) << "budget " << budget;
        }
    }
}

TEST(RunLogFileTest, AFileThatCannotBeWrittenIsToldAtTheEnd) {
    test::TempDir dir;
    RunLogFile file(dir.File("missing/run.log"));
    file.ModelEnded(0, LogOf(1));
    EXPECT_FALSE(file.Finish());
}

}  // namespace
}  // namespace kestrin::cli
