#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/export/export_settings.h"
#include "core/model/scene_model.h"
#include "core/scene/geometry_transform.h"

namespace kestrin {

// One normal per VertexList entry: the sum of the faces around the vertex, each weighted by its
// area, in unit length and pointing to the side the model's own normals point to (the side from
// which the face's corners run counter-clockwise in the OBJ file). Zero where the faces around a
// vertex have no area or cancel out. Faces with fewer than three corners or with a vertex index
// that names no entry add nothing (the geometry writer reports the index).
std::vector<Vec3f> ComputeVertexNormals(const SceneModel& model);

// How a face is shaded in the export, beside what the file gave it.
enum class FaceShading : std::uint8_t {
    AsRead,    // smooth when it has normals, with the normals it names
    Computed,  // smooth, with the computed normal of each corner's vertex
    MadeFlat,  // had normals, but one of them turned to zero length under the scale
    Grouped,   // smooth, each corner with the normal of its vertex over the face's smoothing group
};

// The normals the export writes: read normals turned with the scale unless it is uniform and
// positive; with GroupNormals, for the faces without normals in a smoothing group, the normals of
// their group; when asked for, computed normals for the faces still without, after the others (the
// made ones always turned with the scale). A face that would get a normal of zero length is written
// flat instead. Nothing changes when smooth triangles are off.
struct ExportNormals {
    std::vector<Vec3f> list;           // read, then grouped, then computed; used only when `own`
    bool own = false;                  // false: the model's own list, as read
    std::vector<FaceShading> shading;  // per face; empty when every face is as read
    // Per entry of the model's corner array, the 1-based entry of list a Grouped face's corner takes;
    // empty without such faces.
    std::vector<std::int32_t> cornerNormals;
    std::size_t groupedFaces = 0;  // faces made smooth by their smoothing group
};

// From the positions as loaded; the model is left as it is.
ExportNormals MakeExportNormals(const SceneModel& model, const ExportFlags& settings,
                                const GeometryTransform& transform, std::string_view sourceName);

}  // namespace kestrin
