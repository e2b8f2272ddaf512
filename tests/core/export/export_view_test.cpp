/*
 * Checks how a loaded model is seen by the export once its transform and normals are settled, and
 * how faces are split into triangles. The view tests load a small OBJ text, read the transform
 * from the settings, build the positions and normals from it and hand both to an ExportView, which
 * is then asked about faces and lists. The fan tests need no model: they take a corner count, and
 * for the area test a function that gives a corner's position.
 */
#include "core/export/export_view.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <string>
#include <vector>

#include "core/export/face_fan.h"
#include "core/export/plan_boxes.h"
#include "core/import/obj_reader.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

// Face 1 smooth, face 2 smooth with a normal that a zero x scale flattens, face 3 without normals.
constexpr const char* kThreeFaces =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\n"
    "vn 0 0 1\nvn 0 1 0\n"
    "usemtl a\n"
    "f 1//1 2//1 3//1\nf 1//2 3//2 4//2\nf 1 4 5\n";

// Goes through the real OBJ reader, so the faces carry the normal references as a file would give
// them: five vertices, two normals, and a third face that refers to no normal.
SceneModel Loaded(const test::TempDir& dir) {
    test::WriteFile(dir.File("man.obj"), kThreeFaces);
    SceneModel model;
    MemoryLog log;
    LoadObjFile(dir.File("man.obj"), model, log);
    return model;
}

// The scale and shift are text because they stand for typed boxes; ReadGeometryTransform parses
// them. The y and z scales are not part of a case and stay at their defaults.
struct SettingsCase {
    const char* what;
    const char* scaleX;
    const char* translateY;
    bool compute;
    bool smooth;
};

// clang-format off
const SettingsCase kSettingsCases[] = {
    {"as loaded", "1", "0", false, true},
    {"moved and scaled", "2", "5", false, true},
    {"a read normal flattened", "0", "0", false, true},
    {"flattened, then computed", "0", "0", true, true},
    {"computed", "1", "0", true, true},
    {"flat triangles", "2", "0", true, false},
};
// clang-format on

ExportSettings SettingsOf(const SettingsCase& c) {
    ExportSettings settings;
    settings.ScaleX = c.scaleX;
    settings.TranslateY = c.translateY;
    settings.ComputeNormals = c.compute;
    settings.SmoothTriangles = c.smooth;
    return settings;
}

TEST(ExportViewTest, EachFaceIsMarkedAsReadComputedOrMadeFlat) {
    using enum FaceShading;
    // Row i belongs to row i of kSettingsCases. The static_assert below compares just the lengths,
    // so a row added or moved in one table must be added or moved at the same place in the other.
    struct Case {
        const char* what;
        std::vector<FaceShading> shading;
        std::vector<bool> smooth;
    };
    // clang-format off
    const Case expected[] = {
        {"as loaded", {AsRead, AsRead, AsRead}, {true, true, false}},
        {"moved and scaled", {AsRead, AsRead, AsRead}, {true, true, false}},
        {"a read normal flattened", {AsRead, MadeFlat, AsRead}, {true, false, false}},
        // The third face's own vertex gets a normal the zero scale flattens: it stays flat.
        {"flattened, then computed", {AsRead, Computed, AsRead}, {true, true, false}},
        {"computed", {AsRead, AsRead, Computed}, {true, true, true}},
        {"flat triangles", {AsRead, AsRead, AsRead}, {false, false, false}},
    };
    // clang-format on
    static_assert(std::size(expected) == std::size(kSettingsCases));
    test::TempDir dir;
    const SceneModel model = Loaded(dir);
    // The expected rows have three entries and the loop below indexes them by face, so a different
    // face count has to end the test here.
    ASSERT_EQ(model.FaceList.size(), 3u);
    for (std::size_t i = 0; i < std::size(kSettingsCases); ++i) {
        const SettingsCase& c = kSettingsCases[i];
        const ExportSettings settings = SettingsOf(c);
        const GeometryTransform transform = ReadGeometryTransform(settings, "man.obj");
        const ExportView view(model, ApplyGeometryTransform(model.VertexList, transform, "man.obj"),
                              MakeExportNormals(model, settings, transform, "man.obj"), settings.SmoothTriangles);
        for (std::size_t f = 0; f < 3; ++f) {
            EXPECT_EQ(view.Shading(f), expected[i].shading[f]) << c.what << ", face " << f + 1;
            EXPECT_EQ(view.Smooth(f), expected[i].smooth[f]) << c.what << ", face " << f + 1;
            if (view.Shading(f) != Computed) continue;
            // Computed normals follow the read ones, one per vertex.
            for (const Corner& corner : view.CornersOf(model.FaceList[f])) {
                // Normal indices count from 1 and the file has two normals, so vertex 1 finds its
                // computed normal at 3 and vertex 5 at 7.
                EXPECT_EQ(view.NormalIndex(f, corner), 2 + corner.Vertex) << c.what;
            }
        }
    }
}

