// POV-Ray's render of each picture quality, at 640x480, of the sample as the main job converts it
// (its Poser scene's camera and lights, ground and sky) and of the generated 200,000-face figure
// framed and lit by the studio lights, as the command line does with no option. The files are
// written once per row; each iteration is one render, as --render and "Preview" run it.
#include <benchmark/benchmark.h>

#include <array>
#include <optional>
#include <string>

#include "bench_support.h"
#include "core/export/derived_switches.h"
#include "core/export/export_driver.h"
#include "core/import/obj_reader.h"
#include "core/import/poser_camera_reader.h"
#include "core/import/poser_light_reader.h"
#include "core/render/povray_runner.h"
#include "core/render/preview_render.h"
#include "core/export/export_plan.h"
#include "core/scene/scene_setup.h"
#include "figure_generator.h"

namespace kestrin {
namespace {

using bench::BenchFolder;

OutputFileNames NamesFor(const std::string& obj, const BenchFolder& folder) {
    return {obj, folder.File("scene.pov"), folder.File("scene.inc"), folder.File("scene_mat.inc"),
            folder.File("scene.udo")};
}

void WriteSampleScene(const BenchFolder& folder, ExportSettings& settings) {
    const std::string sample = KESTRIN_SAMPLES;
    SceneModel model;
    MemoryLog log;
    LoadObjFile(sample + "/figure.obj", model, log);
    ApplyPoserCamera(settings.Camera, ImportPoserCamera(sample + "/figure.pz3"));
    LightTable lights;
    ApplyPoserLights(lights, ReadPoserLights(sample + "/figure.pz3"));
    settings.Ground = true;
    settings.Sky = true;
    settings.TextureFolders = {sample};
    WriteOutputFiles(NamesFor(sample + "/figure.obj", folder), model, settings, lights, log);
}

void WriteFigureScene(const BenchFolder& folder, ExportSettings& settings) {
    const std::string obj = folder.File("figure.obj");
    tools::WriteFigure(obj, 200000);
    SceneModel model;
    MemoryLog log;
    LoadObjFile(obj, model, log);
    const ExportPlan plan = ReadExportPlan(settings, obj);
    const SceneSetUp setUp = SetUpScene(model, plan.Transform, plan.Camera, SceneGiven{}, obj);
    if (setUp.camera) setUp.camera->ApplyTo(settings.Camera);
    LightTable lights;
    lights.ReplaceAll(setUp.lights);
    WriteOutputFiles(NamesFor(obj, folder), model, settings, lights, log);
}

void RenderAtQuality(benchmark::State& state, bool sample) {
    const std::optional<std::string> povray = FindPovray();
    BenchFolder folder;
    if (!povray || !folder.Ok()) {
        state.SkipWithError("POV-Ray is not installed, or no folder for the files");
        return;
    }
    ExportSettings settings;
    settings.Mesh2 = true;
    settings.Pov37Header = true;
    DeriveOutputSwitches(settings);  // the image guards: the figure's images are nowhere
    settings.Quality = static_cast<RenderQuality>(state.range(0));
    sample ? WriteSampleScene(folder, settings) : WriteFigureScene(folder, settings);
    RenderRequest request = PreviewRequest(folder.File("scene.pov"), 640, 480);
    request.quality = settings.Quality;
    request.libraryPaths = {KESTRIN_SAMPLES};
    state.SetLabel(std::string(QualityName(settings.Quality)));
    for (auto _ : state) {
        const PreviewOutcome outcome = RenderPreview(*povray, request);
        if (!outcome.succeeded) {
            state.SkipWithError(outcome.error.c_str());
            return;
        }
    }
}

void RenderQualitySample(benchmark::State& state) { RenderAtQuality(state, true); }
void RenderQualityFigure200k(benchmark::State& state) { RenderAtQuality(state, false); }

BENCHMARK(RenderQualitySample)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(RenderQualityFigure200k)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace kestrin
