// Real files as exporters write them, converted and rendered as a user would: faces that name
// normals the file lacks, and smoothing groups instead of normals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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
using test::Occurrences;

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

namespace kestrin {
namespace {

using test::Contains;

// A German user's model: the outputs and the object get ASCII names POV-Ray opens and declares,
// and the log says so.
TEST(CliRealFiles, AModelNamedMuellerWithAnUmlautRendersUnderAsciiNames) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    const std::string model = dir.File("M\xC3\xBCller.obj");
    test::WriteFile(model, "mtllib M\xC3\xBCller.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Haut\xC3\xA4\nf 1 2 3\n");
    test::WriteFile(dir.File("M\xC3\xBCller.mtl"), "newmtl Haut\xC3\xA4\nKd 0.9 0.6 0.4\n");
    const CliRun run = RunCli({"-v", "--render", "64x48", model});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, model + ": the output files and the object are named Mueller, in plain ASCII"))
        << run.output;
    for (const char* name : {"Mueller.pov", "Mueller.inc", "Mueller_mat.inc", "Mueller.udo", "Mueller.png"}) {
        EXPECT_TRUE(fs::exists(dir.File(name))) << name;
    }
    EXPECT_TRUE(Contains(test::ReadFile(dir.File("Mueller.inc")), "#declare Mueller="));
    EXPECT_TRUE(Contains(test::ReadFile(dir.File("Mueller_mat.inc")), "#declare Hautaemat="));
    EXPECT_FALSE(Contains(run.output, "Persistence of Vision")) << "POV-Ray's banner reached the terminal";
}

// A name given on the command line is the user's: one POV-Ray cannot open is refused, before
// anything is written, with the option that mends it.
TEST(CliRealFiles, AnExplicitNamePovrayCannotOpenIsRefusedNamingItsOption) {
    const struct {
        const char* option;
        const char* name;  // in the test's folder
        const char* instead;
    } cases[] = {
        {"--pov", "M\xC3\xBCller.pov", "Mueller.pov"},
        {"--inc", "M\xC3\xBCller.inc", "Mueller.inc"},
        {"--mat", "Mod\xC3\xA8le_mat.inc", "Modele_mat.inc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        test::TempDir dir;
        test::WriteFile(dir.File("m.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        const CliRun run = RunCli({c.option, dir.File(c.name), dir.File("m.obj")});
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_TRUE(Contains(run.output, dir.File(c.name) +
                                             ": POV-Ray 3.7 cannot open a file name with characters "
                                             "above code 127; give " +
                                             c.option + " a name in plain ASCII, such as " + c.instead))
            << run.output;
        EXPECT_EQ(test::FolderFiles(dir.Path()).size(), 1u) << "something was written";
    }
}

// The older output writes image maps without guards: POV-Ray would stop at a missing one, so it is
// not started. Once the image is there the same command renders.
TEST(CliRealFiles, POVRayIsNotStartedOnAnImageItWouldStopAt) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    test::WriteFile(dir.File("m.obj"), "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nusemtl a\nf 1/1 2/1 3/1\n");
    test::WriteFile(dir.File("m.mtl"), "newmtl a\nKd 1 0 0\nmap_Kd skin.ppm\n");
    const std::vector<std::string> command = {"-q", "--classic", "--render", "32x24", dir.File("m.obj")};
    const CliRun run = RunCli(command);
    EXPECT_EQ(run.exitCode, 4) << run.output;
    EXPECT_TRUE(
        Contains(run.output, dir.File("m.pov") + ": not rendered: POV-Ray would stop at the missing image skin.ppm"))
        << run.output;
    EXPECT_FALSE(Contains(run.output, "Parse Error")) << "POV-Ray was started";
    EXPECT_FALSE(fs::exists(dir.File("m.png")));
    test::WriteTinyPpm(dir.File("skin.ppm"));
    const CliRun again = RunCli(command);
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_TRUE(fs::exists(dir.File("m.png")));
}

// --pov alone names all four, as the model's name does; a name given for one of the others stays.
TEST(CliRealFiles, ThePovNameAloneSetsTheStemOfAllFour) {
    test::TempDir dir;
    test::WriteFile(dir.File("m.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    fs::create_directories(dir.Path() / "out");
    const CliRun run =
        RunCli({"-q", "--pov", dir.File("out/scene.pov"), "--udo", dir.File("moray.udo"), dir.File("m.obj")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* name : {"out/scene.pov", "out/scene.inc", "out/scene_mat.inc", "moray.udo"}) {
        EXPECT_TRUE(fs::exists(dir.File(name))) << name;
    }
    EXPECT_FALSE(fs::exists(dir.File("m.pov")));
    EXPECT_FALSE(fs::exists(dir.File("m.inc")));
    EXPECT_TRUE(Contains(test::ReadFile(dir.File("out/scene.pov")), "#include \"scene.inc\""));
}

// Two links to one model: each writes its own files. One spelled twice writes once.
TEST(CliRealFiles, TwoNamesOfOneFileConvertOnceOnlyWhenTheyWriteTheSameFiles) {
    test::TempDir dir;
    test::WriteFile(dir.File("m.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    fs::create_symlink("m.obj", dir.File("m1.obj"));
    fs::create_symlink("m.obj", dir.File("m2.obj"));
    const CliRun links = RunCli({dir.File("m1.obj"), dir.File("m2.obj")});
    ASSERT_EQ(links.exitCode, 0) << links.output;
    EXPECT_TRUE(fs::exists(dir.File("m1.pov")));
    EXPECT_TRUE(fs::exists(dir.File("m2.pov")));
    // Both would write out/m.pov...: once.
    const CliRun spelled = RunCli({"-o", dir.File("out"), dir.File("m.obj"), dir.File("./m.obj"), dir.File("m.obj")});
    ASSERT_EQ(spelled.exitCode, 0) << spelled.output;
    EXPECT_EQ(Occurrences(spelled.output, " -> "), 1u) << spelled.output;
    // One --pov for both links: the same four files, so once.
    const CliRun named = RunCli({"--pov", dir.File("one.pov"), dir.File("m1.obj"), dir.File("m2.obj")});
    EXPECT_EQ(named.exitCode, 0) << named.output;
    EXPECT_EQ(Occurrences(named.output, " -> "), 1u) << named.output;
    EXPECT_TRUE(fs::exists(dir.File("one.inc")));
}

}  // namespace
}  // namespace kestrin
