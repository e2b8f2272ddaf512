#include "core/export/plan_boxes.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "core/export/setting_fields.h"
#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"

namespace kestrin {

namespace {

static_assert(kGeometryFields[0].geometry == &ExportSettings::ScaleX &&
                  kGeometryFields[3].geometry == &ExportSettings::TranslateX,
              "the scale boxes come first, then the offset boxes");

float BoxValue(const std::string& text, std::string_view box, std::string_view sourceName) {
    // A box of no number would flatten or move the whole model without a word.
    const std::optional<double> number = ParseWholeNumber(text);
    if (!number) {
        throw KestrinError(ErrorKind::Usage, std::string(sourceName), 0,
                           std::string(box) + " \"" + text + "\" is not a number");
    }
    const float value = ToFloat32(*number);
    if (!std::isfinite(value)) {
        throw KestrinError(ErrorKind::Usage, std::string(sourceName), 0,
                           std::string(box) + " \"" + text + "\" is beyond the range of a 32-bit number");
    }
    return value;
}

// A box the scene file takes as typed must be one number and nothing else.
void RequireNumberAsTyped(const std::string& text, const std::string& box, std::string_view povFileName) {
    const std::optional<double> number = ParseWholeNumber(text);
    if (!number) {
        throw KestrinError(ErrorKind::Usage, std::string(povFileName), 0, box + " \"" + text + "\" is not a number");
    }
    RequireWritable(*number, box + " " + text, povFileName);
}

}  // namespace

GeometryTransform ReadGeometryTransform(const ExportSettings& settings, std::string_view sourceName) {
    // The table's order: the scale boxes x, y, z, then the offset boxes.
    std::array<float, 6> values{};
    for (std::size_t i = 0; i < kGeometryFields.size(); ++i) {
        values[i] = BoxValue(settings.*kGeometryFields[i].geometry, kGeometryFields[i].label, sourceName);
    }
    GeometryTransform transform;
    transform.Scale = {values[0], values[1], values[2]};
    transform.Translation = {values[3], values[4], values[5]};
    return transform;
}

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
