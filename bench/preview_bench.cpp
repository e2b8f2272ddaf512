// The preview against the render of the written files at 320x240, on the generated figure framed
// and lit by the studio lights as the command line does with no option: each iteration of
// PreviewAgainstRender/0 renders the written scene, of /1 simplifies the model, writes its copy and
// renders that, the files and the model being the same. tools/preview_bench.sh times the whole
// command, the conversion included.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "bench_support.h"
#include "core/export/derived_switches.h"
#include "core/export/export_driver.h"
#include "core/export/export_plan.h"
#include "core/export/preview_scene.h"
#include "core/import/obj_reader.h"
#include "core/render/povray_runner.h"
#include "core/render/preview_render.h"
#include "core/scene/scene_setup.h"
#include "core/simplify/preview_simplifier.h"
#include "figure_generator.h"

namespace kestrin {
namespace {

using bench::BenchFolder;

struct WrittenFigure {
    SceneModel model;
    OutputFileNames names;
    ExportPlan plan;
    LightTable lights;
};

void WriteFigure(const BenchFolder& folder, std::int64_t faces, WrittenFigure& figure) {
    const std::string obj = folder.File("figure.obj");
    tools::WriteFigure(obj, static_cast<std::uint64_t>(faces));
    MemoryLog log;
    LoadObjFile(obj, figure.model, log);
    ExportSettings settings;
    settings.Mesh2 = true;
    settings.Pov37Header = true;
    DeriveOutputSwitches(settings);  // the image guards: the figure's images are nowhere
    figure.names = {obj, folder.File("figure.pov"), folder.File("figure.inc"), folder.File("figure_mat.inc"),
                    folder.File("figure.udo")};
    const ExportPlan read = ReadExportPlan(settings, obj);
    const SceneSetUp setUp = SetUpScene(figure.model, read.Transform, read.Camera, SceneGiven{}, obj);
    if (setUp.camera) setUp.camera->ApplyTo(settings.Camera);
    figure.lights.ReplaceAll(setUp.lights);
    PlannedExport planned = CheckExportRequest(figure.names, figure.model, settings, figure.lights);
    figure.plan = planned.plan;
    WritePlannedExport(figure.names, figure.model, std::move(planned), figure.lights, log);
}

void PreviewAgainstRender(benchmark::State& state) {
    const std::optional<std::string> povray = FindPovray();
    BenchFolder folder;
    if (!povray || !folder.Ok()) {
        state.SkipWithError("POV-Ray is not installed, or no folder for the files");
        return;
    }
    WrittenFigure figure;
    WriteFigure(folder, state.range(0), figure);
    const RenderRequest exact = QuickPreviewRequest(figure.names.pov);
    const bool simplified = state.range(1) == 1;
    for (auto _ : state) {
        PreviewScene scene;
        scene.request = exact;
        if (simplified) scene = PreparePreviewScene(exact, figure.names, figure.model, figure.plan, figure.lights);
        const PreviewOutcome outcome = RenderPreview(*povray, scene.request);
        if (!outcome.succeeded) {
            state.SkipWithError(outcome.error.c_str());
            return;
        }
        state.SetLabel(simplified ? scene.note : "the written scene");
    }
}

// The simplification alone, at all cores, of the figure as loaded.
void SimplifyFigure2M(benchmark::State& state) {
    BenchFolder folder;
    if (!folder.Ok()) {
        state.SkipWithError("no folder for the figure");
        return;
    }
    const std::string obj = folder.File("figure.obj");
    tools::WriteFigure(obj, 2000000);
    SceneModel model;
    MemoryLog log;
    LoadObjFile(obj, model, log);
    for (auto _ : state) {
        const SimplifiedModel simplified = SimplifyModel(model, kPreviewTriangles);
        state.SetLabel(SimplifiedNote(simplified.trianglesBefore, simplified.trianglesAfter));
    }
}

BENCHMARK(SimplifyFigure2M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK(PreviewAgainstRender)
    ->ArgsProduct({{200000, 2000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace
}  // namespace kestrin
