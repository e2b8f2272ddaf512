#include "core/scene/camera_plan.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "core/export/setting_fields.h"
#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"

namespace kestrin {

namespace {

constexpr double kDefaultAperture = 100;

// A box the scene file takes as typed must be one number and nothing else.
void RequireNumberAsTyped(const std::string& text, const std::string& box, std::string_view povFileName) {
    const std::optional<double> number = ParseWholeNumber(text);
    if (!number) {
        throw KestrinError(ErrorKind::Usage, std::string(povFileName), 0, box + " \"" + text + "\" is not a number");
    }
    RequireWritable(*number, box + " " + text, povFileName);
}

}  // namespace

// POV-Ray reads a number of up to 255 characters; the float range keeps every number we write far
// below that (the largest is 39 digits and the decimals).
void RequireWritable(double value, const std::string& field, std::string_view povFileName) {
    if (std::isnan(value)) {
        throw KestrinError(ErrorKind::Usage, std::string(povFileName), 0,
                           field + " is not a number; the scene file cannot hold it");
    }
    if (std::isinf(ToFloat32(value))) {
        throw KestrinError(ErrorKind::Usage, std::string(povFileName), 0,
                           field + " is beyond the range of a 32-bit number; the scene file cannot hold it");
    }
}

double ApertureToAngle(float aperture) {
    double focal = std::fabs(static_cast<double>(aperture));
    if (!(focal > 0)) focal = kDefaultAperture;
    const double angle = 1569.24 * std::pow(focal, -0.945898) - 5;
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
    return (parsed.length == 0 ? 100.0 : parsed.value) / 100;
}

CameraPlan ReadCameraPlan(const CameraSettings& camera) {
    CameraPlan plan;
    plan.Orthographic = camera.OrthographicCamera;
    plan.Angle = ApertureToAngle(ApertureFromText(camera.Aperture));
    plan.Scale = CameraScaleFromText(camera.Scale);
    plan.PositionX = camera.PositionX;
    plan.PositionY = camera.PositionY;
    plan.PositionZ = camera.PositionZ;
    plan.Rotation = camera.Rotation;
    plan.Elevation = camera.Elevation;
    plan.Roll = camera.Roll;
    return plan;
}

CameraPlan PlanCamera(const CameraSettings& camera, std::string_view povFileName) {
    CameraPlan plan = ReadCameraPlan(camera);
    for (const SettingField& field : kCameraFields) {
        const std::string& text = camera.*field.camera;
        const std::string label(field.label);
        if (field.camera == &CameraSettings::Aperture) {
            RequireWritable(ParseNumber(text).value, label + " \"" + text + "\"", povFileName);
        } else if (field.camera == &CameraSettings::Scale) {
            RequireWritable(plan.Scale * 100, label + " \"" + text + "\"", povFileName);
        } else {
            RequireNumberAsTyped(text, label, povFileName);
        }
    }
    return plan;
}

}  // namespace kestrin
