#include "cli/cli_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iterator>

namespace kestrin::cli {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A signal handler is called with the signal number only, so what it touches has to be reachable
// without an object: the signal that asked and the pipe's writing end. Both are set up and torn
// down by SignalStop, and the handler does nothing but store and write, which is async-signal-safe.
std::atomic<int> gStopSignal{0};
std::atomic<int> gWakeWrite{-1};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler needs a lock-free atomic");

extern "C" void OnStopSignal(int signalNumber) {
    const int savedErrno = errno;
    int none = 0;
    gStopSignal.compare_exchange_strong(none, signalNumber);
    if (const int fd = gWakeWrite.load(); fd >= 0) {
        // Never read: the pipe stays readable, so every waiting thread wakes.
        [[maybe_unused]] const ssize_t ignored = ::write(fd, "", 1);
    }
    errno = savedErrno;
}

}  // namespace

SignalStop::SignalStop() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_ = ends[0];
        wakeWrite_ = ends[1];
    }
    gStopSignal.store(0);
    gWakeWrite.store(wakeWrite_);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kStopSignals) sigaddset(&action.sa_mask, signalNumber);
    action.sa_flags = SA_RESTART;
    static_assert(std::size(kStopSignals) == sizeof previous_ / sizeof previous_[0]);
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
        ::sigaction(kStopSignals[i], nullptr, &previous_[i]);
        if (previous_[i].sa_handler != SIG_IGN) ::sigaction(kStopSignals[i], &action, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &previousFileSize_);
}

SignalStop::~SignalStop() {
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &previous_[i], nullptr);
    ::sigaction(SIGXFSZ, &previousFileSize_, nullptr);
    gWakeWrite.store(-1);
    if (wakeRead_ >= 0) ::close(wakeRead_);
    if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

int SignalStop::StopSignal() const { return gStopSignal.load(); }

}  // namespace kestrin::cli
