// What the newer output makes of MTL map options, transparency masks and emission, as POV-Ray 3.7
// renders it: a square card seen face on, filling the picture, lit straight from the front.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "core/export/derived_switches.h"
#include "core/export/export_driver.h"
#include "core/import/obj_reader.h"
#include "mesh2_render_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

// The OBJ's x and z change places on reading, so this card lies in the written x-y plane with u
// along x and v along y.
constexpr const char* kCard =
    "mtllib card.mtl\nv 0 0 0\nv 0 0 1\nv 0 1 1\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "usemtl card\nf 1/1 2/2 3/3 4/4\n";

constexpr int kSize = 64;

// An 8x8 PPM whose left half is `left` and right half `right`, 3 bytes each.
std::string HalvesPpm(std::string_view left, std::string_view right) {
    std::string ppm = "P6\n8 8\n255\n";
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) ppm += column < 4 ? left : right;
    }
    return ppm;
}

const std::string kRed("\xFF\x00\x00", 3);
const std::string kGreen("\x00\xFF\x00", 3);
const std::string kBlack("\x00\x00\x00", 3);
const std::string kWhite("\xFF\xFF\xFF", 3);

ExportSettings DefaultOutput(bool classic) {
    ExportSettings settings = test::ObliqueView();
    settings.Mesh2 = !classic;
    settings.Pov37Header = !classic;
    DeriveOutputSwitches(settings);
    return settings;
}

// How the card is lit: not at all, by a parallel light from straight in front (every point at a
// highlight's peak), or by a point light one card's width in front of its middle, where the
// highlight's size shows: a quarter from the middle the light comes in 14 degrees off.
enum class Lighting { Unlit, Front, Near };

std::string LightLine(Lighting light) {
    switch (light) {
        case Lighting::Unlit: return {};
        case Lighting::Front: return "light_source {<0.5,0.5,-100> color rgb 1.5 parallel point_at <0.5,0.5,0>}\n";
        case Lighting::Near: return "light_source {<0.5,0.5,-1> color rgb 1.5}\n";
    }
    return {};
}

// Writes the card with the material lines given and renders it face on over a blue background,
// from the output folder; the scene's own camera and lights are left out. The light from the front
// and the ambient 0.1 under a blended texture add up to the texture's full colour.
test::Render RenderCard(const test::TempDir& dir, const std::string& lines, bool classic = false,
                        Lighting light = Lighting::Front) {
    test::WriteFile(dir.File("card.obj"), kCard);
    test::WriteFile(dir.File("card.mtl"), "newmtl card\nKa 1 1 1\nKd 1 1 1\nKs 0 0 0\n" + lines);
    test::WriteFile(dir.File("two.ppm"), HalvesPpm(kRed, kGreen));
    test::WriteFile(dir.File("red.ppm"), HalvesPpm(kRed, kRed));
    test::WriteFile(dir.File("mask.ppm"), HalvesPpm(kBlack, kWhite));
    const OutputFileNames names = test::OutputNamesIn(dir, "card");
    SceneModel model;
    MemoryLog log;
    LoadObjFile(names.obj, model, log);
    WriteOutputFiles(names, model, DefaultOutput(classic), LightTable{}, log);
    test::WriteFile(dir.File("view.pov"),
                    std::string(classic ? "" : "#version 3.7;\nglobal_settings {assumed_gamma 1.0}\n") +
                        "camera {orthographic location <0.5,0.5,-3> look_at <0.5,0.5,0> right x up y}\n" +
                        LightLine(light) + "background {color rgb <0,0,1>}\n#include \"card.inc\"\nobject {card}\n");
    return test::RenderScene(dir.Path().string(), "view.pov", kSize, kSize);
}

std::string Describe(const test::Render& render, const test::TempDir& dir) {
    return "--- POV-Ray said:\n" + render.output + "\n--- card_mat.inc:\n" + test::ReadFile(dir.File("card_mat.inc"));
}

enum class Seen { Red, Green, Blue, Other };

