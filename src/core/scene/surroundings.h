#pragma once

#include <cmath>
#include <numbers>

#include "core/model/scene_model.h"
#include "core/scene/camera_plan.h"
#include "core/scene/framing.h"

namespace kestrin {

// The default output's backdrop: a neutral grey, soft from darker at the bottom of the picture to
// lighter at its top, where a black background would swallow a dark or unlit model. The greys are
// sRGB values; the studio lights keep the shadow side of a grey model above the darker one.
inline constexpr double kBackdropBottom = 0.22;
inline constexpr double kBackdropTop = 0.5;

// The span of the view's up component over the picture's height, for a camera of this angle: the
// backdrop's gradient runs over it. (A sky sphere is seen by direction, and an orthographic view
// sees one direction only, so it gets the middle grey.)
inline double BackdropSpan(const CameraPlan& camera) {
    const double halfHeight = std::tan(camera.Angle * std::numbers::pi / 360) / kSceneViewAspect;
    return 2 * halfHeight / std::sqrt(1 + halfHeight * halfHeight);
}

// Where the default output's ground lies: at the lowest point of the model after the transform, so
// the model stands on it and nothing of it is cut; 0 for a model without a vertex.
inline double GroundHeight(const SceneModel& model, const ModelBounds& transformedBounds) {
    return model.VertexList.empty() ? 0.0 : static_cast<double>(transformedBounds.MinCorner.y);
}

}  // namespace kestrin
