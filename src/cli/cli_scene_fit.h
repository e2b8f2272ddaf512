#pragma once

#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "core/export/export_plan.h"
#include "core/export/output_names.h"
#include "core/model/camera_light_model.h"
#include "core/model/scene_model.h"

namespace kestrin::cli {

// What the command line places from each model: the camera when asked (--frame) or when no camera
// was given at all, studio lights when no light was given.
struct SceneFit {
    bool frame = false;
    bool studioLights = false;
};

SceneFit SceneFitFor(const CliOptions& options, const LightTable& lights);

// Frames the camera on the loaded model and adds the studio lights, as the fit says, placed from
// the plan's transform and camera; the framed boxes go into camera and the plan's camera is read
// from them again. Returns one line per change for the summary. A vertex beyond the 32-bit range
// after the transform, or a framed box the scene file cannot hold, throws KestrinError.
std::vector<std::string> FitScene(const SceneFit& fit, const SceneModel& model, const OutputFileNames& names,
                                  ExportPlan& plan, CameraSettings& camera, LightTable& lights);

}  // namespace kestrin::cli
