#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/export_identifiers.h"
#include "core/export/geometry_writer.h"
#include "core/text/kestrin_error.h"
#include "core/text/output_file.h"
#include "support/model_builder.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

using test::CrlfLines;

// The lines of the first block from "#declare NAME=" through the "}" after its "uv_mapping".
std::vector<std::string> Block(const std::string& file, const std::string& name) {
    std::vector<std::string> block;
    bool inside = false;
    for (const std::string& line : CrlfLines(file)) {
        if (line.starts_with("#declare " + name + "=")) inside = true;
        if (!inside) continue;
        const bool last = line == "}" && block.back() == "uv_mapping";
        block.push_back(line);
        if (last) break;
    }
    return block;
}

// Every line outside the mesh blocks.
std::vector<std::string> Outside(const std::string& file) {
    std::vector<std::string> outside;
    bool inside = false;
    std::string previous;
    for (const std::string& line : CrlfLines(file)) {
        if (line.ends_with("=mesh{") || line.ends_with("=mesh2{")) inside = true;
        if (!inside) outside.push_back(line);
        if (inside && line == "}" && previous == "uv_mapping") inside = false;
        previous = line;
    }
    return outside;
}

using test::ModelBuilder;

struct Written {
    std::string file;
    MemoryLog log;
};

enum class Form { kCompact, kListed };

Written WriteGeometry(const SceneModel& model, bool mesh2, bool smooth = true, Form form = Form::kCompact) {
    test::TempDir dir;
    const std::string path = dir.File("man.inc");
    ExportSettings settings;
    settings.Mesh2 = mesh2;
    settings.SmoothTriangles = smooth;
    settings.Mesh2AsListed = form == Form::kListed;
    Written result;
    OutputFile out(path);
    WriteGeometryInclude(out, model, settings, "man_mat.inc", MakeExportIdentifiers(model, "/in/man.obj"), result.log);
    out.Finish();
    out.Commit();
    result.file = test::ReadFile(path);
    return result;
}

// A pentagon of the plane z = 0 and, sharing two of its corners, a triangle.
ModelBuilder HouseAndRoof() {
    ModelBuilder b;
    b.model.VertexList = {{9, 9, 9}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.5f, 1.5f, 0}, {0, 1, 0}, {0.5f, 3, 0}};
    b.model.NormalList = {{0, 0, 1}, {0, 0.6f, 0.8f}};
    b.model.TexCoordList = {{0.5f, 0.5f}, {0, 0}, {1, 0}, {1, 1}, {0, 1}};
    return b;
}

// The listed form: the run's own vertex, normal and texture vertex lists with their index lists.
TEST(Mesh2WriterTest, ARunIsOneMesh2WithItsOwnZeroBasedListsInFirstUseOrder) {
    ModelBuilder b = HouseAndRoof();
    const std::uint32_t run = b.Run("house", "brick");
    // Model entries used out of order and with gaps: the run's lists hold only what it uses.
    b.Face(run, {{2, 2, 1}, {3, 3, 1}, {4, 4, 1}, {5, 4, 2}, {6, 5, 1}});
    b.Face(run, {{6, 5, 2}, {5, 4, 2}, {7, 1, 2}});
    const std::vector<std::string> expected = {
        "#declare house=mesh2{",
        "vertex_vectors { 6,",
        "<0,0,0>,<1,0,0>,<1,1,0>,<0.5,1.5,0>,<0,1,0>,<0.5,3,0>",
        "}",
        "normal_vectors { 2,",
        "<0,0,1>,<0,0.6,0.8>",
        "}",
        "uv_vectors { 5,",
        "<0,0>,<1,0>,<1,1>,<0,1>,<0.5,0.5>",
        "}",
        "face_indices { 4,",
        "<0,1,2>,<0,2,3>,<0,3,4>,<4,3,5>",
        "}",
        "normal_indices { 4,",
        "<0,0,0>,<0,0,1>,<0,1,0>,<1,1,1>",
        "}",
        "uv_indices { 4,",
        "<0,1,2>,<0,2,2>,<0,2,3>,<3,2,4>",
        "}",
        "uv_mapping",
        "}",
    };
    EXPECT_EQ(Block(WriteGeometry(b.model, true, true, Form::kListed).file, "house"), expected);
}