// The pixel at u across the card, halfway up.
Seen SeenAt(const test::Image& image, double u) {
    const auto column = static_cast<std::size_t>(u * kSize);
    const std::size_t at = (static_cast<std::size_t>(kSize / 2) * kSize + column) * 3;
    const int r = image.rgb.at(at), g = image.rgb.at(at + 1), b = image.rgb.at(at + 2);
    if (r > 200 && g < 50 && b < 50) return Seen::Red;
    if (g > 200 && r < 50 && b < 50) return Seen::Green;
    if (b > 200 && r < 50 && g < 50) return Seen::Blue;
    return Seen::Other;
}

struct Band {
    double u;
    Seen seen;
};

// The older output has no 3.7 header, which POV-Ray warns about.
void ExpectBands(const test::Render& render, const test::TempDir& dir, std::initializer_list<Band> bands,
                 bool classic = false) {
    ASSERT_TRUE(render.Parsed()) << Describe(render, dir);
    if (!classic) {
        EXPECT_FALSE(render.Warned()) << Describe(render, dir);
    }
    for (const Band& band : bands) {
        EXPECT_EQ(SeenAt(render.image, band.u), band.seen) << "at u = " << band.u << "\n" << Describe(render, dir);
    }
}

// -s 2 makes the halves repeat twice across the card, and -o 0.25 starts the picture a quarter in:
// the image is read at 2u + 0.25.
TEST(MtlKeysRenderTest, ScaleAndOffsetPlaceATwoColourTexture) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir plainDir, placedDir, afterDir;
    ExpectBands(RenderCard(plainDir, "map_Kd two.ppm\n"), plainDir, {{0.25, Seen::Red}, {0.75, Seen::Green}});
    const std::initializer_list<Band> placed = {
        {0.06, Seen::Red}, {0.25, Seen::Green}, {0.5, Seen::Red}, {0.75, Seen::Green}, {0.94, Seen::Red}};
    ExpectBands(RenderCard(placedDir, "map_Kd -s 2 2 1 -o 0.25 0 two.ppm\n"), placedDir, placed);
    ExpectBands(RenderCard(afterDir, "map_Kd two.ppm -o 0.25 -s 2 2 1\n"), afterDir, placed);
}

// A lash card: a colour texture and a mask whose left half is black. The background shows through
// the black half; --classic keeps the whole card, as it always did.
TEST(MtlKeysRenderTest, AMaskCutsTheCardWhereItIsBlack) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir cutDir, classicDir, colourDir, channelDir, placedDir;
    ExpectBands(RenderCard(cutDir, "map_Kd red.ppm\nmap_d mask.ppm\n"), cutDir,
                {{0.25, Seen::Blue}, {0.75, Seen::Red}});
    ExpectBands(RenderCard(classicDir, "map_Kd red.ppm\nmap_d mask.ppm\n", true), classicDir,
                {{0.25, Seen::Red}, {0.75, Seen::Red}}, true);
    // No texture: the colour is cut alike.
    ExpectBands(RenderCard(colourDir, "Kd 0 1 0\nKa 0 1 0\nmap_d mask.ppm\n"), colourDir,
                {{0.25, Seen::Blue}, {0.75, Seen::Green}});
    // The red channel alone: the picture's green right half is bright, but has no red.
    ExpectBands(RenderCard(channelDir, "map_Kd red.ppm\nmap_d -imfchan r two.ppm\n"), channelDir,
                {{0.25, Seen::Red}, {0.75, Seen::Blue}});
    // The mask's own options: twice across, so each half of the card is half cut.
    ExpectBands(RenderCard(placedDir, "map_Kd red.ppm\nmap_d -s 2 1 mask.ppm\n"), placedDir,
                {{0.1, Seen::Blue}, {0.4, Seen::Red}, {0.6, Seen::Blue}, {0.9, Seen::Red}});
}

