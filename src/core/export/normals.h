#pragma once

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
};

// The normals the export writes: read normals turned with the scale unless it is uniform and
// positive, and, when asked for, computed normals (always turned with the scale) for the faces that
// have none, after the read ones. A face that would get a normal of zero length is written flat
// instead. Nothing changes when smooth triangles are off.
struct ExportNormals {
    std::vector<Vec3f> list;           // read, then computed; used only when `own`
    bool own = false;                  // false: the model's own list, as read
    std::vector<FaceShading> shading;  // per face; empty when every face is as read
};

// From the positions as loaded; the model is left as it is.
ExportNormals MakeExportNormals(const SceneModel& model, const ExportFlags& settings,
                                const GeometryTransform& transform, std::string_view sourceName);

}  // namespace kestrin
