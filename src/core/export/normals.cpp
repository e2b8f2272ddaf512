#include "core/export/normals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <utility>

#include "core/export/face_fan.h"

#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"

namespace kestrin {

namespace {

bool IsZero(const Vec3f& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

bool ValidIndex(std::int32_t index, std::size_t size) { return index >= 1 && static_cast<std::size_t>(index) <= size; }

// Corners out of the model's corner array are left to the writer to report.
bool CornersInRange(const SceneModel& model, const FaceRecord& face) {
    const std::size_t count = model.Corners.size();
    return face.FirstCorner <= count && face.CornerCount <= count - face.FirstCorner;
}

}  // namespace

std::vector<Vec3f> ComputeVertexNormals(const SceneModel& model) {
    const std::size_t vertexCount = model.VertexList.size();
    std::vector<std::array<double, 3>> sums(vertexCount, {0, 0, 0});
    for (const FaceRecord& face : model.FaceList) {
        if (face.CornerCount < 3 || !CornersInRange(model, face)) continue;
        const std::span<const Corner> corners = model.CornersOf(face);
        bool valid = true;
        for (const Corner& corner : corners) valid = valid && ValidIndex(corner.Vertex, vertexCount);
        if (!valid) continue;
        // The fan's cross products add up to twice the face's vector area, whatever its shape.
        const Vec3f& p0 = model.VertexList[static_cast<std::size_t>(corners[0].Vertex) - 1];
        double area[3] = {0, 0, 0};
        for (const FanTriangle& triangle : FaceFan(corners.size())) {
            const Vec3f& p1 = model.VertexList[static_cast<std::size_t>(corners[triangle.corner[1]].Vertex) - 1];
            const Vec3f& p2 = model.VertexList[static_cast<std::size_t>(corners[triangle.corner[2]].Vertex) - 1];
            const double a[3] = {double{p1.x} - p0.x, double{p1.y} - p0.y, double{p1.z} - p0.z};
            const double b[3] = {double{p2.x} - p0.x, double{p2.y} - p0.y, double{p2.z} - p0.z};
            // b x a, not a x b: the stored order of the components mirrors the file's, so the
            // corners that run counter-clockwise there run clockwise here.
            area[0] += b[1] * a[2] - b[2] * a[1];
            area[1] += b[2] * a[0] - b[0] * a[2];
            area[2] += b[0] * a[1] - b[1] * a[0];
        }
        for (const Corner& corner : corners) {
            std::array<double, 3>& sum = sums[static_cast<std::size_t>(corner.Vertex) - 1];
            for (int k = 0; k < 3; ++k) sum[k] += area[k];
        }
    }
    std::vector<Vec3f> normals(vertexCount);
    const GeometryTransform identity;
    for (std::size_t i = 0; i < vertexCount; ++i) {
        // Scaled into float range first; TransformNormal with the identity brings it to unit length.
        const std::array<double, 3>& sum = sums[i];
        const double largest = std::max({std::fabs(sum[0]), std::fabs(sum[1]), std::fabs(sum[2])});
        if (!(largest > 0) || !std::isfinite(largest)) continue;
        normals[i] = TransformNormal({static_cast<float>(sum[0] / largest), static_cast<float>(sum[1] / largest),
                                      static_cast<float>(sum[2] / largest)},
                                     identity);
    }
    return normals;
}

ExportNormals MakeExportNormals(const SceneModel& model, const ExportFlags& settings,
                                const GeometryTransform& transform, std::string_view sourceName) {
    ExportNormals result;
    if (!settings.SmoothTriangles) return result;  // no normal is written
    const bool turnRead = !ScaleKeepsNormals(transform);
    bool compute = false;
    if (settings.ComputeNormals) {
        for (const FaceRecord& face : model.FaceList) {
            if (face.HasNormals == 0 && face.CornerCount >= 3) {
                compute = true;
                break;
            }
        }
    }
    if (!turnRead && !compute) return result;
    const std::size_t base = model.NormalList.size();
    if (compute &&
        base + model.VertexList.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw KestrinError(ErrorKind::Usage, std::string(sourceName), 0,
                           "the model has too many vertices and normals to compute normals for it");
    }

    // Marks are made only once some face differs from the file: mostly none does.
    auto shadingOf = [&](std::size_t f) { return result.shading.empty() ? FaceShading::AsRead : result.shading[f]; };
    auto mark = [&](std::size_t f, FaceShading shading) {
        if (result.shading.empty()) result.shading.assign(model.FaceList.size(), FaceShading::AsRead);
        result.shading[f] = shading;
    };
    std::vector<Vec3f> normals = model.NormalList;
    if (turnRead) {
        for (Vec3f& normal : normals) normal = TransformNormal(normal, transform);
        for (std::size_t f = 0; f < model.FaceList.size(); ++f) {
            const FaceRecord& face = model.FaceList[f];
            if (face.HasNormals == 0 || !CornersInRange(model, face)) continue;
            for (const Corner& corner : model.CornersOf(face)) {
                if (ValidIndex(corner.Normal, normals.size()) &&
                    IsZero(normals[static_cast<std::size_t>(corner.Normal) - 1])) {
                    mark(f, FaceShading::MadeFlat);
                    break;
                }
            }
        }
    }
    if (compute) {
        std::vector<Vec3f> computed = ComputeVertexNormals(model);
        normals.reserve(base + computed.size());
        for (const Vec3f& normal : computed) normals.push_back(TransformNormal(normal, transform));
        for (std::size_t f = 0; f < model.FaceList.size(); ++f) {
            const FaceRecord& face = model.FaceList[f];
            // A face made flat has no normals left of its own, and gets computed ones like a face without.
            const bool ownNormals = face.HasNormals != 0 && shadingOf(f) == FaceShading::AsRead;
            if (ownNormals || face.CornerCount < 3 || !CornersInRange(model, face)) continue;
            bool usable = true;
            for (const Corner& corner : model.CornersOf(face)) {
                usable = usable && ValidIndex(corner.Vertex, computed.size()) &&
                         !IsZero(normals[base + static_cast<std::size_t>(corner.Vertex) - 1]);
            }
            if (!usable) continue;  // stays flat: a zero normal would shade it wrongly
            mark(f, FaceShading::Computed);
        }
    }
    result.list = std::move(normals);
    result.own = true;
    return result;
}

}  // namespace kestrin
