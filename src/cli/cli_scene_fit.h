#pragma once

#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "core/export/export_plan.h"
#include "core/export/output_names.h"
#include "core/model/camera_light_model.h"
#include "core/model/scene_model.h"
#include "core/scene/scene_setup.h"

namespace kestrin::cli {

// What the options give of the scene: --classic counts as giving both, so nothing is placed unless
// --frame asks.
SceneGiven SceneGivenBy(const CliOptions& options, const LightTable& lights);

// The scene set-up on the loaded model, from the plan's transform and camera: the framed boxes go
// into camera and the plan's camera is read from them again; studio lights replace lights. Returns
// one line per change for the summary. A vertex beyond the 32-bit range after the transform, or a
// framed box the scene file cannot hold, throws KestrinError.
std::vector<std::string> FitScene(const SceneGiven& given, const SceneModel& model, const OutputFileNames& names,
                                  ExportPlan& plan, CameraSettings& camera, LightTable& lights);

}  // namespace kestrin::cli
