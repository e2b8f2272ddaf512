/*
 * End-to-end tests of the command line's --animation mode on short generated clips of a walking
 * figure. Each test writes its frames into a temporary folder, at times alters a frame or the
 * shared material library, runs the program, and judges the exit code, the messages and the files
 * in the output folder. Where rendering matters the pictures are compared pixel by pixel or
 * searched for the figure's red shirt. Picture names are padded to the digits of the last frame
 * number, walk01.png for 24 frames but walk1.png for 3, while the includes have four digits
 * throughout.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "clip_generator.h"
#include "core/render/povray_runner.h"
#include "support/cli_test_support.h"
#include "support/expect_error.h"
#include "support/png_reader.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

// The tests that use this also spell the count out, as in "frame 24/24" and "Final_Frame=24", and
// rely on its two digits for the picture names.
constexpr std::size_t kFrames = 24;

std::vector<std::string> Clip(const test::TempDir& dir) {
    return tools::WriteWalkingClip(KESTRIN_SAMPLES, dir.File("in"), kFrames, 0.08);
}

// The options come first and the frames last, in reverse, so the tests built on this pass only if
// the program puts the frames in order itself.
std::vector<std::string> Arguments(const test::TempDir& dir, std::vector<std::string> frames,
                                   std::vector<std::string> options) {
    options.insert(options.end(), {"--animation", "-o", dir.File("out")});
    options.insert(options.end(), frames.rbegin(), frames.rend());  // the order given does not matter
    return options;
}

// The red shirt's columns: left, right; -1 when no pixel is red.
std::pair<int, int> ShirtColumns(const std::string& picture) {
    const auto png = test::ReadPng(test::ReadFile(picture));
    if (!png) return {-1, -1};
    // Both start outside the picture, left one past the last column and right one before the
    // first, so the first red pixel sets both.
    int left = png->width, right = -1;
    for (int y = 0; y < png->height; ++y) {
        for (int x = 0; x < png->width; ++x) {
            // Three bytes a pixel, row by row: in a picture 80 wide, column 5 of row 2 starts at
            // (2 * 80 + 5) * 3 = 495.
            const std::uint8_t* rgb = &png->rgb[(static_cast<std::size_t>(y) * png->width + x) * 3];
            // Red must lead both other channels by more than 60, so (200, 120, 120) counts and
            // (200, 150, 120) does not.
            if (rgb[0] > rgb[1] + 60 && rgb[0] > rgb[2] + 60) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {right < 0 ? -1 : left, right};
}

TEST(CliAnimationTest, OneSceneOneMaterialIncludeAndAnIncludePerFrame) {
    test::TempDir dir;
    // Without --render no pictures are written, so the listing below can be compared whole and an
    // unexpected extra file fails the test.
    const test::CliRun run = test::RunCli(Arguments(dir, Clip(dir), {"-q"}));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(dir.File("out"))) written.push_back(entry.path().filename());
    // A directory is listed in no particular order, so both lists are sorted before they are
    // compared.
    std::sort(written.begin(), written.end());
    std::vector<std::string> expected = {"walk.ini", "walk.pov", "walk.udo", "walk_mat.inc"};
    for (std::size_t i = 1; i <= kFrames; ++i) {
        std::string digits = std::to_string(i);
        // Frame 7 gives walk_0007.inc. The width must match the scene's str(..., -4, 0), which
        // pads with zeros to four digits, or POV-Ray would look for another file.
        expected.push_back("walk_" + std::string(4 - digits.size(), '0') + digits + ".inc");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written, expected);
    const std::string scene = test::ReadFile(dir.File("out/walk.pov"));
    EXPECT_NE(scene.find("#include concat(\"walk_\", str(kestrin_frame, -4, 0), \".inc\")"), std::string::npos);
    // Every frame declares the object the one scene names.
    EXPECT_NE(test::ReadFile(dir.File("out/walk_0024.inc")).find("#declare walk_0001="), std::string::npos);
    EXPECT_NE(test::ReadFile(dir.File("out/walk.ini")).find("Final_Frame=24"), std::string::npos);
}

TEST(CliAnimationTest, OneCameraHoldsTheWalkingFigureInEveryFrameAndResumes) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    const std::vector<std::string> frames = Clip(dir);
    const test::CliRun run = test::RunCli(Arguments(dir, frames, {"--render=80x60"}));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("frame 24/24"), std::string::npos) << run.output;
    int previousLeft = -1;
    for (std::size_t i = 1; i <= kFrames; ++i) {
        const std::string name = std::to_string(i);
        const auto [left, right] =
            ShirtColumns(dir.File("out/walk" + std::string(2 - name.size(), '0') + name + ".png"));
        // Fails both for -1, no shirt found, and for 0, a shirt touching or cut by the left edge.
        // The last column of the 80 is 79, which the next check keeps free in the same way.
        ASSERT_GT(left, 0) << "frame " << i;  // inside the picture, off its edges
        EXPECT_LT(right, 79) << "frame " << i;
        if (i > 1) {
            // Equal is allowed: at 80 columns one step of the walk can be less than a pixel.
            EXPECT_GE(left, previousLeft) << "frame " << i;
        }
        previousLeft = left;
    }
    // Since equal columns pass in the loop, a figure standing still would too; this asks for more
    // than 5 columns between the first frame and the last.
    EXPECT_GT(previousLeft, ShirtColumns(dir.File("out/walk01.png")).first + 5);  // it walked across

    // A run stopped early left frames 5 and 9 to do: only they are rendered again.
    fs::remove(dir.File("out/walk05.png"));
    fs::remove(dir.File("out/walk09.png"));
    // The same command without --force must be accepted over its own earlier output.
    const test::CliRun again = test::RunCli(Arguments(dir, frames, {"--render=80x60"}));
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_NE(again.output.find("24 frames unchanged"), std::string::npos) << again.output;
    // The total counts the frames rendered in this run, not those of the clip, so two missing
    // pictures give 2/2.
    EXPECT_NE(again.output.find("frame 2/2"), std::string::npos) << again.output;
    EXPECT_EQ(again.output.find("frame 3/"), std::string::npos) << again.output;
    EXPECT_TRUE(fs::exists(dir.File("out/walk05.png")) && fs::exists(dir.File("out/walk09.png")));
}

TEST(CliAnimationTest, PovrayRunOnTheIniRendersTheSameFramesByHand) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    const std::vector<std::string> frames = tools::WriteWalkingClip(KESTRIN_SAMPLES, dir.File("in"), 3, 0.1);
    const test::CliRun run = test::RunCli(Arguments(dir, frames, {"-q", "--render=80x60"}));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    fs::create_directories(dir.File("hand"));
    for (const auto& entry : fs::directory_iterator(dir.File("out"))) {
        // Leaving the pictures out means that those found in the folder later can only come from
        // the run by hand.
        if (entry.path().extension() != ".png")
            fs::copy_file(entry.path(), dir.Path() / "hand" / entry.path().filename());
    }
    // The library path lets POV-Ray find the images that stay in the input folder. No picture size
    // is passed here, so it has to come from walk.ini for the pixels to match.
    const test::PovrayRun byHand = test::RunPovrayIn(dir.File("hand"), {"walk.ini", "+L" + dir.File("in")});
    ASSERT_EQ(byHand.exitCode, 0) << byHand.output;
    for (const char* picture : {"walk1.png", "walk2.png", "walk3.png"}) {
        const auto rendered = test::ReadPng(test::ReadFile(dir.File(std::string("out/") + picture)));
        const auto handMade = test::ReadPng(test::ReadFile(dir.File(std::string("hand/") + picture)));
        ASSERT_TRUE(rendered && handMade) << picture;
        EXPECT_EQ(rendered->rgb, handMade->rgb) << picture;
    }
}

// The sample count of the first track of an MP4 (its stsz box); 0 when there is none.
std::uint32_t Mp4Frames(const std::string& bytes) {
    // The match is at the box's type. After it come 4 bytes each of version and flags, common
    // sample size and sample count, so the count starts 12 bytes on.
    const std::size_t box = bytes.find("stsz");
    if (box == std::string::npos || box + 16 > bytes.size()) return 0;
    std::uint32_t count = 0;
    // Big-endian: 00 00 00 03 gives 3. The cast keeps a byte of 0x80 or more from being
    // sign-extended where char is signed.
    for (std::size_t i = box + 12; i < box + 16; ++i) count = count << 8 | static_cast<std::uint8_t>(bytes[i]);
    return count;
}

TEST(CliAnimationTest, VideoOfTheFramesEvenWithOddSidesAndAPercentInTheFolder) {
    KESTRIN_REQUIRE_POVRAY(povray);
    if (!FindOnPath("ffmpeg")) {
        const char* ci = std::getenv("CI");
        // On the build server a missing ffmpeg is a failure, as a skip there would quietly drop
        // the test.
        if (ci != nullptr && std::string_view(ci) == "true") FAIL() << "no ffmpeg";
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    test::TempDir dir;
    const std::vector<std::string> frames = tools::WriteWalkingClip(KESTRIN_SAMPLES, dir.File("in"), 3, 0.1);
    // ffmpeg reads %d in the name of an image sequence as a frame number, so a folder with it in
    // its name must not be taken for part of the pattern.
    const std::string out = dir.File("out%d");
    auto arguments = [&](std::vector<std::string> options) {
        // Both sides are odd, which the usual 4:2:0 video of an MP4 cannot have, so the sizes have
        // to be dealt with before encoding.
        options.insert(options.end(), {"--animation", "-q", "--render=81x61", "-o", out});
        options.insert(options.end(), frames.begin(), frames.end());
        return options;
    };
    const test::CliRun run = test::RunCli(arguments({"--video", out + "/walk.mp4", "--fps", "12"}));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string video = test::ReadFile(out + "/walk.mp4");
    // An MP4 opens with its ftyp box: four bytes of size, then the type.
    EXPECT_EQ(video.substr(4, 4), "ftyp");
    EXPECT_EQ(Mp4Frames(video), 3u);
    EXPECT_FALSE(fs::exists(out + "/walk.mp4.part.mp4"));

    // Told before any render: a video already there, and one that would replace a file of the clip.
    const test::CliRun again = test::RunCli(arguments({"--video", out + "/walk.mp4"}));
    EXPECT_EQ(again.exitCode, 3) << again.output;
    EXPECT_NE(again.output.find("walk.mp4: already exists; use --force to overwrite it"), std::string::npos)
        << again.output;
    // --force lifts the refusal to overwrite, so what stops this run is that the name belongs to
    // the clip's own settings file. The last check shows that file still has its contents.
    const test::CliRun onScene = test::RunCli(arguments({"--force", "--video", out + "/walk.ini"}));
    EXPECT_EQ(onScene.exitCode, 1) << onScene.output;
    EXPECT_NE(onScene.output.find("give the video another name"), std::string::npos) << onScene.output;
    EXPECT_NE(test::ReadFile(out + "/walk.ini").find("Final_Frame"), std::string::npos);
}

// An image POV-Ray cannot decode is converted for the clip's render, as for a single model's, so
// every frame renders textured instead of POV-Ray stopping at it.
TEST(CliAnimationTest, AnImagePovrayCannotReadIsConvertedForTheFrames) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    const std::vector<std::string> frames = tools::WriteWalkingClip(KESTRIN_SAMPLES, dir.File("in"), 2, 0.1);
    std::string library = test::ReadFile(dir.File("in/figure.mtl"));
    // 15 is the length of "map_Kd face.ppm". Should the sample's library lose that entry, replace
    // throws on the failed search and the test does not pass unnoticed.
    library.replace(library.find("map_Kd face.ppm"), 15, "map_Kd face.bmp");
    test::WriteFile(dir.File("in/figure.mtl"), library);
    test::WriteFile(dir.File("in/face.bmp"), test::TinyBmp(124));  // a version-5 header
    const test::CliRun run = test::RunCli(Arguments(dir, frames, {"--render=80x60"}));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Converted "), std::string::npos) << run.output;
    // The PNG copied beside the scene gives the same pictures; the map guarded away would not.
    std::vector<std::string> copied = {"--render=80x60", "--copy-textures", "--animation", "-o", dir.File("copied")};
    // A folder of its own keeps the first run's pictures for the comparison.
    copied.insert(copied.end(), frames.begin(), frames.end());
    const test::CliRun copiedRun = test::RunCli(copied);
    ASSERT_EQ(copiedRun.exitCode, 0) << copiedRun.output;
    for (const char* picture : {"walk1.png", "walk2.png"}) {
        const auto converted = test::ReadPng(test::ReadFile(dir.File(std::string("out/") + picture)));
        const auto beside = test::ReadPng(test::ReadFile(dir.File(std::string("copied/") + picture)));
        ASSERT_TRUE(converted && beside) << picture;
        EXPECT_EQ(converted->rgb, beside->rgb) << picture;
    }
}

// The warnings of a clip: the shared materials' once, as a single model's, a later frame's own in
// one line (all of them with -v), and --strict fails the clip on them before any render.
TEST(CliAnimationTest, WarningsAreToldOnceAndStrictFailsOnThem) {
    test::TempDir dir;
    const std::vector<std::string> frames = tools::WriteWalkingClip(KESTRIN_SAMPLES, dir.File("in"), 3, 0.1);
    std::string library = test::ReadFile(dir.File("in/figure.mtl"));
    // The library is shared by all three frames, so this one missing image could be reported three
    // times.
    library.replace(library.find("map_Kd face.ppm"), 15, "map_Kd nowhere.png");
    test::WriteFile(dir.File("in/figure.mtl"), library);
    std::string third = test::ReadFile(frames[2]);
    // The position after the line break puts a new face before the file's first one. Its normal
    // index lies far beyond the normals there are, and only the third frame has it, so the warning
    // cannot be counted as a shared one.
    third.insert(third.find("\nf ") + 1, "f 1//99999 2//99999 3//99999\n");
    test::WriteFile(frames[2], third);

    const test::CliRun run = test::RunCli(Arguments(dir, frames, {}));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Exactly one, although every frame uses the material.
    EXPECT_EQ(test::Occurrences(run.output, "1 image missing: nowhere.png"), 1u) << run.output;
    EXPECT_NE(run.output.find("1 later frame has warnings of its own, the first " + frames[2] + "; -v lists them"),
              std::string::npos)
        << run.output;
    const test::CliRun verbose = test::RunCli(Arguments(dir, frames, {"-v", "--force"}));
    EXPECT_NE(verbose.output.find("names normal index 99999"), std::string::npos) << verbose.output;

    // A render is asked for so that its absence means something: the missing walk1.png shows that
    // the run ended before the first picture.
    const test::CliRun strict = test::RunCli(Arguments(dir, frames, {"--strict", "--force", "--render=80x60"}));
    EXPECT_EQ(strict.exitCode, 5) << strict.output;
    EXPECT_NE(strict.output.find("walk.pov: failed by --strict: 1 image missing"), std::string::npos) << strict.output;
    EXPECT_FALSE(fs::exists(dir.File("out/walk1.png")));
}

TEST(CliAnimationTest, AFrameWithOtherMaterialsRefusesTheClipNamingIt) {
    test::TempDir dir;
    std::vector<std::string> frames = tools::WriteWalkingClip(KESTRIN_SAMPLES, dir.File("in"), 4);
    std::string odd = test::ReadFile(frames[2]);
    const std::size_t use = odd.find("usemtl ");
    ASSERT_NE(use, std::string::npos);
    // 7 is the length of "usemtl ", so the first material's name gains the prefix "Other" in the
    // third frame alone.
    odd.insert(use + 7, "Other");
    test::WriteFile(frames[2], odd);
    const test::CliRun run = test::RunCli(Arguments(dir, frames, {}));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find(frames[2] + ": this frame has other materials"), std::string::npos) << run.output;
    // The frames are compared before the scene is written, so a refused clip leaves no walk.pov
    // behind.
    EXPECT_FALSE(fs::exists(dir.File("out/walk.pov")));
}

}  // namespace
}  // namespace kestrin
