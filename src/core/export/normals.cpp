#include "core/export/normals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/export/face_fan.h"

#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"

namespace kestrin {

namespace {

using Sum = std::array<double, 3>;

bool IsZero(const Vec3f& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

bool ValidIndex(std::int32_t index, std::size_t size) { return index >= 1 && static_cast<std::size_t>(index) <= size; }

// Corners out of the model's corner array are left to the writer to report.
bool CornersInRange(const SceneModel& model, const FaceRecord& face) {
    const std::size_t count = model.Corners.size();
    return face.FirstCorner <= count && face.CornerCount <= count - face.FirstCorner;
}

// Twice the face's vector area, pointing to the side the model's own normals point to; false for a
// face that adds nothing: fewer than three corners or a vertex index that names no entry.
bool FaceArea(const SceneModel& model, const FaceRecord& face, Sum& area) {
    const std::size_t vertexCount = model.VertexList.size();
    if (face.CornerCount < 3 || !CornersInRange(model, face)) return false;
    const std::span<const Corner> corners = model.CornersOf(face);
    for (const Corner& corner : corners) {
        if (!ValidIndex(corner.Vertex, vertexCount)) return false;
    }
    // The fan's cross products add up to twice the face's vector area, whatever its shape.
    const Vec3f& p0 = model.VertexList[static_cast<std::size_t>(corners[0].Vertex) - 1];
    area = {0, 0, 0};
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
    return true;
}

void Add(Sum& sum, const Sum& more) {
    for (int k = 0; k < 3; ++k) sum[k] += more[k];
}

// Scaled into float range first; TransformNormal with the identity brings it to unit length. Zero
// where the sum has no direction.
Vec3f UnitOf(const Sum& sum) {
    const double largest = std::max({std::fabs(sum[0]), std::fabs(sum[1]), std::fabs(sum[2])});
    if (!(largest > 0) || !std::isfinite(largest)) return {};
    return TransformNormal({static_cast<float>(sum[0] / largest), static_cast<float>(sum[1] / largest),
                            static_cast<float>(sum[2] / largest)},
                           GeometryTransform{});
}

void RefuseIfTooMany(std::size_t normals, std::string_view sourceName) {
    if (normals > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw KestrinError(ErrorKind::Usage, std::string(sourceName), 0,
                           "the model has too many vertices and normals to compute normals for it");
    }
}

// Marks are made only once some face differs from the file: mostly none does.
class ShadingMarks {
public:
    ShadingMarks(ExportNormals& result, std::size_t faces) : result_(result), faces_(faces) {}
    FaceShading Of(std::size_t f) const { return result_.shading.empty() ? FaceShading::AsRead : result_.shading[f]; }
    void Mark(std::size_t f, FaceShading shading) {
        if (result_.shading.empty()) result_.shading.assign(faces_, FaceShading::AsRead);
        result_.shading[f] = shading;
    }
    // A face made flat has no normals left of its own, and gets made ones like a face without.
    bool NeedsNormals(const FaceRecord& face, std::size_t f) const {
        const FaceShading shading = Of(f);
        return shading == FaceShading::MadeFlat || (face.HasNormals == 0 && shading == FaceShading::AsRead);
    }

private:
    ExportNormals& result_;
    std::size_t faces_;
};

bool AnyFaceWithoutNormals(const SceneModel& model, bool inGroupOnly) {
    for (std::size_t f = 0; f < model.FaceList.size(); ++f) {
        const FaceRecord& face = model.FaceList[f];
        if (face.HasNormals == 0 && face.CornerCount >= 3 && (!inGroupOnly || model.SmoothingGroupOf(f) != 0)) {
            return true;
        }
    }
    return false;
}

// The sum of the faces of one smoothing group around each of its vertices; every face of the
// group adds its area, those with normals of their own too, as the surface is one.
struct GroupSums {
    std::vector<Sum> sums;
    std::vector<std::int32_t> cornerSlots;  // per corner of a face that took part, 1-based; else 0
};

// Where the sum of one vertex in one group is kept. A vertex mostly lies in one group only: the
// first group of each vertex has its place in a list by vertex, the others in a map.
class GroupSlots {
public:
    explicit GroupSlots(std::size_t vertexCount) : firstGroup_(vertexCount, 0), firstSlot_(vertexCount, 0) {}

    // The 1-based place of vertex (1-based, valid) in group (not 0); next is the place a new one takes.
    std::int32_t SlotOf(std::int32_t vertex, std::uint32_t group, std::int32_t next) {
        const auto v = static_cast<std::size_t>(vertex) - 1;
        if (firstGroup_[v] == 0) {
            firstGroup_[v] = group;
            firstSlot_[v] = next;
        }
        if (firstGroup_[v] == group) return firstSlot_[v];
        return others_.try_emplace(static_cast<std::uint64_t>(vertex) << 32 | group, next).first->second;
    }

private:
    std::vector<std::uint32_t> firstGroup_;
    std::vector<std::int32_t> firstSlot_;
    std::unordered_map<std::uint64_t, std::int32_t> others_;
};

GroupSums SumGroups(const SceneModel& model) {
    GroupSums result;
    result.cornerSlots.assign(model.Corners.size(), 0);
    // Mostly one sum per vertex: the list is not copied as it grows.
    result.sums.reserve(model.VertexList.size());
    GroupSlots slots(model.VertexList.size());
    Sum area{};
    for (std::size_t f = 0; f < model.FaceList.size(); ++f) {
        const std::uint32_t group = model.SmoothingGroupOf(f);
        const FaceRecord& face = model.FaceList[f];
        if (group == 0 || !FaceArea(model, face, area)) continue;
        for (std::size_t k = 0; k < face.CornerCount; ++k) {
            const std::int32_t next = static_cast<std::int32_t>(result.sums.size() + 1);
            const std::int32_t slot = slots.SlotOf(model.Corners[face.FirstCorner + k].Vertex, group, next);
            if (slot == next) result.sums.push_back({0, 0, 0});
            Add(result.sums[static_cast<std::size_t>(slot) - 1], area);
            result.cornerSlots[face.FirstCorner + k] = slot;
        }
    }
    return result;
}

// The faces without normals in a smoothing group get the normals of their group, placed after the
// first `base` entries of normals; a face one of whose corners would get a zero normal stays flat.
void AddGroupNormals(const SceneModel& model, const GeometryTransform& transform, std::vector<Vec3f>& normals,
                     ShadingMarks& marks, ExportNormals& result, std::string_view sourceName) {
    GroupSums groups = SumGroups(model);
    const std::size_t base = normals.size();
    RefuseIfTooMany(base + groups.sums.size(), sourceName);
    for (const Sum& sum : groups.sums) normals.push_back(TransformNormal(UnitOf(sum), transform));
    result.cornerNormals = std::move(groups.cornerSlots);
    for (std::size_t f = 0; f < model.FaceList.size(); ++f) {
        const FaceRecord& face = model.FaceList[f];
        if (!marks.NeedsNormals(face, f) || face.CornerCount < 3 || !CornersInRange(model, face)) continue;
        const std::span<std::int32_t> slots(result.cornerNormals.data() + face.FirstCorner, face.CornerCount);
        const bool usable = std::all_of(slots.begin(), slots.end(), [&](std::int32_t slot) {
            return slot != 0 && !IsZero(normals[base + static_cast<std::size_t>(slot) - 1]);
        });
        if (!usable) continue;
        for (std::int32_t& slot : slots) slot += static_cast<std::int32_t>(base);
        marks.Mark(f, FaceShading::Grouped);
        ++result.groupedFaces;
    }
}

// Read normals turned by the scale; a face one of whose normals turns to zero is made flat.
void TurnReadNormals(const SceneModel& model, const GeometryTransform& transform, std::vector<Vec3f>& normals,
                     ShadingMarks& marks) {
    for (Vec3f& normal : normals) normal = TransformNormal(normal, transform);
    for (std::size_t f = 0; f < model.FaceList.size(); ++f) {
        const FaceRecord& face = model.FaceList[f];
        if (face.HasNormals == 0 || !CornersInRange(model, face)) continue;
        for (const Corner& corner : model.CornersOf(face)) {
            if (ValidIndex(corner.Normal, normals.size()) &&
                IsZero(normals[static_cast<std::size_t>(corner.Normal) - 1])) {
                marks.Mark(f, FaceShading::MadeFlat);
                break;
            }
        }
    }
}

// Computed normals for the faces still without, one per vertex after the read ones.
void AddComputedNormals(const SceneModel& model, const GeometryTransform& transform, std::vector<Vec3f>& normals,
                        ShadingMarks& marks) {
    const std::size_t base = normals.size();
    const std::vector<Vec3f> computed = ComputeVertexNormals(model);
    normals.reserve(base + computed.size());
    for (const Vec3f& normal : computed) normals.push_back(TransformNormal(normal, transform));
    for (std::size_t f = 0; f < model.FaceList.size(); ++f) {
        const FaceRecord& face = model.FaceList[f];
        if (!marks.NeedsNormals(face, f) || face.CornerCount < 3 || !CornersInRange(model, face)) continue;
        bool usable = true;
        for (const Corner& corner : model.CornersOf(face)) {
            usable = usable && ValidIndex(corner.Vertex, computed.size()) &&
                     !IsZero(normals[base + static_cast<std::size_t>(corner.Vertex) - 1]);
        }
        if (!usable) continue;  // stays flat: a zero normal would shade it wrongly
        marks.Mark(f, FaceShading::Computed);
    }
}

}  // namespace

std::vector<Vec3f> ComputeVertexNormals(const SceneModel& model) {
    const std::size_t vertexCount = model.VertexList.size();
    std::vector<Sum> sums(vertexCount, {0, 0, 0});
    Sum area{};
    for (const FaceRecord& face : model.FaceList) {
        if (!FaceArea(model, face, area)) continue;
        for (const Corner& corner : model.CornersOf(face)) Add(sums[static_cast<std::size_t>(corner.Vertex) - 1], area);
    }
    std::vector<Vec3f> normals(vertexCount);
    for (std::size_t i = 0; i < vertexCount; ++i) normals[i] = UnitOf(sums[i]);
    return normals;
}

ExportNormals MakeExportNormals(const SceneModel& model, const ExportFlags& settings,
                                const GeometryTransform& transform, std::string_view sourceName) {
    ExportNormals result;
    if (!settings.SmoothTriangles) return result;  // no normal is written
    const bool turnRead = !ScaleKeepsNormals(transform);
    const bool compute = settings.ComputeNormals && AnyFaceWithoutNormals(model, false);
    const bool group = settings.GroupNormals && !model.SmoothingGroups.empty() && AnyFaceWithoutNormals(model, true);
    if (!turnRead && !compute && !group) return result;
    if (compute) RefuseIfTooMany(model.NormalList.size() + model.VertexList.size(), sourceName);

    ShadingMarks marks(result, model.FaceList.size());
    std::vector<Vec3f> normals = model.NormalList;
    if (turnRead) TurnReadNormals(model, transform, normals, marks);
    // The writers find a computed normal by its vertex after the read ones, a grouped one through
    // its corner: the grouped go last, but are given first, and the computed fill what they leave.
    std::vector<Vec3f> grouped;
    if (group) AddGroupNormals(model, transform, grouped, marks, result, sourceName);
    if (compute) AddComputedNormals(model, transform, normals, marks);
    if (group) {
        const std::size_t base = normals.size();
        RefuseIfTooMany(base + grouped.size(), sourceName);
        normals.insert(normals.end(), grouped.begin(), grouped.end());
        for (std::size_t f = 0; f < model.FaceList.size(); ++f) {
            if (marks.Of(f) != FaceShading::Grouped) continue;
            const FaceRecord& face = model.FaceList[f];
            for (std::size_t k = 0; k < face.CornerCount; ++k) {
                result.cornerNormals[face.FirstCorner + k] += static_cast<std::int32_t>(base);
            }
        }
    }
    result.list = std::move(normals);
    result.own = true;
    return result;
}

}  // namespace kestrin
