// kestrin-cli: converts OBJ models in batches with the same reader and writers as the window.
#include <malloc.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/batch_pool.h"
#include "cli/cli_animation.h"
#include "cli/cli_convert.h"
#include "cli/cli_options.h"
#include "cli/cli_signals.h"
#include "cli/cli_usage.h"
#include "cli/cli_values.h"
#include "core/export/output_names.h"
#include "core/parallel/ordered_blocks.h"

#include "core/import/poser_camera_reader.h"
#include "core/import/poser_light_reader.h"
#include "core/text/kestrin_error.h"
#include "core/text/output_file.h"
#include "core/text/same_file.h"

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

// A log may replace nothing, an empty file, a device or an earlier log (which begins with the
// separator line every model's log begins with).
bool LogMayReplace(const std::string& name) {
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0) return true;
    const std::string head = std::string(kSeparatorLine) + "\n";
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) return false;
    std::string start(head.size(), '\0');
    const std::size_t count = std::fread(start.data(), 1, start.size(), file);
    std::fclose(file);
    return count == head.size() && start == head;
}

// Standard output and the --log file: the first write that fails is told at once, with its reason,
// and the run then ends with the exit code of an output that could not be written. The log is
// written beside its name and put in place when the run ends, so a file of that name is never
// emptied before every model has shown it is none of its inputs.
class Report {
public:
    explicit Report(std::string logName) : logName_(std::move(logName)) {}
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // False, told, when the log cannot be created.
    bool OpenLog() {
        if (logName_.empty()) return true;
        try {
            log_.emplace(logName_);
        } catch (const KestrinError& error) {
            LogFailed(error);
        }
        return log_.has_value();
    }
    // A line on standard output; Flush ends each model's lines.
    void Out(const std::string& text) {
        if (outFailed_) return;
        errno = 0;
        const bool ok =
            std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fputc('\n', stdout) != EOF;
        if (!ok) OutFailed(errno);
    }
    void Flush() {
        if (outFailed_) return;
        errno = 0;
        if (std::fflush(stdout) != 0) OutFailed(errno);
    }
    void Log(const std::vector<LoggedLine>& lines) {
        if (!log_ || logFailed_) return;
        try {
            for (const LoggedLine& line : lines) {
                log_->Text(line.text);
                log_->Char('\n');
            }
        } catch (const KestrinError& error) {
            LogFailed(error);
        }
    }
    // A model found the log to be one of its inputs: nothing replaces that file.
    void DropLog() { log_.reset(); }
    // unchecked: a model whose MTL file and images are not known (not read, or its read failed):
    // the log then replaces only what is no one's data (see LogMayReplace).
    void CloseLog(const std::string& unchecked = {}) {
        if (!log_) return;
        if (!logFailed_ && !unchecked.empty() && !LogMayReplace(logName_)) {
            logFailed_ = true;
            Print(stderr, "kestrin-cli: --log " + logName_ +
                              " is not written: the file there is no log of "
                              "kestrin-cli, and " +
                              unchecked +
                              " was not read, so whether it is one of its inputs "
                              "is not known; give the log another name or remove the file");
        }
        try {
            if (!logFailed_) log_->Commit();
        } catch (const KestrinError& error) {
            LogFailed(error);
        }
        log_.reset();
    }
    bool Failed() const { return outFailed_ || logFailed_; }

private:
    void OutFailed(int error) {
        outFailed_ = true;
        Print(stderr, "kestrin-cli: standard output: Cannot write: " + SystemReason(error));
    }
    void LogFailed(const KestrinError& error) {
        logFailed_ = true;
        // "Cannot write file: No space left on device": the reason after the action.
        const std::string& message = error.Message();
        const std::size_t reason = message.find(": ");
        Print(stderr, logName_ + ": Cannot write the log file: " +
                          (reason == std::string::npos ? message : message.substr(reason + 2)));
    }
    std::string logName_;
    std::optional<OutputFile> log_;
    bool outFailed_ = false;
    bool logFailed_ = false;
};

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
            if (ApplyPoserLights(lights, ReadPoserLights(options.lightsFrom)) == 0) {
                Print(stderr, options.lightsFrom + ": " + std::string(kNoLightsMessage));
            }
        }
    } catch (const KestrinError& error) {
        Print(stderr, error.what());
        return kExitRead;
    }
    for (const LightOption& option : options.lights) {
        if (!lights.AddLight()) {
            Print(stderr, "kestrin-cli: --light: Maximum number of lights already loaded");
            return kExitUsage;
        }
        LightRecord& light = lights.Light(lights.LightCount());
        light.LightType = option.type;
        for (const auto& [key, value] : option.values) ApplyLightValue(light, key, value);
    }
    return kExitDone;
}

