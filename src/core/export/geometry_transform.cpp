/*
 * Turns the scale and offset texts of the export settings into a numeric transform and carries it
 * through positions and normals. ReadGeometryTransform comes first, and its result goes to
 * ApplyGeometryTransform for moved positions with their bounds, or to CheckGeometryTransform for
 * the range test alone. Normals take their own path: ScaleKeepsNormals tells whether their
 * directions survive the scale as they are, and TransformNormal computes the new direction. A text
 * that is no number, or a coordinate beyond 32-bit range, ends in a usage error.
 */
#include "export/geometry_transform.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "export/setting_fields.h"
#include "text/kestrin_error.h"
#include "text/numbers.h"

namespace kestrin {

namespace {

constexpr std::array<const char*, 3> kAxisNames{"x", "y", "z"};
// ReadGeometryTransform takes entries 0 to 2 as the scale and 3 to 5 as the offset, so the assert
// pins the entry where each triple starts.
static_assert(kGeometryFields[0].geometry == &ExportSettings::ScaleX &&
                  kGeometryFields[3].geometry == &ExportSettings::TranslateX,
              "the scale boxes come first, then the offset boxes");

float BoxValue(const std::string& text, std::string_view box, std::string_view sourceName) {
    // A box of no number would flatten or move the whole model without a word.
    const std::optional<double> number = ParseWholeNumber(text);
    if (!number) {
        throw KestrinError(ErrorKind::Usage, std::string(sourceName), 0,
                           std::string(box) + " \"" + text + "\" is not a number");
    }
    // Tested after narrowing, because a value such as 1e39 is finite as a double and leaves the
    // range only as a float.
    const float value = ToFloat32(*number);
    if (!std::isfinite(value)) {
        throw KestrinError(ErrorKind::Usage, std::string(sourceName), 0,
                           std::string(box) + " \"" + text + "\" is beyond the range of a 32-bit number");
    }
    return value;
}

[[noreturn]] void ThrowPositionOutOfRange(std::size_t vertex, int axis, const GeometryTransform& transform,
                                          std::string_view sourceName) {
    // The index counts from 0 but the message from 1: index 0 is reported as vertex 1.
    std::string message = "vertex " + IntegerText(vertex + 1) + ": its " + kAxisNames[axis] +
                          " leaves the range of a 32-bit number after Translate Geometry " +
                          kAxisNames[axis] + " (" + FormatNumber(transform.Translation[axis], NumberPattern::kSixDecimals) +
                          ") and Scale Geometry " + kAxisNames[axis] + " (" +
                          FormatNumber(transform.Scale[axis], NumberPattern::kSixDecimals) + ")";
    throw KestrinError(ErrorKind::Usage, std::string(sourceName), 0, message);
}

}  // namespace

GeometryTransform ReadGeometryTransform(const ExportSettings& settings, std::string_view sourceName) {
    // The table's order: the scale boxes x, y, z, then the offset boxes.
    std::array<float, 6> values{};
    for (std::size_t i = 0; i < kGeometryFields.size(); ++i) {
        values[i] = BoxValue(settings.*kGeometryFields[i].geometry, kGeometryFields[i].label, sourceName);
    }
    GeometryTransform transform;
    transform.Scale = {values[0], values[1], values[2]};
    transform.Translation = {values[3], values[4], values[5]};
    return transform;
}

TransformedGeometry ApplyGeometryTransform(std::span<const Vec3f> positions, const GeometryTransform& transform,
                                           std::string_view sourceName) {
    TransformedGeometry result;
    // When true, the positions stay empty and the caller has to go on using its own; the bounds
    // are filled either way.
    result.unchanged = transform.Scale == std::array<float, 3>{1, 1, 1} &&
                       transform.Translation == std::array<float, 3>{0, 0, 0};
    if (!result.unchanged) result.positions.resize(positions.size());
    float* minCorner[3] = {&result.bounds.MinCorner.x, &result.bounds.MinCorner.y, &result.bounds.MinCorner.z};
    float* maxCorner[3] = {&result.bounds.MaxCorner.x, &result.bounds.MaxCorner.y, &result.bounds.MaxCorner.z};
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const float in[3] = {positions[i].x, positions[i].y, positions[i].z};
        float out[3];
        for (int k = 0; k < 3; ++k) {
            out[k] = ToFloat32(TransformedCoordinate(in[k], transform, k));
            // Comes before the bounds are touched, and runs for an unchanged transform too, so a
            // position that was already infinite is also reported.
            if (!std::isfinite(out[k])) ThrowPositionOutOfRange(i, k, transform, sourceName);
            if (out[k] < *minCorner[k]) *minCorner[k] = out[k];
            if (out[k] > *maxCorner[k]) *maxCorner[k] = out[k];
        }
        if (!result.unchanged) result.positions[i] = {out[0], out[1], out[2]};
    }
    return result;
}

// Visits vertices and axes in the same order as ApplyGeometryTransform, so both name the same
// first offender, but stores nothing.
void CheckGeometryTransform(std::span<const Vec3f> positions, const GeometryTransform& transform,
                            std::string_view sourceName) {
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const float in[3] = {positions[i].x, positions[i].y, positions[i].z};
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(ToFloat32(TransformedCoordinate(in[k], transform, k)))) ThrowPositionOutOfRange(i, k, transform, sourceName);
        }
    }
}

// Only an equal, positive scale qualifies: {2, 2, 2} does, while {-1, -1, -1} does not, since
// TransformNormal reverses the normal there. The offset never matters to a direction.
bool ScaleKeepsNormals(const GeometryTransform& transform) {
    const std::array<float, 3>& s = transform.Scale;
    return s[0] > 0 && s[0] == s[1] && s[1] == s[2];
}

Vec3f TransformNormal(const Vec3f& normal, const GeometryTransform& transform) {
    const double sx = transform.Scale[0], sy = transform.Scale[1], sz = transform.Scale[2];
    // The cofactors are the inverse transpose times the determinant: no division, so a zero scale
    // still gives the direction of the flattened surface. The determinant's sign keeps the normal
    // on its side of the surface under a mirroring.
    const double determinant = sx * sy * sz;
    const double sign = determinant < 0 ? -1 : 1;
    // With scale {2, 1, 1} the normal (0.6, 0.8, 0) becomes (0.6, 1.6, 0), and about (0.351,
    // 0.936, 0) at unit length: stretching along x tilts it towards y.
    const double n[3] = {sign * normal.x * sy * sz, sign * normal.y * sx * sz, sign * normal.z * sx * sy};
    // Scaled down first, so squaring cannot overflow.
    const double largest = std::max({std::fabs(n[0]), std::fabs(n[1]), std::fabs(n[2])});
    // Two zero scales, or a zero normal, make all three products 0; leaving here avoids dividing
    // by that.
    if (!(largest > 0) || !std::isfinite(largest)) return {};
    const double m[3] = {n[0] / largest, n[1] / largest, n[2] / largest};
    const double length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    return {ToFloat32(m[0] / length), ToFloat32(m[1] / length), ToFloat32(m[2] / length)};
}

}  // namespace kestrin
