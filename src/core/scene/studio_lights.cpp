#include "core/scene/studio_lights.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrin {

namespace {

double Radians(double degrees) { return degrees * std::numbers::pi / 180; }
double Degrees(double radians) { return radians * 180 / std::numbers::pi; }

double Length(const Vec3d& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The way from the model towards the camera, turned about the vertical and raised (held below the
// zenith), in unit length.
Vec3d Turned(const Vec3d& towardsCamera, double turnDegrees, double raiseDegrees) {
    const double c = std::cos(Radians(turnDegrees));
    const double s = std::sin(Radians(turnDegrees));
    const double x = towardsCamera[0] * c + towardsCamera[2] * s;
    const double z = -towardsCamera[0] * s + towardsCamera[2] * c;
    const double across = std::sqrt(x * x + z * z);
    if (!(across > 1e-9)) return towardsCamera;  // straight above or below: turning changes nothing
    const double elevation = std::min(std::atan2(towardsCamera[1], across) + Radians(raiseDegrees), Radians(80));
    return {x / across * std::cos(elevation), std::sin(elevation), z / across * std::cos(elevation)};
}

LightRecord SpotAt(const Vec3d& middle, const Vec3d& way, double distance, double coverDegrees) {
    LightRecord light;
    light.LightType = 1;
    light.LightOn = 1;
    light.PositionX = middle[0] + way[0] * distance;
    light.PositionY = middle[1] + way[1] * distance;
    light.PositionZ = middle[2] + way[2] * distance;
    light.PointAtX = middle[0];
    light.PointAtY = middle[1];
    light.PointAtZ = middle[2];
    light.SpotRadius = std::min(coverDegrees, 80.0);
    light.SpotFalloff = std::min(coverDegrees + 15, 89.0);
    return light;
}

// Colours the Lights page's colour panel holds exactly, so the window writes what the command line does.
std::array<float, 3> Byte255(std::array<int, 3> bytes) {
    return {static_cast<float>(bytes[0]) / 255, static_cast<float>(bytes[1]) / 255, static_cast<float>(bytes[2]) / 255};
}

}  // namespace

std::array<LightRecord, 2> StudioLights(const ModelBounds& bounds, const CameraView& camera) {
    const Vec3f& low = bounds.MinCorner;
    const Vec3f& high = bounds.MaxCorner;
    const Vec3d middle{(static_cast<double>(low.x) + high.x) / 2, (static_cast<double>(low.y) + high.y) / 2,
                       (static_cast<double>(low.z) + high.z) / 2};
    double radius = Length({static_cast<double>(high.x) - low.x, static_cast<double>(high.y) - low.y,
                            static_cast<double>(high.z) - low.z}) /
                    2;
    if (!(radius > 0)) radius = 1;

    Vec3d towardsCamera{camera.location[0] - middle[0], camera.location[1] - middle[1], camera.location[2] - middle[2]};
    double cameraDistance = Length(towardsCamera);
    if (!(cameraDistance > radius)) {
        // A camera inside the model tells nothing of where the front is: light from behind it.
        towardsCamera = {-camera.direction[0], -camera.direction[1], -camera.direction[2]};
        cameraDistance = 3 * radius;
    } else {
        for (double& component : towardsCamera) component /= cameraDistance;
    }
    const double distance = std::max(cameraDistance, 3 * radius);
    const double cover = Degrees(std::asin(std::min(1.0, radius / distance))) + 5;

    LightRecord key = SpotAt(middle, Turned(towardsCamera, 40, 15), distance, cover);
    key.Name = kKeyLightName;
    key.Color = Byte255({255, 247, 235});
    key.Intensity = 1;
    key.CastsShadow = 1;

    // Near the camera, at its height: every face the camera sees is turned towards the fill too, so
    // what the key leaves in shadow (the underside of a head, a ball's far side) is never black.
    LightRecord fill = SpotAt(middle, Turned(towardsCamera, -20, 0), distance, cover + 10);
    fill.Name = kFillLightName;
    // The 3.7 header reads a light's colour times its intensity as sRGB: 0.75 gives the fill about
    // half the key's light, which keeps the shadow side of a grey model above the backdrop's dark
    // end without the lit side running to white.
    fill.Color = Byte255({235, 240, 255});
    fill.Intensity = 0.75;
    fill.CastsShadow = 0;
    return {key, fill};
}

}  // namespace kestrin
