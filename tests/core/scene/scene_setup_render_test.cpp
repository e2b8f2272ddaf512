// The scene set-up of a model given no camera and no light, judged on POV-Ray's picture of the
// default output: the automatic view, the backdrop, the ground and the studio lights.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/export/derived_switches.h"
#include "core/export/export_driver.h"
#include "core/export/export_plan.h"
#include "core/export/mesh2_render_support.h"
#include "core/import/obj_reader.h"
#include "core/scene/pixel_box.h"
#include "core/scene/scene_setup.h"
#include "core/text/numbers.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

using Corner3 = std::array<double, 3>;

// The six faces of a box from low to high, each in a material of its own ("Face0".."Face5": +x, -x,
// +y, -y, +z, -z), or all in "Plain".
std::string BoxObj(const Corner3& low, const Corner3& high, bool facesApart) {
    std::string text = "mtllib model.mtl\n";
    for (int corner = 0; corner < 8; ++corner) {
        text += "v";
        // The file's first and third numbers are the output's z and x.
        for (const int axis : {2, 1, 0}) {
            text += ' ';
            AppendNumber(text, (corner >> axis & 1) != 0 ? high[axis] : low[axis], NumberPattern::kSevenDecimals);
        }
        text += '\n';
    }
    // Corner number bits: 1 x, 2 y, 4 z; the faces in the materials' order.
    static constexpr int kFaces[6][4] = {{2, 4, 8, 6}, {1, 5, 7, 3}, {3, 7, 8, 4},
                                         {1, 2, 6, 5}, {5, 6, 8, 7}, {1, 3, 4, 2}};
    if (!facesApart) text += "usemtl Plain\n";
    for (int face = 0; face < 6; ++face) {
        if (facesApart) text += "usemtl Face" + IntegerText(face) + "\n";
        text += "f";
        for (const int corner : kFaces[face]) text += " " + IntegerText(corner);
        text += "\n";
    }
    return text;
}

// Each face glows in a colour of its own, so the picture tells which faces it shows.
constexpr std::array<std::array<int, 3>, 6> kFaceColours{
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}}};

std::string FaceMaterials() {
    std::string text;
    for (std::size_t face = 0; face < kFaceColours.size(); ++face) {
        const auto& c = kFaceColours[face];
        text += "newmtl Face" + IntegerText(static_cast<std::int64_t>(face)) + "\nKa " + IntegerText(c[0]) + " " +
                IntegerText(c[1]) + " " + IntegerText(c[2]) + "\nKd " + IntegerText(c[0]) + " " + IntegerText(c[1]) +
                " " + IntegerText(c[2]) + "\nKs 0 0 0\n";
    }
    return text;
}

// Red, which neither the grey backdrop nor the white ground is.
constexpr const char* kGlowing = "newmtl Plain\nKa 1 0 0\nKd 1 0 0\nKs 0 0 0\n";
// The grey a model without an MTL file gets, matt.
constexpr const char* kGrey = "newmtl Plain\nKa 0 0 0\nKd 0.5 0.5 0.5\nKs 0 0 0\n";

// The default output of the command line and the window.
ExportSettings DefaultOutput() {
    ExportSettings settings;
    settings.Mesh2 = true;
    settings.Pov37Header = true;
    DeriveOutputSwitches(settings);
    return settings;
}

// Loads the model, sets the scene up as for a user who gave neither camera nor light, and writes
// it into dir.
void WriteSetUp(const test::TempDir& dir, const std::string& obj, const char* mtl, ExportSettings settings) {
    test::WriteFile(dir.File("model.obj"), obj);
    test::WriteFile(dir.File("model.mtl"), mtl);
    const OutputFileNames names = DeriveOutputNames(dir.File("model.obj"));
    SceneModel model;
    MemoryLog log;
    LoadObjFile(names.obj, model, log);
    const ExportPlan plan = ReadExportPlan(settings, names.obj);
    const SceneSetUp setUp = SetUpScene(model, plan.Transform, plan.Camera, SceneGiven{}, names.obj);
    ASSERT_TRUE(setUp.camera.has_value());
    setUp.camera->ApplyTo(settings.Camera);
    LightTable lights;
    lights.ReplaceAll(setUp.lights);
    WriteOutputFiles(names, model, settings, lights, log);
}

