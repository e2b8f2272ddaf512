/*
 * Tests how the scale and translate boxes change a model's vertices and bounds. SettingsWith puts
 * the box texts into export settings, ReadGeometryTransform turns them into numbers or refuses
 * them, and ApplyGeometryTransform computes the new positions and their bounds. A transform that
 * changes nothing returns no positions, just a flag, so PositionsAfter falls back to the input
 * list. Failures are expected as usage errors that name the box, and for a computed position the
 * vertex too.
 */
#include "core/scene/geometry_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/export/plan_boxes.h"
#include "core/text/kestrin_error.h"
#include "support/expect_error.h"

namespace kestrin {
namespace {

// Holds the texts as typed. The cases fill it by position, the three scales first and then the
// three translations, so reordering the fields would silently change their meaning.
struct Boxes {
    const char* scaleX;
    const char* scaleY;
    const char* scaleZ;
    const char* translateX;  // Edit8
    const char* translateY;  // Edit9
    const char* translateZ;  // Edit7
};

ExportSettings SettingsWith(const Boxes& boxes) {
    ExportSettings settings;
    settings.ScaleX = boxes.scaleX;
    settings.ScaleY = boxes.scaleY;
    settings.ScaleZ = boxes.scaleZ;
    settings.TranslateX = boxes.translateX;
    settings.TranslateY = boxes.translateY;
    settings.TranslateZ = boxes.translateZ;
    return settings;
}

// Reads the boxes first and applies them second; either step may throw. The file name goes to both
// because their errors name the model file.
TransformedGeometry Transform(const Boxes& boxes, const std::vector<Vec3f>& positions) {
    return ApplyGeometryTransform(positions, ReadGeometryTransform(SettingsWith(boxes), "man.obj"), "man.obj");
}

// What the writers see: the new list, or the model's own when nothing moved.
std::vector<Vec3f> PositionsAfter(const Boxes& boxes, const std::vector<Vec3f>& positions) {
    TransformedGeometry result = Transform(boxes, positions);
    // The flag and an empty list belong together. A caller that read positions without looking at
    // the flag would take an unchanged model for one with no vertices.
    if (result.unchanged) {
        EXPECT_TRUE(result.positions.empty()) << "an unchanged model is copied";
        return positions;
    }
    return result.positions;
}

// The result is (value + translate) * scale: 1 with translate 5 and scale 2 gives 12, where
// scaling first would give 7. With separate boxes, (1+1)*2, (1+2)*3 and (1+3)*4 give 4, 9 and 16,
// so a mix-up of axes shows.
TEST(GeometryTransformTest, TranslatesThenScalesEachAxisByItsBoxes) {
    struct Case {
        const char* what;
        Boxes boxes;
        Vec3f in;
        Vec3f expected;
    };
    // clang-format off
    const Case cases[] = {
        {"defaults change nothing", {"1.0", "1.0", "1.0", "0.0", "0.0", "0.0"}, {1.5f, -2, 3}, {1.5f, -2, 3}},
        {"translate first, then scale", {"2", "1", "1", "5", "0", "0"}, {1, 1, 1}, {12, 1, 1}},
        {"Edit7 moves z", {"1", "1", "1", "0", "0", "5"}, {1, 1, 1}, {1, 1, 6}},
        {"each axis its own boxes", {"2", "3", "4", "1", "2", "3"}, {1, 1, 1}, {4, 9, 16}},
        {"negative scale mirrors", {"-1", "1", "-2", "0", "0", "0"}, {1, 2, 3}, {-1, 2, -6}},
        {"blanks around a number", {" 2", "1\t", "1", " 1e1 ", "0", "0"}, {1, 1, 1}, {22, 1, 1}},
        // In float arithmetic 0.1 + 0.7 rounds before the product and gives 2.40000010.
        {"sum and product in double, rounded once", {"3", "1", "1", "0.7", "0", "0"}, {0.1f, 0, 0},
         {2.3999998569488525f, 0, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::vector<Vec3f> result = PositionsAfter(c.boxes, {c.in});
        ASSERT_EQ(result.size(), 1u);
        // Compared exactly, because one case depends on the last bit. With 0.1 and 0.7 held as
        // 32-bit floats, their sum in double is 0.79999999 and three times that is 2.39999997,
        // which is nearer to the float 2.39999986 than to 2.40000010.
        EXPECT_EQ(result[0], c.expected) << c.what << ": got " << result[0].x << "," << result[0].y << ","
                                         << result[0].z;
    }
}

TEST(GeometryTransformTest, BoundsAreTheSmallestAndLargestTransformedValues) {
    const std::vector<Vec3f> positions{{1, -4, 0.5f}, {3, 2, -0.5f}, {-2, 6, 0}};
    // Bounds are filled in even when the positions are left out as unchanged. Each axis is taken
    // by itself, so the lower corner mixes x from the third vertex, y from the first and z from
    // the second.
    const TransformedGeometry plain = Transform({"1.0", "1.0", "1.0", "0.0", "0.0", "0.0"}, positions);
    EXPECT_EQ(PositionsAfter({"1.0", "1.0", "1.0", "0.0", "0.0", "0.0"}, positions), positions);
    EXPECT_EQ(plain.bounds.MinCorner, (Vec3f{-2, -4, -0.5f}));
    EXPECT_EQ(plain.bounds.MaxCorner, (Vec3f{3, 6, 0.5f}));

    // Mirrored, the smaller value stays the minimum.
    const TransformedGeometry mirrored = Transform({"-1", "1", "1", "0", "0", "0"}, positions);
    // The x values 1, 3 and -2 become -1, -3 and 2. Scaling the old corners without sorting them
    // again would give a minimum of 2 and a maximum of -3.
    EXPECT_EQ(mirrored.bounds.MinCorner.x, -3);
    EXPECT_EQ(mirrored.bounds.MaxCorner.x, 2);
}

TEST(GeometryTransformTest, OneVertexIsBothCornersAndEmptyListKeepsStartValues) {
    const TransformedGeometry one = Transform({"1", "1", "1", "0", "0", "0"}, {{2, -3, 4}});
    EXPECT_EQ(one.bounds.MinCorner, (Vec3f{2, -3, 4}));
    EXPECT_EQ(one.bounds.MaxCorner, (Vec3f{2, -3, 4}));

    // With no vertex to replace them, the start values remain as they are, minimum above maximum,
    // and the scale of 2 and translation of 1 do not touch them.
    const TransformedGeometry empty = Transform({"2", "2", "2", "1", "1", "1"}, {});
    EXPECT_TRUE(empty.positions.empty());
    EXPECT_EQ(empty.bounds.MinCorner, (Vec3f{1e10f, 1e10f, 1e10f}));
    EXPECT_EQ(empty.bounds.MaxCorner, (Vec3f{-1e10f, -1e10f, -1e10f}));
}

// A box of no number would flatten or move the model without a word; one beyond the float range
// cannot be written.
TEST(GeometryTransformTest, BoxOfNoNumberOrBeyondFloatRangeIsRefusedNamingTheBox) {
    // Each case has one bad box among five good ones, so the name in the message must be the right
    // one. Trailing text and a decimal comma are refused rather than read up to the first odd
    // character.
    struct Case {
        Boxes boxes;
        const char* box;
    };
    // clang-format off
    const Case cases[] = {
        {{"", "1", "1", "0", "0", "0"}, "Scale Geometry x \"\" is not a number"},
        {{"1", "abc", "1", "0", "0", "0"}, "Scale Geometry y \"abc\" is not a number"},
        {{"1", "1", "2x", "0", "0", "0"}, "Scale Geometry z \"2x\" is not a number"},
        {{"1", "1", "1", "1e1 m", "0", "0"}, "Translate Geometry x \"1e1 m\" is not a number"},
        {{"1", "1", "1", "0", "1,5", "0"}, "Translate Geometry y \"1,5\" is not a number"},
        {{"1e39", "1", "1", "0", "0", "0"}, "Scale Geometry x"},
        {{"1", "1", "-4e38", "0", "0", "0"}, "Scale Geometry z"},
        {{"1", "1", "1", "0", "1e400", "0"}, "Translate Geometry y"},
        {{"1", "1", "1", "0", "0", "-1e39"}, "Translate Geometry z"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const KestrinError error =
            test::ExpectError(ErrorKind::Usage, [&] { ReadGeometryTransform(SettingsWith(c.boxes), "man.obj"); });
        EXPECT_EQ(error.File(), "man.obj");
        EXPECT_NE(error.Message().find(c.box), std::string::npos) << error.what();
    }
    // The largest float is still a float.
    EXPECT_NO_THROW(ReadGeometryTransform(SettingsWith({"3.4e38", "1", "1", "0", "0", "0"}), "man.obj"));
}

// Both inputs fit a float, but 1e10 * 1e30 is 1e40, past the limit of about 3.4e38, so this can be
// found only while computing. Vertices are counted from 1, and both boxes of the axis are named
// since either may be the cause.
TEST(GeometryTransformTest, PositionLeavingFloatRangeIsRefusedNamingVertexAndBoxes) {
    const std::vector<Vec3f> positions{{1, 1, 1}, {1, 1e10f, 1}};
    const KestrinError error = test::ExpectError(ErrorKind::Usage, [&] {
        Transform({"1", "1e30", "1", "0", "0", "0"}, positions);
    });
    const std::string& message = error.Message();
    EXPECT_NE(message.find("vertex 2"), std::string::npos) << message;
    EXPECT_NE(message.find("Scale Geometry y"), std::string::npos) << message;
    EXPECT_NE(message.find("Translate Geometry y"), std::string::npos) << message;

    const std::vector<Vec3f> notANumber{{std::numeric_limits<float>::quiet_NaN(), 0, 0}};
    // Boxes that change nothing do not skip the check: a NaN already in the model is refused too.
    EXPECT_THROW(Transform({"1", "1", "1", "0", "0", "0"}, notANumber), KestrinError);
}

}  // namespace
}  // namespace kestrin
