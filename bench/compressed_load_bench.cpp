// What a compressed model costs: the generated figure packed as Poser packs a .obz (gzip, level 6),
// unpacked alone and loaded whole. GzipAgainstPlain loads the packed and the plain figure in turn,
// so both meet the same load on a shared machine.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/import/obj_reader.h"
#include "core/parallel/ordered_blocks.h"
#include "core/text/progress_sink.h"
#include "core/text/text_file.h"
#include "figure_generator.h"

namespace {

using kestrin::bench::BenchFolder;

// Packs from to to with gzip's default level; false on any failure.
bool PackFile(const std::string& from, const std::string& to) {
    // Copies in blocks of 1 MiB, so the size of the figure does not matter to memory.
    std::ifstream in(from, std::ios::binary);
    gzFile out = gzopen(to.c_str(), "wb6");
    if (!in || out == nullptr) return false;
    std::vector<char> buffer(std::size_t{1} << 20);
    bool ok = true;
    // The last read comes up short and ends the loop, but its bytes still have to be written, so
    // gcount decides and not the stream's state. A file of 2.5 MiB goes out as two full blocks and
    // one half block.
    while (ok && in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto count = static_cast<unsigned>(in.gcount());
        if (count > 0) ok = gzwrite(out, buffer.data(), count) == static_cast<int>(count);
    }
    // gzclose writes what zlib still holds, so it can fail after every gzwrite succeeded. It
    // stands before ok so that it also runs, and closes the file, after a failed write.
    return gzclose(out) == Z_OK && ok;
}

// The plain figure and its packed twin in one folder. folder has to stay the first member: the two
// paths are built from it, and it must exist before they are initialised. ok stays false unless
// both files were written.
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

// The rate counts the bytes of the unpacked OBJ for packed input too, so it can be held against
// the rate of a plain load.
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
        // A new TextFile per iteration, so nothing carries over from the last one; its destruction
        // is part of the time. Using the descriptor keeps the object from being optimised away.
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
    // Kept outside the loop so the check can follow the timing; it holds the count of the last
    // load.
    std::size_t faces = 0;
    for (auto _ : state) {
        kestrin::SceneModel model;
        kestrin::MemoryLog log;
        kestrin::LoadObjFile(figure.obzPath, model, log);
        faces = model.FaceList.size();
        benchmark::DoNotOptimize(model.Corners.data());
    }
    // A load that broke off early would look fast, so a wrong face count turns the row into an
    // error.
    if (faces != figure.stats.faces) state.SkipWithError("the load did not give the generated face count");
    SetCounters(state, figure);
}

// The clock is read before the model and log are destroyed, so freeing them is not in the returned
// time, though it is in the iteration's own time.
double MillisecondsToLoad(const std::string& path, std::size_t& faces) {
    const auto start = std::chrono::steady_clock::now();
    kestrin::SceneModel model;
    kestrin::MemoryLog log;
    kestrin::LoadObjFile(path, model, log);
    faces = model.FaceList.size();
    benchmark::DoNotOptimize(model.Corners.data());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// With the allocator's pools the programs set.
double PeakGrowthPerObj(const std::string& path, const PackedFigure& figure) {
    // Load only, no export, in a forked child. The work returns 0 because only the peak growth is
    // used: 300 MB of growth for an OBJ of 100 MB gives 3, and a growth that could not be measured
    // gives 0.
    const kestrin::bench::ChildMeasure memory = kestrin::bench::MeasureInFreshProcess([&] {
        kestrin::OrderedBlocks::LimitAllocatorPools();
        kestrin::SceneModel model;
        kestrin::MemoryLog log;
        kestrin::LoadObjFile(path, model, log);
        return std::uint64_t{0};
    });
    return static_cast<double>(memory.peakGrowth) / static_cast<double>(figure.stats.objBytes);
}

// The ratio is of the medians; the iteration's own time is both loads.
void GzipAgainstPlain(benchmark::State& state) {
    const PackedFigure figure(static_cast<std::uint64_t>(state.range(0)));
    if (!figure.ok) {
        state.SkipWithError("cannot write the packed figure");
        return;
    }
    // First, as a program starts: what earlier loads left in the allocator would hide the growth.
    state.counters["plain_rss_per_obj"] = PeakGrowthPerObj(figure.objPath, figure);
    state.counters["gzip_rss_per_obj"] = PeakGrowthPerObj(figure.obzPath, figure);
    std::vector<double> plain;
    std::vector<double> packed;
    bool sameFaces = true;
    for (auto _ : state) {
        std::size_t plainFaces = 0;
        std::size_t packedFaces = 0;
        plain.push_back(MillisecondsToLoad(figure.objPath, plainFaces));
        packed.push_back(MillisecondsToLoad(figure.obzPath, packedFaces));
        // Both loads must match the generated count in every iteration; one miss keeps the flag
        // false to the end.
        sameFaces = sameFaces && plainFaces == figure.stats.faces && packedFaces == plainFaces;
    }
    if (!sameFaces) state.SkipWithError("a load did not give the generated face count");
    // Takes its list by value, so sorting leaves the caller's order alone. Seven times give index
    // 3, the middle one; an even count would give the upper of the two middle ones. The list must
    // not be empty.
    const auto median = [](std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    state.counters["plain_ms"] = median(plain);
    state.counters["gzip_ms"] = median(packed);
    // 60 ms packed against 50 ms plain gives 1.2.
    state.counters["gzip_per_plain"] = median(packed) / median(plain);
    // The minimum is the run least disturbed by other work on the machine, a check on the median.
    state.counters["plain_min_ms"] = *std::min_element(plain.begin(), plain.end());
    state.counters["gzip_min_ms"] = *std::min_element(packed.begin(), packed.end());
    SetCounters(state, figure);
}

// With a fixed iteration count the library need not call the function several times to find one,
// and each such call would write and pack the figure again.
BENCHMARK(UnpackFigure)
    ->Name("UnpackGzip")
    ->ArgName("faces")
    ->Args({200000})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(UnpackFigure)
    ->Name("UnpackGzip")
    ->ArgName("faces")
    ->Arg(2000000)
    ->Iterations(3)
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
BENCHMARK(GzipAgainstPlain)
    ->Name("GzipAgainstPlain")
    ->ArgName("faces")
    ->Arg(2000000)
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

}  // namespace
