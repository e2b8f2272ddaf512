/*
 * Fills in what the user left out of a scene: a camera view framed on the model, and two lights.
 * SetUpScene works in a fixed order, since each step needs the one before: the transformed bounds
 * choose the view, FrameModel places it, and the lights are set from the resulting camera. A
 * CameraPlan holds position and angles both as text and as numbers, so the helpers here change the
 * two together. The caller's own plan stays untouched; the changes come back in SceneSetUp.
 */
#include "core/scene/scene_setup.h"

#include <algorithm>
#include <array>

#include "core/scene/studio_lights.h"
#include "core/text/numbers.h"

namespace kestrin {

namespace {

std::string AngleText(double degrees) { return FormatNumber(degrees, NumberPattern::kSevenDecimals); }

// The camera the scene file writes once the framed boxes are in place, read as the plan reads them.
CameraPlan WithFramedBoxes(CameraPlan camera, const FramedCamera& framed) {
    camera.PositionX = framed.PositionX;
    camera.PositionY = framed.PositionY;
    camera.PositionZ = framed.PositionZ;
    camera.Position = {ParseNumberOrZero(framed.PositionX), ParseNumberOrZero(framed.PositionY),
                       ParseNumberOrZero(framed.PositionZ)};
    // FrameModel leaves this text empty when a perspective camera keeps its scale.
    if (!framed.Scale.empty()) camera.Scale = CameraScaleFromText(framed.Scale);
    return camera;
}

std::string FramedLine(const FramedCamera& framed, const CameraPlan& camera, bool automatic) {
    std::string line =
        "camera framed on the model, at <" + framed.PositionX + "," + framed.PositionY + "," + framed.PositionZ + ">";
    // FrameModel always sets the scale text for an orthographic camera, so it is not empty here.
    if (camera.Orthographic) line += ", scale " + framed.Scale + " %";
    if (automatic) {
        line += ", seen from " + camera.Rotation + " degrees above and turned " + camera.Elevation +
                " degrees (no camera given)";
    }
    return line;
}

}  // namespace

CameraPlan AutomaticView(const CameraPlan& camera, const ModelBounds& bounds) {
    const double height = static_cast<double>(bounds.MaxCorner.y) - bounds.MinCorner.y;
    const double extent = std::max(static_cast<double>(bounds.MaxCorner.x) - bounds.MinCorner.x,
                                   static_cast<double>(bounds.MaxCorner.z) - bounds.MinCorner.z);
    // A model 1 high and 10 wide is flat (1 < 2), one 3 high is not. A single point compares 0
    // with 0 and takes the ordinary raise.
    const bool flat = height < extent * kFlatShare;
    CameraPlan view = camera;
    // The scene's Rotation turns the camera about z, which raises it; its Elevation turns it about
    // the vertical.
    view.Turn = {flat ? kFlatViewRaise : kViewRaise, kViewTurn, 0};
    view.Rotation = AngleText(view.Turn[0]);
    view.Elevation = AngleText(view.Turn[1]);
    view.Roll = AngleText(view.Turn[2]);
    return view;
}

SceneSetUp SetUpScene(const SceneModel& model, const GeometryTransform& transform, const CameraPlan& camera,
                      const SceneGiven& given, std::string_view sourceName) {
    SceneSetUp setUp;
    const std::optional<ModelBounds> bounds = TransformedBounds(model, transform, sourceName);
    if (!bounds) return setUp;
    CameraPlan view = camera;
    // Without a given camera the framing happens whatever frame says; a given one is moved only
    // when frame is set.
    if (!given.camera || given.frame) {
        if (!given.camera) view = AutomaticView(camera, *bounds);
        if (std::optional<FramedCamera> framed = FrameModel(model, transform, view, sourceName)) {
            if (!given.camera) {
                // FrameModel leaves the angle texts empty, and ApplyTo skips empty texts. Without
                // these copies the boxes would keep their old angles beside a position worked out
                // for the new ones.
                framed->Rotation = view.Rotation;
                framed->Elevation = view.Elevation;
                framed->Roll = view.Roll;
            }
            // Has to come before the lights, which are placed from this view, and before framed is
            // moved away below.
            view = WithFramedBoxes(view, *framed);
            setUp.said.push_back(FramedLine(*framed, view, !given.camera));
            setUp.camera = std::move(framed);
        }
    }
    if (!given.lights) {
        // When a given camera was not framed, view is still the caller's camera, and the lights
        // follow that.
        const std::array<LightRecord, 2> studio = StudioLights(*bounds, ViewOfCamera(view));
        setUp.lights.assign(studio.begin(), studio.end());
        setUp.said.push_back(std::string("no light given; studio lights added (\"") + kKeyLightName + "\" and \"" +
                             kFillLightName + "\")");
    }
    return setUp;
}

}  // namespace kestrin
