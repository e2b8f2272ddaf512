#pragma once

#include "cli/cli_options.h"
#include "core/export/export_settings.h"
#include "core/model/camera_light_model.h"
#include "core/text/stop_request.h"

namespace kestrin::cli {

// --animation: the models are the frames of one clip. Read once on all cores to learn their bounds
// and check that they share their materials; framed and lit once over every frame; written on all
// cores (a frame whose include holds these bytes already is left as it was); rendered with --render.
// The exit code of the run.
int ConvertAnimation(const CliOptions& options, const ExportSettings& settings, const LightTable& lights,
                     const StopRequest& stop);

}  // namespace kestrin::cli
