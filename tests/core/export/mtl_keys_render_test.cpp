// What the newer output makes of MTL map options, transparency masks and emission, as POV-Ray 3.7
// renders it: a square card seen face on, filling the picture, lit straight from the front.
#include <gtest/gtest.h>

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
    // The card's left border is clear too: a picture repeated past the card's edge would be
    // interpolated there with its white right edge.
    ExpectBands(RenderCard(cutDir, "map_Kd red.ppm\nmap_d mask.ppm\n"), cutDir,
                {{0.001, Seen::Blue}, {0.25, Seen::Blue}, {0.75, Seen::Red}});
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

// What the halves of a card show with a pattern map whose picture is black on the left (or two
// colours), and in the older output, which writes none of these maps.
struct HalvesCase {
    const char* base;
    const char* lines;
    Lighting light;
    Seen left;
    Seen right;
    Seen classicLeft;
    Seen classicRight;
};

// map_Ke: unlit, the card shows only the light it gives off, Ke in the map's own colours (a black
// Ke, the map's alone); lit, the red material shows where the map is black. map_Ns: black scales
// the exponent 100 to 0, so a broad highlight reaches the left quarter, where the sharp one of Ns
// 100 leaves the right quarter red. refl without -type lies on the card: its white half mirrors
// the blue background, its black half nothing; with -type the whole card mirrors.
TEST(MtlKeysRenderTest, APatternMapChangesTheCardAsItsPictureSays) {
    KESTRIN_REQUIRE_POVRAY(povray);
    constexpr const char* kGlow = "Ka 0 0 0\nKd 0 0 0\n";
    constexpr const char* kSharp = "Kd 1 0 0\nKa 0 0 0\nKs 1 1 1\nNs 100\n";
    constexpr const char* kMirror = "Kd 0 0 0\nKa 0 0 0\nKs 1 1 1\nillum 1\n";
    using enum Seen;
    using enum Lighting;
    // clang-format off
    const HalvesCase cases[] = {
        {kGlow,        "Ke 1 1 1\nmap_Ke two.ppm\n",            Unlit, Red,   Green, Other, Other},
        {kGlow,        "map_Ke two.ppm\n",                      Unlit, Red,   Green, Other, Other},
        {kGlow,        "Ke 0 1 0\nmap_Ke mask.ppm\n",           Unlit, Other, Green, Other, Other},
        {kGlow,        "Ke 0 1 0\nmap_Ke -mm 1 -1 mask.ppm\n",  Unlit, Green, Other, Other, Other},
        {"Ka 0 0 0\n", "Kd 1 0 0\nKe 0 1 0\nmap_Ke mask.ppm\n", Front, Red,   Green, Red,   Red},
        {kSharp,       "",                                      Near,  Red,   Red,   Red,   Red},
        {kSharp,       "map_Ns mask.ppm\n",                     Near,  Other, Red,   Red,   Red},
        {kSharp,       "map_Ns -mm 1 -1 mask.ppm\n",            Near,  Red,   Other, Red,   Red},
        {kMirror,      "refl mask.ppm\n",                       Front, Other, Blue,  Other, Other},
        {kMirror,      "map_refl -mm 1 -1 mask.ppm\n",          Front, Blue,  Other, Other, Other},
        {kMirror,      "refl -type sphere mask.ppm\n",          Front, Blue,  Blue,  Other, Other},
    };
    // clang-format on
    for (const HalvesCase& c : cases) {
        SCOPED_TRACE(c.lines);
        test::TempDir newerDir, olderDir;
        const std::string lines = std::string(c.base) + c.lines;
        ExpectBands(RenderCard(newerDir, lines, false, c.light), newerDir, {{0.25, c.left}, {0.75, c.right}});
        ExpectBands(RenderCard(olderDir, lines, true, c.light), olderDir,
                    {{0.25, c.classicLeft}, {0.75, c.classicRight}}, true);
    }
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
