#include "core/render/povray_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "core/render/povray_spawn.h"
#include "core/text/kestrin_error.h"
#include "core/text/no_replace_rename.h"
#include "core/text/numbers.h"
#include "core/text/stale_temporaries.h"

namespace kestrin {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A whole number at the start of text; false when there is none.
bool TakeCount(std::string_view& text, std::uint64_t& value) {
    const ParsedInteger parsed = ParseInteger(text);
    if (parsed.length == 0 || parsed.value < 0 || text.front() == '-' || text.front() == '+') return false;
    value = static_cast<std::uint64_t>(parsed.value);
    text.remove_prefix(parsed.length);
    return true;
}

}  // namespace

double RenderProgress::Fraction() const {
    if (phase == Phase::Finished) return 1.0;
    if (phase != Phase::Rendering || totalPixels == 0) return 0.0;
    const double fraction = static_cast<double>(renderedPixels) / static_cast<double>(totalPixels);
    return fraction > 1.0 ? 1.0 : fraction;
}

bool ReadProgressLine(std::string_view line, RenderProgress& progress) {
    if (StartsWith(line, "==== [Parsing...]")) {
        progress.phase = RenderProgress::Phase::Parsing;
        return true;
    }
    if (StartsWith(line, "==== [Rendering...]")) {
        progress.phase = RenderProgress::Phase::Rendering;
        return true;
    }
    if (StartsWith(line, "Rendered ")) {
        std::string_view rest = line.substr(9);
        std::uint64_t done = 0;
        std::uint64_t total = 0;
        if (!TakeCount(rest, done) || !StartsWith(rest, " of ")) return false;
        rest.remove_prefix(4);
        if (!TakeCount(rest, total) || !StartsWith(rest, " pixels")) return false;
        progress.phase = RenderProgress::Phase::Rendering;
        progress.renderedPixels = done;
        progress.totalPixels = total;
        return true;
    }
    if (StartsWith(line, "Parsing ")) {
        std::string_view rest = line.substr(8);
        std::uint64_t tokens = 0;
        if (!TakeCount(rest, tokens)) return false;
        if (StartsWith(rest, "K")) {
            tokens *= 1000;
            rest.remove_prefix(1);
        } else if (StartsWith(rest, "M")) {
            tokens *= 1000000;
            rest.remove_prefix(1);
        }
        if (!StartsWith(rest, " tokens")) return false;
        progress.phase = RenderProgress::Phase::Parsing;
        progress.parsedTokens = tokens;
        return true;
    }
    return false;
}

PovrayProcess::~PovrayProcess() {
    Cancel();
    CloseOutput();
    RemoveTemporary();
}

bool PovrayProcess::Start(const std::string& povrayExecutable, const RenderRequest& request) {
    Cancel();
    CloseOutput();
    RemoveTemporary();
    runFolder_.reset();
    started_ = true;
    succeeded_ = false;
    cancelled_ = false;
    pictureInTheWay_ = false;
    exitCode_ = -1;
    output_.Clear();
    pendingLine_.clear();
    progress_ = {};
    progress_.phase = RenderProgress::Phase::Starting;
    error_ = {};
    const std::string& imageFolder = request.imageFolder.empty() ? request.folder : request.imageFolder;
    imagePath_ = imageFolder.empty() ? request.imageFile : imageFolder + "/" + request.imageFile;
    replaceImage_ = request.replaceImage;
    sceneFile_ = request.sceneFile;
    sceneLink_.clear();

    PovraySpawn spawn;
    if (!Prepare(povrayExecutable, request, spawn)) {
        progress_.phase = RenderProgress::Phase::Finished;
        RemoveTemporary();
        runFolder_.reset();
        return false;
    }
    SpawnedPovray spawned = SpawnPovray(spawn);
    if (spawned.pid < 0) {
        progress_.phase = RenderProgress::Phase::Finished;
        error_.message = spawned.error;
        RemoveTemporary();
        runFolder_.reset();
        return false;
    }
    pid_ = spawned.pid;
    outputFd_ = spawned.output;
    const int flags = ::fcntl(outputFd_, F_GETFL);
    ::fcntl(outputFd_, F_SETFL, flags | O_NONBLOCK);
    return true;
}

