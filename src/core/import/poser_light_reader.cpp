/*
 * Turns the light blocks of a Poser scene into LightRecords and puts those that are on into the
 * light table. ReadLights makes one pass: for each block a fresh LightBlock takes the lines until
 * BlockCounter reports the end, then Record converts the collected values. Once kLightCapacity
 * lights are held, later blocks are still consumed, but only to count the ones that are on. That
 * count travels with the lights in PoserLights, so ApplyPoserLights can hand both to the table.
 */
#include "core/import/poser_light_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <new>

#include "core/import/foreign_file.h"
#include "core/import/poser_scene_lines.h"
#include "core/text/fields.h"
#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"

namespace kestrin {
namespace {

// The keywords of a light block, in the order of their values below.
enum Key : std::size_t {
    kTranslateX,
    kTranslateY,
    kTranslateZ,
    kRotateX,
    kRotateY,
    kRotateZ,
    kRed,
    kGreen,
    kBlue,
    kFalloffStart,
    kFalloffEnd,
    kLightType,
    kDoShadow,
    kName,
    kLightOn,
    kIntensity,
    // Both the size of the arrays below and the mark for "no key yet" in LightBlock.
    kKeyCount,
};

// Must stay in the order of Key: Take turns the position found here straight into a Key.
constexpr std::array<std::string_view, kKeyCount> kKeywords = {
    "TRANSLATEX", "TRANSLATEY",       "TRANSLATEZ",     "ROTATEX",   "ROTATEY",  "ROTATEZ", "KDRED",   "KDGREEN",
    "KDBLUE",     "LITEFALLOFFSTART", "LITEFALLOFFEND", "LIGHTTYPE", "DOSHADOW", "NAME",    "LIGHTON", "KDINTENSITY"};

constexpr double kRadiansPerDegree = 0.017453292519943295;

// These carry their value on the keyword's own line; the other numeric keys wait for a "k" line.
bool IsSetting(std::size_t key) { return key == kLightType || key == kDoShadow || key == kLightOn; }
bool IsColor(std::size_t key) { return key == kRed || key == kGreen || key == kBlue; }

// Nearest integer, a half to the even one, held to the 32-bit range.
std::int32_t RoundSetting(double value) {
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    // The limits are tested before the cast, since converting a double outside the target's range
    // is undefined.
    if (value >= kMax) return std::numeric_limits<std::int32_t>::max();
    if (value <= kMin) return std::numeric_limits<std::int32_t>::min();
    double rounded = std::floor(value);
    const double fraction = value - rounded;
    // 2.5 has the even floor 2 and stays 2, while 3.5 goes from 3 to 4. Below zero the floor lies
    // further down: -2.5 has the odd floor -3 and rises to -2.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0)) rounded += 1;
    return static_cast<std::int32_t>(rounded);
}

// One light block, read line by line as the block is cut from the file.
class LightBlock {
public:
    void Take(const PoserLine& line, const LineReader& reader) {
        const std::string_view keyword = line.Keyword();
        const auto found = std::find(kKeywords.begin(), kKeywords.end(), keyword);
        if (found != kKeywords.end()) {
            const auto key = static_cast<std::size_t>(found - kKeywords.begin());
            // The channels inside a light carry name lines of their own.
            if (key != kName || !taken_[kName]) current_ = key;
        }
        // The first value of each key wins. The test against kKeyCount comes first because taken_
        // has no element at that index.
        if (current_ == kKeyCount || taken_[current_]) return;
        const std::size_t key = current_;
        if (IsSetting(key)) {
            values_[key] = ReadSceneNumber(line.Word(2), reader);
        } else if (key == kName) {
            // The words are joined without blanks and are already upper case: "name Spot 1" gives
            // "SPOT1".
            for (std::size_t n = 2; n <= line.WordCount(); ++n) name_ += line.Words()[n - 1];
        } else if (keyword == "K" && line.WordCount() >= 3) {
            values_[key] = ReadSceneNumber(line.Word(3), reader);
            // Each value goes into the scene file, whose numbers keep to the 32-bit range.
            if (IsColor(key) && std::isinf(ToFloat32(values_[key]))) {
                ThrowSceneError(reader, "the colour value " + std::string(line.Word(3)) + " is too large");
            }
            if (std::isinf(ToFloat32(values_[key]))) {
                ThrowSceneError(reader, "the number " + std::string(line.Word(3)) + " is too large for a 32-bit float");
            }
        } else {
            // Leaves the key untaken, so a channel keyword or a brace line does not use up the
            // channel before its first "k" line.
            return;
        }
        taken_[key] = true;
    }

