/*
 * Renders a clip's outstanding frames on other machines through GNU parallel, in rounds, and also
 * checks the hosts option beforehand. HostsRun lists the frames whose picture is not current,
 * describes the render once, then for each round writes the job files to a private folder, runs
 * parallel there, listens to its output and settles the result from the job log. Whether a frame
 * is done is decided by its picture in the clip's folder, not by what parallel or a host claims.
 * Frames still pending and hosts that have not failed carry over to the next round, and the final
 * report turns what is left into the exit code.
 */
#include "cli/cli_clip_hosts.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>

#include "cli/cli_convert.h"
#include "core/animation/clip_frames.h"
#include "core/animation/clip_hosts.h"
#include "core/animation/clip_render.h"
#include "core/render/bounded_output.h"
#include "core/render/povray_spawn.h"
#include "core/render/private_folder.h"
#include "core/text/kestrin_error.h"
#include "core/text/output_file.h"
#include "core/text/stale_temporaries.h"
#include "core/textures/image_convert.h"

namespace kestrin::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNoParallel =
    "--hosts renders through GNU parallel, which is not installed (Debian package parallel); nothing rendered";

// A file of the run's own folder, written whole.
void WriteRunFile(const std::string& path, const std::string& content) {
    OutputFile file(path);
    file.Text(content);
    file.Finish();
    file.Commit();
}

