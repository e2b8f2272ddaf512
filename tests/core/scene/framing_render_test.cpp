// Framing and studio lights judged on POV-Ray's own picture of the written scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "core/export/export_driver.h"
#include "core/export/export_plan.h"
#include "core/export/mesh2_render_support.h"
#include "core/import/obj_reader.h"
#include "core/scene/framing.h"
#include "core/scene/pixel_box.h"
#include "core/scene/studio_lights.h"
#include "core/text/numbers.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

// The picture size every render here uses, 19200 pixels. The limits below are fractions of it, so
// 0.8 of the width is 128 pixels and 0.8 of the height 96.
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// The box spans middle - half to middle + half on each axis. A half of 0 is allowed: the corners
// then coincide in pairs, which is how the flat model is made.
struct Box {
    std::array<double, 3> middle;
    std::array<double, 3> half;
};

// A box of twelve triangles, in the OBJ's own axes.
std::string BoxObj(const Box& box) {
    // The library and material names must match the model.mtl that Load writes and the "Plain"
    // material both MTL texts define.
    std::string text = "mtllib model.mtl\nusemtl Plain\n";
    for (int corner = 0; corner < 8; ++corner) {
        text += "v";
        for (int axis = 0; axis < 3; ++axis) {
            // The shift binds before the mask, so this reads one bit of the corner number. Corner
            // 5 is binary 101: plus on the first axis, minus on the second, plus on the third. It
            // becomes OBJ vertex 6, as OBJ counts from 1.
            const double sign = (corner >> axis & 1) != 0 ? 1 : -1;
            text += ' ';
            AppendNumber(text, box.middle[axis] + sign * box.half[axis], NumberPattern::kSevenDecimals);
        }
        text += '\n';
    }
    // Corner number bits: 1 first axis, 2 second, 4 third.
    static constexpr int kFaces[6][4] = {{1, 3, 7, 5}, {2, 4, 8, 6}, {1, 2, 6, 5},
                                         {3, 4, 8, 7}, {1, 2, 4, 3}, {5, 6, 8, 7}};
    // Every face lists its four corners in order around the edge, so cutting it along the diagonal
    // from the first to the third gives two triangles that cover it: 1 3 7 5 becomes 1 3 7 and 1 7
    // 5.
    for (const auto& face : kFaces) {
        text += "f " + IntegerText(face[0]) + ' ' + IntegerText(face[1]) + ' ' + IntegerText(face[2]) + '\n';
        text += "f " + IntegerText(face[0]) + ' ' + IntegerText(face[2]) + ' ' + IntegerText(face[3]) + '\n';
    }
    return text;
}

// A box and the text typed into the Geometry boxes for it. The defaults leave the vertices where
// the OBJ has them.
struct Model {
    const char* name;
    Box box;
    const char* scale = "1.0";      // all three Geometry boxes
    const char* translate = "0.0";  // all three Geometry boxes
};

// The texts of the camera boxes, apart from the position, which framing has to find. Scale is a
// percentage: "200" doubles.
struct View {
    const char* name;
    const char* rotation;
    const char* elevation;
    const char* roll;
    const char* aperture = "100";
    const char* scale = "100";
    bool orthographic = false;
};

// clang-format off
const Model kModels[] = {
    {"figure", {{0, 0.9, 0}, {0.25, 0.9, 0.15}}},
    {"tiny", {{0, 0, 0}, {0.0004, 0.0007, 0.0003}}},
    {"huge", {{0, 0, 0}, {4000, 9000, 2500}}},
    {"far", {{500, 200, -300}, {1, 1.5, 0.8}}},
    {"flat", {{0, 0, 0}, {2, 0, 1.5}}},
    // Offset first, then scale: framed on (v + 100) * 3, far from where the OBJ has it.
    {"moved", {{0, 0, 0}, {0.5, 0.5, 0.5}}, "3", "100"},
};
// clang-format on

// clang-format off
const View kViews[] = {
    {"looking down", "30", "-60", "0"},
    {"steep and rolled", "65", "120", "20", "50", "100"},
    {"long lens scaled", "10", "200", "0", "200", "40"},
    {"orthographic", "25", "30", "0", "100", "100", true},
    {"orthographic mirrored", "40", "-20", "10", "100", "-60", true},
};
// clang-format on