// The run's folder, its INI file and environment, and the options; false, with error_ set, when
// POV-Ray cannot be given the render.
bool PovrayProcess::Prepare(const std::string& povrayExecutable, const RenderRequest& request, PovraySpawn& spawn) {
    if (const std::string stranger = StrangerInclude(request); !stranger.empty()) {
        error_.message = stranger + ": POV-Ray would read this file in place of its own " +
                         std::filesystem::path(stranger).filename().string() +
                         ", since it looks beside the scene first; move it away to render " + request.sceneFile;
        return false;
    }
    RenderRequest temporary = request;
    try {
        runFolder_ = std::make_unique<PrivateFolder>("kestrin-render", "POV-Ray");
        spawn.environment = {"POVINI=" + IniFile(povrayExecutable), "POV_TEMP_DIR=" + runFolder_->Path()};
        const std::string folderPart = request.folder.empty() ? std::string() : request.folder + "/";
        temporary.sceneFile = SafeName(request.sceneFile, folderPart + request.sceneFile, "scene.pov");
        if (temporary.sceneFile != request.sceneFile) sceneLink_ = temporary.sceneFile;
        // Beside the picture, so that the last step is a rename within one folder. The name is a
        // temporary of ours, locked while this process lives; POV-Ray writes "<it>.png" through the link.
        const OwnTemporary reservation = CreateOwnTemporary(imagePath_);
        if (reservation.fd < 0) {
            error_.message =
                "Cannot create a temporary file beside " + imagePath_ + ": " + SystemReason(reservation.error);
            return false;
        }
        reservationFd_ = reservation.fd;
        reservationPath_ = reservation.path;
        temporaryPath_ = reservationPath_ + ".png";
        // Always through a link: POV-Ray names its state file after the picture it is given, and
        // that file, as large as its buffer (188 MB at 4000x3000), is left when POV-Ray is killed.
        temporary.imageFile = Link(temporaryPath_, "picture.png");
        spawn.options = PovrayOptions(temporary);
    } catch (const KestrinError& error) {
        error_.message = error.what();
        temporaryPath_.clear();
        return false;
    }
    spawn.options.push_back("+V");  // the "Rendered N of M pixels" lines
    spawn.executable = povrayExecutable;
    spawn.folder = request.folder;
    return true;
}

// PovrayIniFile, else an empty one in the run's folder: without one POV-Ray would look in the folder
// it runs in, and it does so too for a POVINI it cannot open.
std::string PovrayProcess::IniFile(const std::string& povrayExecutable) {
    std::string ini = PovrayIniFile(povrayExecutable);
    if (!ini.empty()) return ini;
    ini = runFolder_->Path() + "/povray.ini";
    const int file = ::open(ini.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file < 0) throw KestrinError(ErrorKind::Write, ini, 0, "Cannot create: " + SystemReason(errno));
    ::close(file);
    return ini;
}

// name as POV-Ray gets it: itself where its command line takes it, else a link of a plain name in
// the run's folder to target, which POV-Ray opens (and creates, for the picture) through it.
std::string PovrayProcess::SafeName(const std::string& name, const std::string& target, const char* linkName) {
    return PovrayCommandLineTakes(name) ? name : Link(target, linkName);
}

// A link of a plain name in the run's folder to target.
std::string PovrayProcess::Link(const std::string& target, const char* linkName) {
    std::error_code error;
    const std::string absolute = std::filesystem::absolute(target, error).string();
    const std::string link = runFolder_->Path() + "/" + linkName;
    if (error || ::symlink(absolute.c_str(), link.c_str()) != 0) {
        throw KestrinError(ErrorKind::Write, link, 0, "Cannot make a link for POV-Ray: " + SystemReason(errno));
    }
    return link;
}

