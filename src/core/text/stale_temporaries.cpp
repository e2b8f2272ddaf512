/*
 * Finds temporaries by name and removes those whose maker is gone. For each folder entry the PID
 * is parsed from the name, the process is probed, and a regular file without a living owner is
 * unlinked. Parsing comes first, so names that don't match cost no further system call. Sweep()
 * puts a mutex-guarded set of folder names in front, which lets each spelling of a folder through
 * once per object.
 */
#include "text/stale_temporaries.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "text/open_folder.h"

namespace kestrin {
namespace {

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Decimal digits as we write them: no sign, no leading zero, at most maxValue.
bool TakeNumber(std::string_view text, std::uint64_t maxValue, std::uint64_t& value) {
    // Ten digits are enough for both limits used below and cannot overflow the 64-bit sum. "0"
    // passes, "007" does not.
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text.front() == '0')) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value <= maxValue;
}

// "PID-N" at the end of name, after marker; the part before the marker must not be empty.
pid_t OwnerAfter(std::string_view name, std::string_view marker) {
    // The last marker counts: "a.tmp-1-2.tmp-35-7" leaves "35-7" and gives 35, while ".tmp-35-7"
    // has nothing before the marker and gives 0.
    const std::size_t at = name.rfind(marker);
    if (at == std::string_view::npos || at == 0) return 0;
    const std::string_view rest = name.substr(at + marker.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos) return 0;
    std::uint64_t pid = 0;
    std::uint64_t random = 0;
    // PID 0 is refused because 0 means no owner here, and kill() would take it as the caller's own
    // process group.
    if (!TakeNumber(rest.substr(0, dash), 0x7fffffff, pid) || pid == 0) return 0;
    if (!TakeNumber(rest.substr(dash + 1), 0xffffffff, random)) return 0;
    return static_cast<pid_t>(pid);
}

bool ProcessExists(pid_t pid) {
    if (pid == ::getpid()) return true;
    // EPERM: it exists and belongs to someone else.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}


}  // namespace

pid_t TemporaryOwner(std::string_view fileName) {
    if (const pid_t pid = OwnerAfter(fileName, ".tmp-")) return pid;
    for (const std::string_view ending : {std::string_view(".png"), std::string_view(".pov-state")}) {
        if (!EndsWith(fileName, ending)) continue;
        // "scene.part-41-9.png" is cut to "scene.part-41-9", since TakeNumber() accepts nothing
        // after the digits.
        const std::string_view stem = fileName.substr(0, fileName.size() - ending.size());
        if (const pid_t pid = OwnerAfter(stem, ".part-")) return pid;
    }
    return 0;
}

std::vector<std::string> RemoveStaleTemporaries(const std::string& folder) {
    std::vector<std::string> removed;
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    const OpenFolder dir(folder.empty() ? "." : folder);
    if (dir.Get() == nullptr) return removed;
    while (const dirent* entry = ::readdir(dir.Get())) {
        const std::string_view name = entry->d_name;
        const pid_t owner = TemporaryOwner(name);
        if (owner == 0 || ProcessExists(owner)) continue;
        const std::string path = prefix + std::string(name);
        struct stat file {};
        // lstat() does not follow links, so a symbolic link with a matching name stays.
        if (::lstat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) continue;
        if (::unlink(path.c_str()) == 0) removed.emplace_back(name);
    }
    return removed;
}

void StaleTemporarySweep::Sweep(const std::string& folder) {
    {
        const std::lock_guard lock(mutex_);
        // The folder is marked before it is read and the lock is dropped first, so a second caller
        // returns at once, perhaps while the first still sweeps.
        if (!swept_.insert(folder).second) return;
    }
    RemoveStaleTemporaries(folder);
}

}  // namespace kestrin