// A figure's positions are much of its memory: the identity transform and unturned normals use
// the loaded lists themselves.
TEST(ExportViewTest, WhatTheExportDoesNotChangeIsTheModelsOwn) {
    test::TempDir dir;
    const SceneModel model = Loaded(dir);
    // ownPositions and ownNormals are true when the view holds a list made for the export, and
    // false when it must refer to the model's list.
    struct Case {
        const char* what;
        const char* scaleX;
        const char* scaleYZ;
        bool compute;
        bool ownPositions;
        bool ownNormals;
    };
    // clang-format off
    const Case cases[] = {
        {"identity", "1", "1", false, false, false},
        {"uniform scale keeps the normals", "3", "3", false, true, false},
        {"scaled along x", "2", "1", false, true, true},
        {"computed normals", "1", "1", true, false, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        ExportSettings settings;
        settings.ScaleX = c.scaleX;
        settings.ScaleY = c.scaleYZ;
        settings.ScaleZ = c.scaleYZ;
        settings.ComputeNormals = c.compute;
        const GeometryTransform transform = ReadGeometryTransform(settings, "man.obj");
        const ExportView view(model, ApplyGeometryTransform(model.VertexList, transform, "man.obj"),
                              MakeExportNormals(model, settings, transform, "man.obj"), true);
        // Comparing addresses tells a shared list from an equal copy, which comparing contents
        // could not. Since the view may refer to the model's lists, the model has to outlive it.
        EXPECT_EQ(&view.Positions() != &model.VertexList, c.ownPositions) << c.what;
        EXPECT_EQ(&view.Normals() != &model.NormalList, c.ownNormals) << c.what;
        ASSERT_EQ(view.Positions().size(), model.VertexList.size()) << c.what;
        for (std::size_t v = 0; v < model.VertexList.size(); ++v) {
            // Holds for shared and for new lists alike: the scale is 1 in the first kind, and no
            // shift is set. The small whole coordinates make the float products exact, so plain
            // equality will do.
            EXPECT_EQ(view.Positions()[v].x, model.VertexList[v].x * transform.Scale[0]) << c.what;
        }
    }
}

TEST(FaceFanTest, AFaceOfNCornersGivesNMinusTwoTrianglesFromItsFirstCorner) {
    struct Case {
        std::size_t corners;
        std::string triangles;
    };
    // A fan is written as corner digits with a star before the triangle marked first. Four corners
    // give 012 and 023, hence "*012 023"; fewer than three give nothing.
    const Case cases[] = {
        {0, ""}, {1, ""}, {2, ""}, {3, "*012"}, {4, "*012 023"}, {6, "*012 023 034 045"},
    };
    for (const Case& c : cases) {
        std::string triangles;
        for (const FanTriangle& triangle : FaceFan(c.corners)) {
            if (!triangles.empty()) triangles += ' ';
            if (triangle.first) triangles += '*';
            // One digit per corner is enough because the largest case has six corners; a case with
            // more than ten would need another notation.
            for (std::size_t corner : triangle.corner) triangles += static_cast<char>('0' + corner);
        }
        EXPECT_EQ(triangles, c.triangles) << c.corners << " corners";
        // The count is unsigned, so corners - 2 would wrap to a huge number for 0 or 1 corners;
        // the test for fewer than 3 comes first.
        EXPECT_EQ(FaceFan(c.corners).size(), c.corners < 3 ? 0 : c.corners - 2) << c.corners << " corners";
    }
}

// A face is kept when any triangle of its fan has area as written, and each corner's position is
// asked for only as far as needed: the writer checks a corner's index when it asks.
TEST(FaceFanTest, FanHasAreaLooksOnlyAsFarAsItMust) {
    // asked counts the calls for a position. In the second case corners 0, 1 and 2 lie on a line,
    // so the next triangle 0 2 3 needs just corner 3 in addition: four calls, not six. With two
    // corners there is no triangle and nothing is asked.
    struct Case {
        const char* what;
        std::vector<std::array<double, 3>> points;
        bool area;
        std::size_t asked;
    };
    // clang-format off
    const Case cases[] = {
        {"a triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true, 3},
        {"first triangle on a line, second not", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}}, true, 4},
        {"area found at once", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {9, 9, 9}}, true, 3},
        {"all on a line", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, false, 4},
        {"below six decimals", {{0, 0, 0}, {1e-7, 0, 0}, {0, 1e-7, 0}}, false, 3},
        {"two corners", {{0, 0, 0}, {1, 0, 0}}, false, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::size_t asked = 0;
        const bool area = FanHasArea(c.points.size(), [&](std::size_t corner) {
            ++asked;
            const std::array<double, 3>& p = c.points[corner];
            // The area is judged on the position as it would be written, so 1e-7 becomes 0 here
            // and the small triangle collapses to a point.
            return WrittenPosition({static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
        });
        EXPECT_EQ(area, c.area) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
    }
}

}  // namespace
}  // namespace kestrin