// The texture's own alpha would clear the whole card; with a mask the mask alone decides.
TEST(MtlKeysRenderTest, TheMaskWinsOverTheTexturesAlpha) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    test::WriteFile(dir.File("clear.tga"), test::ClearGreenTga());
    ExpectBands(RenderCard(dir, "Kd 1 0 0\nmap_Kd clear.tga\nmap_d mask.ppm\n"), dir,
                {{0.25, Seen::Blue}, {0.75, Seen::Red}});
}

// Ke is light the surface gives off itself: a black card shows it, the light it is lit by aside.
TEST(MtlKeysRenderTest, EmissionShowsTheEmittedColour) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir glowDir, classicDir;
    const std::string lines = "Kd 0 0 0\nKa 0 0 0\nKe 0 1 0\n";
    ExpectBands(RenderCard(glowDir, lines), glowDir, {{0.25, Seen::Green}, {0.75, Seen::Green}});
    const test::Render classic = RenderCard(classicDir, lines, true);
    ASSERT_TRUE(classic.Parsed()) << Describe(classic, classicDir);
    EXPECT_EQ(SeenAt(classic.image, 0.5), Seen::Other) << "black, as the older output wrote it";
}

// Unlit, a texture over its colour layer shows by Ke alone, in its own colours.
TEST(MtlKeysRenderTest, ATextureGlowsInItsOwnColours) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir glowDir, opaqueDir, classicDir;
    const std::string lines = "Ka 0 0 0\nKe 1 1 1\nmap_Kd two.ppm\n";
    ExpectBands(RenderCard(glowDir, lines, false, Lighting::Unlit), glowDir, {{0.25, Seen::Red}, {0.75, Seen::Green}});
    // Without the colour layer: the texture's own finish glows.
    ExpectBands(RenderCard(opaqueDir, "d 0.999\n" + lines, false, Lighting::Unlit), opaqueDir,
                {{0.25, Seen::Red}, {0.75, Seen::Green}});
    const test::Render classic = RenderCard(classicDir, lines, true, Lighting::Unlit);
    ASSERT_TRUE(classic.Parsed()) << Describe(classic, classicDir);
    EXPECT_EQ(SeenAt(classic.image, 0.25), Seen::Other) << "dark, as the older output wrote it";
}

// illum 1 takes the highlight away, Tf black lets nothing through, refl mirrors the blue
// background: each changes what the card shows, and only in the newer output.
TEST(MtlKeysRenderTest, IllumTfAndReflChangeTheCard) {
    KESTRIN_REQUIRE_POVRAY(povray);
    struct Case {
        const char* lines;
        Seen seen;
        Seen classic;
    };
    // clang-format off
    const Case cases[] = {
        {"Kd 1 0 0\nKs 1 1 1\nNs 1\nillum 2\n", Seen::Other, Seen::Other},  // a white highlight over the red
        {"Kd 1 0 0\nKs 1 1 1\nNs 1\nillum 1\n", Seen::Red, Seen::Other},
        {"Kd 0 1 0\nd 0.5\n", Seen::Other, Seen::Other},                     // green and blue mixed
        {"Kd 0 1 0\nd 0.5\nTf 0 0 0\n", Seen::Green, Seen::Other},
        {"Kd 0 0 0\nKa 0 0 0\nKs 1 1 1\nillum 1\nrefl -type sphere two.ppm\n", Seen::Blue, Seen::Other},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        test::TempDir newerDir, olderDir;
        ExpectBands(RenderCard(newerDir, c.lines), newerDir, {{0.5, c.seen}});
        ExpectBands(RenderCard(olderDir, c.lines, true), olderDir, {{0.5, c.classic}}, true);
    }
}

