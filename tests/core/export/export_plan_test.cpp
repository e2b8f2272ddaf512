/*
 * Turns export settings into an export plan and checks which mistakes are refused, and in what
 * order. The first test reads good settings into numbers and text, the second breaks two settings
 * at a time and looks at which one the error names, and the third makes a plan from an empty model
 * and then holds it against a filled one. The table-driven tests keep a case as a function that
 * spoils fresh, otherwise good input, so a refusal comes from that change alone.
 */
#include "core/export/export_plan.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

#include "core/export/scene_writer.h"
#include "support/expect_error.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

// Derives the output names from man.obj inside the folder and writes a one-vertex file under
// names.obj, so the input exists on disk by the time PlanExport gets the names.
OutputFileNames NamesIn(const test::TempDir& dir) {
    OutputFileNames names = DeriveOutputNames(dir.File("man.obj"));
    test::WriteFile(names.obj, "v 0 0 0\n");
    return names;
}

TEST(ExportPlanTest, EachBoxIsReadOnceIntoTheNumberOrTextTheFilesTake) {
    ExportSettings settings;
    settings.Mesh2 = true;
    settings.Ground = true;
    settings.ScaleY = "2.5";
    settings.TranslateZ = "-0.25";
    settings.Camera.Aperture = "50mm";  // the leading number, as always
    settings.Camera.Scale = "150";
    settings.Camera.PositionX = " 2";  // the files take the boxes as typed
    settings.Camera.Roll = "-7.5";
    settings.Camera.OrthographicCamera = true;
    test::TempDir dir;
    const ExportPlan plan = PlanExport(NamesIn(dir), SceneModel{}, settings, LightTable{});
    EXPECT_TRUE(plan.Mesh2);
    EXPECT_TRUE(plan.Ground);
    EXPECT_FALSE(plan.Sky);
    // Boxes the test leaves alone keep their defaults, 1 for a scale and 0 for a shift, so this
    // also shows that "2.5" lands in y and nowhere else.
    EXPECT_EQ(plan.Transform.Scale, (std::array<float, 3>{1, 2.5f, 1}));
    EXPECT_EQ(plan.Transform.Translation, (std::array<float, 3>{0, 0, -0.25f}));
    EXPECT_EQ(plan.Camera.Angle, ApertureToAngle(50));
    // The box holds a percentage: "150" becomes the factor 1.5.
    EXPECT_EQ(plan.Camera.Scale, 1.5);
    EXPECT_EQ(plan.Camera.PositionX, " 2");
    EXPECT_EQ(plan.Camera.Roll, "-7.5");
    // The same boxes as numbers, for what is placed from the camera.
    EXPECT_EQ(plan.Camera.Position, (std::array<double, 3>{2, 1, 1}));
    // The 0 and 45 come from untouched boxes. Roll is in the plan twice, as the text "-7.5" above
    // and as a number here.
    EXPECT_EQ(plan.Camera.Turn, (std::array<double, 3>{0, 45, -7.5}));
    EXPECT_TRUE(plan.Camera.Orthographic);
}