TEST(Mesh2WriterTest, MixedRunsKeepEachFacesShading) {
    struct Case {
        const char* what;
        bool smooth;
        std::vector<std::string> expected;
    };
    // Flat triangle first in the file, a smooth one, and a face without texture vertices.
    // clang-format off
    const Case cases[] = {
        {"smooth faces first, flat ones without normal indices, <0,0> where a face has no uv", true,
         {"#declare mixed=mesh2{", "vertex_vectors { 5,", "<0,0,0>,<1,0,0>,<1,1,0>,<0,1,0>,<0.5,3,0>", "}",
          "normal_vectors { 1,", "<0,0.6,0.8>", "}", "uv_vectors { 4,", "<0,0>,<1,0>,<1,1>,<0,0>", "}",
          "face_indices { 3,", "<0,2,3>,<0,1,2>,<3,2,4>", "}", "normal_indices { 1,", "<0,0,0>", "}",
          "uv_indices { 3,", "<0,2,0>,<0,1,2>,<3,3,3>", "}", "uv_mapping", "}"}},
        {"hard edges: no normals at all, the faces in file order", false,
         {"#declare mixed=mesh2{", "vertex_vectors { 5,", "<0,0,0>,<1,0,0>,<1,1,0>,<0,1,0>,<0.5,3,0>", "}",
          "uv_vectors { 4,", "<0,0>,<1,0>,<1,1>,<0,0>", "}", "face_indices { 3,", "<0,1,2>,<0,2,3>,<3,2,4>", "}",
          "uv_indices { 3,", "<0,1,2>,<0,2,0>,<3,3,3>", "}", "uv_mapping", "}"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        ModelBuilder b = HouseAndRoof();
        const std::uint32_t run = b.Run("mixed", "brick");
        b.Face(run, {{2, 2, 0}, {3, 3, 0}, {4, 4, 0}});
        b.Face(run, {{2, 2, 2}, {4, 4, 2}, {6, 2, 2}});
        b.Face(run, {{6, 0, 0}, {4, 0, 0}, {7, 0, 0}});
        EXPECT_EQ(Block(WriteGeometry(b.model, true, c.smooth, Form::kListed).file, "mixed"), c.expected) << c.what;
    }
}

// A corner with the same vertex, normal and texture vertex number throughout makes normal_indices
// and uv_indices copies of face_indices, which POV-Ray then takes in their place.
TEST(Mesh2WriterTest, IndexListsEqualToTheFaceIndicesAreLeftOut) {
    ModelBuilder b;
    b.model.VertexList = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    b.model.NormalList = {{0, 0, 1}, {0, 0, 1}, {0, 0.6f, 0.8f}, {0, 0, 1}};
    b.model.TexCoordList = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::uint32_t run = b.Run("quad", "m");
    b.Face(run, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}});
    const std::vector<std::string> expected = {
        "#declare quad=mesh2{",
        "vertex_vectors { 4,",
        "<0,0,0>,<1,0,0>,<1,1,0>,<0,1,0>",
        "}",
        "normal_vectors { 4,",
        "<0,0,1>,<0,0,1>,<0,0.6,0.8>,<0,0,1>",
        "}",
        "uv_vectors { 4,",
        "<0,0>,<1,0>,<1,1>,<0,1>",
        "}",
        "face_indices { 2,",
        "<0,1,2>,<0,2,3>",
        "}",
        "uv_mapping",
        "}",
    };
    EXPECT_EQ(Block(WriteGeometry(b.model, true, true, Form::kListed).file, "quad"), expected);

    // One corner that pairs its vertex with another normal: both lists are written again.
    b.model.Corners[3].Normal = 1;
    const std::vector<std::string> block = Block(WriteGeometry(b.model, true, true, Form::kListed).file, "quad");
    EXPECT_NE(std::find(block.begin(), block.end(), "normal_indices { 2,"), block.end());
    EXPECT_EQ(std::find(block.begin(), block.end(), "uv_indices { 2,"), block.end());
}

