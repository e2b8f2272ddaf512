#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "form/shell_open.h"
#include "support/test_support.h"

namespace kestrin::test {
namespace {

TEST(StartProgramTest, TheArgumentReachesTheProgramWholeAndUninterpreted) {
    TempDir dir;
    // A shell would split this at the blanks, run the substitution and stop at the semicolon.
    const std::string target = dir.File("a b;$(false)'q\".htm");
    const std::optional<pid_t> pid = StartProgram("touch", {target});
    ASSERT_TRUE(pid.has_value());
    int status = 0;
    ASSERT_EQ(waitpid(*pid, &status, 0), *pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_FALSE(std::filesystem::exists(dir.File("a")));
}

TEST(StartProgramTest, AProgramThatDoesNotExistGivesNothing) {
    EXPECT_FALSE(StartProgram("kestrin-no-such-program-here", {"x"}).has_value());
}

TEST(StartProgramTest, ADetachedChildIsReapedWithoutTheCaller) {
    const std::optional<pid_t> pid = StartDetached("true", {});
    ASSERT_TRUE(pid.has_value());
    // A zombie keeps its /proc entry until someone waits for it. The bound only keeps a broken
    // waiter from hanging the suite.
    const std::string entry = "/proc/" + std::to_string(*pid);
    for (int i = 0; i < 2000 && std::filesystem::exists(entry); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(std::filesystem::exists(entry)) << "left as a zombie";
}

TEST(VersionTest, TheVersionIsTheBuildsDottedNumber) {
    const std::string version = ReadVersionString();
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;
    EXPECT_FALSE(ContactEmail().empty());
    EXPECT_NE(ContactEmail().find('@'), std::string::npos);
    EXPECT_FALSE(WebPageAddress().empty());
}

TEST(ExecutablePathTest, NamesThisTestProgram) {
    const std::filesystem::path path = OwnExecutablePath();
    EXPECT_EQ(path.filename(), "kestrin_form_tests");
}

}  // namespace
}  // namespace kestrin::test
