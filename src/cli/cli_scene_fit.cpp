/*
 * Decides which parts of the scene the user has settled and lets the scene set-up fill in the
 * others, keeping plan, camera and lights in step.
 */
#include "cli/cli_scene_fit.h"

#include "core/export/plan_boxes.h"

namespace kestrin::cli {

SceneGiven SceneGivenBy(const CliOptions& options, const LightTable& lights) {
    SceneGiven given;
    given.camera = options.classic || !options.cameraFrom.empty() || !options.cameraTexts.empty();
    given.frame = options.frame;
    // Counts the lights in the table, not the options, so the table must be filled before this
    // call.
    given.lights = options.classic || lights.LightCount() > 0;
    return given;
}

std::vector<std::string> FitScene(const SceneGiven& given, const SceneModel& model, const OutputFileNames& names,
                                  ExportPlan& plan, CameraSettings& camera, LightTable& lights) {
    const SceneSetUp setUp = SetUpScene(model, plan.Transform, plan.Camera, given, names.obj);
    if (setUp.camera) {
        setUp.camera->ApplyTo(camera);
        // The plan's camera was made from the boxes as they stood before, so it has to be planned
        // again.
        plan.Camera = PlanCamera(camera, names.pov);
    }
    // An empty list means no change; replacing regardless would wipe the user's lights.
    if (!setUp.lights.empty()) lights.ReplaceAll(setUp.lights);
    std::vector<std::string> said;
    for (const std::string& line : setUp.said) said.push_back(names.obj + ": " + line);
    return said;
}

}  // namespace kestrin::cli
