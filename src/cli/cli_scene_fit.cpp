#include "cli/cli_scene_fit.h"

#include <array>
#include <optional>

#include "core/export/plan_boxes.h"
#include "core/scene/framing.h"
#include "core/scene/studio_lights.h"

namespace kestrin::cli {

SceneFit SceneFitFor(const CliOptions& options, const LightTable& lights) {
    SceneFit fit;
    fit.frame = options.frame || (!options.classic && options.cameraFrom.empty() && options.cameraTexts.empty());
    fit.studioLights = !options.classic && lights.LightCount() == 0;
    return fit;
}

std::vector<std::string> FitScene(const SceneFit& fit, const SceneModel& model, const OutputFileNames& names,
                                  ExportPlan& plan, CameraSettings& camera, LightTable& lights) {
    const std::string& objName = names.obj;
    std::vector<std::string> said;
    if (fit.frame) {
        if (const std::optional<FramedCamera> framed = FrameModel(model, plan.Transform, plan.Camera, objName)) {
            framed->ApplyTo(camera);
            plan.Camera = PlanCamera(camera, names.pov);
            std::string line = objName + ": camera framed on the model, at <" + framed->PositionX + "," +
                               framed->PositionY + "," + framed->PositionZ + ">";
            if (plan.Camera.Orthographic) line += ", scale " + framed->Scale + " %";
            said.push_back(line);
        }
    }
    if (fit.studioLights) {
        if (const std::optional<ModelBounds> bounds = TransformedBounds(model, plan.Transform, objName)) {
            const std::array<LightRecord, 2> studio = StudioLights(*bounds, ViewOfCamera(plan.Camera));
            lights.ReplaceAll(studio);
            said.push_back(objName + ": no light given; studio lights added (\"" + std::string(kKeyLightName) +
                           "\" and \"" + kFillLightName + "\")");
        }
    }
    return said;
}

}  // namespace kestrin::cli
