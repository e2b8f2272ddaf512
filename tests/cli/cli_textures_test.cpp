// The command line's texture search: a Poser content folder above the model, --texture-path, and
// an older image beside the outputs, with and without --force; rendered by POV-Ray to prove the
// image is the one it opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/cli_test_support.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

using test::CliRun;
using test::RunCli;

// A 2x2 PPM image; its first pixel tells two images apart.
std::string Ppm(char red) {
    return std::string("P6\n2 2\n255\n") + red + std::string("\x40\x40\x20\x40\xE0\xFF\xFF\xFF\x00\x00\x00", 11);
}

// One textured triangle whose library names its image as Poser on Windows writes it.
void WriteModel(const test::TempDir& dir, const std::string& obj, const std::string& image) {
    fs::create_directories(fs::path(dir.File(obj)).parent_path());
    test::WriteFile(dir.File(obj),
                    "mtllib fig.mtl\nv -1 0 -1\nv -1 0 1\nv 1 0 1\nvt 0 0\nvt 0 1\nvt 1 1\n"
                    "usemtl skin\nf 1/1 2/2 3/3\n");
    test::WriteFile((fs::path(dir.File(obj)).parent_path() / "fig.mtl").string(),
                    "newmtl skin\nKd 1 1 1\nmap_Kd " + image + "\n");
}

