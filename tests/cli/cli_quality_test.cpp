// --quality on the command line, and what --render tells while POV-Ray works.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/cli_test_support.h"
#include "support/expect_error.h"
#include "support/png_reader.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

using test::CliRun;
using test::RunCli;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A unit cube of six quads in one grey material. The model names box.mtl without a folder, so both
// files go into the same one.
void WriteBox(const test::TempDir& dir) {
    test::WriteFile(dir.File("box.mtl"), "newmtl Grey\nKd 0.7 0.7 0.7\n");
    test::WriteFile(dir.File("box.obj"),
                    "mtllib box.mtl\nusemtl Grey\n"
                    "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nv 0 0 1\nv 1 0 1\nv 0 1 1\nv 1 1 1\n"
                    "f 1 2 4 3\nf 5 7 8 6\nf 1 5 6 2\nf 3 4 8 7\nf 1 3 7 5\nf 2 6 8 4\n");
}

// Runs the real program and POV-Ray once for each preset, then reads the scene text and the
// picture's size. That the render succeeds shows that POV-Ray accepts the scene the preset writes.
TEST(CliQuality, EachPresetRendersWithItsSwitchInTheScene) {
    KESTRIN_REQUIRE_POVRAY(povray);
    struct Row {
        const char* quality;
        const char* declared;  // nullptr: the scene holds no switch
    };
    // clang-format off
    const Row rows[] = {
        {"draft", nullptr},
        {"good", "#declare kestrin_quality = 1;"},
        {"final", "#declare kestrin_quality = 2;"},
    };
    // clang-format on
    test::TempDir dir;
    // One model serves all three rows. Each row writes to a folder named after its preset, so no
    // run finds files of another in its way.
    WriteBox(dir);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.quality);
        const std::string out = dir.File(row.quality);
        const CliRun run =
            RunCli({"-q", "-o", out, "--ground", "--quality", row.quality, "--render", "64x48", dir.File("box.obj")});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string scene = test::ReadFile(out + "/box.pov");
        if (row.declared == nullptr) {
            EXPECT_FALSE(Contains(scene, "kestrin_quality")) << scene;
            EXPECT_FALSE(Contains(scene, "area_light")) << scene;
        } else {
            // Exactly one declaration: a second would leave it unclear which line to change.
            EXPECT_EQ(test::Occurrences(scene, row.declared), 1u) << scene;
            // The studio lights are spot lights: each that casts a shadow gets its soft edge under the switch.
            EXPECT_GE(test::Occurrences(scene, "area_light"), 1u) << scene;
            // Spot lights marked shadowless have no shadow edge to soften, so they are taken off
            // the count. Three spot lights with one of them shadowless would call for two area
            // lights.
            EXPECT_EQ(test::Occurrences(scene, "area_light"),
                      test::Occurrences(scene, "spotlight") - test::Occurrences(scene, "shadowless"))
                << scene;
        }
        // Written under the switch in both finer presets, so one changed line turns it on.
        EXPECT_EQ(Contains(scene, "radiosity"), row.declared != nullptr) << scene;
        EXPECT_EQ(test::PngSize(test::ReadFile(out + "/box.png")), std::make_pair(64u, 48u));
    }
}

// The value is matched exactly, capitals included, so "Good" is refused. draft goes with --classic
// where good does not, so that pair is not refused as such but only for the finer preset.
TEST(CliQuality, ValuesAndCombinationsItRefuses) {
    struct Row {
        std::vector<std::string> options;
        int exitCode;
        const char* told;  // part of the message; nullptr when it is accepted
    };
    // clang-format off
    const Row rows[] = {
        {{"--quality", "best"}, 1, "--quality needs draft, good or final, not \"best\""},
        {{"--quality", "Good"}, 1, "--quality needs draft, good or final, not \"Good\""},
        {{"--quality", "good", "--quality", "final"}, 1, "--quality is given twice"},
        {{"--classic", "--quality", "good"}, 1, "--quality good does not go with --classic"},
        {{"--megapov", "--quality", "final"}, 1, "the final quality is written for POV-Ray 3.7"},
        {{"--classic", "--quality", "draft"}, 0, nullptr},
        {{"--quality=good"}, 0, nullptr},
    };
    // clang-format on
    for (const Row& row : rows) {
        // The first and the last option are enough to tell the rows apart; a row with a single
        // option shows it twice.
        SCOPED_TRACE(row.options.front() + " " + row.options.back());
        // A new folder for each row. The files go beside the model here, so a scene left by an
        // accepted row would otherwise spoil the check that a refused one writes nothing.
        test::TempDir dir;
        WriteBox(dir);
        std::vector<std::string> arguments = row.options;
        arguments.push_back(dir.File("box.obj"));
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.exitCode, row.exitCode) << run.output;
        if (row.told != nullptr) {
            EXPECT_TRUE(Contains(run.output, row.told)) << run.output;
            // A refused command line must end before the conversion has written the scene.
            EXPECT_FALSE(std::filesystem::exists(dir.File("box.pov")));
        }
    }
}

// Standard error is a pipe here, so each step is a line of its own; -q leaves them out.
TEST(CliRenderProgress, PlainLinesNameTheSceneUnlessQuiet) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    WriteBox(dir);
    const CliRun told = RunCli({"--render", "64x48", dir.File("box.obj")});
    ASSERT_EQ(told.exitCode, 0) << told.output;
    // The text looked for ends at the opening bracket, so what is printed inside it is left open.
    EXPECT_TRUE(Contains(told.output, "box.pov: parsing... (")) << told.output;
    EXPECT_TRUE(Contains(told.output, "box.pov: rendering 100 % (")) << told.output;
    // A carriage return would mean that a line is rewritten in place, which suits a terminal but
    // garbles a pipe or a log.
    EXPECT_FALSE(Contains(told.output, "\r")) << told.output;
    // Compares positions in the output: the parsing step has to be told before the finished
    // picture.
    EXPECT_LT(told.output.find("box.pov: parsing..."), told.output.find("box.pov: rendered ")) << told.output;

    // --force is needed because the first run left its scene and picture in the same folder.
    const CliRun quiet = RunCli({"-q", "--force", "--render", "64x48", dir.File("box.obj")});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.output;
    EXPECT_FALSE(Contains(quiet.output, "rendering")) << quiet.output;
    EXPECT_FALSE(Contains(quiet.output, "parsing")) << quiet.output;
}

}  // namespace
}  // namespace kestrin
