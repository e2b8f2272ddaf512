#include "core/scene/framing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "core/text/numbers.h"

namespace kestrin {

namespace {

// The share of the view's half width (or height) the model may take; the rest is the margin.
constexpr double kFill = 0.9;
// The height of an orthographic view at scale 1 (location <1,0,0>, look_at <-1,0,0>).
constexpr double kOrthographicViewHeight = 2;

double Radians(double degrees) { return degrees * std::numbers::pi / 180; }

// POV-Ray's rotate <a,0,0>, <0,a,0> and <0,0,a> (left-handed, degrees).
Vec3d RotateX(const Vec3d& v, double degrees) {
    const double c = std::cos(Radians(degrees));
    const double s = std::sin(Radians(degrees));
    return {v[0], v[1] * c - v[2] * s, v[1] * s + v[2] * c};
}
Vec3d RotateY(const Vec3d& v, double degrees) {
    const double c = std::cos(Radians(degrees));
    const double s = std::sin(Radians(degrees));
    return {v[0] * c + v[2] * s, v[1], -v[0] * s + v[2] * c};
}
Vec3d RotateZ(const Vec3d& v, double degrees) {
    const double c = std::cos(Radians(degrees));
    const double s = std::sin(Radians(degrees));
    return {v[0] * c - v[1] * s, v[0] * s + v[1] * c, v[2]};
}

struct CameraAngles {
    double rotation = 0;
    double elevation = 0;
    double roll = 0;
};

CameraAngles AnglesOf(const CameraPlan& camera) { return {camera.Turn[0], camera.Turn[1], camera.Turn[2]}; }

Vec3d Rotate(const Vec3d& v, const CameraAngles& angles) {
    return RotateX(RotateY(RotateZ(v, angles.rotation), angles.elevation), angles.roll);
}

Vec3d Unrotate(const Vec3d& v, const CameraAngles& angles) {
    return RotateZ(RotateY(RotateX(v, -angles.roll), -angles.elevation), -angles.rotation);
}

Vec3d Scaled(const Vec3d& v, double factor) { return {v[0] * factor, v[1] * factor, v[2] * factor}; }

double Dot(const Vec3d& a, const Vec3d& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The view's axes for a camera scale of this sign: a negative scale turns the camera round.
CameraView AxesOf(const CameraAngles& angles, double sign) {
    CameraView view;
    view.direction = Scaled(Rotate({-1, 0, 0}, angles), sign);
    view.up = Scaled(Rotate({0, 1, 0}, angles), sign);
    view.right = Scaled(Rotate({0, 0, 1}, angles), sign);
    return view;
}

struct Range {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void Take(double value) {
        low = std::min(low, value);
        high = std::max(high, value);
    }
    double Span() const { return high - low; }
    double Middle() const { return (low + high) / 2; }
};

Vec3d TransformedPosition(const Vec3f& position, const GeometryTransform& transform) {
    return {TransformedCoordinate(position.x, transform, 0), TransformedCoordinate(position.y, transform, 1),
            TransformedCoordinate(position.z, transform, 2)};
}

std::string Seven(double value) { return FormatNumber(value, NumberPattern::kSevenDecimals); }

}  // namespace

CameraView ViewOfCamera(const CameraPlan& camera) {
    const CameraAngles angles = AnglesOf(camera);
    CameraView view = AxesOf(angles, camera.Scale < 0 ? -1 : 1);
    const Vec3d shifted{1 + camera.Position[0], camera.Position[1], camera.Position[2]};
    view.location = Scaled(Rotate(shifted, angles), camera.Scale);
    return view;
}

void FramedCamera::ApplyTo(CameraSettings& camera) const {
    camera.PositionX = PositionX;
    camera.PositionY = PositionY;
    camera.PositionZ = PositionZ;
    for (const auto& [box, text] : {std::pair{&camera.Scale, &Scale}, std::pair{&camera.Rotation, &Rotation},
                                    std::pair{&camera.Elevation, &Elevation}, std::pair{&camera.Roll, &Roll}}) {
        if (!text->empty()) *box = *text;
    }
}

std::optional<ModelBounds> TransformedBounds(const SceneModel& model, const GeometryTransform& transform,
                                             std::string_view sourceName) {
    if (model.VertexList.empty()) return std::nullopt;
    // Refused as the export refuses it, before any number of it is used.
    CheckGeometryTransform(model.VertexList, transform, sourceName);
    std::array<Range, 3> ranges;
    for (const Vec3f& position : model.VertexList) {
        const Vec3d p = TransformedPosition(position, transform);
        for (std::size_t axis = 0; axis < 3; ++axis) ranges[axis].Take(p[axis]);
    }
    ModelBounds bounds;
    bounds.MinCorner = {static_cast<float>(ranges[0].low), static_cast<float>(ranges[1].low),
                        static_cast<float>(ranges[2].low)};
    bounds.MaxCorner = {static_cast<float>(ranges[0].high), static_cast<float>(ranges[1].high),
                        static_cast<float>(ranges[2].high)};
    return bounds;
}

std::optional<FramedCamera> FrameModel(const SceneModel& model, const GeometryTransform& transform,
                                       const CameraPlan& camera, std::string_view sourceName, double viewAspect) {
    if (model.VertexList.empty()) return std::nullopt;
    FramedCamera framed;
    const CameraAngles angles = AnglesOf(camera);
    double scale = camera.Scale;
    if (!std::isfinite(scale) || scale == 0) scale = 1;
    const CameraView axes = AxesOf(angles, scale < 0 ? -1 : 1);
    CheckGeometryTransform(model.VertexList, transform, sourceName);

    // The eight corners of the bounds would frame a turned model smaller than it looks; every
    // vertex is cheap enough and frames what the picture shows.
    const double halfWidth = std::tan(Radians(camera.Angle / 2)) * kFill;
    const double halfHeight = halfWidth / viewAspect;
    Range across, upward, depth, widthLeft, widthRight, heightLow, heightHigh;
    for (const Vec3f& position : model.VertexList) {
        const Vec3d p = TransformedPosition(position, transform);
        const double x = Dot(p, axes.right);
        const double y = Dot(p, axes.up);
        const double z = Dot(p, axes.direction);
        across.Take(x);
        upward.Take(y);
        depth.Take(z);
        widthLeft.Take(x - halfWidth * z);
        widthRight.Take(x + halfWidth * z);
        heightLow.Take(y - halfHeight * z);
        heightHigh.Take(y + halfHeight * z);
    }
    // A single point has no size; any view of it then stands one unit away.
    double size = std::max({across.Span(), upward.Span(), depth.Span()});
    if (!(size > 0)) size = 1;

    double x = 0;
    double y = 0;
    double z = 0;
    if (camera.Orthographic) {
        // POV-Ray gives an orthographic camera without an angle the view a perspective one has at
        // its look_at, two units ahead: 2.66 by 2 units times the scale. It sees nothing behind it.
        x = across.Middle();
        y = upward.Middle();
        z = depth.low - size;
        double needed = std::max(across.Span() / viewAspect, upward.Span()) / (kOrthographicViewHeight * kFill);
        if (!(needed > 0)) needed = size;
        scale = scale < 0 ? -needed : needed;
        framed.Scale = Seven(scale * 100);
    } else {
        // The camera stands where the left and right (top and bottom) edges of the view touch the
        // outermost vertices; the farther of the two stands for both, centred on each.
        x = (widthLeft.high + widthRight.low) / 2;
        y = (heightLow.high + heightHigh.low) / 2;
        const double zWidth = (widthRight.low - widthLeft.high) / (2 * halfWidth);
        const double zHeight = (heightHigh.low - heightLow.high) / (2 * halfHeight);
        z = std::min({zWidth, zHeight, depth.low - size * 0.01});
        if (camera.Scale == 0 || !std::isfinite(camera.Scale)) framed.Scale = "100";
    }
    Vec3d location{};
    for (std::size_t i = 0; i < 3; ++i) location[i] = x * axes.right[i] + y * axes.up[i] + z * axes.direction[i];
    const Vec3d shifted = Unrotate(Scaled(location, 1 / scale), angles);
    framed.PositionX = Seven(shifted[0] - 1);
    framed.PositionY = Seven(shifted[1]);
    framed.PositionZ = Seven(shifted[2]);
    return framed;
}

}  // namespace kestrin
