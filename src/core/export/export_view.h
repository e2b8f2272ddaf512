#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/export/normals.h"
#include "core/model/scene_model.h"
#include "core/scene/geometry_transform.h"

namespace kestrin {

// What the writers read of a loaded model, prepared once per export and never changed after: the
// positions after the Geometry page's transform (the loaded ones themselves when it is the
// identity), the normals the export writes, each face's shading and the bounds; names, materials,
// runs, faces, corners and texture vertices are the model's own, through a const reference. The
// model is never changed, so a failed export leaves it as loaded, and the view must not outlive it.
class ExportView {
public:
    // The model as loaded: positions, normals, shading and bounds as read.
    ExportView(const SceneModel& model, bool smoothTriangles);
    ExportView(const SceneModel& model, TransformedGeometry geometry, ExportNormals normals, bool smoothTriangles);
    // The lists point into the view itself.
    ExportView(const ExportView&) = delete;
    ExportView& operator=(const ExportView&) = delete;

    const SceneModel& Model() const { return model_; }
    const std::vector<Vec3f>& Positions() const { return *positions_; }
    const std::vector<Vec3f>& Normals() const { return *normals_; }
    const std::vector<TexCoord>& TexCoords() const { return model_.TexCoordList; }
    const std::vector<FaceRecord>& Faces() const { return model_.FaceList; }
    const ModelBounds& Bounds() const { return bounds_; }

    FaceShading Shading(std::size_t face) const { return shading_.empty() ? FaceShading::AsRead : shading_[face]; }
    // Written as smooth triangles: smooth triangles are on and the face has normals to write.
    bool Smooth(std::size_t face) const {
        if (!smoothTriangles_) return false;
        const FaceShading shading = Shading(face);
        return shading == FaceShading::Computed || shading == FaceShading::Grouped ||
               (shading == FaceShading::AsRead && model_.FaceList[face].HasNormals != 0);
    }
    // The 1-based index in Normals() of a smooth face's corner, one of CornersOf(face).
    std::int32_t NormalIndex(std::size_t face, const Corner& corner) const {
        switch (Shading(face)) {
            case FaceShading::Computed: return computedBase_ + corner.Vertex;
            // A grouped normal belongs to the corner, not to its vertex alone.
            case FaceShading::Grouped: return cornerNormals_[static_cast<std::size_t>(&corner - model_.Corners.data())];
            default: return corner.Normal;
        }
    }

    // False when the face's corner range lies beyond the model's corners.
    bool CornersInRange(const FaceRecord& face) const {
        const std::size_t count = model_.Corners.size();
        return face.FirstCorner <= count && face.CornerCount <= count - face.FirstCorner;
    }
    // Unchecked: see CornersInRange.
    std::span<const Corner> CornersOf(const FaceRecord& face) const { return model_.CornersOf(face); }

private:
    const SceneModel& model_;
    std::vector<Vec3f> ownPositions_;
    std::vector<Vec3f> ownNormals_;
    const std::vector<Vec3f>* positions_;
    const std::vector<Vec3f>* normals_;
    std::vector<FaceShading> shading_;         // per face; empty when every face is as read
    std::vector<std::int32_t> cornerNormals_;  // ExportNormals::cornerNormals
    std::int32_t computedBase_ = 0;
    ModelBounds bounds_;
    bool smoothTriangles_;
};

}  // namespace kestrin
