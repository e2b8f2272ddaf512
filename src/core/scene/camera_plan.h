#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/model/camera_light_model.h"

namespace kestrin {

// The Camera page as the scene file takes it: the angle and the scale as numbers, the position and
// the angles as typed; and those as numbers too, for placing things from the camera.
struct CameraPlan {
    bool Orthographic = false;
    double Angle = 0;  // degrees, from the aperture
    double Scale = 1;  // the Scale box's percent as a factor
    std::array<double, 3> Position{1, 1, 1};
    std::array<double, 3> Turn{0, 45, 0};  // rotation, elevation and roll, degrees
    std::string PositionX = "1";
    std::string PositionY = "1";
    std::string PositionZ = "1";
    std::string Rotation = "0";
    std::string Elevation = "45";
    std::string Roll = "0";
};

// Camera angle in degrees for a focal length in mm: 1569.24 |aperture|^-0.945898 - 5, held to
// 0.01 .. 179.99 because POV-Ray refuses an angle below 0 or from 180 on. An aperture of 0 (where
// the formula has no value) or NaN counts as 100.
double ApertureToAngle(float aperture);

// The aperture box as a number: an empty text, one without a leading number, or one whose value is
// 0 as a 32-bit float gives 100 ("50mm" reads as 50).
float ApertureFromText(std::string_view text);

// The camera scale box as a factor: its number / 100, or 1 when the text has no leading number.
double CameraScaleFromText(std::string_view text);

// The camera boxes read as the scene file takes them, without refusing anything: a box of no
// leading number counts as 0.
CameraPlan ReadCameraPlan(const CameraSettings& camera);

}  // namespace kestrin
