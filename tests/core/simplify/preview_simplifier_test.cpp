#include "core/simplify/preview_simplifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "support/model_builder.h"

namespace kestrin {
namespace {

constexpr int kCells = 40;  // quads along each side of each run

// Two runs side by side on one bumpy sheet, sharing the column of vertices between them, with an
// open border all round. The left run's texture is cut along its middle column (a UV seam: those
// vertices carry one texture vertex for each side); every vertex has a normal of its own index.
struct Sheet {
    SceneModel model;
    std::set<std::int32_t> leftSide;  // texture vertices left of the seam (and on it, for the left faces)
};

std::int32_t VertexAt(int column, int row) { return row * (2 * kCells + 1) + column + 1; }

Sheet MakeSheet() {
    Sheet sheet;
    test::ModelBuilder builder;
    const std::uint32_t left = builder.Run("left", "Skin");
    const std::uint32_t right = builder.Run("right", "Cloth");
    for (int row = 0; row <= kCells; ++row) {
        for (int column = 0; column <= 2 * kCells; ++column) {
            const float bump = static_cast<float>(((column * 7 + row * 13) % 5)) * 0.002f;
            builder.model.VertexList.push_back({static_cast<float>(column), bump, static_cast<float>(row)});
            builder.model.NormalList.push_back({0, 1, 0});
            builder.model.TexCoordList.push_back({static_cast<float>(column), static_cast<float>(row)});
        }
    }
    // The seam's second texture vertices, for the faces right of it.
    const std::int32_t seamBase = static_cast<std::int32_t>(builder.model.TexCoordList.size());
    for (int row = 0; row <= kCells; ++row) builder.model.TexCoordList.push_back({100, static_cast<float>(row)});
    const int seam = kCells / 2;
    for (int row = 0; row < kCells; ++row) {
        for (int column = 0; column < 2 * kCells; ++column) {
            const std::uint32_t run = column < kCells ? left : right;
            const auto corner = [&](int c, int r) {
                std::int32_t uv = VertexAt(c, r);
                if (run == left && c == seam && column >= seam) uv = seamBase + r + 1;
                if (run == left && column < seam) sheet.leftSide.insert(uv);
                return Corner{VertexAt(c, r), uv, VertexAt(c, r)};
            };
            builder.Face(run, {corner(column, row), corner(column + 1, row), corner(column + 1, row + 1),
                               corner(column, row + 1)});
        }
    }
    sheet.model = std::move(builder.model);
    return sheet;
}

using Edge = std::pair<std::int32_t, std::int32_t>;

// The edges of each run that only one of its triangles has: its open border and its edge with
// other runs, by vertex (texture vertices aside).
std::map<std::uint32_t, std::set<Edge>> BorderEdges(const SceneModel& model) {
    std::map<std::uint32_t, std::map<Edge, int>> uses;
    for (const FaceRecord& face : model.FaceList) {
        const std::span<const Corner> corners = model.CornersOf(face);
        for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
            const std::int32_t triangle[] = {corners[0].Vertex, corners[i].Vertex, corners[i + 1].Vertex};
            for (int side = 0; side < 3; ++side) {
                const std::int32_t a = triangle[side];
                const std::int32_t b = triangle[(side + 1) % 3];
                ++uses[face.Group][{std::min(a, b), std::max(a, b)}];
            }
        }
    }
    std::map<std::uint32_t, std::set<Edge>> borders;
    for (const auto& [run, edges] : uses) {
        for (const auto& [edge, count] : edges) {
            if (count == 1) borders[run].insert(edge);
        }
    }
    return borders;
}

// Each border edge of the original as a chain of border edges of the copy: the copy keeps every
// border vertex, so it has the same border edges.
TEST(PreviewSimplifier, KeepsOpenBordersAndTheEdgeBetweenMaterials) {
    const Sheet sheet = MakeSheet();
    const std::size_t before = CountTriangles(sheet.model);
    ASSERT_EQ(before, 2u * 2 * kCells * kCells);
    const SimplifiedModel simplified = SimplifyModel(sheet.model, before / 10, 2);
    EXPECT_EQ(simplified.trianglesBefore, before);
    EXPECT_EQ(simplified.trianglesAfter, simplified.model.FaceList.size());
    EXPECT_LT(simplified.trianglesAfter, before / 4);
    EXPECT_EQ(BorderEdges(simplified.model), BorderEdges(sheet.model));
}

TEST(PreviewSimplifier, KeepsTheSeamAndOnlyCornersOfTheModel) {
    const Sheet sheet = MakeSheet();
    const SimplifiedModel simplified = SimplifyModel(sheet.model, CountTriangles(sheet.model) / 10, 1);
    std::set<std::tuple<std::int32_t, std::int32_t, std::int32_t, std::uint32_t>> original;
    for (const FaceRecord& face : sheet.model.FaceList) {
        for (const Corner& corner : sheet.model.CornersOf(face)) {
            original.insert({corner.Vertex, corner.TexCoord, corner.Normal, face.Group});
        }
    }
    const SceneModel& copy = simplified.model;
    EXPECT_EQ(copy.VertexList, sheet.model.VertexList);
    EXPECT_EQ(copy.TexCoordList, sheet.model.TexCoordList);
    EXPECT_EQ(copy.GroupList, sheet.model.GroupList);
    for (const FaceRecord& face : copy.FaceList) {
        ASSERT_EQ(face.CornerCount, 3u);
        EXPECT_EQ(face.HasTexCoords, 1);
        EXPECT_EQ(face.HasNormals, 1);
        int leftCorners = 0;
        for (const Corner& corner : copy.CornersOf(face)) {
            EXPECT_TRUE(original.count({corner.Vertex, corner.TexCoord, corner.Normal, face.Group}))
                << corner.Vertex << "/" << corner.TexCoord << "/" << corner.Normal;
            leftCorners += sheet.leftSide.count(corner.TexCoord) != 0 ? 1 : 0;
        }
        // A triangle across the seam would stretch the texture over the whole map.
        if (face.Group == 0) {
            EXPECT_TRUE(leftCorners == 0 || leftCorners == 3) << leftCorners;
        }
    }
}

// A model smooth only by its smoothing groups previews smooth: each simplified face keeps the group
// of the faces it stands for, and never spans two.
TEST(PreviewSimplifier, FacesKeepTheirSmoothingGroup) {
    Sheet sheet = MakeSheet();
    SceneModel& model = sheet.model;
    model.NormalList.clear();
    for (FaceRecord& face : model.FaceList) face.HasNormals = 0;
    for (Corner& corner : model.Corners) corner.Normal = 0;
    // Above the sheet's middle row s 1, below it s 2, in both runs.
    model.SmoothingGroups.clear();
    for (std::size_t f = 0; f < model.FaceList.size(); ++f)
        model.SmoothingGroups.push_back(f / (2 * kCells) < kCells / 2 ? 1u : 2u);  // faces go row by row
    const SimplifiedModel simplified = SimplifyModel(model, CountTriangles(model) / 10, 2);
    const SceneModel& copy = simplified.model;
    ASSERT_EQ(copy.SmoothingGroups.size(), copy.FaceList.size());
    std::set<std::uint32_t> groups;
    for (std::size_t f = 0; f < copy.FaceList.size(); ++f) {
        const std::uint32_t group = copy.SmoothingGroups[f];
        groups.insert(group);
        for (const Corner& corner : copy.CornersOf(copy.FaceList[f])) {
            const int row = (corner.Vertex - 1) / (2 * kCells + 1);
            EXPECT_TRUE(group == 1 ? row <= kCells / 2 : row >= kCells / 2) << group << " row " << row;
        }
    }
    EXPECT_EQ(groups, (std::set<std::uint32_t>{1, 2}));

    model.SmoothingGroups.clear();
    EXPECT_TRUE(SimplifyModel(model, CountTriangles(model) / 10, 1).model.SmoothingGroups.empty());
}

TEST(PreviewSimplifier, AModelWithinTheCountIsFannedUnchanged) {
    test::ModelBuilder builder;
    const std::uint32_t run = builder.Run("r", "m");
    for (int i = 0; i < 5; ++i)
        builder.model.VertexList.push_back({static_cast<float>(i), 0, static_cast<float>(i * i)});
    builder.Face(run, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    builder.Face(run, {{1, 0, 0}, {2, 0, 0}, {9, 0, 0}});  // a vertex the model lacks: left out
    builder.Face(run, {{1, 0, 0}, {5, 0, 0}});             // no face to fan
    const SimplifiedModel simplified = SimplifyModel(builder.model, 100);
    EXPECT_EQ(simplified.trianglesBefore, 3u);
    ASSERT_EQ(simplified.trianglesAfter, 2u);
    const std::vector<Corner> expected = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    EXPECT_EQ(simplified.model.Corners, expected);
    EXPECT_EQ(simplified.model.FaceList[0].HasTexCoords, 0);
    EXPECT_EQ(simplified.model.FaceList[0].HasNormals, 0);
}

TEST(PreviewSimplifier, CountsAreWrittenShort) {
    const struct {
        std::size_t count;
        const char* text;
        // clang-format off
    } cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1k"}, {198400, "198k"}, {198500, "199k"},
        {999499, "999k"}, {999500, "1 M"}, {3600000, "3.6 M"}, {2040000, "2 M"}, {12345678, "12.3 M"},
    };
    // clang-format on
    for (const auto& row : cases) EXPECT_EQ(ShortCount(row.count), row.text) << row.count;
    EXPECT_EQ(SimplifiedNote(3600000, 198000), "preview: 3.6 M triangles shown as 198k");
}

}  // namespace
}  // namespace kestrin
