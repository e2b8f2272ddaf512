#include "core/export/normals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/export/export_driver.h"
#include "core/import/obj_reader.h"
#include "core/scene/geometry_transform.h"
#include "core/text/kestrin_error.h"
#include "support/model_builder.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

void ExpectNear(const Vec3f& actual, const Vec3f& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-6) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-6) << what;
}

Vec3f Unit(double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    return {static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length)};
}

void AddFace(SceneModel& model, std::initializer_list<Corner> corners, std::uint32_t group = 0) {
    test::AddFace(model, group, corners);
}

// Computed normals point where the file's own normals point: each face below carries the normal a
// modeller gives it (its corners counter-clockwise seen from that side), and the same face without
// normals must get the same one, through the reader's reordering of the components.
TEST(NormalsTest, ComputedNormalsPointWhereTheFilesOwnDo) {
    struct Case {
        const char* what;
        const char* face;  // four corners of the quad, as OBJ vertex lines
        const char* normal;
    };
    // clang-format off
    const Case cases[] = {
        {"facing +z", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n", "vn 0 0 1\n"},
        {"facing -x", "v 0 0 0\nv 0 0 1\nv 0 1 1\nv 0 1 0\n", "vn -1 0 0\n"},
        {"tilted, facing up and back", "v 0 0 0\nv 1 0 0\nv 1 0.8 -0.6\nv 0 0.8 -0.6\n", "vn 0 0.6 0.8\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        test::TempDir dir;
        test::WriteFile(dir.File("with.obj"), std::string(c.face) + c.normal + "f 1//1 2//1 3//1 4//1\n");
        test::WriteFile(dir.File("without.obj"), std::string(c.face) + "f 1 2 3 4\n");
        SceneModel with, without;
        MemoryLog log;
        LoadObjFile(dir.File("with.obj"), with, log);
        LoadObjFile(dir.File("without.obj"), without, log);
        ASSERT_EQ(with.NormalList.size(), 1u);
        const std::vector<Vec3f> computed = ComputeVertexNormals(without);
        ASSERT_EQ(computed.size(), 4u);
        for (const Vec3f& normal : computed) ExpectNear(normal, with.NormalList[0], c.what);
    }
}

TEST(NormalsTest, VertexNormalsAreAreaWeightedAndZeroWhereNoAreaIs) {
    SceneModel model;
    // Vertex 1 is shared by a 2x2 square in z = 0 and a trapezoid of area 1.5 in x = 0, and by a zero-area
    // triangle; vertices 7 and 8 belong to a zero-area triangle only; vertex 9 to no face; vertices
    // 10 to 12 to a triangle and the same triangle turned over.
    model.VertexList = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 1}, {0, 1, 1},
                        {5, 5, 5}, {6, 6, 6}, {9, 9, 9}, {3, 0, 0}, {4, 0, 0}, {3, 1, 0}};
    AddFace(model, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    AddFace(model, {{1, 0, 0}, {4, 0, 0}, {6, 0, 0}, {5, 0, 0}});
    AddFace(model, {{1, 0, 0}, {7, 0, 0}, {8, 0, 0}});  // 1, 7, 8 on one line
    AddFace(model, {{10, 0, 0}, {11, 0, 0}, {12, 0, 0}});
    AddFace(model, {{10, 0, 0}, {12, 0, 0}, {11, 0, 0}});
    AddFace(model, {{2, 0, 0}, {99, 0, 0}, {3, 0, 0}});  // names no vertex: adds nothing
    AddFace(model, {{7, 0, 0}, {8, 0, 0}});              // no triangle

    SceneModel bigAlone = model, smallAlone = model;
    bigAlone.FaceList.resize(1);
    smallAlone.FaceList = {model.FaceList[1]};
    const Vec3f big = ComputeVertexNormals(bigAlone)[0];
    const Vec3f small = ComputeVertexNormals(smallAlone)[0];
    const std::vector<Vec3f> normals = ComputeVertexNormals(model);
    ASSERT_EQ(normals.size(), model.VertexList.size());
    ExpectNear(normals[0], Unit(4.0 * big.x + 1.5 * small.x, 4.0 * big.y + 1.5 * small.y, 4.0 * big.z + 1.5 * small.z),
               "shared vertex");
    ExpectNear(normals[1], big, "a vertex of the big square only");
    const Vec3f zero{};
    for (std::size_t vertex : {6u, 7u, 8u, 9u, 10u, 11u}) {
        EXPECT_EQ(normals[vertex], zero) << "vertex " << vertex + 1;
    }
}

TEST(NormalsTest, TheScaleTurnsNormalsByItsInverseTranspose) {
    struct Case {
        const char* what;
        std::array<float, 3> scale;
        Vec3f normal;
        Vec3f expected;
        bool keepsNormals;
    };
    const double r = std::sqrt(0.5);
    // clang-format off
    const Case cases[] = {
        {"no scale: brought to unit length", {1, 1, 1}, {0, 0, 2}, {0, 0, 1}, true},
        {"uniform", {3, 3, 3}, {0, 0.6f, 0.8f}, {0, 0.6f, 0.8f}, true},
        {"stretched along x: the normal leans away from x", {2, 1, 1}, Unit(1, 1, 0), Unit(0.5, 1, 0), false},
        {"mirrored in x: still on the outside", {-1, 1, 1}, {1, 0, 0}, {-1, 0, 0}, false},
        {"mirrored in x and y", {-1, -1, 1}, Unit(1, 1, 0), Unit(-1, -1, 0), false},
        {"turned inside out", {-2, -2, -2}, {0, 0.6f, 0.8f}, {0, -0.6f, -0.8f}, false},
        {"flattened onto x = 0: the plane's normal", {0, 1, 1}, {0.6f, 0.8f, 0}, {1, 0, 0}, false},
        {"flattened along the normal's only direction", {0, 1, 1}, {0, 1, 0}, {0, 0, 0}, false},
        {"flattened onto a line", {0, 0, 1}, {0, 0, 1}, {0, 0, 0}, false},
        {"zero normal", {2, 1, 1}, {0, 0, 0}, {0, 0, 0}, false},
        {"tiny normal", {1, 1, 1}, {1e-30f, 0, 1e-30f}, {static_cast<float>(r), 0, static_cast<float>(r)}, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        GeometryTransform transform;
        transform.Scale = c.scale;
        transform.Translation = {5, -7, 9};  // moves nothing a normal says
        ExpectNear(TransformNormal(c.normal, transform), c.expected, c.what);
        EXPECT_EQ(ScaleKeepsNormals(transform), c.keepsNormals) << c.what;
    }
}

struct Export {
    test::TempDir dir;
    OutputFileNames names;
    MemoryLog log;

    Export() : names(test::OutputNamesIn(dir.Path(), "man")) {}
    // The geometry include's triangle lines.
    std::vector<std::string> Triangles(SceneModel model, const ExportSettings& settings) {
        WriteOutputFiles(names, model, settings, LightTable{}, log);
        const std::string file = test::ReadFile(names.geometryInclude);
        std::vector<std::string> lines;
        for (std::size_t start = 0; start < file.size();) {
            const std::size_t end = file.find("\r\n", start);
            const std::string line = file.substr(start, end - start);
            if (line.find("triangle {") != std::string::npos) lines.push_back(line);
            start = end + 2;
        }
        return lines;
    }
};

// One triangle in x = 0 facing +x by its corners, with the normal given (or none).
SceneModel OneTriangle(std::initializer_list<Vec3f> normals) {
    SceneModel model;
    model.VertexList = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    model.NormalList = normals;
    model.MaterialList.resize(1);
    model.MaterialList[0].Name = "m";
    model.GroupList = {{"g", "m"}};
    const std::int32_t normal = normals.size() > 0 ? 1 : 0;
    AddFace(model, {{1, 0, normal}, {2, 0, normal}, {3, 0, normal}});
    return model;
}

TEST(NormalsTest, ReadNormalsTurnOnlyWhenTheScaleIsNotUniformAndPositive) {
    struct Case {
        const char* scale[3];
        const char* line;
    };
    // clang-format off
    const Case cases[] = {
        {{"1.0", "1.0", "1.0"}, "smooth_triangle {<0,0,0>,<0,3,4>,<0,0,1>,<0,3,4>,<0,1,0>,<0,3,4>}"},
        {{"2", "2", "2"}, "smooth_triangle {<0,0,0>,<0,3,4>,<0,0,2>,<0,3,4>,<0,2,0>,<0,3,4>}"},
        {{"1", "2", "1"},
         "smooth_triangle {<0,0,0>,<0,0.351123,0.936329>,<0,0,1>,<0,0.351123,0.936329>,<0,2,0>,<0,0.351123,0.936329>}"},
        {{"-1", "-1", "-1"}, "smooth_triangle {<0,0,0>,<0,-0.6,-0.8>,<0,0,-1>,<0,-0.6,-0.8>,<0,-1,0>,<0,-0.6,-0.8>}"},
        // The normal (0,1,0) of a face in x = 0 loses its only direction: written flat, not as <0,0,0>.
        {{"0", "1", "1"}, "triangle {<0,0,0>,<0,0,1>,<0,1,0>}"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale[0] + std::string(",") + c.scale[1] + "," + c.scale[2]);
        const bool flattened = std::string(c.scale[0]) == "0";
        ExportSettings settings;
        settings.ScaleX = c.scale[0];
        settings.ScaleY = c.scale[1];
        settings.ScaleZ = c.scale[2];
        Export out;
        EXPECT_EQ(out.Triangles(OneTriangle({flattened ? Vec3f{0, 1, 0} : Vec3f{0, 3, 4}}), settings),
                  std::vector<std::string>{c.line});
    }
}

// A roof of two faces meeting at the ridge 2-3, which has normals of its own on one face only,
// and a triangle beside it.
SceneModel RoofAndTriangle() {
    SceneModel model;
    model.VertexList = {{0, 0, 0}, {1, 1, 0}, {1, 1, 1}, {0, 0, 1}, {2, 0, 0},
                        {2, 0, 1}, {5, 0, 0}, {5, 0, 1}, {5, 1, 0}};
    model.NormalList = {{0, 0, 7}};
    model.MaterialList.resize(1);
    model.MaterialList[0].Name = "m";
    model.GroupList = {{"roof", "m"}};
    AddFace(model, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    AddFace(model, {{2, 0, 1}, {5, 0, 1}, {6, 0, 1}, {3, 0, 1}});
    AddFace(model, {{7, 0, 0}, {8, 0, 0}, {9, 0, 0}});
    return model;
}

TEST(NormalsTest, ComputedNormalsSmoothFacesWithoutAndNeverAreZero) {
    // The triangle's back makes a sheet of one triangle on both sides, whose computed normals cancel out.
    SceneModel model = RoofAndTriangle();
    AddFace(model, {{7, 0, 0}, {9, 0, 0}, {8, 0, 0}});

    ExportSettings settings;
    settings.ComputeNormals = true;
    Export out;
    const std::vector<std::string> lines = out.Triangles(model, settings);
    ASSERT_EQ(lines.size(), 6u);
    // The face without normals: at the ridge the mean of both slopes (of the same area), at the eaves
    // its own slope.
    const std::string eave = "<-0.707107,0.707107,0>", ridge = "<0,1,0>";
    EXPECT_EQ(lines[0], "smooth_triangle {<0,0,0>," + eave + ",<1,1,0>," + ridge + ",<1,1,1>," + ridge + "}");
    EXPECT_EQ(lines[1], "smooth_triangle {<0,0,0>" + eave + "<1,1,1>" + ridge + "<0,0,1>" + eave + "}");
    // The face with its own normals keeps them as read.
    EXPECT_EQ(lines[2], "smooth_triangle {<1,1,0>,<0,0,7>,<2,0,0>,<0,0,7>,<2,0,1>,<0,0,7>}");
    // Zero-length computed normals: flat.
    EXPECT_EQ(lines[4], "triangle {<5,0,0>,<5,0,1>,<5,1,0>}");
    EXPECT_EQ(lines[5], "triangle {<5,0,0>,<5,1,0>,<5,0,1>}");

    // With hard edges nothing is computed: the file is the one written without the option.
    settings.SmoothTriangles = false;
    Export hard;
    ExportSettings plain;
    plain.SmoothTriangles = false;
    Export hardPlain;
    EXPECT_EQ(hard.Triangles(model, settings), hardPlain.Triangles(model, plain));
}

// A roof of two faces without normals meeting at the ridge 2-3: the faces of one smoothing group
// share their normals at the ridge, faces of two groups or of none do not.
TEST(NormalsTest, SmoothingGroupsSmoothTheirFacesWithinTheGroupOnly) {
    const std::string up = "<-0.707107,0.707107,0>", down = "<0.707107,0.707107,0>", ridge = "<0,1,0>";
    const std::string flatB = "triangle {<1,1,0>,<2,0,0>,<2,0,1>}";
    struct Case {
        const char* what;
        std::vector<std::uint32_t> groups;
        bool groupNormals;
        std::string firstOfA, firstOfB;  // the first triangle of each face
        std::size_t grouped;
    };
    // clang-format off
    const Case cases[] = {
        {"one group", {1, 1}, true, "smooth_triangle {<0,0,0>," + up + ",<1,1,0>," + ridge + ",<1,1,1>," + ridge + "}", "smooth_triangle {<1,1,0>," + ridge + ",<2,0,0>," + down + ",<2,0,1>," + down + "}", 2},
        {"two groups", {1, 2}, true, "smooth_triangle {<0,0,0>," + up + ",<1,1,0>," + up + ",<1,1,1>," + up + "}", "smooth_triangle {<1,1,0>," + down + ",<2,0,0>," + down + ",<2,0,1>," + down + "}", 2},
        {"one face in no group", {3, 0}, true, "smooth_triangle {<0,0,0>," + up + ",<1,1,0>," + up + ",<1,1,1>," + up + "}", flatB, 1},
        {"groups, but the older output", {1, 1}, false, "triangle {<0,0,0>,<1,1,0>,<1,1,1>}", flatB, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneModel model;
        model.VertexList = {{0, 0, 0}, {1, 1, 0}, {1, 1, 1}, {0, 0, 1}, {2, 0, 0}, {2, 0, 1}};
        model.MaterialList.resize(1);
        model.MaterialList[0].Name = "m";
        model.GroupList = {{"roof", "m"}};
        AddFace(model, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
        AddFace(model, {{2, 0, 0}, {5, 0, 0}, {6, 0, 0}, {3, 0, 0}});
        model.SmoothingGroups = c.groups;
        ExportSettings settings;
        settings.GroupNormals = c.groupNormals;
        EXPECT_EQ(MakeExportNormals(model, settings, GeometryTransform{}, "man.obj").groupedFaces, c.grouped);
        Export out;
        const std::vector<std::string> lines = out.Triangles(model, settings);
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], c.firstOfA);
        EXPECT_EQ(lines[2], c.firstOfB);
    }
}

// A face with normals of its own keeps them in its group; a face without, beside it, is averaged
// over both; --compute-normals then smooths only what no group did.
TEST(NormalsTest, SmoothingGroupsLeaveReadNormalsAndComeBeforeComputedOnes) {
    SceneModel model = RoofAndTriangle();
    model.SmoothingGroups = {1, 1, 0};
    ExportSettings settings;
    settings.GroupNormals = true;
    settings.ComputeNormals = true;
    Export out;
    const std::vector<std::string> lines = out.Triangles(model, settings);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "smooth_triangle {<0,0,0>,<-0.707107,0.707107,0>,<1,1,0>,<0,1,0>,<1,1,1>,<0,1,0>}");
    EXPECT_EQ(lines[2], "smooth_triangle {<1,1,0>,<0,0,7>,<2,0,0>,<0,0,7>,<2,0,1>,<0,0,7>}");
    EXPECT_EQ(lines[4], "smooth_triangle {<5,0,0>,<1,0,0>,<5,0,1>,<1,0,0>,<5,1,0>,<1,0,0>}");
}

TEST(NormalsTest, AFailedExportGivesTheModelItsOwnNormalsBack) {
    SceneModel model;
    model.VertexList = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    model.NormalList = {{0, 0, 1}};
    model.MaterialList.resize(1);
    model.MaterialList[0].Name = "m";
    model.GroupList = {{"g", "m"}};
    AddFace(model, {{1, 0, 1}, {2, 0, 1}, {3, 0, 1}});
    AddFace(model, {{1, 0, 0}, {3, 0, 1}, {4, 0, 0}});  // no normals by its first corner; one index all the same
    const SceneModel before = model;

    ExportSettings settings;
    settings.ComputeNormals = true;
    settings.ScaleY = "-3";
    Export out;
    ExportOptions failing;
    failing.failingOutput = OutputKind::Udo;  // after the geometry include is complete
    EXPECT_THROW(WriteOutputFiles(out.names, model, settings, LightTable{}, out.log, failing), KestrinError);
    EXPECT_EQ(model.NormalList, before.NormalList);
    EXPECT_EQ(model.Corners, before.Corners);
    ASSERT_EQ(model.FaceList.size(), before.FaceList.size());
    for (std::size_t f = 0; f < model.FaceList.size(); ++f) {
        EXPECT_EQ(model.FaceList[f].HasNormals, before.FaceList[f].HasNormals) << "face " << f + 1;
    }
    EXPECT_EQ(model.VertexList, before.VertexList);
}

}  // namespace
}  // namespace kestrin
