#pragma once

#include <string_view>

#include "core/export/export_plan.h"
#include "core/export/export_settings.h"
#include "core/model/camera_light_model.h"

namespace kestrin {

// Camera angle in degrees for a focal length in mm: 1569.24 |aperture|^-0.945898 - 5, held to
// 0.01 .. 179.99 because POV-Ray refuses an angle below 0 or from 180 on. An aperture of 0 (where
// the formula has no value) or NaN counts as 100.
double ApertureToAngle(float aperture);

// The aperture box as a number: an empty text, one without a leading number, or one whose value is
// 0 as a 32-bit float gives 100 ("50mm" reads as 50).
float ApertureFromText(std::string_view text);

// The camera scale box as a factor: its number / 100, or 1 when the text has no leading number.
double CameraScaleFromText(std::string_view text);

// Refuses a light value the scene file cannot hold: infinity, NaN or a value beyond the 32-bit
// float range. KestrinError (ErrorKind::Usage) with povFileName as the file, naming the light and
// its box.
void CheckLightValues(const LightTable& lights, std::string_view povFileName);

// PlanCamera (export_plan.h), then CheckLightValues.
void CheckSceneValues(const ExportSettings& settings, const LightTable& lights, std::string_view povFileName);

}  // namespace kestrin
