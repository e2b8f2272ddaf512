/*
 * Presents a model's positions and normals through pointers, either to the model's own lists or to
 * replacements the view holds, so a model whose lists are used must outlive the view.
 */
#include "core/export/export_view.h"

#include <utility>

namespace kestrin {

ExportView::ExportView(const SceneModel& model, bool smoothTriangles)
    : model_(model),
      positions_(&model.VertexList),
      normals_(&model.NormalList),
      bounds_(model.Bounds),
      smoothTriangles_(smoothTriangles) {}

// Each list is chosen separately: unchanged positions and normals that are not own come from the
// model. computedBase_ is the model's normal count, 120 for 120 normals.
ExportView::ExportView(const SceneModel& model, TransformedGeometry geometry, ExportNormals normals,
                       bool smoothTriangles)
    : model_(model),
      ownPositions_(std::move(geometry.positions)),
      ownNormals_(std::move(normals.list)),
      positions_(geometry.unchanged ? &model.VertexList : &ownPositions_),
      normals_(normals.own ? &ownNormals_ : &model.NormalList),
      shading_(std::move(normals.shading)),
      cornerNormals_(std::move(normals.cornerNormals)),
      computedBase_(static_cast<std::int32_t>(model.NormalList.size())),
      bounds_(geometry.bounds),
      smoothTriangles_(smoothTriangles) {}

}  // namespace kestrin