ExportSettings SettingsFor(const Model& model, const View& view) {
    // The camera position is left at its default here; Framed replaces it before anything is
    // written.
    ExportSettings settings;
    settings.ScaleX = settings.ScaleY = settings.ScaleZ = model.scale;
    settings.TranslateX = settings.TranslateY = settings.TranslateZ = model.translate;
    settings.Camera.Rotation = view.rotation;
    settings.Camera.Elevation = view.elevation;
    settings.Camera.Roll = view.roll;
    settings.Camera.Aperture = view.aperture;
    settings.Camera.Scale = view.scale;
    settings.Camera.OrthographicCamera = view.orthographic;
    return settings;
}

// The base name has to stay "model", because RenderAll renders model.pov in each folder.
OutputFileNames NamesIn(const test::TempDir& dir) { return test::OutputNamesIn(dir.Path(), "model"); }

using test::PixelBox;

// The pixels brighter than the black background.
PixelBox ModelPixels(const test::Image& image, int threshold) {
    // The brightest channel decides, and it must be above the threshold, not equal to it.
    return test::PickPixels(image, [threshold](int r, int g, int b) { return std::max({r, g, b}) > threshold; });
}

// Both files are written before the read, since the OBJ refers to the MTL. Callers pass the
// material, so the same box can be loaded glowing or matt.
SceneModel Load(const test::TempDir& dir, const Model& model, const char* mtl) {
    test::WriteFile(dir.File("model.obj"), BoxObj(model.box));
    test::WriteFile(dir.File("model.mtl"), mtl);
    SceneModel scene;
    MemoryLog log;
    LoadObjFile(dir.File("model.obj"), scene, log);
    return scene;
}

// With full ambient colour the model shows without any light, which makes its silhouette
// measurable. The matt one has no ambient part, so whatever brightness it shows must come from
// lights.
constexpr const char* kGlowing = "newmtl Plain\nKa 1 1 1\nKd 1 1 1\n";
constexpr const char* kMatt = "newmtl Plain\nKa 0 0 0\nKd 0.7 0.7 0.7\n";

// One scene per folder, written beforehand; POV-Ray spends most of a small render starting, so a
// few run at once.
std::vector<test::Render> RenderAll(const std::vector<std::unique_ptr<test::TempDir>>& dirs) {
    // Renders in groups of four and waits for a whole group before the next starts. The 30 folders
    // of the first test make seven full groups and one of two. Results keep the order of the
    // folders, which callers rely on to match them to their cases.
    constexpr std::size_t kAtOnce = 4;
    std::vector<test::Render> renders(dirs.size());
    for (std::size_t first = 0; first < dirs.size(); first += kAtOnce) {
        std::vector<std::future<test::Render>> running;
        for (std::size_t i = first; i < std::min(dirs.size(), first + kAtOnce); ++i) {
            // The index is captured by value because the loop changes it while the thread runs.
            // The folders can be captured by reference, as every future is collected before the
            // function returns.
            running.push_back(std::async(std::launch::async, [&dirs, i] {
                return test::RenderScene(dirs[i]->Path().string(), "model.pov", kWidth, kHeight);
            }));
        }
        for (std::size_t i = 0; i < running.size(); ++i) renders[first + i] = running[i].get();
    }
    return renders;
}

// The camera boxes after framing, as the Camera page shows them.
std::optional<CameraSettings> Framed(const SceneModel& scene, const ExportSettings& settings) {
    // Goes from the typed texts through the export plan, so framing sees the same transform and
    // camera that an export of these settings reads. The result is a copy with the framed values
    // applied; the settings passed in stay as they were, and the caller must put the copy into
    // them.
    const ExportPlan plan = ReadExportPlan(settings, "model.obj");
    const std::optional<FramedCamera> framed = FrameModel(scene, plan.Transform, plan.Camera, "model.obj");
    if (!framed) return std::nullopt;
    CameraSettings camera = settings.Camera;
    framed->ApplyTo(camera);
    return camera;
}

void Write(const test::TempDir& dir, const Model& model, const ExportSettings& settings, const LightTable& lights,
           const char* mtl) {
    // Loads the model afresh into the target folder, so the OBJ and MTL lie beside the scene and
    // each export starts from its own scene object.
    SceneModel scene = Load(dir, model, mtl);
    MemoryLog log;
    WriteOutputFiles(NamesIn(dir), scene, settings, lights, log);
}

