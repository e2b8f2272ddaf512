// MTL transparency and bump lines as POV-Ray shows them: a quad of see-through hair over a coloured
// background, read from an OBJ file and its library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/export/export_driver.h"
#include "core/import/obj_reader.h"
#include "mesh2_render_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

constexpr const char* kQuad =
    "mtllib hair.mtl\nv -1 0 -1\nv -1 0 1\nv 1 0 1\nv 1 0 -1\nvt 0 0\nvt 0 1\nvt 1 1\nvt 1 0\nvn 0 1 0\n"
    "usemtl hair\nf 1/1/1 2/2/1 3/3/1 4/4/1\n";

// Red, lit by its own ambient colour only, so each pixel is red, the blue background, or a mix.
test::Render RenderHair(const test::TempDir& dir, const std::string& lines) {
    test::WriteFile(dir.File("hair.obj"), kQuad);
    test::WriteFile(dir.File("hair.mtl"), "newmtl hair\nKa 1 1 1\nKd 1 0 0\nKs 0 0 0\n" + lines);
    test::WriteFile(dir.File("clear.tga"), test::ClearGreenTga());
    test::WriteFile(dir.File("bumps.ppm"),
                    std::string("P6\n2 2\n255\n\xFF\xFF\xFF\x00\x00\x00\x00\x00\x00\xFF\xFF\xFF", 23));
    const OutputFileNames names = test::OutputNamesIn(dir.Path(), "hair");
    SceneModel model;
    MemoryLog log;
    LoadObjFile(names.obj, model, log);
    WriteOutputFiles(names, model, test::ObliqueView(), LightTable{}, log);
    test::WriteFile(dir.File("view.pov"), "background {color rgb <0,0,1>}\n#include \"hair.pov\"\n");
    return test::RenderScene(dir.Path().string(), "view.pov", 48, 36);
}

struct Counts {
    int red = 0;
    // 0.3 red and 0.7 blue: 76 and 178 in linear light, 149 and 218 as POV-Ray 3.7 writes them
    // in its display gamma of 2.2.
    int mixed = 0;
    int other = 0;
};

Counts CountPixels(const test::Image& image) {
    Counts counts;
    for (std::size_t at = 0; at + 2 < image.rgb.size(); at += 3) {
        const int r = image.rgb[at], g = image.rgb[at + 1], b = image.rgb[at + 2];
        if (r > 240 && g < 10 && b < 10) {
            ++counts.red;
        } else if (r > 60 && r < 170 && g < 10 && b > 160 && b < 235) {
            ++counts.mixed;
        } else if (!(r < 10 && g < 10 && b > 240)) {
            ++counts.other;
        }
    }
    return counts;
}

std::string Describe(const test::Render& render, const test::TempDir& dir) {
    return "--- POV-Ray said:\n" + render.output + "\n--- hair_mat.inc:\n" + test::ReadFile(dir.File("hair_mat.inc"));
}

TEST(MtlRenderTest, DissolvedHairLetsTheBackgroundThrough) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir opaqueDir, dissolvedDir, trDir, bumpDir;
    const test::Render opaque = RenderHair(opaqueDir, "d 1\n");
    const test::Render dissolved = RenderHair(dissolvedDir, "d 0.3\n");
    const test::Render tr = RenderHair(trDir, "Tr 0.7\n");
    const test::Render bumped = RenderHair(bumpDir, "d 0.3\nmap_Bump -bm 0.8 bumps.ppm\n");
    ASSERT_TRUE(opaque.Parsed()) << Describe(opaque, opaqueDir);
    ASSERT_TRUE(dissolved.Parsed()) << Describe(dissolved, dissolvedDir);
    ASSERT_TRUE(tr.Parsed()) << Describe(tr, trDir);
    ASSERT_TRUE(bumped.Parsed()) << Describe(bumped, bumpDir);
    EXPECT_NE(test::ReadFile(bumpDir.File("hair_mat.inc")).find("bump_size  0.8000"), std::string::npos)
        << Describe(bumped, bumpDir);

    const Counts solid = CountPixels(opaque.image);
    EXPECT_GT(solid.red, 100) << Describe(opaque, opaqueDir);
    EXPECT_EQ(solid.mixed, 0);
    const Counts seeThrough = CountPixels(dissolved.image);
    EXPECT_EQ(seeThrough.red, 0) << Describe(dissolved, dissolvedDir);
    // The hair covers the same pixels, now a mix of its red and the blue behind it.
    EXPECT_GE(seeThrough.mixed, solid.red - 2) << Describe(dissolved, dissolvedDir);
    // Tr is 1 - d.
    EXPECT_EQ(test::Compare(dissolved.image, tr.image).largest, 0);
}

// A map_d that names the texture itself: the picture's alpha lets the background through, where
// the colour layer under the picture would otherwise be.
TEST(MtlRenderTest, TheTexturesAlphaLetsTheBackgroundThrough) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir layeredDir, alphaDir;
    const test::Render layered = RenderHair(layeredDir, "map_Kd clear.tga\n");
    const test::Render alpha = RenderHair(alphaDir, "map_Kd clear.tga\nmap_d clear.tga\n");
    ASSERT_TRUE(layered.Parsed()) << Describe(layered, layeredDir);
    ASSERT_TRUE(alpha.Parsed()) << Describe(alpha, alphaDir);
    // The colour layer hides the background wherever the hair is (the picture over it filters it).
    const Counts hidden = CountPixels(layered.image);
    EXPECT_GT(hidden.red + hidden.mixed + hidden.other, 100) << Describe(layered, layeredDir);
    const Counts seeThrough = CountPixels(alpha.image);
    EXPECT_EQ(seeThrough.red + seeThrough.mixed + seeThrough.other, 0) << Describe(alpha, alphaDir);
}

}  // namespace
}  // namespace kestrin