// Several settings wrong at once: the one named is the first in the order the export has always
// checked them, so the window and the command line show the same message for the same mistakes.
TEST(ExportPlanTest, TheFirstRefusalInTheCheckingOrderIsTheOneRaised) {
    // spoil breaks two checks in one go, and named is a piece of the message of the check that
    // must win. If the two checks changed places, the other message would come up and the case
    // would fail.
    struct Case {
        const char* what;
        std::function<void(ExportSettings&, LightTable&, OutputFileNames&)> spoil;
        const char* named;
    };
    // clang-format off
    const Case cases[] = {
        {"headers before names",
         [](ExportSettings& s, LightTable&, OutputFileNames& n) {
             s.MegaPovHeader = s.Pov37Header = true;
             n.udo = n.pov;
         },
         "exclude each other"},
        {"names before boxes",
         [](ExportSettings& s, LightTable&, OutputFileNames& n) {
             n.geometryInclude = "";
             s.ScaleX = "x";
         },
         "no name given for the geometry include file"},
        {"geometry boxes before the camera",
         [](ExportSettings& s, LightTable&, OutputFileNames&) {
             // 1e39 is a well-formed number, but a float ends near 3.4e38, so this reaches the
             // range check and not the one for text that is no number.
             s.TranslateY = "1e39";
             s.Camera.PositionZ = "z";
         },
         "Translate Geometry y \"1e39\" is beyond the range"},
        {"camera boxes in page order",
         [](ExportSettings& s, LightTable&, OutputFileNames&) {
             // Roll is spoiled first, yet the message must name the Y position: the order of the
             // boxes decides, not the order of these assignments.
             s.Camera.Roll = "r";
             s.Camera.PositionY = "y";
         },
         "Camera Y Position \"y\" is not a number"},
        {"the camera before the lights",
         [](ExportSettings& s, LightTable& l, OutputFileNames&) {
             s.Camera.Scale = "1e39";
             l.AddLight();
             l.Light(1).Intensity = std::numeric_limits<double>::infinity();
         },
         "Camera Scale \"1e39\""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        OutputFileNames names = NamesIn(dir);
        ExportSettings settings;
        LightTable lights;
        c.spoil(settings, lights, names);
        const KestrinError error =
            test::ExpectError(ErrorKind::Usage, [&] { PlanExport(names, SceneModel{}, settings, lights); });
        EXPECT_TRUE(test::Contains(error.Message(), c.named));
    }
}

// A plan made before the model was read (an empty model) misses what only the model tells; the
// check made once it is read refuses that, as PlanExport with the model would.
TEST(ExportPlanTest, APlanMadeBeforeTheModelIsCheckedAgainstIt) {
    struct Case {
        const char* what;
        std::function<void(SceneModel&, OutputFileNames&)> spoil;
        const char* named;  // empty: accepted
    };
    // clang-format off
    const Case cases[] = {
        {"nothing wrong", [](SceneModel&, OutputFileNames&) {}, ""},
        {"the MTL file as the UDO file", [](SceneModel& m, OutputFileNames& n) { m.MaterialLibraryFile = n.udo; }, "would overwrite the MTL file"},
        {"a material value beyond the range", [](SceneModel& m, OutputFileNames&) { m.MaterialList.back().Reflection = std::numeric_limits<float>::infinity(); }, "Reflectivity"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        OutputFileNames names = NamesIn(dir);
        // Made before spoil runs and from a model without materials, so this plan cannot know of
        // the fault the case adds.
        const ExportPlan plan = PlanExport(names, SceneModel{}, ExportSettings{}, LightTable{});
        SceneModel model;
        model.CreateModelLists();
        // The last case changes MaterialList.back(), which is undefined on an empty list, so a
        // material has to be there before spoil is called.
        model.MaterialList.emplace_back();
        model.MaterialList.back().Name = "skin";
        c.spoil(model, names);
        if (std::string_view(c.named).empty()) {
            EXPECT_NO_THROW(CheckPlanForModel(plan, names, model));
            EXPECT_NO_THROW(PlanExport(names, model, ExportSettings{}, LightTable{}));
            continue;
        }
        // Both routes must refuse with the same kind of error and the same words: the late check
        // of the earlier plan, and a new plan made with the model at hand.
        for (const auto& check : std::initializer_list<std::function<void()>>{
                 [&] { CheckPlanForModel(plan, names, model); },
                 [&] { PlanExport(names, model, ExportSettings{}, LightTable{}); }}) {
            const KestrinError error = test::ExpectError(ErrorKind::Usage, check);
            EXPECT_TRUE(test::Contains(error.Message(), c.named)) << error.what();
        }
    }
}

}  // namespace
}  // namespace kestrin