// map_Ks black on the left: a broad white highlight over the red right half only. The older
// output keeps the even highlight.
TEST(MtlKeysRenderTest, ASpecularMapShowsTheHighlightWhereItIsWhite) {
    KESTRIN_REQUIRE_POVRAY(povray);
    struct Case {
        const char* map;
        bool classic;
        Seen left;
        Seen right;
    };
    // clang-format off
    const Case cases[] = {
        {"map_Ks mask.ppm\n",                  false, Seen::Red,   Seen::Other},
        {"map_Ks -mm 1 -1 mask.ppm\n",         false, Seen::Other, Seen::Red},
        {"map_Ks mask.ppm\nmap_Kd red.ppm\n", false, Seen::Red,   Seen::Other},
        {"map_Ks mask.ppm\n",                  true,  Seen::Other, Seen::Other},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        test::TempDir dir;
        ExpectBands(RenderCard(dir, std::string("Kd 1 0 0\nKa 0 0 0\nKs 1 1 1\nNs 1\n") + c.map, c.classic), dir,
                    {{0.25, c.left}, {0.75, c.right}}, c.classic);
    }
}

// The halves of a card with the lines given, and of the same card in the older output.
struct HalvesCase {
    const char* lines;
    Seen left;
    Seen right;
    Seen classicLeft;
    Seen classicRight;
};

void ExpectHalves(std::span<const HalvesCase> cases, const std::string& base, Lighting light) {
    for (const HalvesCase& c : cases) {
        SCOPED_TRACE(c.lines);
        test::TempDir newerDir, olderDir;
        ExpectBands(RenderCard(newerDir, base + c.lines, false, light), newerDir, {{0.25, c.left}, {0.75, c.right}});
        ExpectBands(RenderCard(olderDir, base + c.lines, true, light), olderDir,
                    {{0.25, c.classicLeft}, {0.75, c.classicRight}}, true);
    }
}

// map_Ke: unlit, the card shows only the light it gives off, Ke in the map's own colours; the
// older output gives off none. Lit, the red material shows where the map is black.
TEST(MtlKeysRenderTest, AnEmissionMapGlowsInItsColours) {
    KESTRIN_REQUIRE_POVRAY(povray);
    // clang-format off
    const HalvesCase unlit[] = {
        {"Ke 1 1 1\nmap_Ke two.ppm\n",         Seen::Red,   Seen::Green, Seen::Other, Seen::Other},
        {"map_Ke two.ppm\n",                    Seen::Red,   Seen::Green, Seen::Other, Seen::Other},
        {"Ke 0 1 0\nmap_Ke mask.ppm\n",        Seen::Other, Seen::Green, Seen::Other, Seen::Other},
        {"Ke 0 1 0\nmap_Ke -mm 1 -1 mask.ppm\n", Seen::Green, Seen::Other, Seen::Other, Seen::Other},
    };
    const HalvesCase lit[] = {
        {"Kd 1 0 0\nKe 0 1 0\nmap_Ke mask.ppm\n", Seen::Red, Seen::Green, Seen::Red, Seen::Red},
    };
    // clang-format on
    ExpectHalves(unlit, "Ka 0 0 0\nKd 0 0 0\n", Lighting::Unlit);
    ExpectHalves(lit, "Ka 0 0 0\n", Lighting::Front);
}

// map_Ns black on the left scales the exponent 100 to 0: a broad highlight reaches the left
// quarter, where the sharp one of Ns 100 leaves the right quarter red.
TEST(MtlKeysRenderTest, ARoughnessMapBroadensTheHighlightWhereItIsBlack) {
    KESTRIN_REQUIRE_POVRAY(povray);
    // clang-format off
    const HalvesCase cases[] = {
        {"",                           Seen::Red,   Seen::Red,   Seen::Red, Seen::Red},
        {"map_Ns mask.ppm\n",          Seen::Other, Seen::Red,   Seen::Red, Seen::Red},
        {"map_Ns -mm 1 -1 mask.ppm\n", Seen::Red,   Seen::Other, Seen::Red, Seen::Red},
    };
    // clang-format on
    ExpectHalves(cases, "Kd 1 0 0\nKa 0 0 0\nKs 1 1 1\nNs 100\n", Lighting::Near);
}

