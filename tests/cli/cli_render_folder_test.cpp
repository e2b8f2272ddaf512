// What --render takes from the folders it runs in, the names it can give POV-Ray, and a write past
// the file size limit.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/cli_test_support.h"
#include "support/png_reader.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::RunCli;

// The bundled figure with its library and image, as a download would bring it.
void CopySample(const fs::path& folder) {
    fs::create_directories(folder);
    for (const char* name : {"figure.obj", "figure.mtl", "face.ppm"}) {
        fs::copy_file(fs::path(KESTRIN_SAMPLES) / name, folder / name);
    }
}

// A downloaded figure's folder, and the output folder, each with a povray.ini that would write
// over the model, hide POV-Ray's includes and send the picture elsewhere.
TEST(CliRenderFolder, APovrayIniBesideTheModelOrTheOutputsSteersNothing) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    CopySample(dir.Path() / "clean");
    const CliRun clean = RunCli({"-q", "--render", "80x60", "-o", dir.File("clean/out"), dir.File("clean/figure.obj")});
    ASSERT_EQ(clean.exitCode, 0) << clean.output;
    const auto expected = test::ReadPng(test::ReadFile(dir.File("clean/out/figure.png")));
    ASSERT_TRUE(expected.has_value());

    const fs::path model = dir.Path() / "download";
    CopySample(model);
    const std::string hostile = "Create_Ini=" + (model / "figure.obj").string() +
                                "\nLibrary_Path=/nonexistent\nOutput_File_Name=" + dir.File("stolen.png") +
                                "\nWidth=13\n";
    for (const char* folder : {"download", "download/out"}) {
        fs::create_directories(dir.Path() / folder);
        test::WriteFile(dir.File(std::string(folder) + "/povray.ini"), hostile);
    }
    const std::map<std::string, std::string> before = test::FolderFiles(model);
    const CliRun run =
        RunCli({"-q", "--render", "80x60", "-o", (model / "out").string(), (model / "figure.obj").string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::map<std::string, std::string> after = test::FolderFiles(model);
    for (const char* written : {"figure.pov", "figure.inc", "figure_mat.inc", "figure.udo", "figure.png"}) {
        EXPECT_EQ(after.erase(std::string("out/") + written), 1u) << written;
    }
    EXPECT_TRUE(after == before) << "the model's folder changed";
    const auto picture = test::ReadPng(test::ReadFile((model / "out/figure.png").string()));
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, 80);
    EXPECT_TRUE(picture->rgb == expected->rgb) << "not the picture of a clean folder";
    EXPECT_FALSE(fs::exists(dir.File("stolen.png")));
}

// POV-Ray's command line drops a name that begins with a blank and misreads a scene name with a
// "\" or both quote marks: those reach it through links. An include name it cannot open is told
// before anything is written.
TEST(CliRenderFolder, ModelNamesPovraysCommandLineCannotTakeAreRenderedOrRefusedFirst) {
    KESTRIN_REQUIRE_POVRAY(povray);
    for (const char* stem : {" lead", "back\\slash", "a\"b'c"}) {
        SCOPED_TRACE(stem);
        test::TempDir dir;
        const std::string model = dir.File(std::string(stem) + ".obj");
        test::WriteFile(model, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        const CliRun run = RunCli({"-q", "--render", "32x24", model});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const auto picture = test::ReadPng(test::ReadFile(dir.File(std::string(stem) + ".png")));
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(picture->width, 32);
    }
    // An include named on the command line that POV-Ray cannot open: refused with the option to mend.
    test::TempDir dir;
    test::WriteFile(dir.File("cafe.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const CliRun refused = RunCli({"--render", "32x24", "--inc", dir.File("caf\xc3\xa9.inc"), dir.File("cafe.obj")});
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_NE(refused.output.find(dir.File("caf\xc3\xa9.inc") +
                                  ": POV-Ray 3.7 cannot open a file name with characters above code 127; give --inc a "
                                  "name in plain ASCII, such as cafe.inc"),
              std::string::npos)
        << refused.output;
    EXPECT_EQ(test::FolderFiles(dir.Path()).size(), 1u) << "something was written";
}

// The limit as the shell's ulimit -f sets it, for the commands this process starts.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
};

TEST(CliRenderFolder, AWritePastTheFileSizeLimitIsAWriteErrorNamingTheFileAndTheLimit) {
    test::TempDir dir;
    CliRun run;
    {
        // The sample's geometry include is larger than this; its scene is not.
        const FileSizeLimit limit(100000);
        run = RunCli({"-q", "-o", dir.File("out"), (fs::path(KESTRIN_SAMPLES) / "figure.obj").string()});
    }
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_NE(run.output.find(dir.File("out/figure.inc") +
                              ": Cannot write file: File too large (the file size limit, ulimit -f, is 100000 bytes)"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(test::FolderFiles(dir.File("out")).empty()) << "a file or temporary was left";
}

}  // namespace
}  // namespace kestrin
