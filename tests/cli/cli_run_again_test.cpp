// The same command after a failure: files that already hold what the run writes are no overwrite.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/cli_test_support.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::RunCli;

// A render stopped by a stranger's colors.inc beside the scene; once it is moved away the same
// command renders, without --force. Another command is still refused, and changes nothing.
TEST(CliRunAgain, TheSameCommandAfterAFailedRenderRendersWithoutForce) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    for (const char* name : {"figure.obj", "figure.mtl", "face.ppm"}) {
        fs::copy_file(fs::path(KESTRIN_SAMPLES) / name, dir.Path() / name);
    }
    fs::create_directories(dir.Path() / "out");
    test::WriteFile(dir.File("out/colors.inc"), "// not POV-Ray's own\n");
    const std::vector<std::string> command = {"-q", "--render", "80x60", "-o", dir.File("out"), dir.File("figure.obj")};
    const CliRun failed = RunCli(command);
    ASSERT_EQ(failed.exitCode, 4) << failed.output;
    EXPECT_FALSE(fs::exists(dir.File("out/figure.png")));
    fs::remove(dir.File("out/colors.inc"));

    const std::map<std::string, std::string> written = test::FolderFiles(dir.Path() / "out");
    const CliRun again = RunCli(command);
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_TRUE(fs::exists(dir.File("out/figure.png")));
    std::map<std::string, std::string> after = test::FolderFiles(dir.Path() / "out");
    after.erase("figure.png");
    EXPECT_EQ(after, written);

    const CliRun other = RunCli({"-q", "--scale", "2,2,2", "-o", dir.File("out"), dir.File("figure.obj")});
    EXPECT_EQ(other.exitCode, 3) << other.output;
    EXPECT_NE(other.output.find(dir.File("out/figure.pov") + ": already exists; use --force to overwrite it"),
              std::string::npos)
        << other.output;
    after = test::FolderFiles(dir.Path() / "out");
    after.erase("figure.png");
    EXPECT_EQ(after, written);
}

}  // namespace
}  // namespace kestrin