test::Render RenderSetUp(const std::string& obj, const char* mtl, const ExportSettings& settings = DefaultOutput()) {
    test::TempDir dir;
    WriteSetUp(dir, obj, mtl, settings);
    return test::RenderScene(dir.Path().string(), "model.pov", kWidth, kHeight);
}

struct Pixel {
    int r, g, b;
    int Brightest() const { return std::max({r, g, b}); }
    int Darkest() const { return std::min({r, g, b}); }
};

Pixel At(const test::Image& image, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + x) * 3;
    return {image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]};
}

// The pixels of the glowing red model.
bool Glows(const Pixel& p) { return p.r > 200 && p.g < 80 && p.b < 80; }

using Silhouette = test::PixelBox;

Silhouette SilhouetteOf(const test::Image& image) {
    return test::PickPixels(image, [](int r, int g, int b) { return Glows({r, g, b}); });
}

TEST(SceneSetUpRender, TheAutomaticViewShowsEveryModelWholeAndLarge) {
    KESTRIN_REQUIRE_POVRAY(povray);
    struct Case {
        const char* name;
        Corner3 low, high;
        double leastShare;  // of the picture the model covers
    };
    // clang-format off
    const Case cases[] = {
        {"cube on the ground", {-1, 0, -1}, {1, 2, 1}, 0.25},
        {"standing figure", {-0.25, 0, -0.15}, {0.25, 1.8, 0.15}, 0.05},
        {"centred on the origin", {-3, -2, -1}, {3, 2, 1}, 0.2},
        // Seen from the side it would be a line across the picture.
        {"flat rug", {-2, 0, -1.5}, {2, 0.02, 1.5}, 0.2},
        {"far from the origin", {400, -50, 300}, {402, -49, 303}, 0.2},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::Render render = RenderSetUp(BoxObj(c.low, c.high, false), kGlowing);
        ASSERT_TRUE(render.Parsed()) << render.output;
        const Silhouette s = SilhouetteOf(render.image);
        ASSERT_GT(s.lit, 0);
        // Inside the picture, with a margin on every side.
        EXPECT_GT(s.left, 0);
        EXPECT_GT(s.top, 0);
        EXPECT_LT(s.right, kWidth - 1);
        EXPECT_LT(s.bottom, kHeight - 1);
        // Spanning at least half the width or the height, and covering a fair share.
        EXPECT_TRUE(s.right - s.left + 1 >= kWidth / 2 || s.bottom - s.top + 1 >= kHeight / 2);
        EXPECT_GE(s.lit, c.leastShare * kWidth * kHeight);
    }
}

TEST(SceneSetUpRender, ACubeShowsItsTopAndTwoSides) {
    KESTRIN_REQUIRE_POVRAY(povray);
    const test::Render render = RenderSetUp(BoxObj({-1, 0, -1}, {1, 2, 1}, true), FaceMaterials().c_str());
    ASSERT_TRUE(render.Parsed()) << render.output;
    std::array<int, 6> seen{};
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Pixel p = At(render.image, x, y);
            for (std::size_t face = 0; face < kFaceColours.size(); ++face) {
                const auto& c = kFaceColours[face];
                const bool match = (c[0] != 0 ? p.r > 200 : p.r < 60) && (c[1] != 0 ? p.g > 200 : p.g < 60) &&
                                   (c[2] != 0 ? p.b > 200 : p.b < 60);
                if (match) ++seen[face];
            }
        }
    }
    // From the front (+x), one side (-z) and above (+y), each a good part of the picture.
    const int aPart = kWidth * kHeight / 20;
    EXPECT_GT(seen[0], aPart);
    EXPECT_GT(seen[2], aPart);
    EXPECT_GT(seen[5], aPart);
    EXPECT_EQ(seen[1] + seen[3] + seen[4], 0);
}

