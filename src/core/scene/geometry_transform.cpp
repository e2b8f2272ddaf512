/*
 * Moves and scales a model's vertices and turns its normals to match. ApplyGeometryTransform and
 * CheckGeometryTransform both put each vertex through Transformed and gather one in-range flag
 * over the whole list; when it fails, ThrowFirstOutOfRange repeats the work to name the vertex.
 * ScaleKeepsNormals tells whether normals can stay as read, and TransformNormal computes them
 * where they cannot. No state is kept between calls.
 */
#include "core/scene/geometry_transform.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"

namespace kestrin {

namespace {

constexpr std::array<const char*, 3> kAxisNames{"x", "y", "z"};

[[noreturn]] void ThrowPositionOutOfRange(std::size_t vertex, int axis, const GeometryTransform& transform,
                                          std::string_view sourceName) {
    // The index counts from 0 and the message from 1, so index 0 is reported as vertex 1.
    std::string message = "vertex " + IntegerText(vertex + 1) + ": its " + kAxisNames[axis] +
                          " leaves the range of a 32-bit number after Translate Geometry " + kAxisNames[axis] + " (" +
                          FormatNumber(transform.Translation[axis], NumberPattern::kSixDecimals) +
                          ") and Scale Geometry " + kAxisNames[axis] + " (" +
                          FormatNumber(transform.Scale[axis], NumberPattern::kSixDecimals) + ")";
    throw KestrinError(ErrorKind::Usage, std::string(sourceName), 0, message);
}

// One position's three coordinates after the transform, each rounded to float once.
std::array<float, 3> Transformed(const Vec3f& position, const GeometryTransform& transform) {
    return {ToFloat32(TransformedCoordinate(position.x, transform, 0)),
            ToFloat32(TransformedCoordinate(position.y, transform, 1)),
            ToFloat32(TransformedCoordinate(position.z, transform, 2))};
}

// The loops below run to the end without a branch out, which lets them vectorize; a refusal is rare
// and finds its vertex again here.
[[noreturn]] void ThrowFirstOutOfRange(std::span<const Vec3f> positions, const GeometryTransform& transform,
                                       std::string_view sourceName) {
    // Goes in list order, and x before y before z, so the same input names the same vertex and
    // axis each time.
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const std::array<float, 3> out = Transformed(positions[i], transform);
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(out[k])) ThrowPositionOutOfRange(i, k, transform, sourceName);
        }
    }
    // Reached only if this scan disagreed with the caller's flag. Both use Transformed and the
    // same finite test, so keep them alike; the throw also keeps the promise of [[noreturn]].
    throw KestrinError(ErrorKind::Usage, std::string(sourceName), 0, "internal error: no vertex out of range");
}

}  // namespace

TransformedGeometry ApplyGeometryTransform(std::span<const Vec3f> positions, const GeometryTransform& transform,
                                           std::string_view sourceName) {
    TransformedGeometry result;
    // An exact comparison: a scale of 1.001 on one axis already makes a new list. When this is
    // true, positions stays empty and the caller has to use its own.
    result.unchanged =
        transform.Scale == std::array<float, 3>{1, 1, 1} && transform.Translation == std::array<float, 3>{0, 0, 0};
    if (!result.unchanged) result.positions.resize(positions.size());
    // Widening starts from the values a fresh ModelBounds holds, so an empty list gives those
    // back.
    const Vec3f start = result.bounds.MinCorner;
    const Vec3f end = result.bounds.MaxCorner;
    float low[3] = {start.x, start.y, start.z};
    float high[3] = {end.x, end.y, end.z};
    bool inRange = true;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const std::array<float, 3> out = Transformed(positions[i], transform);
        for (int k = 0; k < 3; ++k) {
            // A bitwise & has no short cut, unlike &&, so the loop stays free of branches.
            inRange = inRange & std::isfinite(out[k]);
            // A NaN fails both comparisons and leaves the bounds alone; the flag above still
            // records it.
            low[k] = out[k] < low[k] ? out[k] : low[k];
            high[k] = out[k] > high[k] ? out[k] : high[k];
        }
        // An unchanged model still runs through the loop, for its bounds and the range check.
        if (!result.unchanged) result.positions[i] = {out[0], out[1], out[2]};
    }
    if (!inRange) ThrowFirstOutOfRange(positions, transform, sourceName);
    result.bounds.MinCorner = {low[0], low[1], low[2]};
    result.bounds.MaxCorner = {high[0], high[1], high[2]};
    return result;
}

void CheckGeometryTransform(std::span<const Vec3f> positions, const GeometryTransform& transform,
                            std::string_view sourceName) {
    bool inRange = true;
    for (const Vec3f& position : positions) {
        const std::array<float, 3> out = Transformed(position, transform);
        inRange = inRange & std::isfinite(out[0]) & std::isfinite(out[1]) & std::isfinite(out[2]);
    }
    if (!inRange) ThrowFirstOutOfRange(positions, transform, sourceName);
}

bool ScaleKeepsNormals(const GeometryTransform& transform) {
    const std::array<float, 3>& s = transform.Scale;
    // A uniform negative scale is left out because it mirrors the model: under -1 on all axes
    // TransformNormal reverses the normal.
    return s[0] > 0 && s[0] == s[1] && s[1] == s[2];
}

Vec3f TransformNormal(const Vec3f& normal, const GeometryTransform& transform) {
    const double sx = transform.Scale[0], sy = transform.Scale[1], sz = transform.Scale[2];
    // The cofactors are the inverse transpose times the determinant: no division, so a zero scale
    // still gives the direction of the flattened surface. The determinant's sign keeps the normal
    // on its side of the surface under a mirroring.
    const double determinant = sx * sy * sz;
    // A determinant of 0, from a flattened axis, counts as positive.
    const double sign = determinant < 0 ? -1 : 1;
    // With scale (2,1,1) the normal (0.6,0.8,0) becomes (0.6,1.6,0), about (0.351,0.936,0) in unit
    // length: stretching along x turns it away from x.
    const double n[3] = {sign * normal.x * sy * sz, sign * normal.y * sx * sz, sign * normal.z * sx * sy};
    // Scaled down first, so squaring cannot overflow.
    const double largest = std::max({std::fabs(n[0]), std::fabs(n[1]), std::fabs(n[2])});
    // Keeps the divisions below from dividing by 0. The normal (1,0,0) under scale (1,0,1) ends
    // here, as all three products are 0.
    if (!(largest > 0) || !std::isfinite(largest)) return {};
    const double m[3] = {n[0] / largest, n[1] / largest, n[2] / largest};
    // The largest part of m is 1 in size, so the length lies between 1 and the square root of 3.
    const double length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    return {ToFloat32(m[0] / length), ToFloat32(m[1] / length), ToFloat32(m[2] / length)};
}

}  // namespace kestrin
