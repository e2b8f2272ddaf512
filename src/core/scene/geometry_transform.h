#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "core/model/scene_model.h"

namespace kestrin {

// The Geometry page's boxes as numbers, in the order x, y, z.
struct GeometryTransform {
    std::array<float, 3> Scale{1, 1, 1};        // Edit4, Edit5, Edit6
    std::array<float, 3> Translation{0, 0, 0};  // Edit8, Edit9, Edit7
};

// One coordinate of a position on axis (0 x, 1 y, 2 z): translated, then scaled, both in double.
// The one formula of the transform: the export rounds it to float once, framing keeps the double.
inline double TransformedCoordinate(float value, const GeometryTransform& transform, int axis) {
    return (static_cast<double>(value) + transform.Translation[axis]) * transform.Scale[axis];
}

struct TransformedGeometry {
    std::vector<Vec3f> positions;  // empty when unchanged
    ModelBounds bounds;
    bool unchanged = false;  // scale 1 and offset 0: the positions as they were
};

// Each position translated, then scaled, about the origin, into a new list (the model keeps its own
// positions, so a failed export leaves it as loaded); bounds widen from their start values. Scale 1
// and offset 0 on every axis copy nothing, since a figure's positions are a large part of its
// memory. A result beyond the 32-bit range throws KestrinError naming the vertex and the boxes of
// its axis.
TransformedGeometry ApplyGeometryTransform(std::span<const Vec3f> positions, const GeometryTransform& transform,
                                           std::string_view sourceName);

// The refusal of ApplyGeometryTransform, without making the new list.
void CheckGeometryTransform(std::span<const Vec3f> positions, const GeometryTransform& transform,
                            std::string_view sourceName);

// True when the scale is one positive number on all three axes: normals keep their directions, and
// read normals are written exactly as read.
bool ScaleKeepsNormals(const GeometryTransform& transform);

// A normal under the scale: the inverse transpose of the scale (the translation does not turn a
// surface), in unit length. Zero when the result has no direction (the normal was zero, or the
// scale flattens the surface along it).
Vec3f TransformNormal(const Vec3f& normal, const GeometryTransform& transform);

}  // namespace kestrin
