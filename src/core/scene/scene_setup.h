#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/camera_light_model.h"
#include "core/model/scene_model.h"
#include "core/scene/camera_plan.h"
#include "core/scene/framing.h"
#include "core/scene/geometry_transform.h"

namespace kestrin {

// The automatic view, for a model the user gave no camera: three-quarter front (Poser figures face
// +x in the output's axes, so the scene's turn of 45 degrees about the vertical sees them from the
// front and one side) and raised, so a box shows its top and two sides. A model much flatter than
// it is wide (a rug, a floor, a single face) is seen from well above, so it fills the picture.
inline constexpr double kViewRaise = 20;      // degrees above the horizon
inline constexpr double kFlatViewRaise = 55;  // for a flat model
inline constexpr double kViewTurn = 45;       // degrees about the vertical
// Flat: a height under this share of the larger horizontal extent.
inline constexpr double kFlatShare = 0.2;

// The camera's angles turned to the automatic view for the model of these bounds; the aperture,
// the scale and the kind of camera are kept. The position is left for the framing.
CameraPlan AutomaticView(const CameraPlan& camera, const ModelBounds& bounds);

// What the user set of the scene; the set-up places the rest from the model.
struct SceneGiven {
    bool camera = false;  // a camera imported, or a camera box typed
    bool frame = false;   // frame the given camera anyway (--frame, "Frame the model")
    bool lights = false;  // a light typed or imported
};

// What the set-up placed, for the caller to put into its boxes and lights.
struct SceneSetUp {
    std::optional<FramedCamera> camera;  // the Camera boxes to set; nothing: they stay
    std::vector<LightRecord> lights;     // the studio lights to add; empty: none
    std::vector<std::string> said;       // one line per change, for the log and the summary
};

// The one set-up of the window and the command line: without a camera, the automatic view framed on
// the model (a given camera framed only when asked, its angles kept); without a light, the studio
// lights placed from the model and that camera. The plan's transform and camera are read, not the
// boxes. Nothing for a model without a vertex. A vertex beyond the 32-bit range after the transform
// throws KestrinError as the export does.
SceneSetUp SetUpScene(const SceneModel& model, const GeometryTransform& transform, const CameraPlan& camera,
                      const SceneGiven& given, std::string_view sourceName);

}  // namespace kestrin
