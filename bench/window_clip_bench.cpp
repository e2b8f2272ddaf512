// The window's "Finish" of a loaded sequence: its time per frame for a clip of the sample figure,
// and its memory for clips of a larger figure, which stays that of a few frames however long the
// clip is (each worker holds one frame at a time).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "clip_generator.h"
#include "core/animation/clip_frames.h"
#include "figure_generator.h"
#include "form/scripted_platform.h"
#include "form/tform1.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

// "Load sequence..." of the frames, then "Finish" with studio lights; false when it wrote nothing.
bool FinishClip(const std::vector<std::string>& frames) {
    ScriptedPlatform platform;
    TForm1 form(platform);
    platform.openManyAnswers.push_back(frames);
    form.LoadSequenceClick();
    platform.messageAnswers.push_back(MessageResult::StudioLights);
    form.BitBtn2.Click();
    return form.SequenceFrames().size() == frames.size() &&
           fs::exists(fs::path(frames.front()).parent_path() / FrameIncludeName("walk", frames.size()));
}

// What Finish writes beside the frames goes before each run, so every run writes the whole clip.
void RemoveClipFiles(const std::string& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".inc" || extension == ".pov" || extension == ".udo" || extension == ".ini")
            fs::remove(entry.path());
    }
}

void WindowClipFinishPerFrame(benchmark::State& state) {
    bench::BenchFolder folder;
    const auto frames = tools::WriteWalkingClip(KESTRIN_SAMPLES, folder.File("in"), state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        RemoveClipFiles(folder.File("in"));
        state.ResumeTiming();
        if (!FinishClip(frames)) state.SkipWithError("Finish wrote no clip");
    }
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(WindowClipFinishPerFrame)->Arg(24)->Arg(240)->Unit(benchmark::kMillisecond)->UseRealTime();

// range(0) frames of a figure of range(1) faces (each frame the same file under its own name); the
// resident growth of the whole Finish, in a fresh process, against the OBJ file's size.
void WindowClipFinishMemory(benchmark::State& state) {
    bench::BenchFolder folder;
    const std::string first = folder.File("walk_0001.obj");
    const tools::FigureStats stats = tools::WriteFigure(first, static_cast<std::uint64_t>(state.range(1)));
    std::vector<std::string> frames{first};
    for (std::int64_t place = 2; place <= state.range(0); ++place) {
        frames.push_back(folder.File("walk_" + FrameDigits(static_cast<std::size_t>(place)) + ".obj"));
        fs::create_symlink(first, frames.back());
    }
    bench::ChildMeasure measure;
    for (auto _ : state) {
        RemoveClipFiles(folder.File(""));
        measure = bench::MeasureInFreshProcess([&] { return FinishClip(frames) ? 1 : 0; });
        if (measure.result != 1) state.SkipWithError("Finish wrote no clip");
    }
    state.counters["obj_MiB"] = static_cast<double>(stats.objBytes) / (1024.0 * 1024.0);
    state.counters["rss_growth_MiB"] = static_cast<double>(measure.peakGrowth) / (1024.0 * 1024.0);
    state.counters["growth_per_obj"] = static_cast<double>(measure.peakGrowth) / static_cast<double>(stats.objBytes);
}
BENCHMARK(WindowClipFinishMemory)
    ->Args({2, 100000})
    ->Args({32, 100000})
    ->Args({96, 100000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace kestrin
