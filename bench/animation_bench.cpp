// What an animation costs: the conversion of a clip of the sample figure per frame against one
// conversion of one frame, and the render of its frames spread over POV-Ray processes (as
// --animation --render does) against one POV-Ray rendering the clip from its ini file.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "clip_generator.h"

#ifndef KESTRIN_CLI
#define KESTRIN_CLI "kestrin-cli"
#endif

extern char** environ;

namespace kestrin {
namespace {

namespace fs = std::filesystem;

// The program run to its end, its output thrown away; its exit code.
int Run(std::vector<std::string> arguments, const std::string& folder = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Convert(std::vector<std::string> frames, const std::string& out, bool animation) {
    std::vector<std::string> arguments = {KESTRIN_CLI, "-q", "--force", "-o", out};
    if (animation) arguments.push_back("--animation");
    arguments.insert(arguments.end(), frames.begin(), frames.end());
    return arguments;
}

void ClipConversionPerFrame(benchmark::State& state) {
    bench::BenchFolder folder;
    const auto frames = tools::WriteWalkingClip(KESTRIN_SAMPLES, folder.File("in"), state.range(0));
    for (auto _ : state) {
        fs::remove_all(folder.File("out"));
        if (Run(Convert(frames, folder.File("out"), true)) != 0) state.SkipWithError("kestrin-cli failed");
    }
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ClipConversionPerFrame)->Arg(24)->Arg(240)->Unit(benchmark::kMillisecond)->UseRealTime();

void SingleFrameConversion(benchmark::State& state) {
    bench::BenchFolder folder;
    const auto frames = tools::WriteWalkingClip(KESTRIN_SAMPLES, folder.File("in"), 1);
    for (auto _ : state) {
        fs::remove_all(folder.File("out"));
        if (Run(Convert(frames, folder.File("out"), false)) != 0) state.SkipWithError("kestrin-cli failed");
    }
}
BENCHMARK(SingleFrameConversion)->Unit(benchmark::kMillisecond)->UseRealTime();

// range(0) frames at 320x240; range(1) 1: the frames spread over POV-Ray processes, 0: one POV-Ray
// with all threads rendering the clip from its ini file.
void ClipRender(benchmark::State& state) {
    bench::BenchFolder folder;
    const auto frames = tools::WriteWalkingClip(KESTRIN_SAMPLES, folder.File("in"), state.range(0));
    const std::string out = folder.File("out");
    if (Run(Convert(frames, out, true)) != 0) state.SkipWithError("kestrin-cli failed");
    for (auto _ : state) {
        for (const auto& entry : fs::directory_iterator(out)) {
            if (entry.path().extension() == ".png") fs::remove(entry.path());
        }
        std::vector<std::string> arguments = Convert(frames, out, true);
        arguments.push_back("--render=320x240");
        const int status = state.range(1) == 1 ? Run(arguments) : Run({"povray", "walk.ini", "-GA", "+L../in"}, out);
        if (status != 0) state.SkipWithError("the render failed");
    }
}
BENCHMARK(ClipRender)->Args({48, 1})->Args({48, 0})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace kestrin