// The default form gives each distinct corner (vertex, texture vertex and, where every face is
// smooth, normal) one place in all lists, so face_indices stands for all three index lists, wherever
// POV-Ray has less to read that way than the lists of the model's own entries.
TEST(Mesh2WriterTest, CompactFormListsTheRunsCornersWhereThatIsShorter) {
    struct Case {
        const char* what;
        bool smooth;
        bool flatFace;  // one more face, without normals
        std::vector<std::string> expected;
    };
    // Two quads side by side whose corners share texture vertices, so the lists need uv_indices.
    // clang-format off
    const Case cases[] = {
        {"smooth: one list of corners", true, false,
         {"#declare strip=mesh2{", "vertex_vectors { 6,", "<0,0,0>,<1,0,0>,<1,1,0>,<0,1,0>,<2,0,0>,<2,1,0>", "}",
          "normal_vectors { 6,", "<0,0,1>,<0,.6,.8>,<0,.6,.8>,<0,0,1>,<0,0,1>,<0,.6,.8>", "}",
          "uv_vectors { 6,", "<0,0>,<1,1>,<1,1>,<0,0>,<.5,.5>,<.5,.5>", "}",
          "face_indices { 4,", "<0,1,2>,<0,2,3>,<1,4,5>,<1,5,2>", "}", "uv_mapping", "}"}},
        {"flat: the corners leave the normals out", false, false,
         {"#declare strip=mesh2{", "vertex_vectors { 6,", "<0,0,0>,<1,0,0>,<1,1,0>,<0,1,0>,<2,0,0>,<2,1,0>", "}",
          "uv_vectors { 6,", "<0,0>,<1,1>,<1,1>,<0,0>,<.5,.5>,<.5,.5>", "}",
          "face_indices { 4,", "<0,1,2>,<0,2,3>,<1,4,5>,<1,5,2>", "}", "uv_mapping", "}"}},
        {"smooth and flat faces: corners without normals, normal_indices for the smooth ones", true, true,
         {"#declare strip=mesh2{", "vertex_vectors { 7,", "<0,0,0>,<1,0,0>,<1,1,0>,<0,1,0>,<2,0,0>,<2,1,0>,<.5,3,0>", "}",
          "normal_vectors { 6,", "<0,0,1>,<0,.6,.8>,<0,.6,.8>,<0,0,1>,<0,0,1>,<0,.6,.8>", "}",
          "uv_vectors { 7,", "<0,0>,<1,1>,<1,1>,<0,0>,<.5,.5>,<.5,.5>,<.5,.5>", "}",
          "face_indices { 5,", "<0,1,2>,<0,2,3>,<1,4,5>,<1,5,2>,<3,2,6>", "}",
          "normal_indices { 4,", "<0,1,2>,<0,2,3>,<1,4,5>,<1,5,2>", "}", "uv_mapping", "}"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        ModelBuilder b;
        b.model.VertexList = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}, {0.5f, 3, 0}};
        b.model.NormalList = {{0, 0, 1}, {0, 0.6f, 0.8f}, {0, 0.6f, 0.8f}, {0, 0, 1}, {0, 0, 1}, {0, 0.6f, 0.8f}};
        b.model.TexCoordList = {{0, 0}, {1, 1}, {0.5f, 0.5f}};
        const std::uint32_t run = b.Run("strip", "m");
        b.Face(run, {{1, 1, 1}, {2, 2, 2}, {3, 2, 3}, {4, 1, 4}});
        b.Face(run, {{2, 2, 2}, {5, 3, 5}, {6, 3, 6}, {3, 2, 3}});
        if (c.flatFace) b.Face(run, {{4, 1, 0}, {3, 2, 0}, {7, 3, 0}});
        EXPECT_EQ(Block(WriteGeometry(b.model, true, c.smooth).file, "strip"), c.expected) << c.what;
    }

    // A cube whose faces each have their own normal and texture vertices: 24 corners of 8 vertices
    // cost more than the lists, which stay.
    ModelBuilder cube;
    for (int i = 0; i < 8; ++i) {
        cube.model.VertexList.push_back(
            {static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1), static_cast<float>(i >> 2)});
    }
    cube.model.NormalList = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    cube.model.TexCoordList = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::uint32_t run = cube.Run("dice", "m");
    const int sides[6][4] = {{1, 5, 7, 3}, {2, 4, 8, 6}, {1, 2, 6, 5}, {3, 7, 8, 4}, {1, 3, 4, 2}, {5, 6, 8, 7}};
    for (int side = 0; side < 6; ++side) {
        cube.Face(run, {{sides[side][0], 1, side + 1},
                        {sides[side][1], 2, side + 1},
                        {sides[side][2], 3, side + 1},
                        {sides[side][3], 4, side + 1}});
    }
    const std::vector<std::string> block = Block(WriteGeometry(cube.model, true).file, "dice");
    ASSERT_GE(block.size(), 2u);
    EXPECT_EQ(block[1], "vertex_vectors { 8,");
    EXPECT_NE(std::find(block.begin(), block.end(), "normal_indices { 12,"), block.end());
    EXPECT_NE(std::find(block.begin(), block.end(), "uv_indices { 12,"), block.end());
}