TEST(FramingRender, TheModelFillsThePictureInsideItsEdges) {
    KESTRIN_REQUIRE_POVRAY(povray);
    std::vector<std::unique_ptr<test::TempDir>> dirs;
    std::vector<std::string> cases;
    std::vector<CameraSettings> cameras;
    for (const Model& model : kModels) {
        for (const View& view : kViews) {
            const std::string name = std::string(model.name) + ", " + view.name;
            SCOPED_TRACE(name);
            // A folder per case, since every case writes the same file names and several are
            // rendered at once.
            dirs.push_back(std::make_unique<test::TempDir>());
            const SceneModel scene = Load(*dirs.back(), model, kGlowing);
            ExportSettings settings = SettingsFor(model, view);
            const std::optional<CameraSettings> framed = Framed(scene, settings);
            ASSERT_TRUE(framed.has_value());
            // What the user typed besides the position (and an orthographic scale) stays.
            EXPECT_EQ(framed->Rotation, view.rotation);
            EXPECT_EQ(framed->Elevation, view.elevation);
            EXPECT_EQ(framed->Roll, view.roll);
            EXPECT_EQ(framed->Aperture, view.aperture);
            // Framing may change the scale of an orthographic camera, so only a perspective one is
            // held to the typed scale.
            if (!view.orthographic) {
                EXPECT_EQ(framed->Scale, view.scale);
            }
            settings.Camera = *framed;
            // No lights are passed: the glowing material alone makes the model visible, so the
            // test does not depend on lighting.
            Write(*dirs.back(), model, settings, LightTable{}, kGlowing);
            cases.push_back(name);
            cameras.push_back(*framed);
        }
    }
    const std::vector<test::Render> renders = RenderAll(dirs);
    for (std::size_t i = 0; i < renders.size(); ++i) {
        SCOPED_TRACE(cases[i]);
        const test::Render& render = renders[i];
        ASSERT_TRUE(render.Parsed()) << render.output;
        const PixelBox box = ModelPixels(render.image, 40);
        // Without a lit pixel there are no edges to judge, so the test stops here and prints the
        // camera that missed.
        ASSERT_GT(box.lit, 0) << "the model is not in the picture; camera <" << cameras[i].PositionX << ","
                              << cameras[i].PositionY << "," << cameras[i].PositionZ << "> scale " << cameras[i].Scale;
        // At least one dark pixel must remain on each side; a model touching the border might be
        // cut off.
        EXPECT_GT(box.left, 0);
        EXPECT_GT(box.top, 0);
        EXPECT_LT(box.right, kWidth - 1);
        EXPECT_LT(box.bottom, kHeight - 1);
        // Both edges belong to the box, hence the + 1: left 16 and right 143 span 128 pixels.
        const int spanX = box.right - box.left + 1;
        const int spanY = box.bottom - box.top + 1;
        // One direction is enough, because a tall or wide model reaches its limit in one direction
        // while the other stays partly empty.
        EXPECT_TRUE(spanX >= kWidth * 0.8 || spanY >= kHeight * 0.8) << spanX << " x " << spanY;
        // Pixels count from 0, so the middle of 160 columns is 79.5. The box may be off by 8
        // pixels across and 6 down.
        EXPECT_NEAR((box.left + box.right) / 2.0, (kWidth - 1) / 2.0, kWidth * 0.05);
        EXPECT_NEAR((box.top + box.bottom) / 2.0, (kHeight - 1) / 2.0, kHeight * 0.05);
        EXPECT_LT(box.lit, kWidth * kHeight * 95 / 100);
    }
}

