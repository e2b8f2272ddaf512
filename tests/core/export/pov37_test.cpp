/*
 * Checks the text that the Pov37Header setting changes in the scene file and the material include,
 * without running POV-Ray. SceneLines and MaterialLines each write one file into a temporary
 * folder, finish and commit it, and hand back its lines. Two tests call them with the setting and
 * with default settings for the same input, and state the difference between the two texts as a
 * few edits. The last test goes through WriteOutputFiles and checks that the setting together with
 * MegaPovHeader is refused with folder, log and model left as they were.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/export_driver.h"
#include "core/export/export_identifiers.h"
#include "core/export/material_writer.h"
#include "core/export/scene_writer.h"
#include "core/text/kestrin_error.h"
#include "core/text/output_file.h"
#include "support/expect_error.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

using test::CrlfLines;

ExportSettings Pov37() {
    ExportSettings settings;
    settings.Pov37Header = true;
    return settings;
}

// Head and tail go into the same file, with no geometry written. There is no model to take
// identifiers from, so the object name is set by hand. The file is read back after Finish and
// Commit, while the temporary folder still exists.
std::vector<std::string> SceneLines(const ExportSettings& settings, const LightTable& lights) {
    test::TempDir dir;
    OutputFile out(dir.File("man.pov"));
    WriteSceneHead(out, ReadExportPlan(settings, "man.obj"), lights, "man.inc");
    ExportIdentifiers names;
    names.object = "man";
    WriteSceneTail(out, settings, "man.inc", names);
    out.Finish();
    out.Commit();
    return CrlfLines(test::ReadFile(dir.File("man.pov")));
}

TEST(Pov37Test, TheSceneStartsWithVersionAndGammaAndMarksLightColoursSrgb) {
    std::vector<LightRecord> records(2);
    records[0].LightType = 0;
    // 128/255 is 0.50196, which the scene shows as 0.502, so the expected line further down also
    // covers the rounding.
    records[0].Color = {1, 128.0f / 255, 0};
    records[0].Intensity = 0.75;
    records[1].LightType = 1;
    records[1].Color = {0.25f, 0.5f, 1};
    records[1].Intensity = 1;
    LightTable lights;
    lights.ReplaceAll(records);

    const std::vector<std::string> plain = SceneLines(ExportSettings{}, lights);
    const std::vector<std::string> pov37 = SceneLines(Pov37(), lights);
    // Index 5 is read below, so a shorter file has to end the test here.
    ASSERT_GE(pov37.size(), 6u);
    EXPECT_EQ(pov37[3], "#version 3.7;");
    EXPECT_EQ(pov37[4], "global_settings { assumed_gamma 1.0 }");
    EXPECT_EQ(pov37[5], "#include \"man.inc\"");
    // Apart from those two lines, only the light colours differ, by their keyword.
    std::vector<std::string> expected = plain;
    // Index 3 is where the plain scene has its include line; the insertion moves that line to
    // index 5, as checked above.
    expected.insert(expected.begin() + 3, {"#version 3.7;", "global_settings { assumed_gamma 1.0 }"});
    for (std::string& line : expected) {
        // Fourteen blanks and "color " make 20 characters, so the three replaced from position 20
        // are "rgb". A colour written with another indent is left alone and must be the same in
        // both scenes.
        if (line.starts_with("              color rgb <")) line.replace(20, 3, "srgb");
    }
    EXPECT_EQ(pov37, expected);
    // The comparison above would also hold if neither scene had a light colour line; this asks for
    // one in full, with the intensity as a factor behind the colour.
    EXPECT_NE(std::find(pov37.begin(), pov37.end(), "              color srgb <1,0.502,0>*0.75"), pov37.end());
}

// BumpSize and Transparency keep their defaults, which show up in the expected lines as bump_size
// 0.5000 and transmit 0. The folder and the extension of the picture must be gone there:
// C:\maps\skin.jpg becomes "skin".
MaterialRecord Skin() {
    MaterialRecord skin;
    skin.Name = "Skin";
    skin.Diffuse = {0.8f, 0.6f, 0.5f};
    skin.Ambient = {0.1f, 0.2f, 0.3f};
    skin.Specular = {0.5f, 0.5f, 0.5f};
    skin.HasTexture = 1;
    skin.TextureFile = "C:\\maps\\skin.jpg";
    skin.TextureType = "jpeg";
    skin.HasBump = 1;
    skin.BumpFile = "bumps.png";
    skin.BumpType = "png";
    return skin;
}

std::vector<std::string> MaterialLines(const MaterialRecord& material, const ExportSettings& settings) {
    SceneModel model;
    model.MaterialList = {material};
    model.GroupList = {{"g", material.Name}};
    test::TempDir dir;
    OutputFile out(dir.File("man_mat.inc"));
    WriteMaterialInclude(out, model, MakeExportIdentifiers(model, "man.obj"), settings);
    out.Finish();
    out.Commit();
    const std::vector<std::string> lines = CrlfLines(test::ReadFile(dir.File("man_mat.inc")));
    // The expected lines start at the fifth line of the file, so a header of another length shifts
    // every comparison made with this function.
    return {lines.begin() + 4, lines.end()};  // without the header
}

TEST(Pov37Test, MaterialsMarkColoursSrgbPicturesSrgbAndBumpMapsAsHeights) {
    // Colours get the srgb keyword, in the pigment and in ambient alike. The picture is marked
    // gamma srgb, but the bump map gamma 1.0, because its values are heights and must not be bent
    // by a colour curve.
    const std::vector<std::string> expected = {
        "#declare Skinmat= material{",
        "texture {",
        "         pigment {color srgb <0.8,0.6,0.5> transmit 0} ",
        "         }",
        "texture {",
        "         pigment {image_map{jpeg \"skin\" gamma srgb interpolate 2 transmit all 0 filter all 1} } ",
        "         normal{bump_map{png \"bumps\" gamma 1.0 bump_size  0.5000 interpolate 2 } }",
        "         finish {specular 0.5 roughness 0.05 ambient srgb <0.1,0.2,0.3> reflection{0}}",
        "         }",
        "}",
        " ",
    };
    EXPECT_EQ(MaterialLines(Skin(), Pov37()), expected);
    // Without the option the lines are the plain ones, keyword for keyword.
    std::vector<std::string> plain = expected;
    plain[2] = "         pigment {color rgb <0.8,0.6,0.5> transmit 0} ";
    plain[5] = "         pigment {image_map{jpeg \"skin\" interpolate 2 transmit all 0 filter all 1} } ";
    plain[6] = "         normal{bump_map{png \"bumps\" bump_size  0.5000 interpolate 2 } }";
    plain[7] = "         finish {specular 0.5 roughness 0.05 ambient rgb <0.1,0.2,0.3> reflection{0}}";
    EXPECT_EQ(MaterialLines(Skin(), ExportSettings{}), plain);
}

TEST(Pov37Test, WithTheMegaPovHeaderTheExportRefusesBeforeWritingAnything) {
    test::TempDir dir;
    const OutputFileNames names = test::OutputNamesIn(dir.Path(), "man");
    // An earlier scene lies in the way, so that opening or replacing the file before the refusal
    // would show in its content.
    test::WriteFile(names.pov, "earlier scene");
    SceneModel model;
    model.VertexList = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    model.MaterialList.resize(1);
    model.MaterialList[0].Name = "m";
    ExportSettings settings = Pov37();
    settings.MegaPovHeader = true;
    MemoryLog log;
    const KestrinError error =
        test::ExpectError(ErrorKind::Usage, [&] { WriteOutputFiles(names, model, settings, LightTable{}, log); });
    EXPECT_EQ(error.File(), names.pov);
    EXPECT_NE(error.Message().find("MegaPOV"), std::string::npos) << error.Message();
    EXPECT_NE(error.Message().find("3.7"), std::string::npos) << error.Message();
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        entries.push_back(entry.path().filename().string());
    }
    // Listing the folder also catches includes and temporary files left behind, not just a changed
    // scene.
    EXPECT_EQ(entries, std::vector<std::string>{"man.pov"});
    EXPECT_EQ(test::ReadFile(names.pov), "earlier scene");
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(model.VertexList.size(), 3u) << "the model stays loaded";
}

}  // namespace
}  // namespace kestrin
