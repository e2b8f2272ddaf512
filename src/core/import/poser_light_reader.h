#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/camera_light_model.h"
#include "core/text/line_reader.h"

namespace kestrin {

// The information message the window shows when ApplyPoserLights takes no light.
inline constexpr std::string_view kNoLightsMessage = "No lights in this file";

// Reads up to 100 light blocks of a Poser scene file, in file order, lights that are off included;
// a gzip-compressed scene (.pzz) is read unpacked. Open and read failures, corrupt compressed data,
// a file that is no scene (an archive, an image, binary), running out of
// memory, a number beyond the 64-bit range and a key value beyond the 32-bit float range (the
// scene file could not hold it) throw KestrinError (ErrorKind::Read) naming the file and line.
std::vector<LightRecord> ImportPoserLights(const std::string& fileName,
                                           std::size_t chunkSize = LineReader::kDefaultChunkSize);

// The light blocks of a scene file and what lies beyond the 100 a scene holds.
struct PoserLights {
    std::string file;
    std::vector<LightRecord> lights;  // the first 100 light blocks, as ImportPoserLights reads them
    // Blocks after the 100th whose light is on (or whose lightOn line cannot be read): their lights
    // are lost to the scene. Only that line of theirs is read, so nothing else in them can refuse
    // the file.
    std::uint64_t lightsOnLeftOut = 0;
};
PoserLights ReadPoserLights(const std::string& fileName, std::size_t chunkSize = LineReader::kDefaultChunkSize);

struct Direction {
    double X = 0;
    double Y = 0;
    double Z = 0;
};

// The unit vector a spot light points along, from its rotation, elevation and roll in radians.
Direction RotationToDirection(double a, double b, double c);

// Replaces the table's lights by the imported lights that are on, in file order, and returns their
// number. With none on, the table keeps the lights it had: a scene without lights is no reason to
// lose the ones the user made.
int ApplyPoserLights(LightTable& table, std::span<const LightRecord> lights);
// The same for a whole scene; the table also keeps the count of the lights left out beyond the 100th,
// so the export warns of them (kept as it was when this scene leaves none out and replaces nothing).
int ApplyPoserLights(LightTable& table, const PoserLights& scene);

}  // namespace kestrin
