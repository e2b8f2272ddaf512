#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/export/export_identifiers.h"
#include "core/export/export_settings.h"
#include "core/export/export_view.h"
#include "core/export/geometry_runs.h"
#include "support/model_builder.h"

namespace kestrin {
namespace {

using test::ModelBuilder;

// A grid of columns x rows quads in the plane z = 0, row after row, in run `run`; its vertices
// follow those already in the model.
void AddGrid(ModelBuilder& b, std::uint32_t run, int columns, int rows, float x = 0) {
    const auto first = static_cast<std::int32_t>(b.model.VertexList.size()) + 1;
    for (int y = 0; y <= rows; ++y) {
        for (int c = 0; c <= columns; ++c) b.model.VertexList.push_back({x + c, static_cast<float>(y), 0});
    }
    const auto at = [&](int c, int y) { return Corner{first + y * (columns + 1) + c, 0, 0}; };
    for (int y = 0; y < rows; ++y) {
        for (int c = 0; c < columns; ++c) b.Face(run, {at(c, y), at(c + 1, y), at(c + 1, y + 1), at(c, y + 1)});
    }
}

struct Cut {
    std::vector<std::vector<std::uint32_t>> blocks;
    std::size_t vertices = 0;  // distinct vertices of each block, summed: what the blocks write
};

Cut CutRun(const SceneModel& model, std::size_t maxTriangles) {
    const ExportView view(model, false);
    const ExportFlags settings;
    const ExportIdentifiers names = MakeExportIdentifiers(model, "/in/grid.obj");
    const std::string fileName = "grid.inc";
    const GeometryRuns runs(view, settings, names, fileName);
    std::vector<std::uint32_t> run;
    for (std::uint32_t f = runs.FirstFace(0); f != kNoFace; f = runs.NextFace(f)) run.push_back(f);
    const GeometryRuns::Blocks blocks = runs.CompactBlocks(run, maxTriangles);
    Cut cut;
    std::uint32_t begin = 0;
    for (const std::uint32_t end : blocks.ends) {
        cut.blocks.emplace_back(blocks.faces.begin() + begin, blocks.faces.begin() + end);
        std::set<std::int32_t> vertices;
        for (std::uint32_t at = begin; at < end; ++at) {
            for (const Corner& corner : model.CornersOf(model.FaceList[blocks.faces[at]]))
                vertices.insert(corner.Vertex);
        }
        cut.vertices += vertices.size();
        begin = end;
    }
    EXPECT_EQ(begin, blocks.faces.size());
    return cut;
}

std::size_t Triangles(const SceneModel& model, const std::vector<std::uint32_t>& faces) {
    std::size_t triangles = 0;
    for (const std::uint32_t f : faces) triangles += model.FaceList[f].CornerCount - 2;
    return triangles;
}

// Every face with triangles in exactly one block, none over the bound, each block in FaceList order.
void ExpectCover(const SceneModel& model, const Cut& cut, std::size_t maxTriangles) {
    std::vector<std::uint32_t> all;
    for (const std::vector<std::uint32_t>& block : cut.blocks) {
        EXPECT_FALSE(block.empty());
        EXPECT_TRUE(std::is_sorted(block.begin(), block.end()));
        EXPECT_TRUE(block.size() == 1 || Triangles(model, block) <= maxTriangles) << Triangles(model, block);
        all.insert(all.end(), block.begin(), block.end());
    }
    std::sort(all.begin(), all.end());
    std::vector<std::uint32_t> expected;
    for (std::uint32_t f = 0; f < model.FaceList.size(); ++f) {
        if (model.FaceList[f].CornerCount >= 3) expected.push_back(f);
    }
    EXPECT_EQ(all, expected);
}

// Cut in file order a grid's blocks would be strips one face high, each writing both rows of its
// vertices; patches grown over shared vertices write far fewer twice.
TEST(GeometryRunsTest, BlocksAreCompactPatchesThatRepeatFewVertices) {
    ModelBuilder b;
    const std::uint32_t run = b.Run("grid", "m");
    AddGrid(b, run, 40, 40);
    b.Face(run, {{1, 0, 0}, {2, 0, 0}});  // no triangle: in no block
    const Cut cut = CutRun(b.model, 50);
    ExpectCover(b.model, cut, 50);
    // 64 strips of 25 quads write 52 vertices each; a patch of 25 quads about 36.
    EXPECT_LT(cut.vertices, 64u * 52u * 4 / 5);
    EXPECT_LE(cut.blocks.size(), 80u);
}

// Two pieces whose faces alternate in the file: a block never joins faces that share no vertex,
// as blocks of consecutive faces would.
TEST(GeometryRunsTest, ABlockStaysWithinOnePiece) {
    ModelBuilder left, right;
    AddGrid(left, left.Run("grid", "m"), 10, 10);
    AddGrid(right, right.Run("grid", "m"), 10, 10, 100);
    ModelBuilder b;
    b.Run("grid", "m");
    b.model.VertexList = left.model.VertexList;
    const auto shift = static_cast<std::int32_t>(left.model.VertexList.size());
    for (const Vec3f& vertex : right.model.VertexList) b.model.VertexList.push_back(vertex);
    for (std::size_t f = 0; f < left.model.FaceList.size(); ++f) {
        for (const ModelBuilder* piece : {&left, &right}) {
            std::vector<Corner> corners;
            for (Corner corner : piece->model.CornersOf(piece->model.FaceList[f])) {
                if (piece == &right) corner.Vertex += shift;
                corners.push_back(corner);
            }
            b.Face(0, corners);
        }
    }
    const Cut cut = CutRun(b.model, 30);
    ExpectCover(b.model, cut, 30);
    for (const std::vector<std::uint32_t>& block : cut.blocks) {
        const bool firstPiece = block.front() % 2 == 0;
        for (const std::uint32_t f : block) EXPECT_EQ(f % 2 == 0, firstPiece) << f;
    }
}

// A face of more triangles than the bound is a block alone; the faces around it still fill theirs.
TEST(GeometryRunsTest, AFaceOverTheBoundIsABlockAlone) {
    ModelBuilder b;
    const std::uint32_t run = b.Run("grid", "m");
    AddGrid(b, run, 6, 1);
    std::vector<Corner> ring;
    for (int c = 0; c < 10; ++c) {
        b.model.VertexList.push_back({static_cast<float>(c % 3), static_cast<float>(c), 1});
        ring.push_back({static_cast<std::int32_t>(b.model.VertexList.size()), 0, 0});
    }
    ring.front().Vertex = 1;  // shares a vertex with the grid's first quad
    b.Face(run, ring);
    const Cut cut = CutRun(b.model, 4);
    ExpectCover(b.model, cut, 4);
    const auto alone = std::find(cut.blocks.begin(), cut.blocks.end(), std::vector<std::uint32_t>{6});
    EXPECT_NE(alone, cut.blocks.end());
}

// A corner the writers refuse leaves the run in FaceList order, so their message names the first
// such face of the file, as without blocks.
TEST(GeometryRunsTest, ARunWithABadIndexIsCutInFaceListOrder) {
    ModelBuilder b;
    const std::uint32_t run = b.Run("grid", "m");
    AddGrid(b, run, 8, 8);
    b.model.Corners[b.model.FaceList[40].FirstCorner + 1].Vertex = 9999;
    const Cut cut = CutRun(b.model, 10);
    ExpectCover(b.model, cut, 10);
    ASSERT_EQ(cut.blocks.size(), 13u);
    std::uint32_t next = 0;
    for (const std::vector<std::uint32_t>& block : cut.blocks) {
        EXPECT_EQ(block.size(), next < 60 ? 5u : 4u);
        for (const std::uint32_t f : block) EXPECT_EQ(f, next++);
    }
}

}  // namespace
}  // namespace kestrin
