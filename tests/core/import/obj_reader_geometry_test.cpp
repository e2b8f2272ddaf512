// What pass 1 stores for vertex lines and pass 3 for face lines.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "core/text/kestrin_error.h"
#include "obj_test_helpers.h"
#include "support/expect_error.h"

namespace kestrin::test {
namespace {

TEST(ObjReaderGeometry, VertexLinesReadTheirNonEmptyFieldsInOrder) {
    struct Case {
        const char* line;
        Vec3f stored;
    };
    // clang-format off
    const Case cases[] = {
        {"v 1 2 3", {3, 2, 1}},            // first and third numbers exchange places
        {"v  1 2 3", {3, 2, 1}},           // two blanks after the keyword
        {"v 1   2  3   ", {3, 2, 1}},      // padding between and after
        {"v\t1\t2\t3", {3, 2, 1}},         // tabs are blanks
        {"  V 1 2 3", {3, 2, 1}},          // leading blanks, keyword in upper case
        {"v 1 2 3 4", {3, 2, 1}},          // a weight is ignored
        {"v 1", {0, 0, 1}},                // missing values are 0
        {"v", {0, 0, 0}},
        {"v 1.5x .5 5.", {5, 0.5f, 1.5f}}, // the longest leading number
        {"v abc -2 +3", {3, -2, 0}},
        {"v inf nan 0x10", {0, 0, 0}},     // not numbers: "0x10" is the number 0 then junk
        {"v 1e-50 -1e-50 2.5e2", {250, -0.0f, 0}},
        {"v 0.333333343 1e10 -7", {-7, 1e10f, 0.333333343f}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        LoadedObj loaded;
        LoadInline(loaded, std::string(c.line) + "\n");
        ASSERT_EQ(loaded.model.VertexList.size(), 1u);
        EXPECT_EQ(loaded.model.VertexList[0], c.stored);
    }
}

TEST(ObjReaderGeometry, NormalsAreStoredLikeVerticesAndTexCoordsInLineOrder) {
    LoadedObj loaded;
    LoadInline(loaded, "vn 0.1  0.2 0.3\nVN 1 2\nvt 0.25 0.75 0.5\nvt  0.5\nVT 1 2\n");
    EXPECT_EQ(loaded.model.NormalList, (std::vector<Vec3f>{{0.3f, 0.2f, 0.1f}, {0, 2, 1}}));
    EXPECT_EQ(loaded.model.TexCoordList, (std::vector<TexCoord>{{0.25f, 0.75f}, {0.5f, 0}, {1, 2}}));
}

TEST(ObjReaderGeometry, ValueBeyondFloatRangeRefusesTheLoadNamingFileAndLine) {
    const char* cases[] = {"v 1e39 0 0", "vn 0 -1e39 0", "vt 0 1e400", "v 0 0 340282356779733661637539395458142568448"};
    for (const char* line : cases) {
        SCOPED_TRACE(line);
        LoadedObj loaded;
        const KestrinError error = test::ExpectError(
            ErrorKind::Read, [&] { LoadInline(loaded, std::string("v 0 0 0\n# comment\n") + line + "\n"); });
        EXPECT_EQ(error.File(), loaded.objPath);
        EXPECT_EQ(error.Line(), 3u);
        EXPECT_TRUE(loaded.model.VertexList.empty());
    }
}

// Twelve of each kind so that every index below names an element.
std::string TwelveOfEach() {
    std::string text;
    for (int i = 1; i <= 12; ++i) {
        const std::string n = Decimal(i);
        text += "v " + n + " 0 0\nvt 0 " + n + "\nvn 0 0 " + n + "\n";
    }
    return text;
}

TEST(ObjReaderGeometry, FaceCornersAndTheirFlags) {
    struct Case {
        const char* line;
        std::vector<Corner> corners;  // vertex, texture vertex, normal
        int hasTexCoords;
        int hasNormals;
    };
    // clang-format off
    const Case cases[] = {
        {"f 1/2/3 4/5/6 7/8/9", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 1, 1},
        {"f 1/2/3 4/5/6 7/8/9 10/11/12", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}, 1, 1},
        {"f 1//3 4//6 7//9", {{1, 0, 3}, {4, 0, 6}, {7, 0, 9}}, 0, 1},
        {"f 1 2 3", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 0, 0},
        {"f 1/2 2/3 3/4", {{1, 2, 0}, {2, 3, 0}, {3, 4, 0}}, 1, 0},
        // Flags need every corner, not only the first.
        {"f 1//3 2/5/6 3/5/6", {{1, 0, 3}, {2, 5, 6}, {3, 5, 6}}, 0, 1},
        {"f 1/2/3 2/5/6 3/5", {{1, 2, 3}, {2, 5, 6}, {3, 5, 0}}, 1, 0},
        {"f 1/0/3 2/5/6 3/5/6", {{1, 0, 3}, {2, 5, 6}, {3, 5, 6}}, 0, 1},
        // Padding never leaves a hole among the corners.
        {"f 1  2 3", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 0, 0},
        {"f  1/1/1\t2/2/2   3/3/3  ", {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, 1, 1},
        {"fo 1 2 3", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 0, 0},
        {"F 4/4/4 5/5/5 6/6/6", {{4, 4, 4}, {5, 5, 5}, {6, 6, 6}}, 1, 1},
        {"f 1/2/3/4 5/6/7/8 9/10/11", {{1, 2, 3}, {5, 6, 7}, {9, 10, 11}}, 1, 1},  // fourth parts ignored
        {"f 12/-1/-12 1 2", {{12, 12, 1}, {1, 0, 0}, {2, 0, 0}}, 0, 0},
        {"f", {}, 0, 0},  // kept, with no corner to claim an index
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        LoadedObj loaded;
        LoadInline(loaded, TwelveOfEach() + c.line + "\n");
        ASSERT_EQ(loaded.model.FaceList.size(), 1u);
        const FaceRecord& face = loaded.model.FaceList[0];
        EXPECT_EQ(CornersOfFace(loaded.model, 0), c.corners);
        EXPECT_EQ(face.HasTexCoords, c.hasTexCoords);
        EXPECT_EQ(face.HasNormals, c.hasNormals);
        EXPECT_EQ(loaded.model.CornerTotal, static_cast<std::int64_t>(c.corners.size()));
    }
}

TEST(ObjReaderGeometry, LongPolygonKeepsEveryCorner) {
    std::string obj;
    std::string face = "f";
    for (int i = 1; i <= 66; ++i) {
        obj += "v " + Decimal(i) + " 0 0\n";
        face += " " + Decimal(i) + "//1";
    }
    LoadedObj loaded;
    LoadInline(loaded, obj + "vn 0 0 1\n" + face + "\nf 1//1 2//1 3//1\n");
    ASSERT_EQ(loaded.model.FaceList.size(), 2u);
    const auto corners = CornersOfFace(loaded.model, 0);
    ASSERT_EQ(corners.size(), 66u);
    for (int i = 0; i < 66; ++i) EXPECT_EQ(corners[i], (Corner{i + 1, 0, 1}));
    EXPECT_EQ(loaded.model.FaceList[0].HasNormals, 1);
    EXPECT_EQ(CornersOfFace(loaded.model, 1), (std::vector<Corner>{{1, 0, 1}, {2, 0, 1}, {3, 0, 1}}));
    EXPECT_EQ(loaded.model.CornerTotal, 69);
}

TEST(ObjReaderGeometry, NegativeIndicesCountBackFromTheElementsBeforeTheLine) {
    LoadedObj loaded;
    LoadInline(loaded,
               "v 1 0 0\nv 2 0 0\nv 3 0 0\nvt 0 1\nvt 0 2\nvn 0 0 1\n"
               "f -3/-2/-1 -2/-1/-1 -1/-1/-1\n"
               "v 4 0 0\nvt 0 3\nvn 0 0 2\n"
               "f -3/-1/-1 -2/-2/-2 -1/-3/-1\n"
               "f 1 2 5\n"  // a positive index may name a vertex further down
               "v 5 0 0\n");
    EXPECT_EQ(CornersOfFace(loaded.model, 0), (std::vector<Corner>{{1, 1, 1}, {2, 2, 1}, {3, 2, 1}}));
    EXPECT_EQ(CornersOfFace(loaded.model, 1), (std::vector<Corner>{{2, 3, 2}, {3, 2, 1}, {4, 1, 2}}));
    EXPECT_EQ(CornersOfFace(loaded.model, 2), (std::vector<Corner>{{1, 0, 0}, {2, 0, 0}, {5, 0, 0}}));
}

TEST(ObjReaderGeometry, IndexThatNamesNothingRefusesTheLoad) {
    struct Case {
        const char* face;
        const char* index;  // as the message must quote it
    };
    // Three vertices, two texture vertices and one normal come before the face on line 7, one vertex after.
    // clang-format off
    const Case cases[] = {
        {"f 1 2 0", "vertex index 0"},
        {"f 1 2 5", "vertex index 5"},  // four vertices in the whole file
        {"f -4 1 2", "vertex index -4"},
        {"f /1/1 2 3", "vertex index (empty)"},
        {"f x 2 3", "vertex index x"},
        {"f 1 2 99999999999999999999", "vertex index 99999999999999999999"},
        {"f -99999999999999999999 2 3", "vertex index -99999999999999999999"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        LoadedObj loaded;
        const KestrinError error = test::ExpectError(ErrorKind::Read, [&] {
            LoadInline(loaded,
                       std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvn 0 0 1\n") + c.face + "\nv 0 0 1\n");
        });
        EXPECT_EQ(error.File(), loaded.objPath);
        EXPECT_EQ(error.Line(), 7u);
        EXPECT_NE(std::string(error.what()).find(loaded.objPath), std::string::npos);
        EXPECT_NE(std::string(error.what()).find("line 7"), std::string::npos);
        EXPECT_NE(error.Message().find(c.index), std::string::npos) << error.Message();
        // The partial model is released.
        EXPECT_TRUE(loaded.model.VertexList.empty());
        EXPECT_TRUE(loaded.model.FaceList.empty());
        EXPECT_TRUE(loaded.model.Corners.empty());
        EXPECT_TRUE(loaded.model.MaterialList.empty());
        EXPECT_TRUE(loaded.model.GroupList.empty());
    }
}

// Other readers keep such faces too: the corner goes without the texture vertex or normal, and the
// user hears once per kind where it began and how often.
TEST(ObjReaderGeometry, TextureVertexOrNormalThatNamesNothingIsLeftOut) {
    struct Case {
        const char* face;  // on lines 7 and 8
        std::vector<Corner> corners;
        std::vector<std::string> warnings;  // after "MODEL, line "
    };
    // Three vertices, two texture vertices and one normal come before the faces, one vertex after.
    // clang-format off
    const Case cases[] = {
        {"f 1/3 2/1 3/1", {{1, 0, 0}, {2, 1, 0}, {3, 1, 0}}, {"7: face corner names texture vertex index 3, which names no texture vertex (the file has 2); 2 corners go without it (their faces go without texture coordinates)"}},
        {"f 1/-3 2/1 3/-3", {{1, 0, 0}, {2, 1, 0}, {3, 0, 0}}, {"7: face corner names texture vertex index -3, which names no texture vertex (only 2 come before this line); 4 corners go without it (their faces go without texture coordinates)"}},
        {"f 1//2 2//1 3//1", {{1, 0, 0}, {2, 0, 1}, {3, 0, 1}}, {"7: face corner names normal index 2, which names no normal (the file has 1); 2 corners go without it (their faces are shaded flat, or with computed normals)"}},
        {"f 1/9/-2 2/1/1 3/1/1", {{1, 0, 0}, {2, 1, 1}, {3, 1, 1}}, {"7: face corner names texture vertex index 9, which names no texture vertex (the file has 2); 2 corners go without it (their faces go without texture coordinates)",
                                                                 "7: face corner names normal index -2, which names no normal (only 1 come before this line); 2 corners go without it (their faces are shaded flat, or with computed normals)"}},
        {"f 1/2/1 2/1/1 3/1/1", {{1, 2, 1}, {2, 1, 1}, {3, 1, 1}}, {}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        LoadedObj loaded;
        LoadInline(loaded, std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvn 0 0 1\n") + c.face + "\n" +
                               c.face + "\nv 0 0 1\n");
        ASSERT_EQ(loaded.model.FaceList.size(), 2u);
        EXPECT_EQ(CornersOfFace(loaded.model, 1), c.corners);
        const bool allTexCoords =
            std::all_of(c.corners.begin(), c.corners.end(), [](const Corner& k) { return k.TexCoord != 0; });
        const bool allNormals =
            std::all_of(c.corners.begin(), c.corners.end(), [](const Corner& k) { return k.Normal != 0; });
        EXPECT_EQ(loaded.model.FaceList[1].HasTexCoords, allTexCoords ? 1 : 0);
        EXPECT_EQ(loaded.model.FaceList[1].HasNormals, allNormals ? 1 : 0);
        std::vector<Warning> expected;
        for (const std::string& text : c.warnings)
            expected.push_back({WarningKind::DroppedIndices, loaded.objPath + ", line " + text});
        std::vector<Warning> dropped;
        for (const Warning& warning : loaded.log.Warnings()) {
            if (warning.kind == WarningKind::DroppedIndices) dropped.push_back(warning);
        }
        EXPECT_EQ(dropped, expected);
        // Each is a red line of the log too.
        for (const Warning& warning : expected) {
            const auto lines = loaded.log.Lines();
            const auto line = std::find_if(lines.begin(), lines.end(),
                                           [&](const LoggedLine& l) { return l.text == "Warning: " + warning.text; });
            ASSERT_NE(line, lines.end()) << warning.text;
            EXPECT_EQ(line->color, kInstructionRed);
        }
    }
}

TEST(ObjReaderGeometry, EachFaceKeepsTheSmoothingGroupOpenBeforeIt) {
    struct Case {
        const char* lines;  // before, between and after the faces "f 1 2 3"
        std::vector<std::uint32_t> groups;
    };
    // clang-format off
    const Case cases[] = {
        {"f\nf\n", {}},  // no group: nothing kept per face
        {"s 1\nf\ns off\nf\ns 2\nf\ns 0\nf\n", {1, 0, 2, 0}},
        {"s off\nf\nf\n", {}},
        {"f\ns 3\ng arm\nusemtl skin\nf\nf\n", {0, 3, 3}},
        {"S\t7\nf\n", {7}},
        {"s 99999999999\nf\n", {4294967295u}},
        {"s 1\ns on\nf\n", {0}},  // no number: off
        {"s 4\n", {}},  // a group no face is in
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
        for (const char* p = c.lines; *p != '\0'; ++p) {
            obj += *p;
            if (*p == 'f' && p[1] == '\n') obj += " 1 2 3";
        }
        LoadedObj loaded;
        LoadInline(loaded, obj);
        EXPECT_EQ(loaded.model.SmoothingGroups, c.groups);
        for (std::size_t f = 0; f < loaded.model.FaceList.size(); ++f) {
            EXPECT_EQ(loaded.model.SmoothingGroupOf(f), c.groups.empty() ? 0 : c.groups[f]);
        }
    }
}

TEST(ObjReaderGeometry, FirstErrorInPassOrderIsReported) {
    struct Case {
        const char* name;
        const char* obj;
        const char* mtl;
        const char* file;  // "obj" or "mtl"
        unsigned line;
    };
    // clang-format off
    const Case cases[] = {
        {"number after a bad face", "v 0 0 0\nf 1 2 3\nv 1e39 0 0\n", "", "obj", 3},
        {"library number before a bad face", "mtllib model.mtl\nv 0 0 0\nf 1 2 3\n", "newmtl a\nKd 0 0 1e39\n", "mtl", 2},
        {"two bad faces", "v 0 0 0\nf 1 1 1\nf 1 1 0\nf 1 1 2\n", "", "obj", 3},
        {"library number in Ns", "mtllib model.mtl\n", "newmtl a\nNs -1e39\n", "mtl", 2},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedObj loaded;
        const KestrinError error = test::ExpectError(ErrorKind::Read, [&] { LoadInline(loaded, c.obj, c.mtl); });
        const std::string expectedFile = std::string(c.file) == "obj" ? loaded.objPath : loaded.dir.File("model.mtl");
        EXPECT_EQ(error.File(), expectedFile);
        EXPECT_EQ(error.Line(), c.line);
    }
}

TEST(ObjReaderGeometry, MissingObjFileIsAnErrorNamingIt) {
    TempDir dir;
    const std::string path = dir.File("nowhere.obj");
    SceneModel model;
    MemoryLog log;
    const KestrinError error = test::ExpectError(ErrorKind::Read, [&] { LoadObjFile(path, model, log); });
    EXPECT_NE(std::string(error.what()).find(path), std::string::npos);
}

TEST(ObjReaderGeometry, BoundsHoldTheirStartValuesAfterALoad) {
    LoadedObj loaded;
    LoadInline(loaded, "v 100 200 300\nv -100 -200 -300\n");
    EXPECT_EQ(loaded.model.Bounds.MinCorner, (Vec3f{1e10f, 1e10f, 1e10f}));
    EXPECT_EQ(loaded.model.Bounds.MaxCorner, (Vec3f{-1e10f, -1e10f, -1e10f}));
}

TEST(ObjReaderGeometry, SecondLoadHoldsOnlyTheSecondModel) {
    TempDir dir;
    WriteFile(dir.File("a.obj"), "v 1 1 1\nv 2 2 2\nusemtl a\nf 1 2 2\n");
    WriteFile(dir.File("b.obj"), "v 3 3 3\nusemtl b\nf 1 1 1\n");
    SceneModel model;
    MemoryLog log;
    LoadObjFile(dir.File("a.obj"), model, log);
    LoadObjFile(dir.File("b.obj"), model, log);
    EXPECT_EQ(model.VertexList, (std::vector<Vec3f>{{3, 3, 3}}));
    EXPECT_EQ(MaterialNames(model), (std::vector<std::string>{"b"}));
    EXPECT_EQ(GroupNames(model), (std::vector<std::string>{"group_b_1"}));
    EXPECT_EQ(model.FaceList.size(), 1u);
    EXPECT_EQ(model.CornerTotal, 3);
}

}  // namespace
}  // namespace kestrin::test
