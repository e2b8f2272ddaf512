#pragma once

#include <string>
#include <string_view>

#include "core/export/export_settings.h"
#include "core/model/camera_light_model.h"
#include "core/scene/camera_plan.h"
#include "core/scene/geometry_transform.h"

namespace kestrin {

// The Geometry boxes as numbers. Text that is not a number counts as 0, like an empty box. A value
// beyond the 32-bit range throws KestrinError (ErrorKind::Usage) naming the box, with sourceName as
// the file.
GeometryTransform ReadGeometryTransform(const ExportSettings& settings, std::string_view sourceName);

// ReadCameraPlan, refusing a value the scene file cannot hold: infinity, NaN or beyond the 32-bit
// range, and a box the file takes as typed that is not one number. KestrinError (ErrorKind::Usage)
// with povFileName as the file, naming the box.
CameraPlan PlanCamera(const CameraSettings& camera, std::string_view povFileName);

// Refuses a value the scene file cannot hold, NaN or beyond the 32-bit range: KestrinError
// (ErrorKind::Usage) with povFileName as the file, naming field. The lights' check uses it too.
void RequireWritable(double value, const std::string& field, std::string_view povFileName);

}  // namespace kestrin