TEST(FramingRender, StudioLightsLightTheModelThatIsBlackWithoutThem) {
    KESTRIN_REQUIRE_POVRAY(povray);
    // Per case: the model glowing (its silhouette), matt without lights, matt with studio lights.
    std::vector<std::unique_ptr<test::TempDir>> dirs;
    std::vector<std::string> cases;
    // Chosen by index: figure, huge, far and flat, each looking down, steep and rolled, and
    // orthographic. Reordering either table changes which cases run here.
    for (const Model& model : {kModels[0], kModels[2], kModels[3], kModels[4]}) {
        for (const View& view : {kViews[0], kViews[1], kViews[3]}) {
            const std::string name = std::string(model.name) + ", " + view.name;
            SCOPED_TRACE(name);
            test::TempDir loadDir;
            const SceneModel scene = Load(loadDir, model, kMatt);
            ExportSettings settings = SettingsFor(model, view);
            // Must come before the plan is read, since the lights are placed from the plan's
            // camera and have to suit the framed view.
            settings.Camera = *Framed(scene, settings);
            const ExportPlan plan = ReadExportPlan(settings, "model.obj");
            const std::optional<ModelBounds> bounds = TransformedBounds(scene, plan.Transform, "model.obj");
            ASSERT_TRUE(bounds.has_value());
            // Takes the bounds after the Geometry transform, in the space the camera looks at, not
            // those of the OBJ.
            const std::array<LightRecord, 2> studio = StudioLights(*bounds, ViewOfCamera(plan.Camera));
            LightTable lights;
            lights.ReplaceAll(studio);
            // All three variants share the framed camera, so their pixel counts can be compared.
            // The order of the pushes fixes the indices used after rendering.
            for (int variant = 0; variant < 3; ++variant) {
                dirs.push_back(std::make_unique<test::TempDir>());
                Write(*dirs.back(), model, settings, variant == 2 ? lights : LightTable{},
                      variant == 0 ? kGlowing : kMatt);
            }
            // One name for three folders, so case 2 has renders 6, 7 and 8.
            cases.push_back(name);
        }
    }
    const std::vector<test::Render> renders = RenderAll(dirs);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i]);
        const test::Render& silhouette = renders[3 * i];
        const test::Render& dark = renders[3 * i + 1];
        const test::Render& lit = renders[3 * i + 2];
        ASSERT_TRUE(silhouette.Parsed() && dark.Parsed() && lit.Parsed()) << lit.output;
        // The glowing render tells how many pixels the model covers; the lit counts below are
        // judged against it.
        const int modelPixels = ModelPixels(silhouette.image, 40).lit;
        EXPECT_EQ(ModelPixels(dark.image, 5).lit, 0);
        // Nearly all of the model is lit, and much of it brightly, by the key light.
        EXPECT_GT(ModelPixels(lit.image, 30).lit, modelPixels * 9 / 10);
        EXPECT_GT(ModelPixels(lit.image, 110).lit, modelPixels / 4);
    }
}

TEST(Framing, ViewOfCameraReadsTheBoxesAsTheSceneWriterWritesThem) {
    // translate <1,2,3> rotate <0,0,30> rotate <0,40,0> rotate <50,0,0> scale 2 of <1,0,0>, as
    // POV-Ray's vtransform gives it.
    CameraSettings camera;
    camera.PositionX = "1";
    camera.PositionY = "2";
    camera.PositionZ = "3";
    camera.Rotation = "30";
    camera.Elevation = "40";
    camera.Roll = "50";
    camera.Scale = "200";
    // The expected values start from <1,0,0>. The translation gives <2,2,3>, the turn about z
    // <0.732,2.732,3>, the one about y <2.489,2.732,1.828>, the one about x <2.489,0.356,3.268>,
    // and the scale doubles that. Another order of the steps would end elsewhere.
    const CameraView view = ViewOfCamera(ReadCameraPlan(camera));
    EXPECT_NEAR(view.location[0], 4.978293, 1e-6);
    EXPECT_NEAR(view.location[1], 0.712242, 1e-6);
    EXPECT_NEAR(view.location[2], 6.535236, 1e-6);
}

TEST(Framing, AModelWithoutVerticesLeavesTheCamera) {
    SceneModel empty;
    // The lists exist but hold nothing, so it is the lack of vertices that makes both calls return
    // no value. Framed passes such an empty result on to its caller.
    empty.CreateModelLists();
    EXPECT_FALSE(FrameModel(empty, GeometryTransform{}, CameraPlan{}, "empty.obj").has_value());
    EXPECT_FALSE(TransformedBounds(empty, GeometryTransform{}, "empty.obj").has_value());
}

}  // namespace
}  // namespace kestrin
