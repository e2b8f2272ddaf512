#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/export/export_settings.h"
#include "core/model/scene_model.h"

namespace kestrin {

// The scene's camera leaves POV-Ray's right and up vectors at <1.33,0,0> and <0,1,0>: POV-Ray
// stretches that view over a picture of any size, so this is the shape to frame in whatever the
// render's size.
inline constexpr double kSceneViewAspect = 1.33;

using Vec3d = std::array<double, 3>;

// Where the camera boxes put POV-Ray's camera: its location and unit vectors along its view, up and
// right directions.
struct CameraView {
    Vec3d location{0, 0, 0};
    Vec3d direction{-1, 0, 0};
    Vec3d up{0, 1, 0};
    Vec3d right{0, 0, 1};
};

// The box texts read as the scene writer writes them: the camera at <1,0,0> looking at <-1,0,0>,
// translated by the position, rotated by rotation, elevation and roll, then scaled.
CameraView ViewOfCamera(const CameraSettings& camera);

// The model's positions after the Geometry page's offset, then scale; the bounds of what the
// scene shows. Empty when the model has no vertex.
std::optional<ModelBounds> TransformedBounds(const SceneModel& model, const ExportSettings& settings,
                                             std::string_view sourceName);

// The camera boxes with the position (and for an orthographic camera the scale) set so that the
// transformed model fills the view with a small margin; rotation, elevation, roll and aperture are
// kept. The texts are written as the Camera page shows numbers. Nothing when the model has no vertex.
// A Geometry box, or a vertex after them, beyond the 32-bit range throws KestrinError as the export
// does.
std::optional<CameraSettings> FrameModel(const SceneModel& model, const ExportSettings& settings,
                                         std::string_view sourceName, double viewAspect = kSceneViewAspect);

}  // namespace kestrin
