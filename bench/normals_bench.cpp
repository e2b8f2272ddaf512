// The normals a smoothing group gives, against those --compute-normals gives, on a generated
// figure whose faces lose their own normals and lie in one group: the time of MakeExportNormals
// and the growth of the resident set while a fresh process makes them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench_support.h"
#include "core/scene/geometry_transform.h"
#include "core/export/normals.h"
#include "core/import/obj_reader.h"
#include "core/model/scene_model.h"
#include "core/text/progress_sink.h"
#include "figure_generator.h"

namespace {

using kestrin::bench::BenchFolder;

// The figure as a file without vn lines but with "s 1" reads.
kestrin::SceneModel GroupedFigure(const std::string& objPath) {
    kestrin::SceneModel model;
    kestrin::MemoryLog log;
    kestrin::LoadObjFile(objPath, model, log);
    for (kestrin::FaceRecord& face : model.FaceList) face.HasNormals = 0;
    for (kestrin::Corner& corner : model.Corners) corner.Normal = 0;
    model.NormalList.clear();
    model.SmoothingGroups.assign(model.FaceList.size(), 1);
    return model;
}

// range(1): 1 for the groups' normals, 0 for computed ones.
void MakeNormals(benchmark::State& state) {
    BenchFolder folder;
    if (!folder.Ok()) {
        state.SkipWithError("cannot create a temporary folder");
        return;
    }
    const std::string objPath = folder.File("figure.obj");
    kestrin::tools::WriteFigure(objPath, static_cast<std::uint64_t>(state.range(0)));
    kestrin::ExportFlags flags;
    flags.GroupNormals = state.range(1) == 1;
    flags.ComputeNormals = !flags.GroupNormals;
    const kestrin::SceneModel model = GroupedFigure(objPath);
    const kestrin::bench::ChildMeasure memory = kestrin::bench::MeasureInFreshProcess([&] {
        const kestrin::ExportNormals normals = MakeExportNormals(model, flags, kestrin::GeometryTransform{}, objPath);
        return static_cast<std::uint64_t>(normals.list.size());
    });
    std::size_t made = 0;
    for (auto _ : state) {
        const kestrin::ExportNormals normals = MakeExportNormals(model, flags, kestrin::GeometryTransform{}, objPath);
        made = normals.list.size();
        benchmark::DoNotOptimize(normals.list.data());
    }
    state.counters["normals"] = static_cast<double>(made);
    state.counters["rss_growth_MiB"] = static_cast<double>(memory.peakGrowth) / (1024.0 * 1024.0);
}

BENCHMARK(MakeNormals)
    ->Name("ExportNormals")
    ->ArgNames({"faces", "groups"})
    ->Args({2000000, 1})
    ->Args({2000000, 0})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
