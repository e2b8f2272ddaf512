#include "render/povray_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

#include "text/kestrin_error.h"
#include "text/no_replace_rename.h"
#include "text/numbers.h"
#include "text/stale_temporaries.h"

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
    started_ = true;
    succeeded_ = false;
    cancelled_ = false;
    pictureInTheWay_ = false;
    exitCode_ = -1;
    output_.clear();
    scanned_ = 0;
    progress_ = {};
    progress_.phase = RenderProgress::Phase::Starting;
    error_ = {};
    const std::string& imageFolder = request.imageFolder.empty() ? request.folder : request.imageFolder;
    imagePath_ = imageFolder.empty() ? request.imageFile : imageFolder + "/" + request.imageFile;
    replaceImage_ = request.replaceImage;

    // Beside the picture, so that the last step is a rename within one folder. The name is a
    // temporary of ours, locked while this process lives; POV-Ray, given it, writes "<it>.png"
    // (it adds the extension) and keeps its state in "<it>.pov-state".
    const OwnTemporary reservation = CreateOwnTemporary(imagePath_);
    if (reservation.fd < 0) {
        progress_.phase = RenderProgress::Phase::Finished;
        error_.message = "Cannot create a temporary file beside " + imagePath_ + ": " + SystemReason(reservation.error);
        return false;
    }
    reservationFd_ = reservation.fd;
    reservationPath_ = reservation.path;
    RenderRequest temporary = request;
    temporary.imageFile = std::filesystem::path(reservation.path).filename().string();
    if (!request.imageFolder.empty()) temporary.imageFile = request.imageFolder + "/" + temporary.imageFile;
    std::vector<std::string> options;
    try {
        options = PovrayOptions(temporary);
    } catch (const KestrinError& error) {
        progress_.phase = RenderProgress::Phase::Finished;
        error_.message = error.what();
        RemoveTemporary();
        return false;
    }
    options.push_back("+V");  // the "Rendered N of M pixels" lines
    SpawnedPovray spawned = SpawnPovray(povrayExecutable, options, request.folder, true);
    if (spawned.pid < 0) {
        progress_.phase = RenderProgress::Phase::Finished;
        error_.message = spawned.error;
        RemoveTemporary();
        return false;
    }
    temporaryPath_ = reservationPath_ + ".png";
    pid_ = spawned.pid;
    outputFd_ = spawned.output;
    const int flags = ::fcntl(outputFd_, F_GETFL);
    ::fcntl(outputFd_, F_SETFL, flags | O_NONBLOCK);
    return true;
}

void PovrayProcess::ReadAvailable() {
    char buffer[8192];
    while (outputFd_ >= 0) {
        const ssize_t count = ::read(outputFd_, buffer, sizeof buffer);
        if (count > 0) {
            output_.append(buffer, static_cast<std::size_t>(count));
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
    ScanProgress();
}

void PovrayProcess::ScanProgress() {
    // Progress lines end in CR, so POV-Ray can overwrite them on a terminal.
    for (;;) {
        const std::size_t end = output_.find_first_of("\r\n", scanned_);
        if (end == std::string::npos) break;
        ReadProgressLine(std::string_view(output_).substr(scanned_, end - scanned_), progress_);
        scanned_ = end + 1;
    }
}

bool PovrayProcess::Poll() {
    if (pid_ <= 0) return false;
    const std::size_t before = output_.size();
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
    return output_.size() != before || progress_.phase != phaseBefore;
}

void PovrayProcess::Wait(const StopRequest* stop) {
    const int wake = stop != nullptr ? stop->WakeDescriptor() : -1;
    while (pid_ > 0) {
        if (stop != nullptr && stop->StopSignal() != 0) {
            Cancel();
            return;
        }
        pollfd ready[2] = {{outputFd_, POLLIN, 0}, {wake, POLLIN, 0}};
        // A negative descriptor is skipped by poll(), so this also waits when the output is closed.
        ::poll(ready, 2, outputFd_ >= 0 ? 100 : 10);
        Poll();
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
        // Killed, POV-Ray leaves its buffer, named after its process id. Until it is reaped below no
        // other process can have that id, so the name is surely this render's.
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
        } else if (error == EEXIST && !replaceImage_) {
            pictureInTheWay_ = true;
            error_.message = imagePath_ + ": another program created this file during the render; it is kept";
        } else {
            error_.message = "Cannot replace " + imagePath_ + ": " + SystemReason(error);
        }
    } else {
        error_ = ParsePovrayError(output_);
        if (!error_.Found()) {
            std::string text = "POV-Ray wrote no picture (exit code ";
            AppendInteger(text, exitCode_);
            error_.message = text + ")";
        }
    }
    RemoveTemporary();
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
