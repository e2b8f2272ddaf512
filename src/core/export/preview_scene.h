#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "core/export/export_plan.h"
#include "core/export/output_names.h"
#include "core/model/camera_light_model.h"
#include "core/model/scene_model.h"
#include "core/render/povray_runner.h"
#include "core/render/private_folder.h"

namespace kestrin {

// What a preview renders: the written scene itself, or for a model above kSimplifyAboveTriangles a
// simplified copy of it written into a folder of its own in the temporary folder, never beside
// the user's files. The copy's scene is the written one's but for the geometry; POV-Ray runs in
// that folder and finds the images beside the written scene, and where the written scene's render
// finds them, through library paths.
struct PreviewScene {
    RenderRequest request;
    std::string note;                       // "preview: 3.6 M triangles shown as 198k"; empty for the written scene
    std::unique_ptr<PrivateFolder> folder;  // holds the copy while it is rendered; none for the written scene
};

// exact: the render of the written scene (PreviewRequest with its library paths and includes).
// plan and lights: those the scene was written with; materials: the model's as written, when they
// may have changed since (the window), else null. A failure to write the copy throws KestrinError.
PreviewScene PreparePreviewScene(const RenderRequest& exact, const OutputFileNames& names, const SceneModel& model,
                                 const ExportPlan& plan, const LightTable& lights,
                                 const std::vector<MaterialRecord>* materials = nullptr, unsigned threads = 0);

}  // namespace kestrin