TEST(SceneSetUpRender, TheGroundLiesUnderTheModelAndCutsNothing) {
    KESTRIN_REQUIRE_POVRAY(povray);
    // Centred on the origin and moved down by the Geometry boxes: the lowest point is -3.5.
    const std::string obj = BoxObj({-1, -1, -1}, {1, 1, 1}, false);
    ExportSettings withGround = DefaultOutput();
    withGround.Ground = true;
    withGround.TranslateY = "-0.75";
    withGround.ScaleY = "2";
    ExportSettings without = withGround;
    without.Ground = false;

    test::TempDir dir;
    WriteSetUp(dir, obj, kGlowing, withGround);
    EXPECT_NE(test::ReadFile(dir.File("model.pov")).find("      <0,1,0>,-3.5\r\n"), std::string::npos);
    const test::Render grounded = test::RenderScene(dir.Path().string(), "model.pov", kWidth, kHeight);
    const test::Render alone = RenderSetUp(obj, kGlowing, without);
    ASSERT_TRUE(grounded.Parsed() && alone.Parsed()) << grounded.output;
    // The white ground glows nowhere as the model does: count the model's own pixels in both.
    int modelAlone = 0;
    int modelOnGround = 0;
    int groundUnder = 0;
    const Silhouette s = SilhouetteOf(alone.image);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (!s.inside[static_cast<std::size_t>(y * kWidth + x)]) continue;
            ++modelAlone;
            if (Glows(At(grounded.image, x, y))) ++modelOnGround;
        }
        // Below the model's lowest pixel the picture shows the ground, lit, not the backdrop.
        if (y > s.bottom + 2 &&
            At(grounded.image, kWidth / 2, y).Brightest() > At(alone.image, kWidth / 2, y).Brightest())
            ++groundUnder;
    }
    EXPECT_EQ(modelOnGround, modelAlone);
    EXPECT_GT(groundUnder, 0);
}

// The brightness of the model's pixels of a picture, darkest first, and the greys of the backdrop
// around it; with another picture of the same model, the brightest of its pixels there.
struct Shades {
    std::vector<int> model;
    int backdropDarkest = 255;
    int backdropBrightest = 0;
    int otherModelBrightest = 0;
};

Shades ShadesOf(const Silhouette& s, const test::Image& picture, const test::Image* other) {
    Shades shades;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Pixel p = At(picture, x, y);
            if (s.inside[static_cast<std::size_t>(y * kWidth + x)]) {
                shades.model.push_back(p.Brightest());
                if (other)
                    shades.otherModelBrightest = std::max(shades.otherModelBrightest, At(*other, x, y).Brightest());
            } else {
                shades.backdropDarkest = std::min(shades.backdropDarkest, p.Darkest());
                shades.backdropBrightest = std::max(shades.backdropBrightest, p.Brightest());
            }
        }
    }
    std::sort(shades.model.begin(), shades.model.end());
    return shades;
}

TEST(SceneSetUpRender, AGreyModelStandsOutFromTheBackdropOnBothSides) {
    KESTRIN_REQUIRE_POVRAY(povray);
    const std::string obj = BoxObj({-1, 0, -1}, {1, 2, 1}, false);
    const test::Render silhouette = RenderSetUp(obj, kGlowing);
    const test::Render grey = RenderSetUp(obj, kGrey);
    const test::Render black = RenderSetUp(obj, "newmtl Plain\nKa 0 0 0\nKd 0 0 0\nKs 0 0 0\n");
    ASSERT_TRUE(silhouette.Parsed() && grey.Parsed() && black.Parsed()) << grey.output;
    const Shades shades = ShadesOf(SilhouetteOf(silhouette.image), grey.image, &black.image);
    const std::vector<int>& model = shades.model;
    const int backdropDarkest = shades.backdropDarkest;
    const int backdropBrightest = shades.backdropBrightest;
    const int blackModelBrightest = shades.otherModelBrightest;
    ASSERT_FALSE(model.empty());
    // Not black, and a gradient rather than one flat grey.
    EXPECT_GT(backdropDarkest, 40);
    EXPECT_GT(backdropBrightest, backdropDarkest + 30);
    // Even the darkest twentieth of the model, its shadow side, is lighter than the darkest backdrop,
    // and its lit side is not run to white.
    EXPECT_GT(model[model.size() / 20], backdropDarkest + 5);
    EXPECT_LT(model.back(), 250);
    // A black model is a dark shape on the grey.
    EXPECT_LT(blackModelBrightest, backdropDarkest);
}

