// Images found away from the scene and images POV-Ray cannot decode never cost the picture: the
// scene renders textured with --render and, where the material include can name the image, by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/cli_test_support.h"
#include "support/png_reader.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The four pixels of the tiny images, all green.
const std::string kGreen("\x00\xff\x00\x00\xff\x00\x00\xff\x00\x00\xff\x00", 12);

// A white square facing the default view, its image named by mapLine: a green image filters it green.
void WriteSquare(const test::TempDir& dir, const std::string& mapLine) {
    test::WriteFile(dir.File("square.mtl"), "newmtl Paint\nKd 1 1 1\nKa 0 0 0\n" + mapLine + "\n");
    test::WriteFile(dir.File("square.obj"),
                    "mtllib square.mtl\nusemtl Paint\n"
                    "v 0 -1 -1\nv 0 -1 1\nv 0 1 1\nv 0 1 -1\n"
                    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3 4/4\n");
}

// Whether the centre of a picture is the image's green rather than the material's white.
bool GreenCentre(const test::PngPicture& picture) {
    const std::size_t at = 3 * (static_cast<std::size_t>(picture.height / 2) * picture.width + picture.width / 2);
    if (at + 2 >= picture.rgb.size()) return false;
    return picture.rgb[at + 1] > 2 * picture.rgb[at] + 10 && picture.rgb[at + 1] > 2 * picture.rgb[at + 2] + 10;
}

TEST(CliUnreadableImages, FoundAndUndecodableImagesRenderTexturedWithRenderAndWhereNamedByHand) {
    KESTRIN_REQUIRE_POVRAY(povray);
    const struct {
        const char* what;
        const char* mapLine;
        const char* file;  // below the model's folder
        std::string bytes;
        std::vector<std::string> options;  // "@NAME": the folder NAME below the model's
        bool texturedByHand;               // POV-Ray run in the output folder as the user runs it
        const char* warning;               // in the command's output; "" for none
        const char* besideScene;           // a file the run puts beside the scene; "" for none
        // clang-format off
    } cases[] = {
        {"an absolute Windows path to an image beside the model", "map_Kd C:/Documents and Settings/x/Desktop/WoodFine.jpg", "WoodFine.jpg", test::SolidJpeg(0, 255, 0), {}, true, "", ""},
        {"a texture folder no path from the scene's folder can name", "map_Kd wood.jpg", "tex:ures/wood.jpg", test::SolidJpeg(0, 255, 0), {"--texture-path", "@tex:ures"}, false, ": --render and Preview use it; for POV-Ray run by hand add --copy-textures", ""},
        {"a version-5 BMP, not copied", "map_Kd face.bmp", "face.bmp", test::TinyBmp(124, kGreen), {}, false, "cannot be read by POV-Ray 3.7 (BMP with a version-5 header): --render and Preview convert it", ""},
        {"a version-5 BMP, copied", "map_Kd face.bmp", "face.bmp", test::TinyBmp(124, kGreen), {"--copy-textures"}, true, "", "face_bmp.png"},
        {"a PSD, not copied", "map_Kd skin.psd", "skin.psd", test::TinyPsd(kGreen), {}, false, "cannot be read by POV-Ray 3.7 (PSD (Photoshop) image)", ""},
        {"a PSD, copied", "map_Kd skin.psd", "skin.psd", test::TinyPsd(kGreen), {"--copy-textures"}, true, "", "skin_psd.png"},
        {"a version-5 BMP emission map, not copied", "Kd 0 0 0\nmap_Ke glow.bmp", "glow.bmp", test::TinyBmp(124, kGreen), {}, false, "cannot be read by POV-Ray 3.7 (BMP with a version-5 header): --render and Preview convert it", ""},
        {"a version-5 BMP emission map, copied", "Kd 0 0 0\nmap_Ke glow.bmp", "glow.bmp", test::TinyBmp(124, kGreen), {"--copy-textures"}, true, "", "glow_bmp.png"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        WriteSquare(dir, c.mapLine);
        std::filesystem::create_directories(std::filesystem::path(dir.File(c.file)).parent_path());
        test::WriteFile(dir.File(c.file), c.bytes);
        const std::string out = dir.File("out");
        std::vector<std::string> arguments{"-o", out, "--render", "32x24"};
        for (const std::string& option : c.options) {
            arguments.push_back(option.starts_with('@') ? dir.File(option.substr(1)) : option);
        }
        arguments.push_back(dir.File("square.obj"));
        const test::CliRun run = test::RunCli(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        if (*c.warning != '\0') {
            EXPECT_TRUE(Contains(run.output, c.warning)) << run.output;
        }
        if (*c.besideScene != '\0') {
            EXPECT_TRUE(std::filesystem::exists(out + "/" + c.besideScene)) << run.output;
        }
        const auto rendered = test::ReadPng(test::ReadFile(out + "/square.png"));
        ASSERT_TRUE(rendered.has_value()) << run.output;
        EXPECT_TRUE(GreenCentre(*rendered)) << run.output;

        const test::PovrayRun byHand = test::RunPovrayIn(out, {"+Isquare.pov", "+W32", "+H24", "-D", "+Ohand.png"});
        ASSERT_EQ(byHand.exitCode, 0) << byHand.output;
        const auto picture = test::ReadPng(test::ReadFile(out + "/hand.png"));
        ASSERT_TRUE(picture.has_value()) << byHand.output;
        EXPECT_EQ(GreenCentre(*picture), c.texturedByHand) << test::ReadFile(out + "/square_mat.inc");
    }
}

// A mask POV-Ray cannot decode is converted like a colour texture and read as the PNG it became.
TEST(CliUnreadableImages, AnUndecodableMaskStillCutsWithRender) {
    KESTRIN_REQUIRE_POVRAY(povray);
    const std::string kWhite(12, '\xff');
    const std::string kBlack(12, '\0');
    const struct {
        const char* what;
        std::string mask;
        bool green;  // the texture shows; else the mask clears the square
        // clang-format off
    } cases[] = {
        {"a white version-5 BMP mask", test::TinyBmp(124, kWhite), true},
        {"a black version-5 BMP mask", test::TinyBmp(124, kBlack), false},
        {"a white PSD mask", test::TinyPsd(kWhite), true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        WriteSquare(dir, "map_Kd face.ppm\nmap_d mask.img");
        test::WriteTinyPpm(dir.File("face.ppm"), kGreen);
        test::WriteFile(dir.File("mask.img"), c.mask);
        const std::string out = dir.File("out");
        const test::CliRun run = test::RunCli({"-o", out, "--render", "32x24", dir.File("square.obj")});
        ASSERT_EQ(run.exitCode, 0) << run.output << test::ReadFile(out + "/square_mat.inc");
        const auto rendered = test::ReadPng(test::ReadFile(out + "/square.png"));
        ASSERT_TRUE(rendered.has_value()) << run.output;
        EXPECT_EQ(GreenCentre(*rendered), c.green) << test::ReadFile(out + "/square_mat.inc");
    }
}

TEST(CliUnreadableImages, TheClassicFormKeepsTheStoredNames) {
    test::TempDir dir;
    WriteSquare(dir, "map_Kd C:/Documents and Settings/x/Desktop/WoodFine.jpg\nmap_bump face.bmp");
    test::WriteFile(dir.File("WoodFine.jpg"), test::SolidJpeg(0, 255, 0));
    test::WriteFile(dir.File("face.bmp"), test::TinyBmp(124, kGreen));
    const std::string out = dir.File("out");
    ASSERT_EQ(test::RunCli({"--classic", "-o", out, dir.File("square.obj")}).exitCode, 0);
    const std::string materials = test::ReadFile(out + "/square_mat.inc");
    EXPECT_TRUE(Contains(materials, "jpeg \"/Documents and Settings/x/Desktop/WoodFine\"")) << materials;
    EXPECT_FALSE(Contains(materials, "face_bmp")) << materials;
}

TEST(CliUnreadableImages, AConvertedCopyKeepsAnotherFileUnlessForcedAndLeavesItsOwnAlone) {
    test::TempDir dir;
    WriteSquare(dir, "map_Kd face.bmp");
    test::WriteFile(dir.File("face.bmp"), test::TinyBmp(124, kGreen));
    const std::string out = dir.File("out");
    std::filesystem::create_directories(out);
    test::WriteFile(out + "/face_bmp.png", "the user's own");

    const test::CliRun kept = test::RunCli({"--copy-textures", "-o", out, dir.File("square.obj")});
    ASSERT_EQ(kept.exitCode, 0) << kept.output;
    EXPECT_EQ(test::ReadFile(out + "/face_bmp.png"), "the user's own");
    EXPECT_TRUE(Contains(kept.output, "warning: image " + out + "/face_bmp.png differs from " + dir.File("face.bmp") +
                                          ", the one found, and is kept"))
        << kept.output;

    const std::vector<std::string> forced = {"--copy-textures", "--force", "-v", "-o", out, dir.File("square.obj")};
    const test::CliRun replaced = test::RunCli(forced);
    ASSERT_EQ(replaced.exitCode, 0) << replaced.output;
    EXPECT_TRUE(Contains(replaced.output, "Converted " + dir.File("face.bmp") +
                                              " (BMP with a version-5 header, which POV-Ray cannot read) to " + out +
                                              "/face_bmp.png"))
        << replaced.output;
    const auto picture = test::ReadPng(test::ReadFile(out + "/face_bmp.png"));
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(std::string(picture->rgb.begin(), picture->rgb.end()), kGreen);

    const test::CliRun same = test::RunCli(forced);
    EXPECT_TRUE(Contains(same.output, "Already there: " + out + "/face_bmp.png")) << same.output;
}

}  // namespace
}  // namespace kestrin
