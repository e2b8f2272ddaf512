/*
 * Decides at a Finish whether the camera and lights on the pages count as given or may be placed
 * anew. GivenScene compares the pages with startCamera_, placedCamera_ and placedLights_;
 * SetUpSceneForFinish hands its answer to SetUpScene, puts a placed camera into the plan and the
 * boxes and placed lights into the table, and remembers both. The next Finish thus tells its own
 * placement from a value changed since.
 */
#include <exception>
#include <span>
#include <vector>

#include "core/export/plan_boxes.h"
#include "core/text/numbers.h"
#include "form/tform1.h"

namespace kestrin {
namespace {

constexpr const char* kNoLightsQuestion = "There are no lights. Continue?";

// Only the boxes: the Orthogonal box and the name of an imported camera say nothing of where it is.
bool SameBoxes(const CameraSettings& a, const CameraSettings& b) {
    for (const SettingField& field : kCameraFields) {
        if (a.*field.camera != b.*field.camera) return false;
    }
    return true;
}

// A light as the Lights page keeps it once it has shown and stored it: in the page's decimals.
LightRecord AsThePageKeepsIt(LightRecord light) {
    // Formatting and parsing back drops the decimals beyond the pattern: 12.3456 at two decimals
    // becomes 12.35.
    const auto keep = [](double& value, NumberPattern pattern) {
        value = ParseNumberOrZero(FormatNumber(value, pattern));
    };
    for (double* value : {&light.PositionX, &light.PositionY, &light.PositionZ})
        keep(*value, NumberPattern::kSevenDecimals);
    for (double* value : {&light.Rotation, &light.Elevation, &light.Roll, &light.SpotRadius, &light.SpotFalloff}) {
        keep(*value, NumberPattern::kTwoDecimals);
    }
    const ColorVector color = ColorToVector(VectorToColor(light.Color[0], light.Color[1], light.Color[2]));
    light.Color = {color.red, color.green, color.blue};
    // 0.125 gives 12.5, which rounds to the even 12 and is kept as 0.12.
    light.Intensity = RoundHalfEven(light.Intensity * 100) / 100.0;
    return light;
}

std::vector<LightRecord> AsThePageKeepsThem(std::span<const LightRecord> lights) {
    std::vector<LightRecord> kept;
    for (const LightRecord& light : lights) kept.push_back(AsThePageKeepsIt(light));
    return kept;
}

// The table counts from 1. Its lights get the same rounding as placedLights_, or an untouched
// light could compare as changed.
std::vector<LightRecord> LightsOf(const LightTable& table) {
    std::vector<LightRecord> lights;
    for (int i = 1; i <= table.LightCount(); ++i) lights.push_back(table.Light(i));
    return AsThePageKeepsThem(lights);
}

}  // namespace

SceneGiven TForm1::GivenScene(const ExportSettings& settings) const {
    SceneGiven given;
    const bool placedCamera = placedCamera_ && SameBoxes(settings.Camera, *placedCamera_);
    given.camera = !SameBoxes(settings.Camera, startCamera_) && !placedCamera;
    // Both header boxes unticked (or MegaPOV) is the older output, written as it always was.
    given.camera = given.camera || settings.TwoDecimalCameraScale;
    // An empty table is not given; a filled one is, unless it equals the lights placed last.
    given.lights = Lights.LightCount() > 0 && (placedLights_.empty() || LightsOf(Lights) != placedLights_);
    return given;
}

bool TForm1::SetUpSceneForFinish(const OutputFileNames& names, ExportPlan& plan) {
    return SetUpSceneForFinish(names, plan, Model, plan.Transform);
}

bool TForm1::SetUpSceneForFinish(const OutputFileNames& names, ExportPlan& plan, const SceneModel& model,
                                 const GeometryTransform& transform) {
    const ExportSettings settings = CurrentExportSettings();
    SceneGiven given = GivenScene(settings);
    if (Lights.LightCount() == 0) {
        platform_.Beep();
        const MessageResult answer =
            platform_.MessageBox(MessageKind::Confirmation, kNoLightsQuestion, MessageButtons::StudioLightsYesNo);
        if (answer == MessageResult::No) return false;
        // Yes marks the empty table as given, so the scene goes on without lights; StudioLights
        // leaves it open for SetUpScene to fill.
        given.lights = answer != MessageResult::StudioLights;
    }
    SceneSetUp setUp;
    CameraSettings camera = settings.Camera;
    try {
        // What may throw here runs before the pages change, so a failure leaves the boxes, the
        // table and the remembered placement as they were.
        setUp = SetUpScene(model, transform, plan.Camera, given, names.obj);
        if (setUp.camera) {
            setUp.camera->ApplyTo(camera);
            plan.Camera = PlanCamera(camera, names.pov);
        }
    } catch (const std::exception& error) {
        ShowError(error.what());
        return false;
    }
    if (setUp.camera) {
        for (const SettingField& field : kCameraFields) SettingBox(field).SetText(camera.*field.camera);
        // Remembered with the text just put in the boxes, so the next GivenScene finds them equal.
        placedCamera_ = camera;
    }
    if (!setUp.lights.empty()) {
        ReplaceLights(setUp.lights);
        placedLights_ = AsThePageKeepsThem(setUp.lights);
    }
    RichEdit1.SetColor(kProgressBlue);
    for (const std::string& line : setUp.said) RichEdit1.AppendLine(line);
    return true;
}

}  // namespace kestrin