TEST(CliTexturesTest, FindsTheImageInThePoserContentFolderAboveTheModelAndRendersWithIt) {
    test::TempDir dir;
    fs::create_directories(dir.File("Poser/Runtime/Textures/Figures"));
    test::WriteFile(dir.File("Poser/Runtime/Textures/Figures/Skin.ppm"), Ppm('\xC8'));
    WriteModel(dir, "Poser/Exports/Fig/fig.obj", "C:\\Program Files\\Poser\\Runtime\\Textures\\Figures\\skin.ppm");

    const CliRun run =
        RunCli({"-o", dir.File("out"), "--copy-textures", "--strict", dir.File("Poser/Exports/Fig/fig.obj")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(test::ReadFile(dir.File("out/skin.ppm")), Ppm('\xC8'));

    // Without guards POV-Ray stops at an image it cannot open: a render that succeeds opened it.
    KESTRIN_REQUIRE_POVRAY(povray);
    const CliRun render = RunCli({"-o", dir.File("out"), "--copy-textures", "--force", "--classic", "--render", "32x24",
                                  "--light", "spot,y=5", dir.File("Poser/Exports/Fig/fig.obj")});
    EXPECT_EQ(render.exitCode, 0) << render.output;
    EXPECT_TRUE(fs::exists(dir.File("out/fig.png"))) << render.output;
    // And one that cannot open it fails: the proof above is real. (The library's Skin.ppm is not
    // skin.ppm to POV-Ray here, in a library path or not.)
    fs::remove(dir.File("out/skin.ppm"));
    const CliRun missing = RunCli({"-o", dir.File("out"), "--force", "--classic", "--render", "32x24", "--light",
                                   "spot,y=5", dir.File("Poser/Exports/Fig/fig.obj")});
    EXPECT_EQ(missing.exitCode, 4) << missing.output;
}

// As Poser leaves things: the figure saved as "Figure 1" exported below the content folder, its
// image named by a Windows path and found only in Runtime/textures, see-through hair. It converts
// without a warning and renders with only --copy-textures (and --render to render).
TEST(CliTexturesTest, APoserFigureBelowItsContentFolderConvertsAndRendersWithItsTextures) {
    test::TempDir dir;
    fs::create_directories(dir.File("Poser/Runtime/textures/Figures/Woman"));
    test::WriteFile(dir.File("Poser/Runtime/textures/Figures/Woman/WomanSkin.ppm"), Ppm('\xC8'));
    fs::create_directories(dir.File("Poser/Exports/Scene 1"));
    const std::string obj = dir.File("Poser/Exports/Scene 1/Figure 1.obj");
    test::WriteFile(obj,
                    "mtllib C:\\Poser\\Runtime\\Geometries\\Figure 1.mtl\n"
                    "v -1 0 -1\nv -1 0 1\nv 1 0 1\nv 1 0 -1\nvt 0 0\nvt 0 1\nvt 1 1\nvt 1 0\n"
                    "usemtl skin\nf 1/1 2/2 3/3\nusemtl hair\nf 1/1 3/3 4/4\n");
    test::WriteFile(dir.File("Poser/Exports/Scene 1/Figure 1.mtl"),
                    "newmtl skin\nKd 0.9 0.7 0.6\n"
                    "map_Kd C:\\Program Files\\Poser\\Runtime\\Textures\\Figures\\Woman\\womanskin.ppm\n"
                    "newmtl hair\nKd 0.3 0.2 0.1\nd 0.3\n");
    const CliRun run = RunCli({"-o", dir.File("out"), "--copy-textures", obj});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("warning"), std::string::npos) << run.output;
    EXPECT_EQ(test::ReadFile(dir.File("out/womanskin.ppm")), Ppm('\xC8'));
    const std::string materials = test::ReadFile(dir.File("out/Figure 1_mat.inc"));
    EXPECT_NE(materials.find("image_map{ppm \"womanskin\""), std::string::npos) << materials;
    EXPECT_NE(materials.find("transmit 0.7"), std::string::npos) << materials;

    KESTRIN_REQUIRE_POVRAY(povray);
    const CliRun render = RunCli({"-o", dir.File("out"), "--copy-textures", "--force", "--render", "64x48", obj});
    EXPECT_EQ(render.exitCode, 0) << render.output;
    EXPECT_TRUE(fs::exists(dir.File("out/Figure 1.png"))) << render.output;
}

TEST(CliTexturesTest, TexturePathFoldersAreSearchedWithTheirSubfolders) {
    test::TempDir dir;
    WriteModel(dir, "model/fig.obj", "skin.ppm");
    fs::create_directories(dir.File("lib/people/skin"));
    test::WriteFile(dir.File("lib/people/skin/skin.ppm"), Ppm('\x10'));

    const CliRun without = RunCli({"-o", dir.File("out"), "--copy-textures", dir.File("model/fig.obj")});
    EXPECT_EQ(without.exitCode, 0) << without.output;
    EXPECT_NE(without.output.find("warning: 1 image missing: skin.ppm ("), std::string::npos) << without.output;
    EXPECT_FALSE(fs::exists(dir.File("out/skin.ppm")));

    const CliRun with = RunCli({"-o", dir.File("out"), "--force", "--copy-textures", "--texture-path", dir.File("none"),
                                "--texture-path", dir.File("lib"), "--strict", dir.File("model/fig.obj")});
    EXPECT_EQ(with.exitCode, 0) << with.output;
    EXPECT_EQ(test::ReadFile(dir.File("out/skin.ppm")), Ppm('\x10'));

    // Not copied, POV-Ray opens it in the folder it was found in, given as a library path; without
    // guards it would stop at an image it cannot open.
    KESTRIN_REQUIRE_POVRAY(povray);
    fs::remove(dir.File("out/skin.ppm"));
    const CliRun render = RunCli({"-o", dir.File("out"), "--force", "--classic", "--render", "32x24", "--light",
                                  "spot,y=5", "--texture-path", dir.File("lib"), dir.File("model/fig.obj")});
    EXPECT_EQ(render.exitCode, 0) << render.output;
    EXPECT_FALSE(fs::exists(dir.File("out/skin.ppm")));
}

// The maps that pattern a finish (map_Ks, map_Ns, map_Ke, refl on the surface) are searched,
// listed, copied and rendered as the colour map is; missing, each is told and fails --strict.
TEST(CliTexturesTest, PatternMapsAreFoundCopiedAndRenderedAsTexturesAre) {
    test::TempDir dir;
    fs::create_directories(dir.File("model"));
    test::WriteFile(dir.File("model/fig.obj"),
                    "mtllib fig.mtl\nv -1 0 -1\nv -1 0 1\nv 1 0 1\nv 1 0 -1\nvt 0 0\nvt 0 1\nvt 1 1\nvt 1 0\n"
                    "usemtl shine\nf 1/1 2/2 3/3\nusemtl rough\nf 1/1 3/3 4/4\nusemtl glow\nf 2/2 3/3 4/4\n"
                    "usemtl mirror\nf 1/1 2/2 4/4\n");
    test::WriteFile(dir.File("model/fig.mtl"),
                    "newmtl shine\nmap_Ks -s 2 2 shine.ppm\nnewmtl rough\nmap_Ns rough.ppm\n"
                    "newmtl glow\nKe 1 1 1\nmap_Ke glow.ppm\nnewmtl mirror\nrefl mirror.ppm\n");
    const std::vector<std::string> images = {"shine.ppm", "rough.ppm", "glow.ppm", "mirror.ppm"};
    fs::create_directories(dir.File("lib/maps"));
    for (const std::string& image : images) test::WriteFile(dir.File("lib/maps/" + image), Ppm('\x80'));

    const CliRun missing = RunCli({"-o", dir.File("out"), "--strict", dir.File("model/fig.obj")});
    EXPECT_EQ(missing.exitCode, 5) << missing.output;
    EXPECT_NE(missing.output.find("4 images missing"), std::string::npos) << missing.output;

    const CliRun copied = RunCli({"-o", dir.File("out"), "--force", "--copy-textures", "--strict", "-v",
                                  "--texture-path", dir.File("lib"), dir.File("model/fig.obj")});
    ASSERT_EQ(copied.exitCode, 0) << copied.output;
    const std::size_t needed = copied.output.find("Textures needed");
    ASSERT_NE(needed, std::string::npos) << copied.output;
    for (const std::string& image : images) {
        EXPECT_EQ(test::ReadFile(dir.File("out/" + image)), Ppm('\x80')) << image;
        EXPECT_NE(copied.output.find(image, needed), std::string::npos) << image << "\n" << copied.output;
    }

    // Not copied, POV-Ray opens each in the library folder given to it.
    KESTRIN_REQUIRE_POVRAY(povray);
    for (const std::string& image : images) fs::remove(dir.File("out/" + image));
    const CliRun render = RunCli({"-o", dir.File("out"), "--force", "--strict", "--render", "32x24", "--texture-path",
                                  dir.File("lib"), dir.File("model/fig.obj")});
    EXPECT_EQ(render.exitCode, 0) << render.output;
    EXPECT_EQ(render.output.find("not found"), std::string::npos) << render.output;
}

// An earlier run's copy of an image since changed at its source: kept and named without --force,
// replaced with it, and with the same bytes left alone.
TEST(CliTexturesTest, AnOlderCopyBesideTheOutputsIsNamedOrReplacedWithForce) {
    test::TempDir dir;
    WriteModel(dir, "Poser/Exports/Fig/fig.obj", ":Runtime:textures:Figures:skin.ppm");
    fs::create_directories(dir.File("Poser/Runtime/textures/Figures"));
    test::WriteFile(dir.File("Poser/Runtime/textures/Figures/skin.ppm"), Ppm('\x20'));
    fs::create_directories(dir.File("out"));
    test::WriteFile(dir.File("out/skin.ppm"), Ppm('\x7F'));

    const CliRun kept = RunCli({"-o", dir.File("out"), "--copy-textures", dir.File("Poser/Exports/Fig/fig.obj")});
    EXPECT_EQ(kept.exitCode, 0) << kept.output;
    EXPECT_EQ(test::ReadFile(dir.File("out/skin.ppm")), Ppm('\x7F'));
    EXPECT_NE(kept.output.find("warning: image " + dir.File("out/skin.ppm") + " differs from " +
                               dir.File("Poser/Runtime/textures/Figures/skin.ppm") + ", the one found, and is kept"),
              std::string::npos)
        << kept.output;

    const CliRun forced = RunCli(
        {"-o", dir.File("out"), "--copy-textures", "--force", "--strict", dir.File("Poser/Exports/Fig/fig.obj")});
    EXPECT_EQ(forced.exitCode, 0) << forced.output;
    EXPECT_EQ(test::ReadFile(dir.File("out/skin.ppm")), Ppm('\x20'));

    const CliRun again = RunCli(
        {"-o", dir.File("out"), "--copy-textures", "--force", "--strict", dir.File("Poser/Exports/Fig/fig.obj")});
    EXPECT_EQ(again.exitCode, 0) << again.output;
    // Nothing but the four files and the image: no temporary, nothing of the library's folders.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.File("out"))) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"fig.inc", "fig.pov", "fig.udo", "fig_mat.inc", "skin.ppm"}));
}

// A downloaded figure whose image is a link to a private file: not copied, told without -v with
// how to allow it, and --strict fails the model; the link's target given as a texture folder lets
// it through, and then only the image is copied.
TEST(CliTexturesTest, ACopyThroughALinkOutOfTheModelsFolderIsRefusedAndTold) {
    test::TempDir dir;
    WriteModel(dir, "download/fig.obj", "skin.ppm");
    fs::create_directories(dir.File("home"));
    test::WriteFile(dir.File("home/id_rsa"), "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    fs::create_symlink("../home/id_rsa", dir.File("download/skin.ppm"));
    const std::string model = dir.File("download/fig.obj");

    const CliRun run = RunCli({"-o", dir.File("out"), "--copy-textures", model});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(fs::exists(dir.File("out/skin.ppm")));
    EXPECT_NE(run.output.find(model + ": 1 warning:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("warning: image " + dir.File("download/skin.ppm") + " is a link to " +
                              dir.File("home/id_rsa") + ", outside the folders of the model"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("--texture-path"), std::string::npos) << run.output;

    const CliRun strict = RunCli({"-o", dir.File("strict"), "--copy-textures", "--strict", model});
    EXPECT_EQ(strict.exitCode, 5) << strict.output;

    // Allowed, the link leads to no image: still not copied, for its content.
    const CliRun allowed =
        RunCli({"-o", dir.File("allowed"), "--copy-textures", "--texture-path", dir.File("home"), model});
    EXPECT_EQ(allowed.exitCode, 0) << allowed.output;
    EXPECT_FALSE(fs::exists(dir.File("allowed/skin.ppm")));
    EXPECT_NE(allowed.output.find("is no picture"), std::string::npos) << allowed.output;

    test::WriteFile(dir.File("home/id_rsa"), Ppm('\x10'));
    const CliRun image =
        RunCli({"-o", dir.File("image"), "--copy-textures", "--texture-path", dir.File("home"), model});
    EXPECT_EQ(image.exitCode, 0) << image.output;
    EXPECT_EQ(test::ReadFile(dir.File("image/skin.ppm")), Ppm('\x10'));
}

// A copy that cannot be made (here a folder in its place) is a warning without -v, and --strict
// fails the model; the four files are written.
TEST(CliTexturesTest, AFailedCopyIsAWarning) {
    test::TempDir dir;
    WriteModel(dir, "fig.obj", "skin.ppm");
    test::WriteFile(dir.File("skin.ppm"), Ppm('\x20'));
    fs::create_directories(dir.File("out/skin.ppm/inside"));
    const CliRun run = RunCli({"-o", dir.File("out"), "--copy-textures", "--force", "--strict", dir.File("fig.obj")});
    EXPECT_EQ(run.exitCode, 5) << run.output;
    EXPECT_NE(run.output.find("warning: image " + dir.File("skin.ppm") + " not copied: "), std::string::npos)
        << run.output;
    EXPECT_TRUE(fs::exists(dir.File("out/fig.pov")));
}

}  // namespace
}  // namespace kestrin
