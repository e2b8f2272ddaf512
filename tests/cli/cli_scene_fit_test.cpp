// The command line frames the camera and adds studio lights when it is given none, and says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/export/mesh2_render_support.h"
#include "support/cli_test_support.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

using test::CliRun;
using test::RunCli;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Sample(const char* name) { return std::string(KESTRIN_SAMPLES) + "/" + name; }

// An off-centre box far from the origin, matt grey: black without a light.
void WriteBox(const test::TempDir& dir) {
    test::WriteFile(dir.File("box.mtl"), "newmtl Grey\nKa 0 0 0\nKd 0.7 0.7 0.7\n");
    test::WriteFile(dir.File("box.obj"), "mtllib box.mtl\nusemtl Grey\n"
                                         "v 40 2 -7\nv 43 2 -7\nv 40 9 -7\nv 43 9 -7\n"
                                         "v 40 2 -5\nv 43 2 -5\nv 40 9 -5\nv 43 9 -5\n"
                                         "f 1 2 4 3\nf 5 7 8 6\nf 1 5 6 2\nf 3 4 8 7\nf 1 3 7 5\nf 2 6 8 4\n");
}

TEST(CliSceneFit, WhatIsGivenDecidesWhatIsPlaced) {
    test::TempDir dir;
    WriteBox(dir);
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        bool framed;
        bool studio;
    } cases[] = {
        {"nothing given", {}, true, true},
        {"a camera text", {"--camera-x", "1"}, false, true},
        {"a light", {"--light", "spot"}, true, false},
        {"a Poser camera", {"--camera-from", Sample("figure.pz3")}, false, true},
        {"a Poser camera, framed", {"--camera-from", Sample("figure.pz3"), "--frame"}, true, true},
        {"Poser lights", {"--lights-from", Sample("figure.pz3")}, true, false},
        {"orthographic only", {"--orthographic"}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.File(c.name);
        std::vector<std::string> arguments{"-o", out};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.push_back(dir.File("box.obj"));
        const CliRun run = RunCli(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(Contains(run.output, dir.File("box.obj") + ": camera framed on the model, at <"), c.framed)
            << run.output;
        EXPECT_EQ(Contains(run.output, dir.File("box.obj") + ": no light given; studio lights added"), c.studio)
            << run.output;
        const std::string scene = test::ReadFile(out + "/box.pov");
        EXPECT_EQ(Contains(scene, "//Key light\r\n"), c.studio);
        const bool typedCamera = !c.arguments.empty() && c.arguments[0] == "--camera-x";
        EXPECT_EQ(Contains(scene, "\n        translate <1,1,1>\r\n"), typedCamera);
    }
    // --frame keeps the Poser camera's angles and aperture.
    const std::string framed = test::ReadFile(dir.File("a Poser camera, framed") + "/box.pov");
    const std::string imported = test::ReadFile(dir.File("a Poser camera") + "/box.pov");
    for (const char* line : {"        rotate <0,0,6>\r\n", "        rotate <0,20,0>\r\n", "        angle 33.78\r\n"}) {
        EXPECT_TRUE(Contains(imported, line)) << line;
        EXPECT_TRUE(Contains(framed, line)) << line;
    }
}

// The model's pixels on POV-Ray's picture: inside the edges, at least half the width or the
// height, about centred, not the whole picture; and lit.
void ExpectFramedAndLit(const test::Render& render, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(render.Parsed()) << render.output;
    const test::Image& image = render.image;
    int left = image.width, right = -1, top = image.height, bottom = -1, lit = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                    static_cast<std::size_t>(x)) * 3;
            if (std::max({image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]}) <= 12) continue;
            ++lit;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    ASSERT_GT(lit, image.width * image.height / 50) << "black or nearly";
    EXPECT_GT(left, 0);
    EXPECT_GT(top, 0);
    EXPECT_LT(right, image.width - 1);
    EXPECT_LT(bottom, image.height - 1);
    EXPECT_TRUE(right - left + 1 >= image.width / 2 || bottom - top + 1 >= image.height / 2);
    EXPECT_NEAR((left + right) / 2.0, image.width / 2.0, image.width * 0.1);
    EXPECT_NEAR((top + bottom) / 2.0, image.height / 2.0, image.height * 0.1);
}

TEST(CliSceneFit, NoOptionsGiveALitFramedPicture) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    WriteBox(dir);
    const CliRun box = RunCli({"-o", dir.File("box"), dir.File("box.obj")});
    ASSERT_EQ(box.exitCode, 0) << box.output;
    ExpectFramedAndLit(test::RenderScene(dir.File("box"), "box.pov", 160, 120), "box");
    const CliRun sample = RunCli({"-o", dir.File("sample"), "--copy-textures", Sample("figure.obj")});
    ASSERT_EQ(sample.exitCode, 0) << sample.output;
    ExpectFramedAndLit(test::RenderScene(dir.File("sample"), "figure.pov", 160, 120), "sample");
}

// Every model of a corpus that converts, rendered as the command line leaves it with no option.
// Returns how many were judged.
int ExpectCorpusLitAndFramed(const fs::path& corpus) {
    std::vector<fs::path> models;
    for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
        if (entry.path().extension() == ".obj") models.push_back(entry.path());
    }
    std::sort(models.begin(), models.end());
    int judged = 0;
    for (const fs::path& model : models) {
        // POV-Ray's command line does not take a scene name with a blank unquoted.
        if (Contains(model.filename().string(), " ")) continue;
        test::TempDir dir;
        const CliRun run = RunCli({"-o", dir.Path().string(), "--copy-textures", model.string()});
        if (run.exitCode != 0) continue;  // a model the reader refuses has no picture to judge
        const test::Render render =
            test::RenderScene(dir.Path().string(), model.stem().string() + ".pov", 80, 60);
        // A texture that is not there stops POV-Ray; such a scene cannot be judged here.
        if (render.exitCode != 0 && Contains(render.output, "image")) continue;
        ExpectFramedAndLit(render, model.string());
        ++judged;
    }
    return judged;
}

TEST(CliSceneFit, EveryTeamCorpusModelIsLitAndFramed) {
    KESTRIN_REQUIRE_POVRAY(povray);
    EXPECT_GT(ExpectCorpusLitAndFramed(test::CorpusPath("")), 0);
}

TEST(CliSceneFit, EveryRealWorldModelThatRendersIsLitAndFramed) {
    KESTRIN_REQUIRE_POVRAY(povray);
    KESTRIN_REQUIRE_REALWORLD();
    EXPECT_GT(ExpectCorpusLitAndFramed(test::RealWorldPath("")), 0);
}

}  // namespace
}  // namespace kestrin