// Gives an empty text when the file cannot be opened, and what was read so far when a read fails,
// so a caller cannot tell a missing file from an empty one. A read interrupted by a signal is
// repeated.
std::string ReadRunFile(const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

// The frames a host failed, and why it failed the first.
struct Failure {
    // In the order of the job log, not of the clip; Report sorts a copy before it names them.
    std::vector<std::size_t> places;
    std::string reason;
};

// Made for one Run: the counts, the failures and the text heard are not reset. It keeps a
// reference to the job, which must outlive it.
class HostsRun {
public:
    explicit HostsRun(const ClipRenderJob& job)
        : job_(job),
          clip_(job.folder, job.sceneFile, job.frameCount),
          folder_("kestrin-hosts", "the render on hosts") {}

    int Run(const std::string& parallel) {
        parallel_ = parallel;
        // The whole run works on this list. It only shrinks, in Settle, and a frame that goes out
        // of date later is not added.
        pending_ = clip_.FramesToRender(job_.sharedInputs);
        if (pending_.empty()) {
            if (!job_.options.quiet) SayLine(job_.sceneFile + ": every frame is rendered already");
            return kExitDone;
        }
        // Fixed before the first round, so that "frame 37/240" keeps its 240 when later rounds
        // have only a few frames left.
        total_ = pending_.size();
        DescribeRender();
        if (const int status = ClearTheWay(); status != kExitDone) return status;
        // A copy, since Settle takes out the hosts that failed while the job stays as it was
        // given.
        std::vector<std::string> hosts = job_.hosts;
        while (!pending_.empty() && !hosts.empty()) {
            const std::size_t before = pending_.size();
            const std::size_t hostsBefore = hosts.size();
            if (const int status = Round(hosts); status != kExitDone) return status;
            // A round that brought back no frame and dropped no host would only be repeated the
            // same way. Every round that goes on has shortened one of the two lists, so the loop
            // ends: with 10 frames and 3 hosts, a round that leaves 2 frames and 2 hosts is
            // followed by another, but one that then still leaves 2 and 2 is the last.
            if (pending_.size() == before && hosts.size() == hostsBefore) break;
        }
        return Report();
    }

private:
    void DescribeRender() {
        // Absolute, so that the paths built on it hold whatever directory a process is started in;
        // parallel itself is started in the run's private folder.
        const fs::path folder = fs::absolute(job_.folder).lexically_normal();
        render_.folder = folder.string();
        render_.sceneFile = job_.sceneFile;
        render_.sharedFolder = job_.options.sharedFolder;
        // Not finding POV-Ray here does not end the run: the bare name is passed on instead.
        render_.localPovray = FindPovray().value_or("povray");
        render_.base.width = job_.options.renderWidth;
        render_.base.height = job_.options.renderHeight;
        render_.base.quality = job_.options.settings.Quality;
        render_.base.libraryPaths = job_.libraryPaths;
        render_.base.threads = kThreadsPerFrame;
        // PrivateFolder names itself PREFIX-PID-XXXXXX: its six letters are this run's.
        render_.runId = folder_.Path().substr(folder_.Path().size() - kTemporaryRandomLength);
        for (const std::string& input : job_.sharedInputs) render_.sharedFiles.push_back((folder / input).string());
        render_.sharedFiles.push_back((folder / job_.sceneFile).string());
        // Not read by the jobs, which give POV-Ray its options, but a host's user may render by hand.
        render_.sharedFiles.push_back((folder / (clip_.Stem() + ".ini")).string());
        render_.sharedFiles.insert(render_.sharedFiles.end(), job_.imagesRead.begin(), job_.imagesRead.end());
        if (job_.options.settings.CopyTextures) AddCopies(folder);
    }

    // The copies beside the scene, which the scene reads in place of the images found: made after
    // the texture check, under the image's name or, converted, its PNG's.
    void AddCopies(const fs::path& folder) {
        for (const std::string& image : job_.imagesRead) {
            const fs::path name = fs::path(image).filename();
            const std::string extension = name.extension().string();
            // The extension goes in without its dot: "wall.tga" gives "wall" and "tga". The test
            // for an empty one is needed because substr(1) throws on an empty string.
            const std::string converted =
                ConvertedImageBaseName(name.stem().string(), extension.empty() ? extension : extension.substr(1));
            for (const fs::path& copy : {folder / name, folder / (converted + ".png")}) {
                std::error_code error;
                // Only copies that exist are shared, and an image that already lies beside the
                // scene is not listed a second time, as imagesRead has put it in the list.
                if (fs::is_regular_file(copy, error) && copy != fs::path(image).lexically_normal())
                    render_.sharedFiles.push_back(copy.string());
            }
        }
    }

    // This machine's jobs run in the clip's folder: a stranger's include there is refused as for a
    // render here, and the temporaries a stopped run left beside the pictures go.
    int ClearTheWay() {
        // Needs the pending frames and the description, so it comes after DescribeRender and
        // before any job starts. The include check comes first: a refusal leaves the folder
        // untouched.
        const fs::path folder(render_.folder);
        RenderRequest local = render_.base;
        local.folder = render_.folder;
        local.sceneIncludes = {(folder / (clip_.Stem() + "_mat.inc")).string()};
        if (const std::string stranger = StrangerInclude(local); !stranger.empty()) {
            SayLine(job_.sceneFile + ": not rendered: POV-Ray would read " + stranger + " in place of its own " +
                    fs::path(stranger).filename().string() + ", since it looks beside the scene first; move it away");
            return kExitRender;
        }
        std::vector<std::string> pictures;
        for (const std::size_t place : pending_) pictures.push_back((folder / clip_.PictureName(place)).string());
        StaleTemporarySweep().Sweep(pictures);
        return kExitDone;
    }

    int Round(std::vector<std::string>& hosts) {
        // The order of this list is what ties the job log to the frames: Settle takes an entry's
        // sequence number as a place in it, counted from 1.
        std::vector<HostsFrame> frames;
        for (const std::size_t place : pending_)
            frames.push_back({place, FrameIncludeName(clip_.Stem(), place), clip_.PictureName(place)});
        const fs::path at(folder_.Path());
        std::vector<JoblogEntry> log;
        try {
            const ParallelRun run = PlanParallelRun(render_, frames, hosts, folder_.Path());
            for (const auto& [name, content] : run.files) WriteRunFile((at / name).string(), content);
            // The log of the round before must not survive: its sequence numbers count through a
            // longer or different list of frames, and would blame hosts for the wrong ones if
            // parallel ended without writing a new log. In the first round there is nothing to
            // remove, which is no error.
            fs::remove(at / "joblog");
            // A stop or a failed start returns before Settle, and Run then ends without a further
            // round.
            if (const int status = RunParallel(run.arguments); status != kExitDone) return status;
            log = ReadJoblog(ReadRunFile((at / "joblog").string()));
        } catch (const KestrinError& error) {
            SayLine(error.what());
            return kExitRender;
        }
        Settle(frames, log, hosts);
        return kExitDone;
    }

    // The frames of the round that are not back, by the host that last tried them; hosts that
    // failed one are left out of the next round.
    void Settle(const std::vector<HostsFrame>& frames, const std::vector<JoblogEntry>& log,
                std::vector<std::string>& hosts) {
        std::vector<std::size_t> left;
        // The pictures are asked first, so the log below serves only to find who failed a frame
        // and why.
        for (const std::size_t place : pending_) {
            if (!clip_.PictureIsCurrent(place, job_.sharedInputs)) left.push_back(place);
        }
        for (const JoblogEntry& entry : log) {
            // Zero would wrap around in the subtraction below, and a number past the list has no
            // frame. With frames 4, 9 and 12 in the round, sequence 2 is frame 9.
            if (entry.sequence == 0 || entry.sequence > frames.size()) continue;
            const std::size_t place = frames[entry.sequence - 1].place;
            // A frame whose picture is current counts as rendered even if its log entry tells of a
            // failure, and its host stays.
            if (std::find(left.begin(), left.end(), place) == left.end()) continue;
            Failure& failure = failures_[entry.login];
            failure.places.push_back(place);
            // Only the first reason is kept for each login. A job that reports success may still
            // be here, because its picture is missing or out of date.
            if (failure.reason.empty())
                failure.reason =
                    entry.Failed() ? JobFailureReason(entry.exitValue, entry.signal) : "the picture did not come back";
            // The log holds the login name while the list holds the entries as given, so both are
            // compared by name; several entries of one login go together.
            std::erase_if(hosts, [&](const std::string& login) { return LoginName(login) == entry.login; });
        }
        pending_ = std::move(left);
    }

    int RunParallel(const std::vector<std::string>& arguments) {
        PovraySpawn spawn;
        spawn.executable = parallel_;
        spawn.options = arguments;
        spawn.folder = folder_.Path();
        // parallel quotes the names of the files it fetches back for the host's shell; rsync 3.2.4
        // and later hand them on unsplit unless told otherwise, and a name with a blank never came back.
        spawn.environment = {"RSYNC_OLD_ARGS=1"};
        const SpawnedPovray child = SpawnPovray(spawn);
        if (child.pid < 0) {
            SayLine(job_.sceneFile + ": not rendered: " + child.error);
            return kExitRender;
        }
        // The output is read to its end before the wait: a child blocked on a full pipe would
        // never exit.
        ReadUntilEnd(child);
        int status = 0;
        // Reaps the child. Its status is not looked at, since failed jobs are found by their
        // missing pictures in Settle.
        while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (const int signal = job_.stop.StopSignal(); signal != 0) {
            SayLine("kestrin-cli: stopped by a signal; " + CountText(done_) + " of " + CountText(total_) +
                    " frames rendered, the others are left for the next run");
            // The shell's convention for an end by signal: SIGTERM, 15, gives 143.
            return 128 + signal;
        }
        return kExitDone;
    }

    // parallel's output, line by line, until it ends; a stop asks it to stop its jobs (SIGTERM),
    // and after a grace its process group is killed.
    void ReadUntilEnd(const SpawnedPovray& child) {
        std::string pending;
        bool asked = false;
        std::chrono::steady_clock::time_point askedAt;
        for (;;) {
            // The negative number addresses the process group led by the child, so the jobs
            // parallel started here get the signal too. It is sent once, and the grace is counted
            // from then.
            if (!asked && job_.stop.StopSignal() != 0) {
                ::kill(-child.pid, SIGTERM);
                asked = true;
                askedAt = std::chrono::steady_clock::now();
            }
            if (asked && std::chrono::steady_clock::now() - askedAt > std::chrono::seconds(10))
                ::kill(-child.pid, SIGKILL);
            pollfd wait[2] = {{child.output, POLLIN, 0}, {job_.stop.WakeDescriptor(), POLLIN, 0}};
            // The limit of 200 ms brings the loop back to the checks above even when parallel is
            // silent. Once the stop is passed on, the wake descriptor is left out, as one that
            // stays readable would keep poll from waiting.
            const int ready = ::poll(wait, wait[1].fd >= 0 && !asked ? 2 : 1, 200);
            if (ready < 0 && errno != EINTR) break;
            // Covers a timeout, an interrupted poll and a wake without output; the stop itself is
            // seen at the top of the loop.
            if (ready <= 0 || (wait[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            char buffer[8192];
            const ssize_t got = ::read(child.output, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(got));
            // A read may end inside a line: after "a\nb\nc", a and b are heard and c waits for the
            // rest. The view passed on is valid only during the call, since the erase follows it.
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
                Heard(std::string_view(pending).substr(0, end));
        }
        // The last line may come without a newline.
        if (!pending.empty()) Heard(pending);
        ::close(child.output);
    }

    // A job's report of its frame, else a line of parallel's or of a failed POV-Ray's.
    void Heard(std::string_view line) {
        const std::optional<FrameReport> report = ReadFrameReport(line);
        if (!report) {
            said_.Append(line);
            said_.Append("\n");
            if (job_.options.verbose) SayLine(std::string(line));
            return;
        }
        // A report counts only for a frame this round was sent out to render, and only once its
        // picture is current, so the count never runs ahead of the folder.
        if (std::find(pending_.begin(), pending_.end(), report->place) == pending_.end()) return;
        if (!clip_.PictureIsCurrent(report->place, job_.sharedInputs)) return;
        ++done_;
        if (!job_.options.quiet) {
            SayLine("frame " + CountText(done_) + "/" + CountText(total_) + " (" + clip_.PictureName(report->place) +
                    " from " + LoginShown(report->login) + ")");
        }
    }

    int Report() {
        // Failures are warnings only: when another host rendered the frames later, the run still
        // succeeds.
        for (const auto& [login, failure] : failures_) {
            std::vector<std::size_t> places = failure.places;
            std::sort(places.begin(), places.end());
            SayLine("warning: " + HostFailureText(login, places, failure.reason, pending_));
        }
        if (!pending_.empty()) {
            std::string line = job_.sceneFile + ": frame" + (pending_.size() == 1 ? " " : "s ") + PlacesText(pending_) +
                               " not rendered";
            // Looks through everything parallel and the jobs printed, over all rounds, for an
            // error of POV-Ray's that explains the frames left.
            if (const PovrayError error = ParsePovrayError(said_.Text()); error.Found()) {
                line += ": POV-Ray failed: " + error.Summary();
            } else {
                line += "; the next run renders them";
            }
            SayLine(line);
            return kExitRender;
        }
        if (!job_.options.quiet) {
            SayLine(job_.sceneFile + ": rendered " + CountText(total_) + " frames (" + clip_.PictureName(1) + " to " +
                    clip_.PictureName(job_.frameCount) + ") on the hosts of " + job_.options.hosts);
        }
        return kExitDone;
    }

    const ClipRenderJob& job_;
    ClipRender clip_;
    PrivateFolder folder_;
    HostsRender render_;
    std::string parallel_;
    std::vector<std::size_t> pending_;
    std::size_t total_ = 0;
    std::size_t done_ = 0;
    std::map<std::string, Failure> failures_;
    BoundedOutput said_;
};

}  // namespace

// Leaves usageExit alone when the logins are returned, so the caller sets its value beforehand.
std::vector<std::string> CheckHostsOption(const CliOptions& options, int& usageExit) {
    if (!FindOnPath("parallel")) {
        SayLine("kestrin-cli: " + std::string(kNoParallel));
        usageExit = kExitRender;
        return {};
    }
    try {
        return ReadHostsFile(options.hosts);
    } catch (const KestrinError& error) {
        SayLine(error.what());
        usageExit = error.Kind() == ErrorKind::Read ? kExitRead : kExitUsage;
        return {};
    }
}

int RenderClipOnHosts(const ClipRenderJob& job) {
    const std::optional<std::string> parallel = FindOnPath("parallel");
    if (!parallel) {
        SayLine(job.sceneFile + ": " + std::string(kNoParallel));
        return kExitRender;
    }
    try {
        // The run is built inside the try, so that a KestrinError from setting up its folder is
        // told like one from the render.
        return HostsRun(job).Run(*parallel);
    } catch (const KestrinError& error) {
        SayLine(error.what());
        return kExitRender;
    }
}

}  // namespace kestrin::cli
