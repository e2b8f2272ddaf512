// Load speed and memory of a Poser-like figure. Speed is the OBJ bytes per second of a whole load
// (all passes); memory is reported twice: the growth of the resident set while a fresh process
// loads, and the bytes the model's lists hold. ReadThreads reads at one thread and at all cores.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "bench_support.h"
#include "core/import/obj_reader.h"
#include "core/model/scene_model.h"
#include "core/text/numbers.h"
#include "core/text/progress_sink.h"
#include "figure_generator.h"

namespace {

using kestrin::bench::BenchFolder;

template <typename T>
std::uint64_t CapacityBytes(const std::vector<T>& list) {
    return list.capacity() * sizeof(T);
}

std::uint64_t ModelBytes(const kestrin::SceneModel& model) {
    std::uint64_t bytes = CapacityBytes(model.VertexList) + CapacityBytes(model.NormalList) +
                          CapacityBytes(model.TexCoordList) + CapacityBytes(model.MaterialList) +
                          CapacityBytes(model.FaceList) + CapacityBytes(model.GroupList) +
                          CapacityBytes(model.Corners) + CapacityBytes(model.SmoothingGroups);
    for (const auto& group : model.GroupList) bytes += group.Name.capacity() + group.MaterialName.capacity();
    for (const auto& material : model.MaterialList) bytes += material.Name.capacity() + material.TextureFile.capacity();
    return bytes;
}

struct MemoryFigures {
    std::uint64_t peakGrowth = 0;  // resident set at its peak minus before the load; 0 when unknown
    std::uint64_t modelBytes = 0;
};

// Loads in a forked child, before this process has loaded anything, so no memory freed by an
// earlier load can hide the growth.
MemoryFigures MeasureInFreshProcess(const std::string& objPath) {
    MemoryFigures figures;
    const kestrin::bench::ChildMeasure measure = kestrin::bench::MeasureInFreshProcess([&] {
        kestrin::SceneModel model;
        kestrin::MemoryLog log;
        kestrin::LoadObjFile(objPath, model, log);
        return ModelBytes(model);
    });
    figures.peakGrowth = measure.peakGrowth;
    figures.modelBytes = measure.result;
    return figures;
}

void LoadFigure(benchmark::State& state) {
    BenchFolder folder;
    if (!folder.Ok()) {
        state.SkipWithError("cannot create a temporary folder");
        return;
    }
    const std::string objPath = folder.File("figure.obj");
    const auto stats = kestrin::tools::WriteFigure(objPath, static_cast<std::uint64_t>(state.range(0)));
    const MemoryFigures memory = MeasureInFreshProcess(objPath);

    std::size_t faces = 0;
    for (auto _ : state) {
        kestrin::SceneModel model;
        kestrin::MemoryLog log;
        kestrin::LoadObjFile(objPath, model, log);
        faces = model.FaceList.size();
        benchmark::DoNotOptimize(model.Corners.data());
    }
    if (faces != stats.faces) state.SkipWithError("the load did not give the generated face count");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stats.objBytes));

    const double megabyte = 1024.0 * 1024.0;
    const double objBytes = static_cast<double>(stats.objBytes);
    state.counters["obj_MiB"] = objBytes / megabyte;
    state.counters["model_MiB"] = static_cast<double>(memory.modelBytes) / megabyte;
    state.counters["model_per_obj"] = static_cast<double>(memory.modelBytes) / objBytes;
    // 0 means the resident set could not be measured here (no /proc or no clear_refs).
    state.counters["rss_growth_MiB"] = static_cast<double>(memory.peakGrowth) / megabyte;
    state.counters["rss_growth_per_obj"] = static_cast<double>(memory.peakGrowth) / objBytes;
}

// The read alone at range(1) threads (0: all cores); one thread is the path every small file takes.
void ReadThreads(benchmark::State& state) {
    BenchFolder folder;
    if (!folder.Ok()) {
        state.SkipWithError("cannot create a temporary folder");
        return;
    }
    const std::string objPath = folder.File("figure.obj");
    const auto stats = kestrin::tools::WriteFigure(objPath, static_cast<std::uint64_t>(state.range(0)));
    kestrin::ObjReadOptions options;
    options.threads = static_cast<unsigned>(state.range(1));
    const kestrin::bench::ChildMeasure memory = kestrin::bench::MeasureInFreshProcess([&] {
        kestrin::SceneModel model;
        kestrin::MemoryLog log;
        kestrin::LoadObjFile(objPath, model, log, options);
        return std::uint64_t{0};
    });
    for (auto _ : state) {
        kestrin::SceneModel model;
        kestrin::MemoryLog log;
        kestrin::LoadObjFile(objPath, model, log, options);
        benchmark::DoNotOptimize(model.Corners.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stats.objBytes));
    state.counters["threads_used"] = options.threads == 0 ? std::thread::hardware_concurrency() : options.threads;
    state.counters["rss_growth_per_obj"] = static_cast<double>(memory.peakGrowth) / static_cast<double>(stats.objBytes);
}

// Fixed iteration counts: each run generates its figure once, outside the timing.
BENCHMARK(ReadThreads)
    ->Name("ReadThreads")
    ->ArgNames({"faces", "threads"})
    ->Args({200000, 1})
    ->Args({200000, 0})
    ->Args({2000000, 1})
    ->Args({2000000, 0})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LoadFigure)
    ->Name("LoadObjFile")
    ->ArgName("faces")
    ->Arg(200000)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LoadFigure)
    ->Name("LoadObjFile")
    ->ArgName("faces")
    ->Arg(2000000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
