// Real files as exporters write them, converted and rendered as a user would: faces that name
// normals the file lacks, and smoothing groups instead of normals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/cli_test_support.h"
#include "support/png_reader.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::RunCli;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Fixture(const char* name) { return std::string(KESTRIN_TEST_DATA) + "/obj/" + name; }

void CopyFixture(const char* stem, const fs::path& folder) {
    fs::create_directories(folder);
    for (const char* extension : {".obj", ".mtl"}) {
        fs::copy_file(Fixture((std::string(stem) + extension).c_str()), folder / (std::string(stem) + extension));
    }
}

test::PngPicture Picture(const std::string& path) {
    const auto picture = test::ReadPng(test::ReadFile(path));
    EXPECT_TRUE(picture.has_value()) << path;
    return picture.value_or(test::PngPicture{});
}

// Neighbours whose brightness jumps: the outline, and with flat faces every edge between them.
int Steps(const test::PngPicture& picture) {
    int steps = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x + 1 < picture.width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 3;
            int jump = 0;
            for (int k = 0; k < 3; ++k) jump += std::abs(picture.rgb[at + k] - picture.rgb[at + 3 + k]);
            steps += jump > 30 ? 1 : 0;
        }
    }
    return steps;
}

bool AnyLit(const test::PngPicture& picture) {
    for (const std::uint8_t value : picture.rgb) {
        if (value > 40) return true;
    }
    return false;
}

// The torus names a normal at every corner and has none: it renders, with one warning.
TEST(CliRealFiles, ATorusNamingNormalsItLacksRenders) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    CopyFixture("torus_missing_normals", dir.Path() / "model");
    const std::string model = dir.File("model/torus_missing_normals.obj");
    const CliRun run = RunCli({"--render", "80x60", "-o", dir.File("out"), model});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, model + ", line 132: face corner names normal index 1, which names no normal "
                                             "(the file has 0); 512 corners go without it"))
        << run.output;
    EXPECT_TRUE(AnyLit(Picture(dir.File("out/torus_missing_normals.png"))));
    // The older output loads it too.
    const CliRun classic = RunCli({"-q", "--classic", "-o", dir.File("classic"), model});
    EXPECT_EQ(classic.exitCode, 0) << classic.output;
    EXPECT_TRUE(fs::exists(dir.File("classic/torus_missing_normals.inc")));
}

// The same sphere with "s 1" and with "s off": only the group makes it smooth, and only in the
// default output.
TEST(CliRealFiles, ASphereInASmoothingGroupRendersSmooth) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    CopyFixture("sphere_smoothing_group", dir.Path() / "smooth");
    CopyFixture("sphere_smoothing_group", dir.Path() / "flat");
    const std::string flatModel = dir.File("flat/sphere_smoothing_group.obj");
    std::string text = test::ReadFile(flatModel);
    text.replace(text.find("\ns 1\n"), 5, "\ns off\n");
    test::WriteFile(flatModel, text);

    const CliRun smooth = RunCli({"-v", "--render", "240x180", dir.File("smooth/sphere_smoothing_group.obj")});
    ASSERT_EQ(smooth.exitCode, 0) << smooth.output;
    EXPECT_TRUE(Contains(smooth.output, "160 faces without normals are smooth by their smoothing groups"))
        << smooth.output;
    const CliRun flat = RunCli({"-q", "--render", "240x180", flatModel});
    ASSERT_EQ(flat.exitCode, 0) << flat.output;
    const test::PngPicture smoothPicture = Picture(dir.File("smooth/sphere_smoothing_group.png"));
    const test::PngPicture flatPicture = Picture(dir.File("flat/sphere_smoothing_group.png"));
    ASSERT_TRUE(AnyLit(smoothPicture));
    EXPECT_NE(smoothPicture.rgb, flatPicture.rgb);
    // The outline is the same in both; the facets' edges are the flat one's alone.
    EXPECT_LT(Steps(smoothPicture) * 5, Steps(flatPicture) * 4)
        << Steps(smoothPicture) << " steps smooth, " << Steps(flatPicture) << " flat";

    const CliRun classic =
        RunCli({"-q", "--classic", "-o", dir.File("classic"), dir.File("smooth/sphere_smoothing_group.obj")});
    ASSERT_EQ(classic.exitCode, 0) << classic.output;
    EXPECT_FALSE(Contains(test::ReadFile(dir.File("classic/sphere_smoothing_group.inc")), "smooth_triangle"));
}

}  // namespace
}  // namespace kestrin
