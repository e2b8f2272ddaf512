#pragma once

#include <vector>

#include "core/model/scene_model.h"

namespace kestrin {

// Per material: true when it has a transparency mask without -clamp on and every texture vertex of
// its faces, placed as the mask's -s and -o place it, lies within the mask's one picture. Such a
// mask is written once, not repeated: a repeated picture is interpolated across its edge with the
// opposite edge, which leaves a thin line of the far side's opacity along the card's border.
std::vector<bool> MasksWithinTheirPicture(const SceneModel& model);

}  // namespace kestrin
