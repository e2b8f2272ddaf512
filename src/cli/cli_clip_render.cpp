/*
 * Renders the outstanding frames of a written clip and, when asked, joins all its pictures into a
 * video. RenderClip picks the way: given hosts it hands the frames to RenderClipOnHosts, otherwise
 * FrameRenders spreads them over a pool of POV-Ray processes on this machine. Both ways end in an
 * exit code, and only a complete set of frames goes on to AssembleVideo, which runs ffmpeg. The
 * pool's workers share the counter, the failure flag and the error stream, guarded by one mutex.
 */
#include "cli/cli_clip_render.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "cli/batch_pool.h"
#include "cli/cli_clip_hosts.h"
#include "cli/cli_convert.h"
#include "core/animation/clip_render.h"
#include "core/parallel/ordered_blocks.h"
#include "core/render/preview_render.h"
#include "core/text/numbers.h"

// POSIX leaves this declaration to the program; it hands our environment on to ffmpeg.
extern char** environ;

namespace kestrin::cli {

namespace {

namespace fs = std::filesystem;

// Run sets the thread count and the frame list before the pool starts, and the workers only read
// them. The job is held by reference and must outlive this object.
class FrameRenders {
public:
    FrameRenders(const ClipRenderJob& job, std::string povray)
        : job_(job), povray_(std::move(povray)), clip_(job.folder, job.sceneFile, job.frameCount) {
        base_.width = job.options.renderWidth;
        base_.height = job.options.renderHeight;
        base_.quality = job.options.settings.Quality;
        base_.libraryPaths = job.libraryPaths;
    }

    int Run() {
        const std::vector<std::size_t> frames = clip_.FramesToRender(job_.sharedInputs);
        if (frames.empty()) {
            if (!job_.options.quiet) SayLine(job_.sceneFile + ": every frame is rendered already");
            return kExitDone;
        }
        // Shares the hardware threads between the processes at once and the threads each of them
        // gets, according to how many frames there are.
        const RenderSpread spread = SpreadRenders(frames.size(), OrderedBlocks::HardwareThreads());
        threads_ = spread.threadsEach;
        // Points at a local of Run, so RenderOne may be called only while Run is active.
        frames_ = &frames;
        const std::string failure = BatchPool().Run(
            frames.size(), spread.processes, [this](std::size_t index) { RenderOne(index); },
            [this] { return job_.stop.StopSignal() == 0 && !failed_; });
        // Asked before the failures, so that a stopped run ends with 128 plus the signal (130 for
        // SIGINT) even if a frame had failed too.
        if (const int signal = job_.stop.StopSignal(); signal != 0) {
            SayLine("kestrin-cli: stopped by a signal; " + CountText(done_) + " of " + CountText(frames.size()) +
                    " frames rendered, the others are left for the next run");
            return 128 + signal;
        }
        if (!failure.empty()) SayLine("kestrin-cli: " + failure);
        // A failed frame was already told by RenderOne; the text in failure is the pool's own.
        if (failed_ || !failure.empty()) return kExitRender;
        if (!job_.options.quiet) {
            SayLine(job_.sceneFile + ": rendered " + CountText(frames.size()) + " frames (" + clip_.PictureName(1) +
                    " to " + clip_.PictureName(job_.frameCount) + ")");
        }
        return kExitDone;
    }

    const ClipRender& Clip() const { return clip_; }

private:
    void RenderOne(std::size_t index) {
        // The index counts through the outstanding frames, not the clip: with frames 3, 7 and 8
        // left, index 1 is frame 7.
        const std::size_t place = (*frames_)[index];
        const PreviewOutcome outcome = RenderPreview(povray_, clip_.FrameRequest(base_, place, threads_), &job_.stop);
        // Taken only after the render, so the frames render side by side and just the count and
        // the messages take turns. A cancelled frame says nothing, as Run tells of the stop.
        const std::lock_guard lock(printing_);
        if (outcome.cancelled) return;
        if (!outcome.succeeded) {
            // Only the first failure is told; frames already under way may fail after it, often
            // for the same reason.
            if (!failed_)
                SayLine(job_.sceneFile + ": frame " + CountText(place) + ": POV-Ray failed: " + outcome.error);
            failed_ = true;
            return;
        }
        ++done_;
        if (!job_.options.quiet) {
            SayLine("frame " + CountText(done_) + "/" + CountText(frames_->size()) + " (" + clip_.PictureName(place) +
                    ")");
        }
    }

    const ClipRenderJob& job_;
    std::string povray_;
    ClipRender clip_;
    RenderRequest base_;
    unsigned threads_ = 1;
    const std::vector<std::size_t>* frames_ = nullptr;
    std::mutex printing_;
    std::size_t done_ = 0;
    // Atomic because the pool's test for going on reads it without the mutex.
    std::atomic<bool> failed_ = false;
};

// ffmpeg's image pattern reads % as its own; a folder or name holding one must stay a name.
std::string ImagePatternText(const std::string& path) {
    // A folder "50%" becomes "50%%". The caller adds the frame number's own % afterwards, so that
    // one is not doubled.
    std::string text;
    for (const char c : path) text += c == '%' ? std::string("%%") : std::string(1, c);
    return text;
}

// ffmpeg with its own messages kept to errors and its keyboard commands off (it would read the
// terminal); the video is written beside its name and put in place only once complete. H.264 in
// yuv420p wants even sides, so an odd picture gets one black row or column.
int AssembleVideo(const ClipRenderJob& job, const ClipRender& clip) {
    const fs::path video = fs::absolute(job.options.video);
    // "clip.mp4" is written as "clip.mp4.part.mp4": ffmpeg chooses the container by the extension,
    // and in the same folder the rename below needs no copying.
    const std::string partial = video.string() + ".part" + video.extension().string();
    // The width of the highest frame number: 240 frames give "3" and a pattern ending in
    // "%03d.png". It must match the names PictureName gives, or ffmpeg finds no pictures.
    const std::string digits = CountText(CountText(job.frameCount).size());
    const std::string pattern =
        ImagePatternText(fs::absolute(job.folder).string() + "/" + fs::path(job.sceneFile).stem().string()) + "%0" +
        digits + "d.png";
    // clang-format off
    std::vector<std::string> arguments = {
        "ffmpeg", "-nostdin", "-y", "-loglevel", "error",
        "-framerate", CountText(static_cast<std::size_t>(job.options.fps)),
        "-f", "image2", "-start_number", "1", "-i", pattern,
        "-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-pix_fmt", "yuv420p", partial};
    // clang-format on
    std::vector<char*> argv;
    // The pointers lead into the strings of arguments, which must not change until the spawn; the
    // list ends with a null pointer.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) {
        SayLine(job.options.video + ": not written: ffmpeg is not installed (Debian package ffmpeg); the frames are " +
                clip.PictureName(1) + " to " + clip.PictureName(job.frameCount));
        return kExitRender;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::error_code error;
    // An end by a signal has no exit code, so it is tested first. Only the partial file goes; a
    // video already there under the final name is untouched.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fs::remove(partial, error);
        SayLine(job.options.video + ": ffmpeg failed to assemble the frames");
        return kExitRender;
    }
    fs::rename(partial, video, error);
    if (error) {
        SayLine(job.options.video + ": Cannot write: " + error.message());
        return kExitWrite;
    }
    if (!job.options.quiet) SayLine("Wrote " + job.options.video);
    return kExitDone;
}

}  // namespace

// Written by length, not as a format, so a % in a file name is harmless. The text and its newline
// are two writes: threads that share the stream need a lock around the call, as in RenderOne.
void SayLine(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

int RenderClip(const ClipRenderJob& job) {
    // Comes before the search for POV-Ray, which need not be installed here when hosts render.
    if (!job.hosts.empty()) {
        const int status = RenderClipOnHosts(job);
        if (status != kExitDone || job.options.video.empty()) return status;
        return AssembleVideo(job, ClipRender(job.folder, job.sceneFile, job.frameCount));
    }
    const auto povray = FindPovray();
    if (!povray) {
        SayLine(job.sceneFile + ": not rendered, POV-Ray is not installed");
        return kExitRender;
    }
    FrameRenders renders(job, *povray);
    const int status = renders.Run();
    // A clip with every frame rendered already also counts as done, so the video can be made again
    // without rendering.
    if (status != kExitDone || job.options.video.empty()) return status;
    return AssembleVideo(job, renders.Clip());
}

}  // namespace kestrin::cli