// Two models of one run must not write the same file.
std::string FindSharedOutput(const std::vector<ModelJob>& jobs, const ExportSettings& settings) {
    std::map<std::string, std::string> owners;
    for (const ModelJob& job : jobs) {
        for (const std::string* name : WrittenOutputs(job.names, settings)) {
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

// The log is put in place when the run ends: it must be none of the files the run reads or writes.
// Those known before any model is read are checked here; a model's MTL file and images are checked
// once it is read (ConvertModel).
std::string LogClash(const std::string& logFile, const std::vector<ModelJob>& jobs, const CliOptions& options) {
    if (logFile.empty()) return {};
    const FileIdentity log(logFile);
    std::string clash;
    auto check = [&](const std::string& file, const std::string& what) {
        if (clash.empty() && !file.empty() && log.SameAs(FileIdentity(file)))
            clash = LogClashMessage(logFile, file, what);
    };
    check(options.cameraFrom, "the scene of --camera-from");
    check(options.lightsFrom, "the scene of --lights-from");
    for (const ModelJob& job : jobs) {
        check(job.names.obj, "a model of this run");
        for (const std::string* name : WrittenOutputs(job.names, options.settings)) {
            check(*name, "an output of " + job.names.obj);
        }
        if (options.render) check(PictureOf(job.names, options), "the picture --render makes of " + job.names.obj);
        if (options.preview) {
            check(PreviewPictureOf(job.names, options), "the picture --preview makes of " + job.names.obj);
        }
    }
    return clash;
}

bool LargeModel(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::file_size(path, ignored) > (std::uintmax_t{32} << 20);
}

int PrintHelpOrVersion(const CliOptions& options) {
    Report report("");
    std::string text = options.help ? UsageText() : std::string("kestrin-cli ") + KESTRIN_VERSION + "\n";
    text.pop_back();
    report.Out(text);
    report.Flush();
    return report.Failed() ? kExitWrite : kExitDone;
}

// What the models of one run share.
struct RunState {
    // The models mostly share their folders, and an output folder grows with the batch.
    FolderIndex folderIndex{FolderIndex::Mode::Watched};
    StaleTemporarySweep staleSweep;
    UnpackBudget unpackBudget{kSharedUnpackBudget};
};

std::vector<ModelJob> MakeJobs(const CliOptions& options, RunState& run, const StopRequest& stop) {
    std::vector<ModelJob> jobs;
    const bool terminal = ::isatty(STDERR_FILENO) == 1 && !options.quiet;
    for (const std::string& model : options.models) {
        ModelJob job;
        job.names = OutputNamesFor(model, options);
        job.showProgress = terminal && LargeModel(model);
        job.renderProgress = options.quiet ? RenderProgressShown::Nothing
                             : terminal    ? RenderProgressShown::StatusLine
                                           : RenderProgressShown::PlainLines;
        job.folderIndex = &run.folderIndex;
        job.staleSweep = &run.staleSweep;
        job.stop = &stop;
        job.unpackBudget = &run.unpackBudget;
        jobs.push_back(std::move(job));
    }
    return jobs;
}

bool MakeOutputFolder(const std::string& folder) {
    if (folder.empty()) return true;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) Print(stderr, folder + ": Cannot create the output folder: " + error.message());
    return !error;
}

// A batch frees a model's buffers and asks for the same again for the next one. Handed back to the
// system each time, they were faulted in anew for every model, and a long batch came to cost a
// third more per model than a short one. A single model has no next one to keep them for.
void KeepBuffersForTheNextModel(std::size_t modelCount) {
    if (modelCount < 2) return;
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

// How many models at once; the cores are shared, so models at once times threads per model stays
// within them.
unsigned ShareCores(std::vector<ModelJob>& jobs, const CliOptions& options) {
    unsigned workers = options.jobs > 0 ? static_cast<unsigned>(options.jobs) : std::thread::hardware_concurrency();
    workers = std::clamp(workers, 1u, static_cast<unsigned>(jobs.size()));
    // Status lines of several models at once would overwrite each other.
    if (workers > 1) {
        for (ModelJob& job : jobs) {
            job.showProgress = false;
            if (job.renderProgress == RenderProgressShown::StatusLine)
                job.renderProgress = RenderProgressShown::PlainLines;
        }
    }
    const unsigned threadsPerModel = std::max(1u, OrderedBlocks::HardwareThreads() / workers);
    for (ModelJob& job : jobs) job.threads = threadsPerModel;
    return workers;
}

const char* SignalName(int signalNumber) {
    return signalNumber == SIGINT ? "SIGINT" : signalNumber == SIGTERM ? "SIGTERM" : "SIGHUP";
}

// The models of one run, converted on the batch pool and told as each ends; the log keeps the order
// in which they were named.
class Batch {
public:
    Batch(const CliOptions& options, const ExportSettings& settings, const LightTable& lights,
          const std::vector<ModelJob>& jobs, Report& report)
        : options_(options),
          settings_(settings),
          lights_(lights),
          jobs_(jobs),
          report_(report),
          outcomes_(jobs.size()),
          finished_(jobs.size(), false) {}

    void ConvertAll(unsigned workers, const StopRequest& stop) {
        poolFailure_ = BatchPool().Run(
            jobs_.size(), workers, [this](std::size_t index) { Convert(index); },
            [&stop] { return stop.StopSignal() == 0; });
    }

    // The exit code, once every model is told; the log is put in place.
    int Finish(int signalNumber) {
        int status = kExitDone;
        for (const JobOutcome& outcome : outcomes_) status = std::max(status, outcome.exitCode);
        if (!poolFailure_.empty()) {
            // Like a model short of memory: what was done is kept and told, the rest is not begun.
            const auto left = std::count(finished_.begin(), finished_.end(), false);
            Print(stderr, "kestrin-cli: " + poolFailure_ + "; " + std::to_string(left) + " of " +
                              std::to_string(jobs_.size()) + " models not converted");
            status = std::max(status, static_cast<int>(kExitRead));
        }
        // What was finished before a signal stays; nothing begun after it is left.
        report_.CloseLog(FirstUnchecked());
        if (signalNumber != 0) {
            if (StoppedAny()) {
                Print(stderr, std::string("kestrin-cli: stopped by ") + SignalName(signalNumber));
                return 128 + signalNumber;
            }
            // Too late to stop anything: the exit code tells of the work, which is complete.
            Print(stderr, std::string("kestrin-cli: ") + SignalName(signalNumber) +
                              " came after the last model was finished; nothing was stopped");
        }
        if (report_.Failed()) status = std::max(status, static_cast<int>(kExitWrite));
        return status;
    }

private:
    void Convert(std::size_t index) {
        JobOutcome outcome = ConvertModel(jobs_[index], options_, settings_, lights_);
        // A stopped model says nothing: the run ends with one line for the signal. One whose
        // files were in place is told as finished.
        if (outcome.stoppedBy != 0 && !outcome.filesWritten) return;
        const std::lock_guard lock(printing_);
        Tell(jobs_[index], outcome);
        outcomes_[index] = std::move(outcome);
        finished_[index] = true;
        for (; nextLogged_ < jobs_.size() && finished_[nextLogged_]; ++nextLogged_) {
            report_.Log(outcomes_[nextLogged_].log);
            outcomes_[nextLogged_].log.clear();
        }
    }

    void Tell(const ModelJob& job, const JobOutcome& outcome) {
        if (options_.verbose) {
            for (const LoggedLine& line : outcome.log) report_.Out(line.text);
        }
        // With -v the log holds them already.
        if (!options_.quiet && !options_.verbose) {
            for (const std::string& line : WarningLines(job.names.obj, outcome.warnings)) Print(stderr, line);
        }
        if (!outcome.error.empty()) {
            Print(stderr, outcome.error);
        } else if (!options_.quiet) {
            report_.Out(outcome.notice);
        }
        report_.Flush();
        if (outcome.logIsInput) report_.DropLog();
    }

    // The first model whose inputs were not compared with the log.
    std::string FirstUnchecked() const {
        for (std::size_t i = 0; i < jobs_.size() && !options_.logFile.empty(); ++i) {
            if (!outcomes_[i].logChecked) return jobs_[i].names.obj;
        }
        return {};
    }

    bool StoppedAny() const {
        return std::find(finished_.begin(), finished_.end(), false) != finished_.end() ||
               std::any_of(outcomes_.begin(), outcomes_.end(),
                           [](const JobOutcome& outcome) { return outcome.stoppedBy != 0; });
    }

    const CliOptions& options_;
    const ExportSettings& settings_;
    const LightTable& lights_;
    const std::vector<ModelJob>& jobs_;
    Report& report_;
    std::vector<JobOutcome> outcomes_;
    std::vector<bool> finished_;
    std::size_t nextLogged_ = 0;
    std::mutex printing_;
    std::string poolFailure_;
};

}  // namespace

int main(int argc, char** argv) {
    OrderedBlocks::LimitAllocatorPools();
    const ParseResult parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        Print(stderr, "kestrin-cli: " + parsed.error);
        Print(stderr, "Try 'kestrin-cli --help'.");
        return kExitUsage;
    }
    const CliOptions& options = parsed.options;
    if (options.help || options.version) return PrintHelpOrVersion(options);

    ExportSettings settings = options.settings;
    for (const std::string* scene : {&options.cameraFrom, &options.lightsFrom}) {
        if (!scene->empty()) settings.SceneFiles.push_back(*scene);
    }
    LightTable lights;
    if (const int status = PrepareScene(options, settings, lights); status != kExitDone) return status;

    // From here on a signal stops the run the orderly way.
    const SignalStop stop;
    if (options.animation) return ConvertAnimation(options, settings, lights, stop);
    RunState run;
    std::vector<ModelJob> jobs = MakeJobs(options, run, stop);
    for (const std::string& problem :
         {FindSharedOutput(jobs, options.settings), LogClash(options.logFile, jobs, options)}) {
        if (problem.empty()) continue;
        Print(stderr, "kestrin-cli: " + problem);
        return kExitUsage;
    }
    Report report(options.logFile);
    if (!report.OpenLog() || !MakeOutputFolder(options.outputDir)) return kExitWrite;
    KeepBuffersForTheNextModel(jobs.size());
    const unsigned workers = ShareCores(jobs, options);
    Batch batch(options, settings, lights, jobs, report);
    batch.ConvertAll(workers, stop);
    return batch.Finish(stop.StopSignal());
}
