#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "core/model/scene_model.h"

namespace kestrin::test {

// Two models field by field (faces have no ==): the lists, the faces and the corner total.
inline void ExpectSameModel(const SceneModel& actual, const SceneModel& expected) {
    EXPECT_EQ(actual.VertexList, expected.VertexList);
    EXPECT_EQ(actual.NormalList, expected.NormalList);
    EXPECT_EQ(actual.TexCoordList, expected.TexCoordList);
    EXPECT_EQ(actual.MaterialList, expected.MaterialList);
    EXPECT_EQ(actual.GroupList, expected.GroupList);
    EXPECT_EQ(actual.Corners, expected.Corners);
    EXPECT_EQ(actual.SmoothingGroups, expected.SmoothingGroups);
    EXPECT_EQ(actual.CornerTotal, expected.CornerTotal);
    ASSERT_EQ(actual.FaceList.size(), expected.FaceList.size());
    for (std::size_t i = 0; i < actual.FaceList.size(); ++i) {
        const FaceRecord& a = actual.FaceList[i];
        const FaceRecord& e = expected.FaceList[i];
        EXPECT_EQ(a.FirstCorner, e.FirstCorner) << "face " << i;
        EXPECT_EQ(a.CornerCount, e.CornerCount) << "face " << i;
        EXPECT_EQ(a.Group, e.Group) << "face " << i;
        EXPECT_EQ(a.HasTexCoords, e.HasTexCoords) << "face " << i;
        EXPECT_EQ(a.HasNormals, e.HasNormals) << "face " << i;
    }
}

// Everything an export could leave changed in a loaded model: the same, and its bounds and library.
inline void ExpectAsLoaded(const SceneModel& model, const SceneModel& loaded) {
    ExpectSameModel(model, loaded);
    EXPECT_EQ(model.Bounds.MinCorner, loaded.Bounds.MinCorner);
    EXPECT_EQ(model.Bounds.MaxCorner, loaded.Bounds.MaxCorner);
    EXPECT_EQ(model.MaterialLibraryFile, loaded.MaterialLibraryFile);
}

}  // namespace kestrin::test
