/*
 * Takes one camera out of a Poser scene and turns its channel values into the text of the settings
 * boxes. ReadCamera goes over the lines twice: the last selecting line wins, so the camera's name
 * is known only at the end of the first pass. The second pass finds the blocks of that name and
 * feeds their lines to ChannelKeys, which writes into the PoserCamera being built.
 * ApplyPoserCamera works later on that result alone and needs no file.
 */
#include "core/import/poser_camera_reader.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/import/foreign_file.h"
#include "core/import/poser_scene_lines.h"
#include "core/text/numbers.h"

namespace kestrin {
namespace {

// In the order of CameraChannel: the position found here becomes the index into CameraValues.
// Upper case, since PoserLine raises each line before it is compared.
constexpr std::array<std::string_view, kCameraChannelCount> kChannelKeywords = {
    "FOCAL", "TRANSLATEX", "TRANSLATEY", "TRANSLATEZ", "ROTATEX", "ROTATEY", "ROTATEZ", "SCALE"};

constexpr std::array<std::string_view, 6> kSideViews = {"SIDE_CAMERA",   "FRONT_CAMERA", "RIGHT_CAMERA",
                                                        "BOTTOM_CAMERA", "BACK_CAMERA",  "TOP_CAMERA"};

constexpr std::string_view kMainCamera = "MAIN_CAMERA";

bool IsSideView(std::string_view name) {
    return std::find(kSideViews.begin(), kSideViews.end(), name) != kSideViews.end();
}

// The last "usecamera" line wins; anything but a side view is the main camera.
std::string SelectCamera(LineReader& reader) {
    PoserLine line;
    std::string name;
    std::string_view raw;
    while (reader.Next(raw)) {
        if (!MayHoldWord(raw, "USECAMERA")) continue;
        line.Prepare(raw);
        // A line without a second word sets an empty name, which is no side view and so ends as
        // the main camera.
        if (line.Keyword() == "USECAMERA") name = line.Word(2);
    }
    return IsSideView(name) ? name : std::string(kMainCamera);
}

// Takes the first key after each channel keyword. Fed the camera's block lines as they are read,
// so the lines need not be kept.
class ChannelKeys {
public:
    explicit ChannelKeys(PoserCamera& camera) : camera_(camera) {}

    void Take(const PoserLine& line, const LineReader& reader) {
        const std::string_view keyword = line.Keyword();
        const auto found = std::find(kChannelKeywords.begin(), kChannelKeywords.end(), keyword);
        if (found != kChannelKeywords.end()) {
            current_ = static_cast<std::size_t>(found - kChannelKeywords.begin());
            return;
        }
        // The test against kNoChannel must come before taken_[current_], which it keeps inside the
        // array while no channel has been named. A key's value is its third word: after "focal",
        // "k 0 38" stores 38, and a following "k 10 50" is dropped because the channel is taken.
        if (keyword != "K" || current_ == kNoChannel || taken_[current_] || line.WordCount() < 3) return;
        const double value = ReadSceneNumber(line.Word(3), reader);
        // The boxes go into the scene file, whose numbers keep to the 32-bit range; the Scale box
        // shows percent.
        if (std::isinf(ToFloat32(value))) {
            ThrowSceneError(reader, "the number " + std::string(line.Word(3)) + " is too large for a 32-bit float");
        }
        // The percent value can overflow where the factor does not: 1e37 fits a 32-bit float and
        // passes as 1e39 would not, so a scale of 1e37 is refused here.
        if (current_ == static_cast<std::size_t>(CameraChannel::Scale) && std::isinf(ToFloat32(value * 100))) {
            ThrowSceneError(reader, "the camera scale " + std::string(line.Word(3)) + " is too large");
        }
        camera_.CameraValues[current_] = value;
        taken_[current_] = true;
    }

private:
    PoserCamera& camera_;
    static constexpr std::size_t kNoChannel = kCameraChannelCount;
    std::size_t current_ = kNoChannel;
    std::array<bool, kCameraChannelCount> taken_{};
};

PoserCamera ReadCamera(const TextFile& file, std::size_t chunkSize) {
    LineReader reader(file, chunkSize);
    PoserCamera camera;
    camera.CameraName = SelectCamera(reader);
    camera.OrthographicCamera = IsSideView(camera.CameraName);

    // SelectCamera has read to the end of the file; without going back, the loop below would see
    // no line.
    reader.Rewind();
    // Lives across all blocks of the camera, so a second block of the same name fills only the
    // channels still without a key.
    ChannelKeys keys(camera);
    PoserLine line;
    std::string_view raw;
    while (reader.Next(raw)) {
        if (!MayHoldWord(raw, "CAMERA")) continue;
        line.Prepare(raw);
        // The quick check above also lets "usecamera" lines and names such as MAIN_CAMERA through,
        // so the first word has to match exactly.
        if (line.Keyword() != "CAMERA" || line.Word(2) != camera.CameraName) continue;
        camera.HasBlock = true;
        // The whole block is consumed here, nested camera lines included, so no line is read twice.
        BlockCounter block;
        if (block.Start(line)) continue;
        while (reader.Next(raw)) {
            line.Prepare(raw);
            keys.Take(line, reader);
            if (block.Count(line)) break;
        }
    }
    return camera;
}

}  // namespace

PoserCamera ImportPoserCamera(const std::string& fileName, std::size_t chunkSize) {
    try {
        const TextFile file(fileName, JudgingUnpackedHead({}, fileName, ExpectedText::kPoserScene));
        RefuseForeignFile(file, ExpectedText::kPoserScene);
        return ReadCamera(file, chunkSize);
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory(fileName);
    }
}

// The test comes before the first assignment, so a refused camera leaves the boxes untouched. With
// a block, every box below is written, and a channel without a key puts 0 there.
bool ApplyPoserCamera(CameraSettings& settings, const PoserCamera& camera) {
    if (!camera.HasBlock) return false;
    // Poser's x and z are exchanged and its turns run the other way round in our axes.
    const auto value = [&camera](CameraChannel channel) { return camera.Value(channel); };
    settings.Aperture = FormatNumber(value(CameraChannel::Focal), NumberPattern::kTwoDecimals);
    settings.PositionX = FormatNumber(value(CameraChannel::TranslateZ), NumberPattern::kSevenDecimals);
    settings.PositionY = FormatNumber(value(CameraChannel::TranslateY), NumberPattern::kSevenDecimals);
    settings.PositionZ = FormatNumber(value(CameraChannel::TranslateX), NumberPattern::kSevenDecimals);
    settings.Rotation = FormatNumber(-value(CameraChannel::RotateX), NumberPattern::kTwoDecimals);
    settings.Elevation = FormatNumber(-value(CameraChannel::RotateY), NumberPattern::kTwoDecimals);
    settings.Roll = FormatNumber(-value(CameraChannel::RotateZ), NumberPattern::kTwoDecimals);
    // The channel holds a factor and the box a percentage: 0.5 becomes 50.
    settings.Scale = FormatNumber(value(CameraChannel::Scale) * 100, NumberPattern::kTwoDecimals);
    settings.OrthographicCamera = camera.OrthographicCamera;
    settings.CameraName = camera.CameraName;
    return true;
}

}  // namespace kestrin
