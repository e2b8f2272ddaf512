// kestrin-cli: converts OBJ models in batches with the same reader and writers as the window.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli_convert.h"
#include "cli_log_file.h"
#include "cli_options.h"

#include "import/poser_camera_reader.h"
#include "import/poser_light_reader.h"
#include "text/kestrin_error.h"

#ifndef KESTRIN_VERSION
#define KESTRIN_VERSION "unknown"
#endif

namespace {

using namespace kestrin;
using namespace kestrin::cli;

void Print(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
}

// The camera and the lights are the same for every model of the run.
int PrepareScene(const CliOptions& options, ExportSettings& settings, LightTable& lights) {
    try {
        if (!options.cameraFrom.empty()) {
            const PoserCamera camera = ImportPoserCamera(options.cameraFrom);
            if (!ApplyPoserCamera(settings.Camera, camera)) {
                Print(stderr, options.cameraFrom + ": " + std::string(kNoCameraMessage));
            }
        }
        for (const auto& [box, text] : options.cameraTexts) settings.Camera.*box = text;
        if (options.orthographic) settings.Camera.OrthographicCamera = true;
        if (!options.lightsFrom.empty()) {
            const std::vector<LightRecord> imported = ImportPoserLights(options.lightsFrom);
            if (ApplyPoserLights(lights, imported) == 0) {
                Print(stderr, options.lightsFrom + ": " + std::string(kNoLightsMessage));
            }
        }
    } catch (const KestrinError& error) {
        Print(stderr, error.what());
        return kExitRead;
    }
    for (const LightOption& option : options.lights) {
        if (!lights.AddLight()) {
            Print(stderr, "Maximum number of lights already loaded");
            return kExitUsage;
        }
        LightRecord& light = lights.Light(lights.LightCount());
        light.LightType = option.type;
        for (const auto& [key, value] : option.values) ApplyLightValue(light, key, value);
    }
    return kExitDone;
}

// Two models of one run must not write the same file.
std::string FindSharedOutput(const std::vector<ModelJob>& jobs) {
    std::map<std::string, std::string> owners;
    for (const ModelJob& job : jobs) {
        for (const std::string* name : {&job.names.pov, &job.names.geometryInclude, &job.names.materialInclude,
                                        &job.names.udo}) {
            std::error_code ignored;
            const std::string key = std::filesystem::absolute(*name, ignored).lexically_normal().string();
            const auto [owner, inserted] = owners.emplace(key, job.names.obj);
            if (!inserted && owner->second != job.names.obj) {
                return *name + ": written by both " + owner->second + " and " + job.names.obj;
            }
        }
    }
    return {};
}

bool LargeModel(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::file_size(path, ignored) > (std::uintmax_t{32} << 20);
}

}  // namespace

int main(int argc, char** argv) {
    const ParseResult parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        Print(stderr, "kestrin-cli: " + parsed.error);
        Print(stderr, "Try 'kestrin-cli --help'.");
        return kExitUsage;
    }
    const CliOptions& options = parsed.options;
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return kExitDone;
    }
    if (options.version) {
        Print(stdout, std::string("kestrin-cli ") + KESTRIN_VERSION);
        return kExitDone;
    }

    ExportSettings settings = options.settings;
    LightTable lights;
    if (const int status = PrepareScene(options, settings, lights); status != kExitDone) return status;
    if (lights.LightCount() == 0 && !options.quiet) {
        Print(stderr, "warning: There are no lights. The scenes are written without any.");
    }

    // The models mostly share their folders, and an output folder grows with the batch.
    FolderIndex folderIndex(FolderIndex::Mode::Watched);
    std::vector<ModelJob> jobs;
    const bool terminal = ::isatty(STDERR_FILENO) == 1 && !options.quiet;
    for (const std::string& model : options.models) {
        ModelJob job;
        job.names = OutputNamesFor(model, options);
        job.showProgress = terminal && LargeModel(model);
        job.folderIndex = &folderIndex;
        jobs.push_back(std::move(job));
    }
    if (const std::string shared = FindSharedOutput(jobs); !shared.empty()) {
        Print(stderr, "kestrin-cli: " + shared);
        return kExitUsage;
    }

    if (!options.outputDir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.outputDir, error);
        if (error) {
            Print(stderr, options.outputDir + ": Cannot create the output folder: " + error.message());
            return kExitWrite;
        }
    }

    // A batch frees a model's buffers and asks for the same again for the next one. Handed back to the
    // system each time, they were faulted in anew for every model, and a long batch came to cost a
    // third more per model than a short one. A single model has no next one to keep them for.
    if (jobs.size() > 1) {
        ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
        ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
    }

    unsigned workers = options.jobs > 0 ? static_cast<unsigned>(options.jobs) : std::thread::hardware_concurrency();
    workers = std::clamp(workers, 1u, static_cast<unsigned>(jobs.size()));
    // Status lines of several models at once would overwrite each other.
    if (workers > 1) {
        for (ModelJob& job : jobs) job.showProgress = false;
    }

    // Each model's log goes out as the model ends: a batch holds none of it past that.
    std::optional<RunLogFile> logFile;
    if (!options.logFile.empty()) logFile.emplace(options.logFile);
    std::vector<int> exitCodes(jobs.size(), kExitDone);
    std::atomic<std::size_t> next{0};
    std::mutex printing;
    auto work = [&] {
        for (std::size_t index = next++; index < jobs.size(); index = next++) {
            const JobOutcome outcome = ConvertModel(jobs[index], options, settings, lights);
            exitCodes[index] = outcome.exitCode;
            if (logFile) logFile->ModelEnded(index, outcome.log);
            std::lock_guard lock(printing);
            if (options.verbose) {
                for (const LoggedLine& line : outcome.log) Print(stdout, line.text);
            }
            if (!outcome.error.empty()) {
                Print(stderr, outcome.error);
            } else if (!options.quiet) {
                Print(stdout, outcome.notice);
            }
            std::fflush(stdout);
        }
    };
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < workers; ++i) threads.emplace_back(work);
    work();
    for (std::thread& thread : threads) thread.join();

    int status = kExitDone;
    for (const int exitCode : exitCodes) status = std::max(status, exitCode);

    if (logFile && !logFile->Finish()) {
        Print(stderr, options.logFile + ": Cannot write the log file");
        status = std::max(status, static_cast<int>(kExitWrite));
    }
    return status;
}
