// Load speed and memory of a Poser-like figure. Speed is the OBJ bytes per second of a whole load
// (all passes); memory is reported twice: the growth of the resident set while a fresh process
// loads, and the bytes the model's lists hold.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "figure_generator.h"
#include "import/obj_reader.h"
#include "model/scene_model.h"
#include "text/numbers.h"
#include "text/progress_sink.h"

namespace {

class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrin-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~BenchFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    bool Ok() const { return !path_.empty(); }
    std::string File(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

template <typename T>
std::uint64_t CapacityBytes(const std::vector<T>& list) {
    return list.capacity() * sizeof(T);
}

std::uint64_t ModelBytes(const kestrin::SceneModel& model) {
    std::uint64_t bytes = CapacityBytes(model.VertexList) + CapacityBytes(model.NormalList) +
                          CapacityBytes(model.TexCoordList) + CapacityBytes(model.MaterialList) +
                          CapacityBytes(model.FaceList) + CapacityBytes(model.GroupList) +
                          CapacityBytes(model.Corners);
    for (const auto& group : model.GroupList) bytes += group.Name.capacity() + group.MaterialName.capacity();
    for (const auto& material : model.MaterialList) bytes += material.Name.capacity() + material.TextureFile.capacity();
    return bytes;
}

// A "VmRSS:" or "VmHWM:" value of /proc/self/status in bytes; 0 when it cannot be read.
std::uint64_t StatusKilobytes(std::string_view key) {
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buffer[8192];
    const ssize_t size = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (size <= 0) return 0;
    const std::string_view text(buffer, static_cast<std::size_t>(size));
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) return 0;
    std::size_t digits = at + key.size();
    while (digits < text.size() && (text[digits] == ' ' || text[digits] == '\t')) ++digits;
    return static_cast<std::uint64_t>(kestrin::ParseInteger(text.substr(digits)).value) * 1024;
}

// Lets VmHWM start again from the current resident set.
bool ResetPeak() {
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::write(fd, "5", 1) == 1;
    ::close(fd);
    return written;
}

struct MemoryFigures {
    std::uint64_t peakGrowth = 0;  // resident set at its peak minus before the load; 0 when unknown
    std::uint64_t modelBytes = 0;
};

// Loads in a forked child, before this process has loaded anything, so no memory freed by an
// earlier load can hide the growth.
MemoryFigures MeasureInFreshProcess(const std::string& objPath) {
    MemoryFigures figures;
    int channel[2];
    if (::pipe(channel) != 0) return figures;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        MemoryFigures measured;
        // Free memory the heap kept from earlier runs would be reused unseen.
        ::malloc_trim(0);
        const bool reset = ResetPeak();
        const std::uint64_t before = StatusKilobytes("VmRSS:");
        {
            kestrin::SceneModel model;
            kestrin::MemoryLog log;
            kestrin::LoadObjFile(objPath, model, log);
            measured.modelBytes = ModelBytes(model);
            const std::uint64_t peak = StatusKilobytes("VmHWM:");
            if (reset && peak > before) measured.peakGrowth = peak - before;
        }
        const bool sent = ::write(channel[1], &measured, sizeof measured) == sizeof measured;
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    if (child > 0) {
        if (::read(channel[0], &figures, sizeof figures) != sizeof figures) figures = {};
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    ::close(channel[0]);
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

// Fixed iteration counts: each run generates its figure once, outside the timing.
BENCHMARK(LoadFigure)->Name("LoadObjFile")->ArgName("faces")->Arg(200000)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadFigure)->Name("LoadObjFile")->ArgName("faces")->Arg(2000000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
