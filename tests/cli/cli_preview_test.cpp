// --preview: the quick picture beside the scene, and the simplified copy a large model is shown from.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "figure_generator.h"
#include "support/cli_test_support.h"
#include "support/expect_error.h"
#include "support/png_reader.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::RunCli;

using test::Contains;

std::string Sample(const char* name) { return std::string(KESTRIN_SAMPLES) + "/" + name; }

std::pair<std::uint32_t, std::uint32_t> PictureSize(const std::string& file) {
    return test::PngSize(test::ReadFile(file));
}

// The temporary folder of the commands this test runs, and so of their POV-Ray.
class OwnTemporaryFolder {
public:
    explicit OwnTemporaryFolder(const std::string& folder) {
        if (const char* before = ::getenv("TMPDIR"); before != nullptr) before_ = before;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~OwnTemporaryFolder() {
        if (before_.empty()) {
            ::unsetenv("TMPDIR");
        } else {
            ::setenv("TMPDIR", before_.c_str(), 1);
        }
    }

private:
    std::string before_;
};

TEST(CliPreview, ASmallModelPreviewsFromItsOwnFilesBesideTheScene) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    const std::string out = dir.File("out");
    const CliRun run = RunCli({"-o", out, "--preview", "64x48", Sample("figure.obj")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(PictureSize(out + "/figure-preview.png"), std::make_pair(64u, 48u));
    EXPECT_FALSE(fs::exists(out + "/figure.png"));
    EXPECT_FALSE(Contains(run.output, "shown as")) << run.output;
    EXPECT_TRUE(Contains(run.output, "rendered " + out + "/figure-preview.png")) << run.output;

    // The picture alone is in the way.
    for (const char* file : {"figure.pov", "figure.inc", "figure_mat.inc", "figure.udo"}) fs::remove(out + "/" + file);
    const CliRun again = RunCli({"-o", out, "--preview", "64x48", Sample("figure.obj")});
    EXPECT_EQ(again.exitCode, 3) << again.output;
    EXPECT_TRUE(Contains(again.output, out + "/figure-preview.png: already exists; use --force")) << again.output;
    const CliRun forced = RunCli({"-q", "-o", out, "--force", "--render", "32x24", "--preview", Sample("figure.obj")});
    ASSERT_EQ(forced.exitCode, 0) << forced.output;
    EXPECT_EQ(PictureSize(out + "/figure-preview.png"), std::make_pair(320u, 240u));
    EXPECT_EQ(PictureSize(out + "/figure.png"), std::make_pair(32u, 24u));
}

TEST(CliPreview, ALargeModelIsShownSimplifiedWhileItsFilesStayExact) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    fs::create_directories(dir.File("tmp"));
    const OwnTemporaryFolder temporary(dir.File("tmp"));
    // 200,000 faces, quads and pairs of triangles: 360,000 triangles, above the size a preview simplifies.
    tools::WriteFigure(dir.File("figure.obj"), 200000);
    const CliRun previewed = RunCli({"-o", dir.File("previewed"), "--preview", "80x60", dir.File("figure.obj")});
    ASSERT_EQ(previewed.exitCode, 0) << previewed.output;
    const CliRun plain = RunCli({"-q", "-o", dir.File("plain"), dir.File("figure.obj")});
    ASSERT_EQ(plain.exitCode, 0) << plain.output;

    EXPECT_TRUE(Contains(previewed.output, dir.File("previewed") + "/figure.pov: preview: 360k triangles shown as "))
        << previewed.output;
    EXPECT_EQ(PictureSize(dir.File("previewed/figure-preview.png")), std::make_pair(80u, 60u));
    for (const char* file : {"figure.pov", "figure.inc", "figure_mat.inc", "figure.udo"}) {
        EXPECT_EQ(test::ReadFile(dir.File("previewed/") + file), test::ReadFile(dir.File("plain/") + file)) << file;
    }
    // Nothing but the four files and the picture beside the scene; the copy has gone with the run.
    std::vector<std::string> besideScene;
    for (const auto& entry : fs::directory_iterator(dir.File("previewed"))) {
        besideScene.push_back(entry.path().filename().string());
    }
    std::sort(besideScene.begin(), besideScene.end());
    EXPECT_EQ(besideScene, (std::vector<std::string>{"figure-preview.png", "figure.inc", "figure.pov", "figure.udo",
                                                     "figure_mat.inc"}));
    EXPECT_TRUE(fs::is_empty(dir.File("tmp")));

    // Includes of one file name in two folders share the copy's folder under names of its own.
    fs::create_directories(dir.File("apart/a"));
    fs::create_directories(dir.File("apart/b"));
    const CliRun apart =
        RunCli({"-q", "--pov", dir.File("apart/figure.pov"), "--inc", dir.File("apart/a/figure.inc"), "--mat",
                dir.File("apart/b/figure.inc"), "--no-udo", "--preview", "80x60", dir.File("figure.obj")});
    ASSERT_EQ(apart.exitCode, 0) << apart.output;
    EXPECT_EQ(PictureSize(dir.File("apart/figure-preview.png")), std::make_pair(80u, 60u));
}

}  // namespace
}  // namespace kestrin
