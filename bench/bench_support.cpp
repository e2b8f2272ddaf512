/*
 * Gives the benchmarks a temporary folder that removes itself and a way to measure how far a piece
 * of work raises resident memory. The measurement forks: the child resets its peak counter, notes
 * its resident set, runs the work and sends one struct through a pipe, which the parent reads
 * before it reaps the child. The figures come from Linux's /proc, and a step that fails gives
 * zeros instead of an error.
 */
#include "bench_support.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "core/text/numbers.h"

namespace kestrin::bench {

namespace fs = std::filesystem;

namespace {

// "VmRSS:" or "VmHWM:" of /proc/self/status in bytes; 0 when unknown.
std::uint64_t StatusBytes(std::string_view key) {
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
    // The kernel states these figures in kB, so "VmRSS:  2048 kB" gives 2097152.
    return static_cast<std::uint64_t>(ParseInteger(text.substr(digits)).value) * 1024;
}

// Lets VmHWM start again from the current resident set.
bool ResetPeak() {
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::write(fd, "5", 1) == 1;
    ::close(fd);
    return written;
}

}  // namespace

BenchFolder::BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "kestrin-bench-XXXXXX").string();
    // mkdtemp fills in the X's in place; on failure path_ stays empty, which is what Ok() tests.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

BenchFolder::~BenchFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
}

ChildMeasure MeasureInFreshProcess(const std::function<std::uint64_t()>& work) {
    ChildMeasure measure;
    int channel[2];
    if (::pipe(channel) != 0) return measure;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        ChildMeasure measured;
        // Free memory the heap kept from earlier runs would be reused unseen.
        ::malloc_trim(0);
        const bool reset = ResetPeak();
        const std::uint64_t before = StatusBytes("VmRSS:");
        // An exception must not leave this block, or the child would go on running the caller's
        // code as a second benchmark process. For the same reason it ends with _exit, which runs
        // no destructors, so the parent's folders stay.
        try {
            measured.result = work();
            const std::uint64_t peak = StatusBytes("VmHWM:");
            if (reset && peak > before) measured.peakGrowth = peak - before;
        } catch (...) {
            measured = {};
        }
        const bool sent = ::write(channel[1], &measured, sizeof measured) == sizeof measured;
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    if (child > 0) {
        // A child that died early sends nothing; with the parent's write end closed the read then
        // ends at once, and the measure stays zero.
        if (::read(channel[0], &measure, sizeof measure) != sizeof measure) measure = {};
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    ::close(channel[0]);
    return measure;
}

}  // namespace kestrin::bench
