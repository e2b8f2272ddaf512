// What a compressed model costs: the generated figure packed as Poser packs a .obz (gzip, level 6),
// unpacked alone and loaded whole. Compare LoadObjFile/compressed with LoadObjFile of the same size.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/import/obj_reader.h"
#include "core/text/progress_sink.h"
#include "core/text/text_file.h"
#include "figure_generator.h"

namespace {

using kestrin::bench::BenchFolder;

// Packs from to to with gzip's default level; false on any failure.
bool PackFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    gzFile out = gzopen(to.c_str(), "wb6");
    if (!in || out == nullptr) return false;
    std::vector<char> buffer(std::size_t{1} << 20);
    bool ok = true;
    while (ok && in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto count = static_cast<unsigned>(in.gcount());
        if (count > 0) ok = gzwrite(out, buffer.data(), count) == static_cast<int>(count);
    }
    return gzclose(out) == Z_OK && ok;
}

struct PackedFigure {
    BenchFolder folder;
    std::string objPath = folder.File("figure.obj");
    std::string obzPath = folder.File("figure.obz");
    kestrin::tools::FigureStats stats;
    bool ok = false;

    explicit PackedFigure(std::uint64_t faces) {
        if (!folder.Ok()) return;
        stats = kestrin::tools::WriteFigure(objPath, faces);
        ok = PackFile(objPath, obzPath);
    }
};

void SetCounters(benchmark::State& state, const PackedFigure& figure) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * figure.stats.objBytes));
    const double megabyte = 1024.0 * 1024.0;
    const double packed = static_cast<double>(std::filesystem::file_size(figure.obzPath));
    state.counters["obj_MiB"] = static_cast<double>(figure.stats.objBytes) / megabyte;
    state.counters["obz_MiB"] = packed / megabyte;
}

void UnpackFigure(benchmark::State& state) {
    const PackedFigure figure(static_cast<std::uint64_t>(state.range(0)));
    if (!figure.ok) {
        state.SkipWithError("cannot write the packed figure");
        return;
    }
    for (auto _ : state) {
        const kestrin::TextFile file(figure.obzPath);
        benchmark::DoNotOptimize(file.Fd());
    }
    SetCounters(state, figure);
}

void LoadPackedFigure(benchmark::State& state) {
    const PackedFigure figure(static_cast<std::uint64_t>(state.range(0)));
    if (!figure.ok) {
        state.SkipWithError("cannot write the packed figure");
        return;
    }
    std::size_t faces = 0;
    for (auto _ : state) {
        kestrin::SceneModel model;
        kestrin::MemoryLog log;
        kestrin::LoadObjFile(figure.obzPath, model, log);
        faces = model.FaceList.size();
        benchmark::DoNotOptimize(model.Corners.data());
    }
    if (faces != figure.stats.faces) state.SkipWithError("the load did not give the generated face count");
    SetCounters(state, figure);
}

BENCHMARK(UnpackFigure)
    ->Name("UnpackGzip")
    ->ArgName("faces")
    ->Arg(200000)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LoadPackedFigure)
    ->Name("LoadObjFile/compressed")
    ->ArgName("faces")
    ->Arg(200000)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LoadPackedFigure)
    ->Name("LoadObjFile/compressed")
    ->ArgName("faces")
    ->Arg(2000000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
