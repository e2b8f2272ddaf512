/*
 * Turns the text of the camera boxes into a CameraPlan. ReadCameraPlan drives the rest: the
 * aperture goes through ApertureFromText into ApertureToAngle, the scale through
 * CameraScaleFromText, and the position and angle boxes are both parsed and kept as typed.
 */
#include "core/scene/camera_plan.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/text/numbers.h"

namespace kestrin {

namespace {

constexpr double kDefaultAperture = 100;

}  // namespace

double ApertureToAngle(float aperture) {
    double focal = std::fabs(static_cast<double>(aperture));
    // Written as a negated test so that NaN, which fails each comparison, takes the default too.
    if (!(focal > 0)) focal = kDefaultAperture;
    const double angle = 1569.24 * std::pow(focal, -0.945898) - 5;
    // An aperture of 100 gives about 15.1 degrees; beyond about 436 the formula falls below 0 and
    // the lower limit holds.
    return std::clamp(angle, 0.01, 179.99);
}

float ApertureFromText(std::string_view text) {
    const ParsedNumber parsed = ParseNumber(text);
    const float value = ToFloat32(parsed.value);
    if (parsed.length == 0 || value == 0) return static_cast<float>(kDefaultAperture);
    return value;
}

double CameraScaleFromText(std::string_view text) {
    const ParsedNumber parsed = ParseNumber(text);
    // "150" gives 1.5. A typed 0 stays 0 here; FrameModel puts 1 in its place.
    return (parsed.length == 0 ? 100.0 : parsed.value) / 100;
}

CameraPlan ReadCameraPlan(const CameraSettings& camera) {
    CameraPlan plan;
    plan.Orthographic = camera.OrthographicCamera;
    plan.Angle = ApertureToAngle(ApertureFromText(camera.Aperture));
    plan.Scale = CameraScaleFromText(camera.Scale);
    plan.Position = {ParseNumberOrZero(camera.PositionX), ParseNumberOrZero(camera.PositionY),
                     ParseNumberOrZero(camera.PositionZ)};
    plan.Turn = {ParseNumberOrZero(camera.Rotation), ParseNumberOrZero(camera.Elevation),
                 ParseNumberOrZero(camera.Roll)};
    plan.PositionX = camera.PositionX;
    plan.PositionY = camera.PositionY;
    plan.PositionZ = camera.PositionZ;
    plan.Rotation = camera.Rotation;
    plan.Elevation = camera.Elevation;
    plan.Roll = camera.Roll;
    return plan;
}

}  // namespace kestrin
