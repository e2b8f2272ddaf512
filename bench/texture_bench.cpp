// A model of 100,000 materials, each naming an image of its own that is nowhere: the texture
// reminder, the texture check and the whole export must grow with the images, not their square
// (the reminder once scanned the log for every name).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "core/export/export_driver.h"
#include "core/export/warning_summary.h"
#include "core/import/obj_reader.h"
#include "core/model/scene_model.h"
#include "core/text/numbers.h"
#include "core/text/progress_sink.h"
#include "core/textures/texture_check.h"

namespace kestrin {
namespace {

using bench::BenchFolder;

std::string Numbered(const char* prefix, std::int64_t number, const char* suffix) {
    std::string text = prefix;
    AppendInteger(text, number);
    return text + suffix;
}

// m.obj, one face per material after its usemtl line, and m.mtl, each material's map_Kd an image
// of its own; false when they cannot be written.
bool WriteModel(const BenchFolder& folder, std::int64_t images) {
    std::string obj = "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n";
    std::string mtl;
    for (std::int64_t i = 0; i < images; ++i) {
        obj += Numbered("usemtl m", i, "\nf 1 2 3\n");
        mtl += Numbered("newmtl m", i, "\nKd 0.8 0.6 0.5\n") + Numbered("map_Kd skin", i, ".jpg\n");
    }
    std::ofstream objFile(folder.File("m.obj"), std::ios::binary);
    objFile << obj;
    std::ofstream mtlFile(folder.File("m.mtl"), std::ios::binary);
    mtlFile << mtl;
    return static_cast<bool>(objFile) && static_cast<bool>(mtlFile);
}

// The model loaded from the folder, or false (the benchmark skipped).
bool Prepare(benchmark::State& state, const BenchFolder& folder, SceneModel& model) {
    state.counters["images"] = static_cast<double>(state.range(0));
    if (!folder.Ok() || !WriteModel(folder, state.range(0))) {
        state.SkipWithError("cannot write the generated model");
        return false;
    }
    MemoryLog log;
    LoadObjFile(folder.File("m.obj"), model, log);
    return true;
}

void TextureReminder(benchmark::State& state) {
    const BenchFolder folder;
    SceneModel model;
    if (!Prepare(state, folder, model)) return;
    for (auto _ : state) {
        MemoryLog log;
        for (int i = 0; i < 40; ++i) log.AppendLine("a line of the export before the reminder");
        benchmark::DoNotOptimize(LogTextureReminder(model.MaterialList, log));
    }
}
BENCHMARK(TextureReminder)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void TextureCheckOfMissingImages(benchmark::State& state) {
    BenchFolder folder;
    SceneModel model;
    if (!Prepare(state, folder, model)) return;
    TextureCheckRequest request;
    request.materials = model.MaterialList;
    request.objFile = folder.File("m.obj");
    request.materialLibraryFile = model.MaterialLibraryFile;
    request.outputFolder = std::filesystem::path(folder.File("m.obj")).parent_path().string();
    request.guardedMaps = true;
    for (auto _ : state) benchmark::DoNotOptimize(CheckTextures(request).images.size());
}
BENCHMARK(TextureCheckOfMissingImages)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The load, the four files and the warnings told, as kestrin-cli converts the model.
void ConversionOfMissingImages(benchmark::State& state) {
    BenchFolder folder;
    SceneModel model;
    if (!Prepare(state, folder, model)) return;
    const OutputFileNames names = DeriveOutputNames(folder.File("m.obj"));
    ExportSettings settings;
    settings.GuardedImageMaps = true;
    settings.Mesh2 = true;
    settings.Pov37Header = true;
    LightTable lights;
    lights.AddLight();
    for (auto _ : state) {
        SceneModel loaded;
        MemoryLog log;
        LoadObjFile(names.obj, loaded, log);
        WriteOutputFiles(names, loaded, settings, lights, log);
        benchmark::DoNotOptimize(SummarizeWarnings(log.Warnings(), Audience::CommandLine).size());
    }
}
BENCHMARK(ConversionOfMissingImages)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrin
