/*
 * Turns a list of models into one POV-Ray animation in two parallel passes over the frames. The
 * first pass loads each model and keeps only its shape and bounds, from which come the comparison
 * with the first frame and one camera and light set for the clip. The second pass loads each model
 * again and writes it with that shared plan. Workers report into a slot per frame, so the calling
 * thread can tell errors and warnings in frame order after each pass. A step that returns anything
 * but kExitDone ends the run, and rendering comes last.
 */
#include "cli/cli_animation.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "cli/batch_pool.h"
#include "cli/cli_clip_hosts.h"
#include "cli/cli_clip_render.h"
#include "cli/cli_convert.h"
#include "cli/cli_materials.h"
#include "cli/cli_scene_fit.h"
#include "core/animation/clip_frames.h"
#include "core/animation/clip_ini.h"
#include "core/animation/clip_shape.h"
#include "core/export/export_driver.h"
#include "core/export/warning_summary.h"
#include "core/import/obj_reader.h"
#include "core/parallel/ordered_blocks.h"
#include "core/render/povray_runner.h"
#include "core/textures/found_image_name.h"
#include "core/render/private_folder.h"
#include "core/scene/framing.h"
#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"
#include "core/text/output_file.h"
#include "core/text/same_bytes.h"
#include "core/text/same_file.h"
#include "core/text/stale_temporaries.h"
#include "core/textures/folder_index.h"

namespace kestrin::cli {

namespace {

namespace fs = std::filesystem;

// A log that unwinds at its progress points once a stop is asked.
class FrameLog : public MemoryLog {
public:
    // Keeps a reference, so the StopRequest has to outlive the log.
    explicit FrameLog(const StopRequest& stop) : stop_(stop) {}
    void AppendLine(std::string_view line) override {
        StopHere();
        MemoryLog::AppendLine(line);
    }
    void ProcessPendingMessages() override { StopHere(); }

private:
    void StopHere() const {
        // The exception unwinds out of the load or export that is writing to the log. ReadFrame
        // and WriteFrame catch it, because an exception that escapes a started thread ends the
        // process.
        if (const int signal = stop_.StopSignal(); signal != 0) throw RunStopped{signal};
    }
    const StopRequest& stop_;
};

// The clip's files: all in one folder, named after its scene.
struct ClipNames {
    std::string folder;
    std::string stem;
    // Only the geometry include depends on place, which counts from 1; the scene, material and
    // .udo names are the same for every frame.
    OutputFileNames Frame(const std::string& model, std::size_t place) const {
        const fs::path at(folder);
        return {model, (at / (stem + ".pov")).string(), (at / FrameIncludeName(stem, place)).string(),
                (at / (stem + "_mat.inc")).string(), (at / (stem + ".udo")).string()};
    }
    std::string Ini() const { return (fs::path(folder) / (stem + ".ini")).string(); }
};

// With options.pov set to out/walk.pov the folder is out and the stem is walk, which gives
// out/walk.pov, out/walk_mat.inc, out/walk.udo and out/walk.ini. Without it, the stem comes from
// the first model, and so does the folder unless outputDir is set.
ClipNames NamesOfClip(const CliOptions& options, const std::string& firstModel) {
    ClipNames names;
    if (!options.pov.empty()) {
        names.folder = fs::path(options.pov).parent_path().string();
        names.stem = fs::path(options.pov).stem().string();
    } else {
        names.folder = options.outputDir.empty() ? fs::path(firstModel).parent_path().string() : options.outputDir;
        names.stem = ClipStem(firstModel);
    }
    // A bare file name has an empty parent path, which create_directories could not use.
    if (names.folder.empty()) names.folder = ".";
    return names;
}

// One frame as read: what the clip's checks and its one camera need of it.
struct FrameFacts {
    // Both passes use this type: the first fills shape and bounds, the second fills warnings, and
    // either may set error and exitCode.
    FrameShape shape;
    std::optional<ModelBounds> bounds;
    std::string error;
    int exitCode = kExitDone;
    std::vector<Warning> warnings;  // its load's and export's
};

// Holds the state of one run. What the workers only read, such as the plan, is settled before a
// pass starts; what they write is either their own slot, set by frame 0 alone, or guarded by
// printing_.
class Clip {
public:
    Clip(const CliOptions& options, const ExportSettings& settings, const LightTable& lights, const StopRequest& stop)
        : options_(options), settings_(settings), lights_(lights), stop_(stop) {
        // At least one model is required: the first frame names the clip, and the clamp below
        // needs an upper bound of 1 or more.
        for (const ClipFrame& frame : OrderClipFrames(options.models)) frames_.push_back(frame.model);
        gaps_ = FrameGaps(OrderClipFrames(options.models));
        names_ = NamesOfClip(options, frames_.front());
        // Never more workers than frames. On 16 hardware threads, 4 frames get 4 workers, and 240
        // frames get 16 unless options.jobs says otherwise.
        workers_ = std::clamp(options.jobs > 0 ? static_cast<unsigned>(options.jobs) : OrderedBlocks::HardwareThreads(),
                              1u, static_cast<unsigned>(frames_.size()));
        // Shares the hardware threads among the workers so that the two levels do not multiply: 16
        // threads and 3 workers give 5 each, and more workers than threads still give 1.
        threadsPerFrame_ = std::max(1u, OrderedBlocks::HardwareThreads() / workers_);
        terminal_ = !options.quiet && ::isatty(STDERR_FILENO) == 1;
    }

    // The order matters: requests that can be refused without reading a model are refused before
    // the output folder is created, and the camera needs the bounds of every frame before the
    // first file is written.
    int Run() {
        if (!options_.hosts.empty()) {
            int refused = kExitDone;
            hosts_ = CheckHostsOption(options_, refused);
            // An empty list after the check means a refusal, and refused then carries the exit
            // code.
            if (hosts_.empty()) return refused;
        }
        for (const std::string& gap : gaps_) Warn(gap);
        if (const int status = Plan(); status != kExitDone) return status;
        std::error_code error;
        fs::create_directories(names_.folder, error);
        if (error) {
            SayLine(names_.folder + ": Cannot create the output folder: " + error.message());
            return kExitWrite;
        }
        if (const int status = ReadFrames(); status != kExitDone) return status;
        if (const int status = SetUpClip(); status != kExitDone) return status;
        if (const int status = WriteFrames(); status != kExitDone) return status;
        if (const int status = WriteIni(); status != kExitDone) return status;
        if (!options_.quiet) SayLine(WrittenNotice());
        // Comes after the notice, since the files are complete by now; a strict failure only keeps
        // the render from starting.
        if (const int status = FailedByStrict(); status != kExitDone) return status;
        if (!options_.render) return kExitDone;
        ClipRenderJob job{names_.folder, names_.stem + ".pov", frames_.size(), options_, imageFolders_, stop_};
        job.sharedInputs = {names_.stem + "_mat.inc"};
        job.hosts = hosts_;
        job.imagesRead = imagesRead_;
        // The job holds paths inside this folder, so its owner stays in a local until RenderClip
        // has returned.
        const std::unique_ptr<PrivateFolder> converted = ConvertImages(job);
        return RenderClip(job);
    }

private:
    // The images POV-Ray cannot decode, as PNGs in a folder of this run's own that the frames read
    // (and the hosts are sent), as a single model's render has them.
    std::unique_ptr<PrivateFolder> ConvertImages(ClipRenderJob& job) const {
        std::vector<std::string> lines;
        std::unique_ptr<PrivateFolder> folder = ConvertImagesForRender(conversions_, job.libraryPaths, lines);
        for (const PendingConversion& image : conversions_) {
            const std::string png = folder ? (fs::path(folder->Path()) / image.fileName).string() : std::string();
            // A conversion that left no file is skipped, so the job does not list an image that is
            // not there.
            if (!png.empty() && fs::exists(png)) job.imagesRead.push_back(png);
        }
        if (!options_.quiet) {
            for (const std::string& line : lines) SayLine(line);
        }
        return folder;
    }
    void Warn(const std::string& line) {
        if (!options_.quiet) SayLine("warning: " + line);
    }

    // Checks the settings against an empty model and the first frame's names, so a bad setting is
    // reported before any model is loaded. The plan kept here is the base for every frame.
    int Plan() {
        try {
            plan_ = CheckExportRequest(names_.Frame(frames_.front(), 1), SceneModel{}, settings_, lights_).plan;
        } catch (const KestrinError& error) {
            SayLine(error.what());
            return kExitUsage;
        }
        return CheckVideo();
    }

    // Before anything is rendered, so a long render does not end in a refusal.
    int CheckVideo() const {
        if (options_.video.empty()) return kExitDone;
        if (!FindOnPath("ffmpeg")) {
            SayLine(options_.video + ": not written: ffmpeg is not installed (Debian package ffmpeg); nothing is " +
                    "written or rendered: install it, or leave out --video");
            return kExitRender;
        }
        const FileIdentity video(options_.video);
        // Collects each file the video must not replace: the models, the .ini and the outputs of
        // every frame. For 3 frames that is 3 + 1 + 3 * 4 = 16 entries; the shared outputs repeat,
        // which does no harm in a plain comparison.
        std::vector<std::string> taken = frames_;
        taken.push_back(names_.Ini());
        for (std::size_t place = 1; place <= frames_.size(); ++place) {
            const OutputFileNames frame = names_.Frame(frames_[place - 1], place);
            taken.insert(taken.end(), {frame.pov, frame.geometryInclude, frame.materialInclude, frame.udo});
        }
        for (const std::string& file : taken) {
            if (video.SameAs(FileIdentity(file))) {
                SayLine("--video " + options_.video + " is also " + file + "; give the video another name");
                return kExitUsage;
            }
        }
        if (const std::string refused = RefusedOutput({&options_.video}, options_.force, false); !refused.empty()) {
            SayLine(refused);
            return kExitWrite;
        }
        return kExitDone;
    }

    // Both passes load through here with the same options, so the model that is written is built
    // in the same way as the one that was measured.
    void Load(std::size_t index, SceneModel& model, ProgressSink& log) const {
        ObjReadOptions readOptions;
        readOptions.threads = threadsPerFrame_;
        readOptions.text.stop = &stop_;
        LoadObjFile(frames_[index], model, log, readOptions);
        ApplyMaterialOptions(options_.materials, model);
    }

    // The frames on the workers; a worker that cannot be started fails the step with failedExit.
    int OnEveryFrame(void (Clip::*step)(std::size_t), int failedExit) {
        const std::string failure = BatchPool().Run(
            frames_.size(), workers_, [this, step](std::size_t index) { (this->*step)(index); },
            [this] { return stop_.StopSignal() == 0; });
        // Asked before failure, so a stop decides the exit code when both happened. Frames skipped
        // by a stop have an empty error and kExitDone, and without this check they would pass for
        // finished ones.
        if (const int status = Stopped(); status != kExitDone) return status;
        if (failure.empty()) return kExitDone;
        SayLine("kestrin-cli: " + failure);
        return failedExit;
    }

    // Each worker holds one frame at a time: the clip's memory is a few frames, whatever its length.
    int ReadFrames() {
        // Sized before the workers start, so each can write its own element without a lock; the
        // vector must not be resized during the pass.
        facts_.assign(frames_.size(), {});
        if (const int status = OnEveryFrame(&Clip::ReadFrame, kExitRead); status != kExitDone) return status;
        int status = kExitDone;
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            // Frame 0 is the reference, and a frame that failed has no shape worth comparing.
            if (facts_[i].error.empty() && i > 0) CompareWithFirst(i);
            if (!facts_[i].error.empty()) SayLine(facts_[i].error);
            // Every bad frame is reported before the run ends, and the largest code wins, so
            // kExitDone has to stay the smallest.
            status = std::max(status, facts_[i].exitCode);
        }
        return status;
    }

    // The model is freed when the try block ends and only the facts remain. The log's warnings are
    // not kept here, because the second pass loads the frame again and would report them twice.
    void ReadFrame(std::size_t index) {
        FrameFacts& facts = facts_[index];
        try {
            FrameLog log(stop_);
            SceneModel model;
            Load(index, model, log);
            facts.shape = ShapeOf(model);
            // The bounds are taken after the plan's transform, which SetUpClip relies on.
            facts.bounds = TransformedBounds(model, plan_.Transform, frames_[index]);
        } catch (const KestrinError& error) {
            facts.error = error.what();
            facts.exitCode = error.Kind() == ErrorKind::Read ? kExitRead : kExitUsage;
        } catch (const RunStopped&) {
        }
        Progress("read", index);
    }

    // Runs on the calling thread after the pass is over. A difference is either a warning or, when
    // CompareFrame throws, an error of the later frame, which ReadFrames then prints and counts.
    void CompareWithFirst(std::size_t index) {
        try {
            for (const std::string& line :
                 CompareFrame(facts_[0].shape, frames_[0], facts_[index].shape, frames_[index]))
                Warn(line);
        } catch (const KestrinError& error) {
            facts_[index].error = error.what();
            facts_[index].exitCode = kExitUsage;
        }
    }

    // One updating line on a terminal; a line per frame with -v.
    void Progress(const char* what, std::size_t) {
        // The count is of finished frames, not the frame's index, because workers finish in any
        // order: if frames 3, 1 and 2 end in that order, the lines still read 1, 2 and 3.
        const std::lock_guard lock(printing_);
        ++done_;
        const std::string line = "frame " + CountText(done_) + "/" + CountText(frames_.size()) + " " + what;
        if (options_.verbose) {
            SayLine(line);
        } else if (terminal_) {
            // The carriage return and the erase sequence redraw the same terminal line; after the
            // last frame the line is erased, so the next message starts on an empty one.
            const std::string shown = "\r\x1b[K" + line + (done_ == frames_.size() ? "\r\x1b[K" : "");
            std::fwrite(shown.data(), 1, shown.size(), stderr);
        }
    }

    // One camera and one light set for the clip, from the box that holds every frame.
    int SetUpClip() {
        std::optional<ModelBounds> box;
        for (const FrameFacts& facts : facts_) {
            // The first frame with bounds starts the box and later ones widen it; a frame without
            // bounds adds nothing.
            if (facts.bounds) box = box ? UnionBounds(*box, *facts.bounds) : *facts.bounds;
        }
        if (!box) return kExitDone;
        ExportPlan boxPlan = plan_;
        // If the transform doubled sizes, a model 10 wide is 20 wide in the box, and keeping the
        // transform here would frame it as 40.
        boxPlan.Transform = GeometryTransform{};  // the box is transformed already
        CameraSettings camera = settings_.Camera;
        clipLights_ = lights_;
        const OutputFileNames first = names_.Frame(frames_.front(), 1);
        try {
            for (const std::string& line :
                 FitScene(SceneGivenBy(options_, lights_), BoxModel(*box), first, boxPlan, camera, clipLights_)) {
                if (options_.verbose) SayLine(line);
            }
        } catch (const KestrinError& error) {
            SayLine(error.what());
            return kExitUsage;
        }
        // Only the camera is taken over: plan_ keeps its own transform, which the second pass
        // still has to apply to the models.
        plan_.Camera = boxPlan.Camera;
        return kExitDone;
    }

    int WriteFrames() {
        // The first pass left the count at the number of frames, so it starts again for this one.
        done_ = 0;
        results_.assign(frames_.size(), {});
        if (const int status = OnEveryFrame(&Clip::WriteFrame, kExitWrite); status != kExitDone) return status;
        int status = kExitDone;
        for (const FrameFacts& result : results_) {
            if (!result.error.empty()) SayLine(result.error);
            status = std::max(status, result.exitCode);
        }
        // When a frame failed, its error has been told and the warnings of the others are left
        // out.
        if (status != kExitDone) return status;
        // Has to run before TellWarnings, which takes whatever is left in a later frame's list as
        // that frame's own.
        KeepOwnWarnings();
        TellWarnings();
        return kExitDone;
    }

    // A later frame keeps only the warnings the first frame does not have: the shared materials'
    // are the first frame's too.
    void KeepOwnWarnings() {
        const std::vector<Warning>& first = results_.front().warnings;
        // Starts at 1 because first refers to frame 0's list, which must not change while the
        // others are compared with it. A warning that two later frames share but the first lacks
        // stays in both.
        for (std::size_t i = 1; i < results_.size(); ++i) {
            std::erase_if(results_[i].warnings, [&](const Warning& warning) {
                return std::find(first.begin(), first.end(), warning) != first.end();
            });
        }
    }

    // The first frame's warnings as a single model's; those the later frames add (their geometry's)
    // in one line unless -v, so a clip of 240 frames does not say one thing 240 times.
    void TellWarnings() const {
        if (options_.quiet) return;
        std::size_t later = 0;
        std::string firstLater;
        for (std::size_t i = 0; i < results_.size(); ++i) {
            const std::vector<Warning>& own = results_[i].warnings;
            if (own.empty()) continue;
            // The counter goes up for every later frame that has warnings, but the name is taken
            // only when it was still 0. If only the fifth and ninth frames have some, later ends
            // at 2 and firstLater is the fifth.
            if (i > 0 && later++ == 0) firstLater = frames_[i];
            if (i > 0 && !options_.verbose) continue;
            for (const std::string& line : WarningLines(frames_[i], own)) SayLine(line);
        }
        if (later > 0 && !options_.verbose) {
            SayLine("warning: " + CountText(later) + (later == 1 ? " later frame has" : " later frames have") +
                    " warnings of its own, the first " + firstLater + "; -v lists them");
        }
    }

    // As for a single model: only what leaves the files short fails, once they are written.
    int FailedByStrict() const {
        if (!options_.strict) return kExitDone;
        std::vector<Warning> all;
        // The lists are already trimmed by KeepOwnWarnings. That hides no cause, since a warning
        // dropped from a later frame is still in the first frame's list.
        for (const FrameFacts& result : results_) all.insert(all.end(), result.warnings.begin(), result.warnings.end());
        const std::string causes = SpoiledCauses(SummarizeWarnings(all, Audience::CommandLine));
        if (causes.empty()) return kExitDone;
        SayLine((fs::path(names_.folder) / (names_.stem + ".pov")).string() + ": failed by --strict: " + causes +
                (options_.render ? " (not rendered; the files are written)" : " (the files are written)"));
        return kExitStrict;
    }

    // Loads the model a second time, as ReadFrame kept none, and completes a copy of the clip's
    // plan for it. The error or the warnings go into this frame's own slot.
    void WriteFrame(std::size_t index) {
        FrameFacts& result = results_[index];
        const OutputFileNames names = names_.Frame(frames_[index], index + 1);
        try {
            FrameLog log(stop_);
            SceneModel model;
            Load(index, model, log);
            PlannedExport planned = CompleteExportPlan(plan_, names, model, &folderIndex_);
            // Only the worker that has frame 0 writes this member, and it is read after the pass
            // has ended, so it needs no lock.
            if (index == 0) imagesRead_ = ImagesRead(planned.textures);
            planned.plan.FrameIncludes = true;
            ExportOptions exportOptions;
            exportOptions.replaceExisting = options_.force;
            exportOptions.keepSameBytes = true;
            // Frame 0 alone writes the files the clip shares, so two workers do not write the same
            // scene or material file at once.
            exportOptions.geometryIncludeOnly = index > 0;
            // Every frame takes its object name from the first model and not from its own, because
            // one scene file serves all the includes.
            exportOptions.objectNameFrom = frames_.front();
            exportOptions.threads = threadsPerFrame_;
            // The index and the sweep are shared by all workers at the same time, so both have to
            // stand concurrent use.
            exportOptions.folderIndex = &folderIndex_;
            exportOptions.staleSweep = &staleSweep_;
            ExportOutcome outcome =
                WritePlannedExport(names, model, std::move(planned), clipLights_, log, exportOptions);
            result.warnings = log.Warnings();
            // Guards unchanged_, which all workers add to. The mutex is not recursive: the guard
            // must end with this try block, before Progress locks it again.
            const std::lock_guard lock(printing_);
            // Counts the geometry include only; a scene or material file that stayed the same does
            // not make a frame unchanged.
            unchanged_ += static_cast<std::size_t>(
                std::count(outcome.unchanged.begin(), outcome.unchanged.end(), names.geometryInclude));
            if (index == 0) {
                imageFolders_ = std::move(outcome.imageFolders);
                conversions_ = std::move(outcome.conversions);
            }
        } catch (const KestrinError& error) {
            result.error = error.what();
            // Unlike in ReadFrame, a kind that is neither Read nor Usage means a failed write
            // here, since this pass also creates files.
            result.exitCode = error.Kind() == ErrorKind::Read    ? kExitRead
                              : error.Kind() == ErrorKind::Usage ? kExitUsage
                                                                 : kExitWrite;
        } catch (const RunStopped&) {
        }
        Progress("written", index);
    }

    // Runs after every frame is written, so a failed frame ends the run before the .ini is
    // touched.
    int WriteIni() {
        const std::string ini = names_.Ini();
        try {
            WriteClipIni(ini,
                         ClipIniText(names_.stem + ".pov", frames_.size(), options_.renderWidth, options_.renderHeight,
                                     settings_.Quality),
                         options_.force);
        } catch (const KestrinError& error) {
            SayLine(error.what() + std::string(fs::exists(ini) ? " (use --force to overwrite it)" : ""));
            return kExitWrite;
        }
        return kExitDone;
    }

    // Needs the finished second pass, because unchanged_ is complete only then. The .udo file is
    // named only when the settings have it written.
    std::string WrittenNotice() const {
        const fs::path at(names_.folder);
        std::string notice = "Wrote " + (at / (names_.stem + ".pov")).string() + ": an animation of " +
                             CountText(frames_.size()) + " frames (" + FrameIncludeName(names_.stem, 1) + " to " +
                             FrameIncludeName(names_.stem, frames_.size()) + "), " + names_.stem + "_mat.inc, " +
                             (settings_.SkipUdo ? std::string() : names_.stem + ".udo, ") + names_.stem + ".ini";
        return notice + UnchangedFramesNote(unchanged_);
    }

    int Stopped() const {
        const int signal = stop_.StopSignal();
        if (signal == 0) return kExitDone;
        SayLine("kestrin-cli: stopped by a signal");
        // The shell's convention for a run ended by a signal: SIGINT, 2, gives 130 and SIGTERM,
        // 15, gives 143.
        return 128 + signal;
    }

    // These four are references to the caller's objects, which have to outlive the clip.
    const CliOptions& options_;
    const ExportSettings& settings_;
    const LightTable& lights_;
    const StopRequest& stop_;
    std::vector<std::string> frames_;
    std::vector<std::string> gaps_;
    ClipNames names_;
    unsigned workers_ = 1;
    unsigned threadsPerFrame_ = 1;
    bool terminal_ = false;
    // Set by Plan, given the clip's camera by SetUpClip, and only read while workers run.
    ExportPlan plan_;
    // Filled by SetUpClip from a copy of lights_, so the caller's table stays as it was.
    LightTable clipLights_;
    std::vector<FrameFacts> facts_;
    std::vector<FrameFacts> results_;
    std::vector<std::string> imageFolders_;
    std::vector<std::string> imagesRead_;         // of the first frame: every frame has its materials
    std::vector<PendingConversion> conversions_;  // of the first frame, for the render
    std::vector<std::string> hosts_;
    FolderIndex folderIndex_{FolderIndex::Mode::Watched};
    StaleTemporarySweep staleSweep_;
    // Guards done_, unchanged_ and the progress output.
    std::mutex printing_;
    std::size_t done_ = 0;
    std::size_t unchanged_ = 0;
};

}  // namespace

int ConvertAnimation(const CliOptions& options, const ExportSettings& settings, const LightTable& lights,
                     const StopRequest& stop) {
    // The clip is a temporary that lives until Run returns, so the references it keeps stay valid.
    return Clip(options, settings, lights, stop).Run();
}

}  // namespace kestrin::cli
