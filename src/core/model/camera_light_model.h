#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <span>
#include <string_view>
#include <utility>

namespace kestrin {

inline constexpr int kLightCapacity = 100;
inline constexpr std::size_t kLightNameCapacity = 10;

struct LightRecord {
    double PositionX = 0;
    double PositionY = 0;
    double PositionZ = 0;
    double Rotation = 0;   // degrees
    double Elevation = 0;  // degrees
    double Roll = 0;       // degrees
    std::array<float, 3> Color{0, 0, 0};
    double SpotRadius = 0;       // degrees
    double SpotFalloff = 0;      // degrees
    std::int32_t LightType = 0;  // 0 parallel, 1 spot; Poser files carry others
    std::int32_t CastsShadow = 0;
    std::string Name;  // up to 10 characters
    std::int32_t LightOn = 0;
    double Intensity = 0;
    double PointAtX = 0;
    double PointAtY = 0;
    double PointAtZ = 0;
    friend bool operator==(const LightRecord&, const LightRecord&) = default;
};

// The eight texts of the Camera page's boxes, as typed: the scene writer copies most of them as they
// stand and reads only the aperture and the scale as numbers.
struct CameraSettings {
    std::string Aperture = "100";  // Edit14, mm
    std::string Scale = "100";     // Edit29, %
    std::string PositionX = "1";   // Edit15
    std::string PositionY = "1";   // Edit16
    std::string PositionZ = "1";   // Edit17
    std::string Rotation = "0";    // Edit18, deg
    std::string Elevation = "45";  // Edit19, deg
    std::string Roll = "0";        // Edit20, deg
    bool OrthographicCamera = false;
    std::string CameraName;  // the Poser camera last imported
    friend bool operator==(const CameraSettings&, const CameraSettings&) = default;
};

// The 100 light records, numbered 1 to 100, and the count of those in use. Entries above the count
// are never cleared: a smaller import leaves them as they were.
class LightTable {
public:
    // Light number 1..100; any other number is an index error (std::out_of_range).
    LightRecord& Light(int number);
    const LightRecord& Light(int number) const;
    int LightCount() const { return count_; }

    // "Create New": the next entry gets the defaults of a new light; false when 100 are in use.
    bool AddLight();
    // The lights of an import, whole, into entries 1, 2, ...; at most 100 are taken.
    void ReplaceAll(std::span<const LightRecord> lights);
    // "Delete": the lights after number move down one place; false for a number not in use.
    bool RemoveLight(int number);

    // Lights that are on in the imported scene file but lie beyond the 100 it could take: the
    // export warns of them. Set by the import; 0 when nothing was left out.
    void SetLightsLeftOut(std::string sceneFile, std::uint64_t count) {
        leftOutScene_ = std::move(sceneFile);
        lightsLeftOut_ = count;
    }
    std::uint64_t LightsLeftOut() const { return lightsLeftOut_; }
    const std::string& LeftOutScene() const { return leftOutScene_; }

private:
    std::string NewLightName() const;

    std::array<LightRecord, kLightCapacity> records_{};
    int count_ = 0;
    std::string leftOutScene_;
    std::uint64_t lightsLeftOut_ = 0;
};

}  // namespace kestrin
