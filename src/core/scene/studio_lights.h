#pragma once

#include <array>

#include "core/model/camera_light_model.h"
#include "core/model/scene_model.h"
#include "core/scene/framing.h"

namespace kestrin {

inline constexpr const char* kKeyLightName = "Key light";
inline constexpr const char* kFillLightName = "Fill light";

// A key spot light above the camera to one side, casting shadows, and a weaker shadowless fill from
// the other side; both aim at the middle of the bounds with cones that cover them.
std::array<LightRecord, 2> StudioLights(const ModelBounds& bounds, const CameraView& camera);

}  // namespace kestrin
