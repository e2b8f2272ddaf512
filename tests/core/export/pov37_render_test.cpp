// The POV-Ray 3.7 header as POV-Ray shows it: the colours and pictures a scene without it shows in
// POV-Ray's legacy mode, and not one warning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/export/export_driver.h"
#include "mesh2_render_support.h"
#include "support/model_builder.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

// Pictures of one colour each: POV-Ray interpolates between pixels in linear light under
// assumed_gamma 1.0, so only a picture without edges can show the same pixels in both modes.
void WritePpm(const std::string& path) {
    std::string pixels;
    for (int pixel = 0; pixel < 4; ++pixel) pixels += "\xC8\x78\x64";
    test::WriteTinyPpm(path, pixels);
}

void WriteTga(const std::string& path) {
    std::string pixels;
    for (int pixel = 0; pixel < 4; ++pixel) pixels += "\xE0\x40\x20";  // blue, green, red
    test::WriteTinyTga(path, pixels);
}

MaterialRecord Material(const std::string& name, Rgb diffuse, Rgb ambient) {
    MaterialRecord material;
    material.Name = name;
    material.Diffuse = diffuse;
    material.Ambient = ambient;
    material.Specular = {0, 0, 0};
    return material;
}

// One flat strip per material, side by side in the plane y = 0, seen from above.
SceneModel Strips(const std::vector<MaterialRecord>& materials) {
    SceneModel model;
    model.TexCoordList = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    model.NormalList = {{0, 1, 0}};
    const float width = 2.0f / static_cast<float>(materials.size());
    for (std::size_t m = 0; m < materials.size(); ++m) {
        const float z0 = -1 + width * static_cast<float>(m), z1 = z0 + width;
        const auto first = static_cast<std::int32_t>(model.VertexList.size()) + 1;
        model.VertexList.insert(model.VertexList.end(), {{-1, 0, z0}, {-1, 0, z1}, {1, 0, z1}, {1, 0, z0}});
        model.MaterialList.push_back(materials[m]);
        model.GroupList.push_back({"strip_" + materials[m].Name, materials[m].Name});
        test::AddFace(model, static_cast<std::uint32_t>(m),
                      {{first, 1, 1}, {first + 1, 2, 1}, {first + 2, 3, 1}, {first + 3, 4, 1}});
    }
    return model;
}

ExportSettings View() { return test::ObliqueView(); }

test::Render Export(const test::TempDir& dir, SceneModel model, const ExportSettings& settings,
                    const LightTable& lights, const std::vector<std::string>& renderOptions = {}) {
    const OutputFileNames names = test::OutputNamesIn(dir.Path(), "strips");
    MemoryLog log;
    WriteOutputFiles(names, model, settings, lights, log);
    WritePpm(dir.File("picture.ppm"));
    WriteTga(dir.File("picture.tga"));
    WritePpm(dir.File("bumps.ppm"));
    return test::RenderScene(dir.Path().string(), "strips.pov", 64, 48, renderOptions);
}

std::string Describe(const test::Render& render, const test::TempDir& dir) {
    return "--- POV-Ray said:\n" + render.output + "\n--- strips.pov:\n" + test::ReadFile(dir.File("strips.pov")) +
           "\n--- strips_mat.inc:\n" + test::ReadFile(dir.File("strips_mat.inc"));
}