void PovrayProcess::ReadAvailable() {
    char buffer[8192];
    while (outputFd_ >= 0) {
        const ssize_t count = ::read(outputFd_, buffer, sizeof buffer);
        if (count > 0) {
            const std::string_view bytes(buffer, static_cast<std::size_t>(count));
            output_.Append(bytes);
            ScanProgress(bytes);
        } else if (count == 0) {
            CloseOutput();
        } else if (errno == EINTR) {
            continue;
        } else {
            // EAGAIN: nothing more for now. Any other error ends the reading; the exit status still counts.
            if (errno != EAGAIN && errno != EWOULDBLOCK) CloseOutput();
            break;
        }
    }
}

void PovrayProcess::ScanProgress(std::string_view bytes) {
    // Progress lines end in CR, so POV-Ray can overwrite them on a terminal. They are short: of a
    // longer line only its start is kept.
    constexpr std::size_t kLongestProgressLine = 256;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find_first_of("\r\n");
        const std::string_view part = bytes.substr(0, end);
        pendingLine_.append(part.substr(0, kLongestProgressLine - std::min(pendingLine_.size(), kLongestProgressLine)));
        if (end == std::string_view::npos) break;
        ReadProgressLine(pendingLine_, progress_);
        pendingLine_.clear();
        bytes.remove_prefix(end + 1);
    }
}

bool PovrayProcess::Poll() {
    if (pid_ <= 0) return false;
    const std::uint64_t before = output_.TotalBytes();
    const RenderProgress::Phase phaseBefore = progress_.phase;
    ReadAvailable();
    int status = 0;
    pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
    while (reaped < 0 && errno == EINTR) reaped = ::waitpid(pid_, &status, WNOHANG);
    if (reaped == pid_ || (reaped < 0 && errno == ECHILD)) {
        ReadAvailable();  // what it printed last
        Reaped(reaped == pid_ ? status : -1);
        return true;
    }
    return output_.TotalBytes() != before || progress_.phase != phaseBefore;
}

void PovrayProcess::Wait(const StopRequest* stop) { Wait(stop, ProgressObserver()); }

void PovrayProcess::Wait(const StopRequest* stop, const ProgressObserver& onProgress) {
    const int wake = stop != nullptr ? stop->WakeDescriptor() : -1;
    using Clock = std::chrono::steady_clock;
    Clock::time_point told = Clock::now();
    if (onProgress) onProgress(progress_);
    while (pid_ > 0) {
        if (stop != nullptr && stop->StopSignal() != 0) {
            // A render that has just ended counts as done.
            Poll();
            Cancel();
            return;
        }
        pollfd ready[2] = {{outputFd_, POLLIN, 0}, {wake, POLLIN, 0}};
        // A negative descriptor is skipped by poll(), so this also waits when the output is closed.
        ::poll(ready, 2, outputFd_ >= 0 ? 100 : 10);
        const RenderProgress before = progress_;
        Poll();
        const bool changed = before.phase != progress_.phase || before.renderedPixels != progress_.renderedPixels ||
                             before.parsedTokens != progress_.parsedTokens;
        if (onProgress && (changed || Clock::now() - told >= std::chrono::seconds(1))) {
            told = Clock::now();
            onProgress(progress_);
        }
    }
}

// Waits for POV-Ray to end without reaping it, reading its output meanwhile so that it never
// blocks on a full pipe. True when it has ended.
bool PovrayProcess::AwaitExit(int milliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        siginfo_t info{};
        const int result = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
        if (result == 0 && info.si_pid == pid_) return true;
        if (result != 0 && errno == ECHILD) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        pollfd ready{outputFd_, POLLIN, 0};
        ::poll(&ready, 1, 20);
        ReadAvailable();
    }
}