// refl without -type lies on the card: the right half, white in the map, mirrors the blue
// background, the black half mirrors nothing.
TEST(MtlKeysRenderTest, AReflectionMapOnTheSurfaceMirrorsWhereItIsWhite) {
    KESTRIN_REQUIRE_POVRAY(povray);
    // clang-format off
    const HalvesCase cases[] = {
        {"refl mask.ppm\n",                    Seen::Other, Seen::Blue,  Seen::Other, Seen::Other},
        {"map_refl -mm 1 -1 mask.ppm\n",       Seen::Blue,  Seen::Other, Seen::Other, Seen::Other},
        {"refl -type sphere mask.ppm\n",       Seen::Blue,  Seen::Blue,  Seen::Other, Seen::Other},
    };
    // clang-format on
    ExpectHalves(cases, "Kd 0 0 0\nKa 0 0 0\nKs 1 1 1\nillum 1\n", Lighting::Front);
}

// A pattern map that is not there leaves the material as its white would, and POV-Ray says so.
TEST(MtlKeysRenderTest, AMissingPatternMapLeavesTheMaterialWhole) {
    KESTRIN_REQUIRE_POVRAY(povray);
    struct Case {
        const char* lines;
        Seen seen;
        const char* told;
    };
    // clang-format off
    const Case cases[] = {
        {"Kd 1 0 0\nKe 0 1 0\nmap_Ke gone.ppm\n",         Seen::Red,   "without its glow"},
        {"Kd 1 0 0\nKs 1 1 1\nNs 1\nmap_Ks gone.ppm\n",   Seen::Other, "with an even highlight"},
        {"Kd 0 0 0\nKs 1 1 1\nillum 1\nrefl gone.ppm\n",  Seen::Blue,  "with an even reflection"},
        {"Kd 1 0 0\nKs 1 1 1\nNs 100\nmap_Ns gone.ppm\n", Seen::Red,   "with an even highlight size"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        test::TempDir dir;
        const test::Render render = RenderCard(dir, std::string("Ka 0 0 0\n") + c.lines, false, Lighting::Near);
        ASSERT_TRUE(render.Parsed()) << Describe(render, dir);
        // POV-Ray breaks its lines at 80 characters, so the end of the message is looked for.
        EXPECT_NE(render.output.find(c.told), std::string::npos) << Describe(render, dir);
        EXPECT_EQ(SeenAt(render.image, 0.75), c.seen) << Describe(render, dir);
    }
}

// Every further key and option at once still parses without a warning.
TEST(MtlKeysRenderTest, EveryKeyTogetherParsesWithoutAWarning) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    const test::Render render =
        RenderCard(dir,
                   "Ke 0.2 0.1 0\nNi 1.5\nd 0.8\nTf 0.5 1 0.8\nillum 1\nrefl -type sphere two.ppm\nPr 0.3\nPm 0.6\n"
                   "Pc 0.4\nPcr 0.2\nmap_Kd -clamp on -s 2 2 -o 0.1 0.2 two.ppm\nbump -bm 0.4 -mm 0 2 -o 0.5 mask.ppm\n"
                   "map_d -imfchan m -mm 0.1 0.8 -s 2 2 mask.ppm\n");
    ASSERT_TRUE(render.Parsed()) << Describe(render, dir);
    EXPECT_FALSE(render.Warned()) << Describe(render, dir);
}

// Each pattern map with every option it reads, and Ke with the others beside it, parses cleanly.
TEST(MtlKeysRenderTest, EveryPatternMapWithItsOptionsParsesWithoutAWarning) {
    KESTRIN_REQUIRE_POVRAY(povray);
    for (const char* map : {"map_Ks", "map_Ns", "map_Ke", "refl"}) {
        SCOPED_TRACE(map);
        test::TempDir dir;
        const test::Render render =
            RenderCard(dir, std::string("Ke 0.2 0.1 0\nd 0.8\nPm 0.6\nPc 0.4\nmap_Kd two.ppm\nbump mask.ppm\n") + map +
                                " -clamp on -s 2 2 -o 0.1 0.2 -mm 0.2 0.5 two.ppm\n");
        ASSERT_TRUE(render.Parsed()) << Describe(render, dir);
        EXPECT_FALSE(render.Warned()) << Describe(render, dir);
    }
}

}  // namespace
}  // namespace kestrin
