#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/model/camera_light_model.h"
#include "core/text/line_reader.h"

namespace kestrin {

// The information message the window shows when ApplyPoserCamera returns false.
inline constexpr std::string_view kNoCameraMessage = "No camera in this file";

// Positions in CameraValues, in the order of the Poser channels FOCAL, TRANSLATEX ... SCALE.
enum class CameraChannel : std::size_t {
    Focal,
    TranslateX,
    TranslateY,
    TranslateZ,
    RotateX,
    RotateY,
    RotateZ,
    Scale,
};
inline constexpr std::size_t kCameraChannelCount = 8;

struct PoserCamera {
    // First key value of each channel in Poser's own axes; 0 for a channel without a key.
    std::array<double, kCameraChannelCount> CameraValues{};
    std::string CameraName;  // the selected camera: a side view or "MAIN_CAMERA"
    bool OrthographicCamera = false;
    bool HasBlock = false;  // the file holds at least one block of the selected camera

    double Value(CameraChannel channel) const { return CameraValues[static_cast<std::size_t>(channel)]; }
};

// Reads the camera that the scene file's "usecamera" line selects; a gzip-compressed scene (.pzz)
// is read unpacked. Open and read failures, corrupt compressed data, a file that is no scene (an
// archive, an image, binary), running out of memory and a key value beyond
// the 32-bit float range (the scene file could not hold it) throw KestrinError (ErrorKind::Read)
// naming the file and line.
PoserCamera ImportPoserCamera(const std::string& fileName, std::size_t chunkSize = LineReader::kDefaultChunkSize);

// Puts an imported camera into the Camera page's boxes, turned into our axes. A camera without a
// block changes nothing and returns false; the caller then shows kNoCameraMessage.
bool ApplyPoserCamera(CameraSettings& settings, const PoserCamera& camera);

}  // namespace kestrin
