#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "export/export_settings.h"
#include "export/geometry_transform.h"
#include "model/scene_model.h"

namespace kestrin {

// One normal per VertexList entry: the sum of the faces around the vertex, each weighted by its
// area, in unit length and pointing to the side the model's own normals point to (the side from
// which the face's corners run counter-clockwise in the OBJ file). Zero where the faces around a
// vertex have no area or cancel out. Faces with fewer than three corners or with a vertex index
// that names no entry add nothing (the geometry writer reports the index).
std::vector<Vec3f> ComputeVertexNormals(const SceneModel& model);

// The normals the export writes, put into the model while the writers run: read normals turned with
// the scale unless it is uniform and positive, and, when asked for, computed normals (always turned
// with the scale) for the faces that have none. A face that would get a normal of zero length is
// written flat instead. Nothing changes when smooth triangles are off. Unless Keep() is called, the
// destructor gives the model its own normals and faces back, so a failed export leaves it as loaded.
class ExportNormals {
public:
    ExportNormals(SceneModel& model, const ExportSettings& settings, const GeometryTransform& transform,
                  std::string_view sourceName);
    ~ExportNormals();
    ExportNormals(const ExportNormals&) = delete;
    ExportNormals& operator=(const ExportNormals&) = delete;

    void Keep() { active_ = false; }

private:
    void Restore() noexcept;

    SceneModel& model_;
    std::vector<Vec3f> normals_;  // the model's own list while the writers use the export's
    bool swapped_ = false;
    bool active_ = true;
    std::vector<std::uint32_t> madeSmooth_;
    std::vector<std::uint32_t> madeFlat_;
    std::vector<std::pair<std::uint64_t, std::int32_t>> cornerNormals_;  // overwritten non-zero indices
};

}  // namespace kestrin
