#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/camera_light_model.h"
#include "core/model/scene_model.h"
#include "core/scene/camera_plan.h"
#include "core/scene/geometry_transform.h"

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

// The camera as the scene writer writes it: at <1,0,0> looking at <-1,0,0>, translated by the
// position, rotated by rotation, elevation and roll, then scaled.
CameraView ViewOfCamera(const CameraPlan& camera);

// The model's positions after the Geometry page's offset, then scale; the bounds of what the
// scene shows. Empty when the model has no vertex. A vertex beyond the 32-bit range after the
// transform throws KestrinError as the export does.
std::optional<ModelBounds> TransformedBounds(const SceneModel& model, const GeometryTransform& transform,
                                             std::string_view sourceName);

// The Camera boxes framing sets, written as the Camera page shows numbers; an empty text leaves its
// box as it is.
struct FramedCamera {
    std::string PositionX;
    std::string PositionY;
    std::string PositionZ;
    std::string Scale;
    std::string Rotation{};  // the angles, set by the automatic view only
    std::string Elevation{};
    std::string Roll{};

    void ApplyTo(CameraSettings& camera) const;
};

// The camera's position (and for an orthographic camera its scale) set so that the transformed
// model fills the view with a small margin; rotation, elevation, roll and aperture are kept.
// Nothing when the model has no vertex. A vertex beyond the 32-bit range after the transform throws
// KestrinError as the export does.
std::optional<FramedCamera> FrameModel(const SceneModel& model, const GeometryTransform& transform,
                                       const CameraPlan& camera, std::string_view sourceName,
                                       double viewAspect = kSceneViewAspect);

}  // namespace kestrin