// A ball of quads, radius 1 standing on y = 0: every way a face can turn is on it.
std::string BallObj() {
    constexpr int kAround = 24;
    constexpr int kDown = 12;
    std::string text = "mtllib model.mtl\nusemtl Plain\n";
    for (int ring = 0; ring <= kDown; ++ring) {
        const double polar = std::numbers::pi * ring / kDown;
        for (int step = 0; step < kAround; ++step) {
            const double turn = 2 * std::numbers::pi * step / kAround;
            text += "v";
            for (const double value :
                 {std::sin(polar) * std::cos(turn), 1 + std::cos(polar), std::sin(polar) * std::sin(turn)}) {
                text += ' ';
                AppendNumber(text, value, NumberPattern::kSevenDecimals);
            }
            text += '\n';
        }
    }
    for (int ring = 0; ring < kDown; ++ring) {
        for (int step = 0; step < kAround; ++step) {
            const int next = (step + 1) % kAround;
            text += "f " + IntegerText(ring * kAround + step + 1) + " " + IntegerText(ring * kAround + next + 1) + " " +
                    IntegerText((ring + 1) * kAround + next + 1) + " " + IntegerText((ring + 1) * kAround + step + 1) +
                    "\n";
        }
    }
    return text;
}

TEST(SceneSetUpRender, AGreyBallHasNoBlackSide) {
    KESTRIN_REQUIRE_POVRAY(povray);
    const test::Render silhouette = RenderSetUp(BallObj(), kGlowing);
    const test::Render grey = RenderSetUp(BallObj(), kGrey);
    ASSERT_TRUE(silhouette.Parsed() && grey.Parsed()) << grey.output;
    const Shades shades = ShadesOf(SilhouetteOf(silhouette.image), grey.image, nullptr);
    const std::vector<int>& ball = shades.model;
    const int backdropDarkest = shades.backdropDarkest;
    ASSERT_FALSE(ball.empty());
    // Its darkest twentieth, the rim turned from both lights, keeps most of the backdrop's darkest grey:
    // a fill far round to the other side left it near black.
    EXPECT_GT(ball[ball.size() / 20], backdropDarkest * 4 / 5) << ball[ball.size() / 20] << " " << backdropDarkest;
}

TEST(SceneSetUp, TheOlderOutputKeepsItsBlackBackgroundAndItsGroundAtZero) {
    struct Case {
        const char* name;
        bool headers;  // mesh2 and the 3.7 header
        bool classic;
    };
    // clang-format off
    const Case cases[] = {
        {"both header switches off", false, false},
        {"--classic with mesh2 and the 3.7 header", true, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportSettings older;
        older.Mesh2 = older.Pov37Header = c.headers;
        older.Ground = true;
        older.TranslateY = "-5";
        DeriveOutputSwitches(older, c.classic);
        test::TempDir dir;
        WriteSetUp(dir, BoxObj({-1, 0, -1}, {1, 2, 1}, false), kGrey, older);
        const std::string scene = test::ReadFile(dir.File("model.pov"));
        EXPECT_NE(scene.find("      <0,1,0>,0\r\n"), std::string::npos);
        EXPECT_EQ(scene.find("sky_sphere"), std::string::npos);
    }
}

TEST(SceneSetUp, AGivenCameraKeepsItsAnglesAndIsFramedOnlyWhenAsked) {
    SceneModel model;
    model.CreateModelLists();
    model.VertexList = {{0, 0, 0}, {1, 0.1f, 1}};
    CameraPlan camera;
    camera.Turn = {5, 30, 0};
    camera.Rotation = "5";
    camera.Elevation = "30";
    struct Case {
        const char* name;
        SceneGiven given;
        bool framed;
        const char* rotation;  // as the set-up leaves the box; empty: kept
        bool lights;
    };
    // clang-format off
    const Case cases[] = {
        {"nothing given: the automatic view, seen from above for a flat model", {}, true, "55", true},
        {"a camera given", {true, false, false}, false, "", true},
        {"a camera given, framed anyway", {true, true, false}, true, "", true},
        {"lights given", {false, false, true}, true, "55", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SceneSetUp setUp = SetUpScene(model, GeometryTransform{}, camera, c.given, "flat.obj");
        ASSERT_EQ(setUp.camera.has_value(), c.framed);
        if (setUp.camera) {
            EXPECT_EQ(setUp.camera->Rotation, c.rotation);
            EXPECT_EQ(setUp.camera->Elevation, c.rotation[0] == '\0' ? "" : "45");
        }
        EXPECT_EQ(setUp.lights.size(), c.lights ? 2u : 0u);
        EXPECT_EQ(setUp.said.size(), (c.framed ? 1u : 0u) + (c.lights ? 1u : 0u));
    }
}

}  // namespace
}  // namespace kestrin
