#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/export/export_settings.h"
#include "core/export/output_names.h"
#include "core/model/camera_light_model.h"
#include "core/model/scene_model.h"
#include "core/scene/camera_plan.h"
#include "core/scene/geometry_transform.h"

namespace kestrin {

// Everything the writers take besides the model, the lights and the names: the switches, and the
// boxes read once into numbers and checked texts.
struct ExportPlan : ExportFlags {
    GeometryTransform Transform;
    CameraPlan Camera;
    // The ground plane's height (GroundHeight), set by the export once the model is transformed.
    double GroundHeight = 0;
    // An animation's scene: its geometry include, named for the first frame (NAME_0001.inc), is
    // chosen by POV-Ray's frame number instead, or by kestrin_frame when it is declared.
    bool FrameIncludes = false;
};

// The switches, the Geometry boxes (ReadGeometryTransform) and the camera (ReadCameraPlan).
ExportPlan ReadExportPlan(const ExportSettings& settings, std::string_view objFileName);

// The one step from the settings to the plan, before any file is opened. Refused, in this order
// and with the first refusal thrown: the MegaPOV and the POV-Ray 3.7 header together; output names
// that are empty, the same file twice, an input (the OBJ, the MTL, a Poser scene of
// settings.SceneFiles) or a folder; a Geometry box that is no number or
// beyond the 32-bit range; a camera box or light value the scene file cannot hold; a material value
// the material include cannot hold. The positions after the transform are checked where they are
// made (CheckExportRequest checks them without making them).
ExportPlan PlanExport(const OutputFileNames& names, const SceneModel& model, const ExportSettings& settings,
                      const LightTable& lights);

// The refusals of PlanExport that need the model, for a plan made before the model was read (with
// an empty model, as the command line does to refuse its options first): an output that is the MTL
// file, then a material value the material include cannot hold.
void CheckPlanForModel(const ExportPlan& plan, const OutputFileNames& names, const SceneModel& model);

// Refuses an output that is one of images, the files the texture check found (which POV-Ray and a
// copy read): KestrinError (ErrorKind::Usage) naming the output and the image.
void CheckOutputsAreNoImages(const OutputFileNames& names, bool skipUdo, std::span<const std::string> images);

}  // namespace kestrin