// POV-Ray keeps vertices as 32-bit floats, so the shortest text of the float the six decimals give
// will do; normals and texture vertices keep their digits, less the 0 before the point.
TEST(Mesh2WriterTest, CompactFormWritesTheShortestTextOfTheSameValue) {
    ModelBuilder b;
    b.model.VertexList = {{123.456789f, -0.25f, 1e-7f}, {-4096.0625f, 0.1f, 16777216.0f}, {0, 1, 0}};
    b.model.NormalList = {{0.123456789f, -0.5f, 0.875f}};
    b.model.TexCoordList = {{0.3333333f, -0.25f}};
    b.Face(b.Run("numbers", "m"), {{1, 1, 1}, {2, 1, 1}, {3, 1, 1}});
    const std::vector<std::string> block = Block(WriteGeometry(b.model, true).file, "numbers");
    ASSERT_GE(block.size(), 9u);
    EXPECT_EQ(block[2], "<123.45679,-.25,0>,<-4096.0625,.1,16777216>,<0,1,0>");
    EXPECT_EQ(block[5], "<.123457,-.5,.875>");
    EXPECT_EQ(block[8], "<.333333,-.25>");
}

TEST(Mesh2WriterTest, TenItemsALine) {
    ModelBuilder b;
    const std::uint32_t run = b.Run("strip", "m");
    // Twelve vertices in a zigzag: ten triangles.
    for (int i = 0; i < 12; ++i)
        b.model.VertexList.push_back({static_cast<float>(i / 2), static_cast<float>(i % 2), 0});
    for (int i = 1; i <= 10; ++i) b.Face(run, {{i, 0, 0}, {i + 1, 0, 0}, {i + 2, 0, 0}});
    const std::vector<std::string> block = Block(WriteGeometry(b.model, true).file, "strip");
    ASSERT_GE(block.size(), 8u);
    EXPECT_EQ(block[1], "vertex_vectors { 12,");
    EXPECT_EQ(block[2], "<0,0,0>,<0,1,0>,<1,0,0>,<1,1,0>,<2,0,0>,<2,1,0>,<3,0,0>,<3,1,0>,<4,0,0>,<4,1,0>,");
    EXPECT_EQ(block[3], "<5,0,0>,<5,1,0>");
    EXPECT_EQ(block[4], "}");
    EXPECT_EQ(block[5], "face_indices { 10,");
    EXPECT_EQ(block[6], "<0,1,2>,<1,2,3>,<2,3,4>,<3,4,5>,<4,5,6>,<5,6,7>,<6,7,8>,<7,8,9>,<8,9,10>,<9,10,11>");
    EXPECT_EQ(block[7], "}");
}

// Which runs are written, their identifiers, the assembly and the log are the mesh form's.
TEST(Mesh2WriterTest, RunsAssemblyAndLogAsTheMeshForm) {
    ModelBuilder b = HouseAndRoof();
    const std::uint32_t house = b.Run("house", "brick");
    b.Face(house, {{2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    const std::uint32_t flat = b.Run("1st run", "sphere");  // only a line and a zero-area triangle
    b.Face(flat, {{2, 0, 0}, {3, 0, 0}});
    b.Face(flat, {{2, 0, 0}, {3, 0, 0}, {2, 0, 0}});
    b.Run("no faces", "m");
    const std::uint32_t again = b.Run("house", "glass");  // its own faces, as house_2
    b.Face(again, {{5, 0, 1}, {6, 0, 1}, {7, 0, 1}});
    const Written mesh = WriteGeometry(b.model, false);
    const Written mesh2 = WriteGeometry(b.model, true);
    EXPECT_EQ(Outside(mesh2.file), Outside(mesh.file));
    EXPECT_EQ(mesh2.log.Texts(), mesh.log.Texts());
    for (const char* name : {"house", "house_2"}) {
        const std::vector<std::string> houseBlock = Block(mesh2.file, name);
        ASSERT_GE(houseBlock.size(), 3u) << name;
        EXPECT_EQ(houseBlock[1], "vertex_vectors { 3,") << name;
    }
    EXPECT_EQ(Block(mesh2.file, "_1st_run"), std::vector<std::string>{});
}

TEST(Mesh2WriterTest, AnIndexThatNamesNoEntryStopsTheExport) {
    // clang-format off
    const Corner badCorners[][3] = {
        {{2, 0, 0}, {3, 0, 0}, {99, 0, 0}},  // vertex
        {{2, 0, 1}, {3, 0, 7}, {4, 0, 1}},   // normal
        {{2, 1, 0}, {3, 0, 0}, {4, 1, 0}},   // texture vertex left out by a later corner
    };
    // clang-format on
    for (const auto& corners : badCorners) {
        ModelBuilder b = HouseAndRoof();
        b.FaceFlaggedByFirstCorner(b.Run("house", "brick"), {corners[0], corners[1], corners[2]});
        EXPECT_THROW(WriteGeometry(b.model, true), KestrinError);
    }
}

}  // namespace
}  // namespace kestrin
