#pragma once

#include <string_view>

#include "core/export/export_identifiers.h"
#include "core/export/export_plan.h"
#include "core/export/export_settings.h"
#include "core/model/camera_light_model.h"
#include "core/text/text_output.h"

namespace kestrin {

// Refuses a light value the scene file cannot hold: infinity, NaN or a value beyond the 32-bit
// float range. KestrinError (ErrorKind::Usage) with povFileName as the file, naming the light and
// its box.
void CheckLightValues(const LightTable& lights, std::string_view povFileName);

// PlanCamera (plan_boxes.h), then CheckLightValues.
void CheckSceneValues(const ExportSettings& settings, const LightTable& lights, std::string_view povFileName);

// Scene file: blocks up to the sky, then, after both includes are written, the placement. The
// include is named as its #include line writes it (IncludeFileName).
void WriteSceneHead(TextOutput& out, const ExportPlan& plan, const LightTable& lights,
                    std::string_view geometryIncludeName);
void WriteSceneTail(TextOutput& out, const ExportFlags& settings, std::string_view geometryIncludeName,
                    const ExportIdentifiers& names);

}  // namespace kestrin
