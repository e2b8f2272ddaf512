/*
 * Checks how a later frame of a clip is compared with the first, and how bounds are joined into a
 * box model. Differences in groups or vertex counts come back as sentences, while different
 * materials throw, so callers must expect both outcomes.
 */
#include <gtest/gtest.h>

#include "core/animation/clip_shape.h"
#include "core/text/kestrin_error.h"

namespace kestrin {
namespace {

FrameShape Shape(std::vector<std::string> materials, std::vector<std::string> groups, std::size_t vertices) {
    return {std::move(materials), std::move(groups), vertices};
}

TEST(ClipShapeTest, OtherGroupsAndVertexCountsAreSaidNamingTheFrame) {
    const FrameShape first = Shape({"Skin", "Shirt"}, {"head", "body"}, 100);
    EXPECT_TRUE(CompareFrame(first, "w_1.obj", first, "w_2.obj").empty());
    const std::vector<std::string> said =
        CompareFrame(first, "w_1.obj", Shape({"Skin", "Shirt"}, {"head"}, 90), "w_2.obj");
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], "w_2.obj: other groups (head) than w_1.obj (head, body)");
    EXPECT_EQ(said[1], "w_2.obj: 90 vertices where w_1.obj has 100");
}

TEST(ClipShapeTest, OtherMaterialsRefuseTheFrameByName) {
    const FrameShape first = Shape({"Skin", "Shirt"}, {}, 100);
    // The second shape has the same names in another order, so the order of materials counts as
    // well.
    for (const FrameShape& other : {Shape({"Skin"}, {}, 100), Shape({"Shirt", "Skin"}, {}, 100)}) {
        try {
            CompareFrame(first, "w_1.obj", other, "w_7.obj");
            // Reached when nothing was thrown; without it a silent acceptance would pass the test.
            ADD_FAILURE() << "not refused";
        } catch (const KestrinError& error) {
            EXPECT_EQ(error.File(), "w_7.obj");
            EXPECT_EQ(error.Kind(), ErrorKind::Usage);
            EXPECT_NE(error.Message().find("other materials"), std::string::npos) << error.Message();
        }
    }
}

TEST(ClipShapeTest, TheBoxModelReachesEveryCornerOfTheUnion) {
    ModelBounds a;
    a.MinCorner = {0, 0, 0};
    a.MaxCorner = {1, 2, 1};
    ModelBounds b;
    b.MinCorner = {3, -1, 0.5f};
    b.MaxCorner = {4, 1, 2};
    // Each axis is joined by itself: y runs from -1, taken from b, to 2, taken from a.
    const ModelBounds box = UnionBounds(a, b);
    EXPECT_EQ(box.MinCorner, (Vec3f{0, -1, 0}));
    EXPECT_EQ(box.MaxCorner, (Vec3f{4, 2, 2}));
    const SceneModel model = BoxModel(box);
    ASSERT_EQ(model.VertexList.size(), 8u);
    // The corner order is part of the contract: the lowest corner comes first and the highest
    // last.
    EXPECT_EQ(model.VertexList.front(), box.MinCorner);
    EXPECT_EQ(model.VertexList.back(), box.MaxCorner);
}

}  // namespace
}  // namespace kestrin
