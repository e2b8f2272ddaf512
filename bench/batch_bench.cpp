// What one small model costs in a batch: converted into an empty folder or into one that holds many
// other files, and the per-model cost of a short and a long batch into one folder. Each model is
// loaded and exported one at a time; "run_index" 1 keeps the texture check's folder listings for
// the whole run as the command line and the window do, 0 reads them afresh for every export.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "bench_support.h"
#include "core/export/export_driver.h"
#include "core/import/obj_reader.h"
#include "figure_generator.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

using bench::BenchFolder;

constexpr std::uint64_t kSmallFigureFaces = 2000;

// The small figure in a folder of its own, and an output folder beside it.
struct BatchSetUp {
    BenchFolder folder;
    std::string obj;
    fs::path output;

    bool Prepare(benchmark::State& state) {
        if (!folder.Ok()) {
            state.SkipWithError("cannot create a temporary folder");
            return false;
        }
        std::error_code error;
        fs::create_directories(folder.File("model"), error);
        output = folder.File("out");
        fs::create_directories(output, error);
        if (error) {
            state.SkipWithError("cannot create the output folder");
            return false;
        }
        obj = folder.File("model/figure.obj");
        tools::WriteFigure(obj, kSmallFigureFaces);
        return true;
    }

    OutputFileNames NamesFor(const std::string& stem) const {
        OutputFileNames names;
        names.obj = obj;
        names.pov = (output / (stem + ".pov")).string();
        names.geometryInclude = (output / (stem + ".inc")).string();
        names.materialInclude = (output / (stem + "_mat.inc")).string();
        names.udo = (output / (stem + ".udo")).string();
        return names;
    }
};

LightTable OneLight() {
    LightTable lights;
    lights.AddLight();
    return lights;
}

// What a command-line run keeps from one model to the next (its folder index and its record of
// folders swept of stale temporaries), when state.range(1) asks for it.
struct RunState {
    std::unique_ptr<FolderIndex> index;
    std::unique_ptr<StaleTemporarySweep> sweep;
};

RunState RunStateFor(const benchmark::State& state) {
    if (state.range(1) == 0) return {};
    return {std::make_unique<FolderIndex>(FolderIndex::Mode::Watched), std::make_unique<StaleTemporarySweep>()};
}

void ConvertOne(const OutputFileNames& names, const LightTable& lights, const RunState& run) {
    SceneModel model;
    MemoryLog log;
    LoadObjFile(names.obj, model, log);
    ExportOptions options;
    options.folderIndex = run.index.get();
    options.staleSweep = run.sweep.get();
    WriteOutputFiles(names, model, ExportSettings{}, lights, log, options);
}

// state.range(0) other files in the output folder beside the model's four.
void BM_ConversionIntoFolder(benchmark::State& state) {
    BatchSetUp setUp;
    if (!setUp.Prepare(state)) return;
    const auto others = static_cast<std::uint64_t>(state.range(0));
    for (std::uint64_t i = 0; i < others; ++i) {
        std::ofstream(setUp.output / ("other" + std::to_string(i) + ".png"));
    }
    const OutputFileNames names = setUp.NamesFor("figure");
    const LightTable lights = OneLight();
    const RunState run = RunStateFor(state);
    for (auto _ : state) ConvertOne(names, lights, run);
    state.counters["faces"] = static_cast<double>(kSmallFigureFaces);
}

// state.range(0) models one after another into one folder, each under names of its own; the time
// is per model.
void BM_BatchIntoOneFolder(benchmark::State& state) {
    BatchSetUp setUp;
    if (!setUp.Prepare(state)) return;
    const auto models = static_cast<std::uint64_t>(state.range(0));
    const LightTable lights = OneLight();
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code error;
        fs::remove_all(setUp.output, error);
        fs::create_directories(setUp.output, error);
        const RunState run = RunStateFor(state);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (std::uint64_t m = 0; m < models; ++m) {
            ConvertOne(setUp.NamesFor("model" + std::to_string(m)), lights, run);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ms_per_model"] =
        seconds * 1e3 / static_cast<double>(models * static_cast<std::uint64_t>(state.iterations()));
}

// state.range(0) models from a Poser content folder whose Runtime/textures holds state.range(2)
// folders of ten files each, and none of the images the figure names: each check searches the whole
// library, walked once for the run (run_index 1) or once per model (0). The time is per model.
void BM_BatchFromContentFolder(benchmark::State& state) {
    BatchSetUp setUp;
    if (!setUp.Prepare(state)) return;
    std::error_code error;
    const fs::path content = setUp.folder.File("Poser");
    fs::create_directories(content / "Exports", error);
    fs::rename(setUp.folder.File("model"), content / "Exports" / "model", error);
    setUp.obj = (content / "Exports" / "model" / "figure.obj").string();
    const auto libraryFolders = static_cast<std::uint64_t>(state.range(2));
    for (std::uint64_t f = 0; f < libraryFolders; ++f) {
        const fs::path folder = content / "Runtime" / "textures" / ("set" + std::to_string(f / 50)) / std::to_string(f);
        fs::create_directories(folder, error);
        for (int i = 0; i < 10; ++i) std::ofstream(folder / ("image" + std::to_string(i) + ".jpg"));
    }
    if (error) {
        state.SkipWithError("cannot make the content folder");
        return;
    }
    const auto models = static_cast<std::uint64_t>(state.range(0));
    const LightTable lights = OneLight();
    double seconds = 0;
    for (auto _ : state) {
        const RunState run = RunStateFor(state);
        const auto start = std::chrono::steady_clock::now();
        for (std::uint64_t m = 0; m < models; ++m) {
            ConvertOne(setUp.NamesFor("model" + std::to_string(m)), lights, run);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ms_per_model"] =
        seconds * 1e3 / static_cast<double>(models * static_cast<std::uint64_t>(state.iterations()));
}

BENCHMARK(BM_ConversionIntoFolder)
    ->Name("ConversionIntoFolder")
    ->ArgNames({"other_files", "run_index"})
    ->ArgsProduct({{0, 16000}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchIntoOneFolder)
    ->Name("BatchIntoOneFolder")
    ->ArgNames({"models", "run_index"})
    ->ArgsProduct({{120, 1000}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchFromContentFolder)
    ->Name("BatchFromContentFolder")
    ->ArgNames({"models", "run_index", "library_folders"})
    ->ArgsProduct({{120}, {1, 0}, {0, 2000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrin
