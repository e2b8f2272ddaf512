#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/export/export_settings.h"

namespace kestrin {

// A Camera or Geometry page box: where its text lives in the settings, the window's box that holds
// it, the command-line option that sets it, and its name in messages. The window, the command line
// and the checks all go through this one table.
struct SettingField {
    std::string CameraSettings::*camera;    // a Camera page box, or
    std::string ExportSettings::*geometry;  // a Geometry page box
    std::string_view box;                   // the window's control
    std::string_view option;                // the Geometry boxes share one option per row: X,Y,Z
    std::string_view label;                 // "Camera X Position \"2x\" is not a number"
    std::string_view key;                   // a stable name, for settings kept between runs
};

inline constexpr std::array<SettingField, 8> kCameraFields{{
    {&CameraSettings::Aperture, nullptr, "Edit14", "--aperture", "Camera Aperture", "aperture"},
    {&CameraSettings::Scale, nullptr, "Edit29", "--camera-scale", "Camera Scale", "scale"},
    {&CameraSettings::PositionX, nullptr, "Edit15", "--camera-x", "Camera X Position", "positionX"},
    {&CameraSettings::PositionY, nullptr, "Edit16", "--camera-y", "Camera Y Position", "positionY"},
    {&CameraSettings::PositionZ, nullptr, "Edit17", "--camera-z", "Camera Z Position", "positionZ"},
    {&CameraSettings::Rotation, nullptr, "Edit18", "--rotation", "Camera Rotation", "rotation"},
    {&CameraSettings::Elevation, nullptr, "Edit19", "--elevation", "Camera Elevation", "elevation"},
    {&CameraSettings::Roll, nullptr, "Edit20", "--roll", "Camera Roll", "roll"},
}};

// In the order x, y, z of each option.
inline constexpr std::array<SettingField, 6> kGeometryFields{{
    {nullptr, &ExportSettings::ScaleX, "Edit4", "--scale", "Scale Geometry x", "scaleX"},
    {nullptr, &ExportSettings::ScaleY, "Edit5", "--scale", "Scale Geometry y", "scaleY"},
    {nullptr, &ExportSettings::ScaleZ, "Edit6", "--scale", "Scale Geometry z", "scaleZ"},
    {nullptr, &ExportSettings::TranslateX, "Edit8", "--translate", "Translate Geometry x", "translateX"},
    {nullptr, &ExportSettings::TranslateY, "Edit9", "--translate", "Translate Geometry y", "translateY"},
    {nullptr, &ExportSettings::TranslateZ, "Edit7", "--translate", "Translate Geometry z", "translateZ"},
}};

inline std::string& FieldText(ExportSettings& settings, const SettingField& field) {
    return field.camera != nullptr ? settings.Camera.*field.camera : settings.*field.geometry;
}
inline const std::string& FieldText(const ExportSettings& settings, const SettingField& field) {
    return field.camera != nullptr ? settings.Camera.*field.camera : settings.*field.geometry;
}

}  // namespace kestrin