void PovrayProcess::Cancel() {
    if (pid_ <= 0) return;
    cancelled_ = true;
    // On SIGTERM POV-Ray removes its image buffer in /tmp (4000x3000 is 240 MB) and writes out the
    // part it has rendered, which is thrown away below; that can take seconds for a large picture.
    ::kill(-pid_, SIGTERM);
    if (!AwaitExit(kStopGraceMilliseconds)) {
        ::kill(-pid_, SIGKILL);
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        // Killed, POV-Ray leaves its buffer, named after its process id: in the run's folder, or
        // in /tmp for a POV-Ray that knows no POV_TEMP_DIR. Until it is reaped below no other
        // process can have that id, so the name is surely this render's.
        const std::string buffer = "/tmp/pov" + IntegerText(pid_);
        struct stat file {};
        if (::lstat(buffer.c_str(), &file) == 0 && S_ISREG(file.st_mode) && file.st_uid == ::geteuid()) {
            ::unlink(buffer.c_str());
        }
    }
    int status = 0;
    pid_t reaped = ::waitpid(pid_, &status, 0);
    while (reaped < 0 && errno == EINTR) reaped = ::waitpid(pid_, &status, 0);
    Reaped(reaped == pid_ ? status : -1);
}

void PovrayProcess::Reaped(int status) {
    pid_ = -1;
    CloseOutput();
    progress_.phase = RenderProgress::Phase::Finished;
    if (status == -1) {
        exitCode_ = -1;
    } else {
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (cancelled_) {
        error_ = {};
        error_.message = "Preview cancelled";
    } else if (exitCode_ == 0 && ::access(temporaryPath_.c_str(), F_OK) == 0) {
        const int error = replaceImage_ ? (::rename(temporaryPath_.c_str(), imagePath_.c_str()) == 0 ? 0 : errno)
                                        : RenameNoReplace(temporaryPath_, imagePath_);
        if (error == 0) {
            temporaryPath_.clear();
            succeeded_ = true;
            // POV-Ray reports its progress now and then: a quick render ends past its last report.
            progress_.renderedPixels = progress_.totalPixels;
        } else if (error == EEXIST && !replaceImage_) {
            pictureInTheWay_ = true;
            error_.message = imagePath_ + ": another program created this file during the render; it is kept";
        } else {
            error_.message = "Cannot replace " + imagePath_ + ": " + SystemReason(error);
        }
    } else {
        error_ = ParsePovrayError(output_.Text());
        if (error_.file == sceneLink_ && !sceneLink_.empty()) error_.file = sceneFile_;
        if (!error_.Found()) {
            std::string text = "POV-Ray wrote no picture (exit code ";
            AppendInteger(text, exitCode_);
            error_.message = text + ")";
            // Such as SIGXFSZ, past the file size limit (ulimit -f).
            if (status != -1 && WIFSIGNALED(status)) {
                const char* description = ::sigdescr_np(WTERMSIG(status));
                if (description != nullptr) error_.message += std::string(": ") + description;
            }
        }
    }
    RemoveTemporary();
    // With POV-Ray gone, its buffer and the links go too.
    runFolder_.reset();
}

void PovrayProcess::CloseOutput() {
    if (outputFd_ >= 0) {
        ::close(outputFd_);
        outputFd_ = -1;
    }
}

void PovrayProcess::RemoveTemporary() {
    if (pid_ > 0) return;
    if (!temporaryPath_.empty()) {
        ::unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
    if (!reservationPath_.empty()) {
        // A stopped render leaves the state file POV-Ray keeps for continuing it; nobody will.
        ::unlink((reservationPath_ + ".pov-state").c_str());
        // Removed while still locked, so that no sweep can take a name of a live render.
        ::unlink(reservationPath_.c_str());
        reservationPath_.clear();
    }
    if (reservationFd_ >= 0) {
        ::close(reservationFd_);
        reservationFd_ = -1;
    }
}

}  // namespace kestrin