// Lit only by each material's own ambient colour, so what is compared is how colours and pictures
// are read, not how light falls (which 3.7 rightly works out in linear light).
TEST(Pov37RenderTest, ColoursAndPicturesLookAsInLegacyMode) {
    KESTRIN_REQUIRE_POVRAY(povray);
    MaterialRecord plain = Material("Plain", {0.5f, 0.2f, 0.8f}, {1, 1, 1});
    MaterialRecord dim = Material("Dim", {0.9f, 0.7f, 0.3f}, {0.6f, 0.6f, 0.6f});  // ambient colour times pigment
    MaterialRecord ppm = Material("Ppm", {1, 1, 1}, {1, 1, 1});                    // read as linear by 3.7 unless told
    ppm.HasTexture = 1;
    ppm.TextureFile = "C:\\maps\\picture.ppm";
    ppm.TextureType = "ppm";
    ppm.Blend = 0;
    MaterialRecord tga = Material("Tga", {1, 1, 1}, {1, 1, 1});
    tga.HasTexture = 1;
    tga.TextureFile = "picture.tga";
    tga.TextureType = "tga";
    tga.Blend = 0;
    const std::vector<MaterialRecord> materials{plain, dim, ppm, tga};

    test::TempDir legacyDir, pov37Dir;
    // POV-Ray's legacy mode, gamma correction off: what the plain files were made for. (Without the
    // option, colors.inc's own #version lines take a plain scene out of it.)
    const test::Render legacy = Export(legacyDir, Strips(materials), View(), LightTable{}, {"+MV3.6"});
    ExportSettings settings = View();
    settings.Pov37Header = true;
    const test::Render pov37 = Export(pov37Dir, Strips(materials), settings, LightTable{});
    ASSERT_TRUE(legacy.Parsed()) << Describe(legacy, legacyDir);
    ASSERT_NE(legacy.output.find("gamma_correction is turned off"), std::string::npos) << legacy.output;
    ASSERT_TRUE(pov37.Parsed()) << Describe(pov37, pov37Dir);
    EXPECT_FALSE(pov37.Warned()) << pov37.output;

    // The sRGB curve is not quite a power, so a product of two colours (Dim) may come out a few levels
    // apart; everything else is the same pixel.
    const test::ImageDifference difference = test::Compare(legacy.image, pov37.image);
    EXPECT_LE(difference.largest, 5) << Describe(pov37, pov37Dir);
}

TEST(Pov37RenderTest, EveryOptionTogetherParsesWithoutAWarning) {
    KESTRIN_REQUIRE_POVRAY(povray);
    MaterialRecord skin = Material("Skin", {0.8f, 0.6f, 0.5f}, {0.1f, 0.1f, 0.1f});
    skin.HasTexture = 1;
    skin.TextureFile = "picture.ppm";
    skin.TextureType = "ppm";
    skin.Filter = 0.4f;
    skin.HasBump = 1;
    skin.BumpFile = "bumps.ppm";
    skin.BumpType = "ppm";
    skin.BumpSize = 2;
    MaterialRecord glass = Material("Glass", {0.2f, 0.8f, 0.3f}, {0, 0, 0});
    glass.Transparency = 0.5f;
    glass.Reflection = 0.3f;
    glass.Metallic = 1;
    SceneModel model = Strips({skin, glass});
    model.FaceList[1].HasNormals = 0;  // its normals computed

    ExportSettings settings = View();
    settings.Pov37Header = true;
    settings.Mesh2 = true;
    settings.ComputeNormals = true;
    settings.AxisIcon = true;
    settings.Ground = true;
    settings.Sky = true;
    settings.ScaleX = "-2";
    std::vector<LightRecord> records(2);
    records[0].Name = "Sun";
    records[0].LightType = 0;
    records[0].Rotation = -50;
    records[0].Color = {1, 0.9f, 0.8f};
    records[0].Intensity = 0.8;
    records[1].Name = "Spot";
    records[1].LightType = 1;
    records[1].PositionY = 3;
    records[1].SpotRadius = 30;
    records[1].SpotFalloff = 45;
    records[1].Color = {0.5f, 0.5f, 1};
    records[1].Intensity = 1;
    LightTable lights;
    lights.ReplaceAll(records);

    test::TempDir dir;
    const test::Render render = Export(dir, std::move(model), settings, lights);
    EXPECT_TRUE(render.Parsed()) << Describe(render, dir);
    EXPECT_FALSE(render.Warned()) << Describe(render, dir);
}

}  // namespace
}  // namespace kestrin
