// Loads of one file shape with 1 or 100,000 distinct material names: 100,000 runs of one face,
// each after its usemtl line, names of one width so both files have the same size. The time must
// not grow with the number of materials, with the names taken from the usemtl lines or from a
// library that declares them (the one-material library holds the same lines, its other newmtl
// lines turned into comments of the same length).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "core/import/obj_reader.h"
#include "core/model/scene_model.h"
#include "core/text/numbers.h"
#include "core/text/progress_sink.h"

namespace {

using kestrin::bench::BenchFolder;

constexpr int kRuns = 100000;

// "m" and six digits, so every name has the same length.
std::string MaterialName(int number) {
    std::string digits;
    kestrin::AppendInteger(digits, number);
    return "m" + std::string(6 - digits.size(), '0') + digits;
}

bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

// The OBJ file and, when withLibrary, its MTL library; false when they cannot be written.
bool WriteModel(const BenchFolder& folder, int materials, bool withLibrary, std::uint64_t& objBytes) {
    std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    std::string mtl;
    for (int i = 0; i < kRuns; ++i) {
        mtl += i < materials ? "newmtl " : "#ewmtl ";
        mtl += MaterialName(i) + "\nKd 0.8 0.6 0.5\n";
    }
    for (int i = 0; i < kRuns; ++i) obj += "usemtl " + MaterialName(i % materials) + "\nf 1 2 3\n";
    objBytes = obj.size();
    if (!WriteText(folder.File("model.obj"), obj)) return false;
    return !withLibrary || WriteText(folder.File("model.mtl"), mtl);
}

void LoadManyMaterials(benchmark::State& state) {
    const int materials = static_cast<int>(state.range(0));
    const bool withLibrary = state.range(1) != 0;
    BenchFolder folder;
    std::uint64_t objBytes = 0;
    if (!folder.Ok() || !WriteModel(folder, materials, withLibrary, objBytes)) {
        state.SkipWithError("cannot write the generated model");
        return;
    }
    std::size_t loaded = 0;
    for (auto _ : state) {
        kestrin::SceneModel model;
        kestrin::MemoryLog log;
        kestrin::LoadObjFile(folder.File("model.obj"), model, log);
        loaded = model.MaterialList.size();
        benchmark::DoNotOptimize(model.GroupList.data());
    }
    if (loaded != static_cast<std::size_t>(materials)) state.SkipWithError("the load did not give every material");
    state.counters["obj_MiB"] = static_cast<double>(objBytes) / (1024.0 * 1024.0);
}

BENCHMARK(LoadManyMaterials)
    ->Name("LoadObjFile/materials")
    ->ArgNames({"materials", "library"})
    ->Args({1, 0})
    ->Args({kRuns, 0})
    ->Args({1, 1})
    ->Args({kRuns, 1})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
