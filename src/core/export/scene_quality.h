#pragma once

#include "core/model/camera_light_model.h"
#include "core/povray/render_quality.h"
#include "core/text/text_output.h"

namespace kestrin {

// The scene's picture quality, after the includes: the switch a user who runs POV-Ray by hand can
// change, the anti-aliasing to give on the command line, and radiosity under the final setting.
// Nothing at draft, so a draft scene is the scene as it always was.
void WriteQualitySwitch(TextOutput& out, RenderQuality quality);

// Inside a spot light: above draft, an area light that gives it soft shadows. Nothing at draft, and
// nothing for a light that casts no shadow.
void WriteSoftShadow(TextOutput& out, const LightRecord& light, RenderQuality quality);

}  // namespace kestrin