    LightRecord Record() const {
        LightRecord light;
        // Poser's x and z change places here, as they do for the camera.
        light.PositionX = values_[kTranslateZ];
        light.PositionY = values_[kTranslateY];
        light.PositionZ = values_[kTranslateX];
        light.Rotation = values_[kRotateX];
        light.Elevation = values_[kRotateY];
        light.Roll = values_[kRotateZ];
        light.Color = {ToFloat32(values_[kRed]), ToFloat32(values_[kGreen]), ToFloat32(values_[kBlue])};
        light.SpotRadius = values_[kFalloffStart] / 2;
        light.SpotFalloff = values_[kFalloffEnd] / 2;
        light.LightType = RoundSetting(values_[kLightType]);
        light.CastsShadow = RoundSetting(values_[kDoShadow]);
        light.Name = Bounded(name_, kLightNameCapacity);
        light.LightOn = RoundSetting(values_[kLightOn]);
        light.Intensity = values_[kIntensity];
        // The aim is derived from the same three angles stored above, turned from degrees to
        // radians. A block without rotation keys has zeros there and aims along (-1, 0, 0).
        const Direction aim = RotationToDirection(light.Rotation * kRadiansPerDegree,
                                                  light.Elevation * kRadiansPerDegree, light.Roll * kRadiansPerDegree);
        light.PointAtX = aim.X;
        light.PointAtY = aim.Y;
        light.PointAtZ = aim.Z;
        return light;
    }

private:
    std::array<double, kKeyCount> values_{};
    std::array<bool, kKeyCount> taken_{};
    std::size_t current_ = kKeyCount;  // none yet
    std::string name_;
};

// A block beyond the 100th: only whether its light is on.
bool LeftOutLightIsOn(const PoserLine& keywordLine, LineReader& reader, PoserLine& line) {
    BlockCounter block;
    // A block held on one line has no "lightOn" line to read, so it counts as off, as its record
    // would with LightOn 0.
    if (block.Start(keywordLine)) return false;
    bool seen = false;
    bool on = false;
    std::string_view raw;
    while (reader.Next(raw)) {
        line.Prepare(raw);
        if (!seen && line.Keyword() == "LIGHTON") {
            seen = true;
            try {
                // The same rounding and the same test for 1 that decide in ApplyPoserLights, so a
                // light counts as lost only if it would have been taken.
                on = RoundSetting(ReadSceneNumber(line.Word(2), reader)) == 1;
            } catch (const KestrinError&) {
                on = true;  // cannot tell: the light may be on
            }
        }
        if (block.Count(line)) break;
    }
    return on;
}

PoserLights ReadLights(const TextFile& file, const std::string& fileName, std::size_t chunkSize) {
    LineReader reader(file, chunkSize);
    PoserLights scene;
    scene.file = fileName;
    std::vector<LightRecord>& lights = scene.lights;
    PoserLine line;
    std::string_view raw;
    while (reader.Next(raw)) {
        if (!MayHoldWord(raw, "LIGHT")) continue;
        line.Prepare(raw);
        if (line.Keyword() != "LIGHT") continue;
        if (lights.size() >= static_cast<std::size_t>(kLightCapacity)) {
            PoserLine inner;
            if (LeftOutLightIsOn(line, reader, inner)) ++scene.lightsOnLeftOut;
            continue;
        }
        // The block's lines are consumed here: a "light" line inside it opens no block of its own.
        LightBlock light;
        BlockCounter block;
        const bool wholeBlockRead = block.Start(line);
        // wholeBlockRead is tested first: calling Next after a block that closed on its own line
        // would swallow the line behind it. Such a block still gives a record, all zeros and
        // therefore off.
        while (!wholeBlockRead && reader.Next(raw)) {
            line.Prepare(raw);
            light.Take(line, reader);
            if (block.Count(line)) break;
        }
        lights.push_back(light.Record());
    }
    return scene;
}

}  // namespace

PoserLights ReadPoserLights(const std::string& fileName, std::size_t chunkSize) {
    try {
        const TextFile file(fileName, JudgingUnpackedHead({}, fileName, ExpectedText::kPoserScene));
        RefuseForeignFile(file, ExpectedText::kPoserScene);
        return ReadLights(file, fileName, chunkSize);
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory(fileName);
    }
}

std::vector<LightRecord> ImportPoserLights(const std::string& fileName, std::size_t chunkSize) {
    return ReadPoserLights(fileName, chunkSize).lights;
}

// phi and r are the polar form of the part of the vector across the x axis, and the roll c only
// turns that part. The squares add up to 1, so no scaling is needed. With a at 90 degrees and the
// others 0, r is 1 and phi is -90 degrees, giving (0, 1, 0). With a and b both 0, r is 0 and the
// roll changes nothing.
Direction RotationToDirection(double a, double b, double c) {
    // The formula would give -0 for Y and Z here; this returns plain zeros.
    if (a == 0 && b == 0 && c == 0) return {-1, 0, 0};
    const double cosASinB = std::cos(a) * std::sin(b);
    const double phi = std::atan2(-std::sin(a), cosASinB);
    const double r = std::sqrt(cosASinB * cosASinB + std::sin(a) * std::sin(a));
    return {-std::cos(a) * std::cos(b), -r * std::sin(c + phi), -r * std::cos(c + phi)};
}

int ApplyPoserLights(LightTable& table, std::span<const LightRecord> lights) {
    std::vector<LightRecord> on;
    // LightOn is already rounded, and only exactly 1 is on: 2 counts as off.
    std::copy_if(lights.begin(), lights.end(), std::back_inserter(on),
                 [](const LightRecord& light) { return light.LightOn == 1; });
    if (on.empty()) return 0;
    table.ReplaceAll(on);
    return table.LightCount();
}

int ApplyPoserLights(LightTable& table, const PoserLights& scene) {
    const int taken = ApplyPoserLights(table, std::span<const LightRecord>(scene.lights));
    // After a replacement the count is set even when it is 0, which clears the one left by an
    // earlier scene. It is also set when no light was taken but some beyond the limit were on.
    if (taken > 0 || scene.lightsOnLeftOut > 0) table.SetLightsLeftOut(scene.file, scene.lightsOnLeftOut);
    return taken;
}

}  // namespace kestrin
