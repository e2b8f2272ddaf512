#include "core/text/stale_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

#include "core/text/no_replace_rename.h"
#include "core/text/open_folder.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRandomLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// What POV-Ray writes beside the name it is given for a picture.
constexpr std::array<std::string_view, 2> kPovrayCompanions = {".png", ".pov-state"};
// A temporary's name while it is made: not of the form a sweep takes.
constexpr char kPendingMark = '~';

bool RandomLetter(char c) { return kRandomLetters.find(c) != std::string_view::npos; }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// path's folder and file name; the folder "." for a bare name.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    const fs::path full(path);
    std::string folder = full.parent_path().string();
    return {folder.empty() ? "." : folder, full.filename().string()};
}

std::string RandomTemporaryName(std::string_view targetName, std::random_device& random) {
    std::string name = ".";
    name.append(targetName).append(kTemporaryMark);
    std::uniform_int_distribution<std::size_t> pick(0, kRandomLetters.size() - 1);
    for (std::size_t i = 0; i < kTemporaryRandomLength; ++i) name += kRandomLetters[pick(random)];
    return name;
}

// True when fd still is the file at path: another sweep may have removed it meanwhile.
bool StillAt(int fd, const std::string& path) {
    struct stat opened {};
    struct stat there {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &there) == 0 && SameFile(opened, there);
}

// A regular file of this user at path, removed; false for anything else.
bool RemoveOwnFile(const std::string& path) {
    struct stat file {};
    if (::lstat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != ::geteuid()) return false;
    return ::unlink(path.c_str()) == 0;
}

// Removes the temporary at path when it is stale, with what POV-Ray wrote beside it for a picture;
// appends what went to removed.
void RemoveIfStale(const std::string& path, bool picture, std::vector<std::string>& removed) {
    // O_NONBLOCK: a FIFO of this name must not hang the sweep.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    struct stat file {};
    // The lock is taken, and the file removed, only while no live writer holds it.
    const bool stale = ::fstat(fd, &file) == 0 && S_ISREG(file.st_mode) && file.st_uid == ::geteuid() &&
                       ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillAt(fd, path);
    if (stale) {
        if (picture) {
            for (const std::string_view companion : kPovrayCompanions) {
                const std::string beside = path + std::string(companion);
                if (RemoveOwnFile(beside)) removed.push_back(beside);
            }
        }
        if (::unlink(path.c_str()) == 0) removed.push_back(path);
    }
    ::close(fd);
}

}  // namespace

std::string_view TemporaryTarget(std::string_view fileName) {
    const std::size_t tail = kTemporaryMark.size() + kTemporaryRandomLength;
    // A dot, a name of at least one byte, the mark and the random part.
    if (fileName.size() < tail + 2 || fileName.front() != '.') return {};
    const std::string_view end = fileName.substr(fileName.size() - tail);
    if (end.substr(0, kTemporaryMark.size()) != kTemporaryMark) return {};
    for (const char c : end.substr(kTemporaryMark.size())) {
        if (!RandomLetter(c)) return {};
    }
    return fileName.substr(1, fileName.size() - tail - 1);
}

OwnTemporary CreateOwnTemporary(const std::string& targetPath) {
    const std::string name = fs::path(targetPath).filename().string();
    OwnTemporary temporary;
    if (name.empty() || name == "." || name == "..") {
        temporary.error = EISDIR;
        return temporary;
    }
    const std::string prefix = targetPath.substr(0, targetPath.size() - name.size());
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary.path = prefix + RandomTemporaryName(name, random);
        // Made under a name no sweep takes, locked, then moved to its own: a sweep never sees it
        // unlocked. open() with O_EXCL rather than mkstemp: the file gets the user's umask, as any
        // output should.
        const std::string pending = temporary.path + kPendingMark;
        temporary.fd = ::open(pending.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (temporary.fd < 0) {
            temporary.error = errno;
            if (temporary.error == EEXIST) continue;
            break;
        }
        // A file system without locks leaves it unlocked, and then no sweep takes it either.
        while (::flock(temporary.fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        temporary.error = RenameNoReplace(pending, temporary.path);
        if (temporary.error == 0) return temporary;
        ::unlink(pending.c_str());
        ::close(temporary.fd);
        temporary.fd = -1;
        if (temporary.error != EEXIST) break;
    }
    temporary.path.clear();
    return temporary;
}

const StaleTemporarySweep::Listing& StaleTemporarySweep::ListingOf(const std::string& folder) {
    const auto [at, inserted] = folders_.try_emplace(folder);
    if (!inserted) return at->second;
    const OpenFolder dir(folder);
    if (dir.Get() == nullptr) return at->second;
    while (const dirent* entry = ::readdir(dir.Get())) {
        const std::string_view name = entry->d_name;
        const std::string_view target = TemporaryTarget(name);
        if (!target.empty()) at->second[std::string(target)].emplace_back(name);
    }
    return at->second;
}

std::vector<std::string> StaleTemporarySweep::Sweep(const std::vector<std::string>& targets) {
    std::vector<std::string> removed;
    for (const std::string& target : targets) {
        std::error_code ignored;
        const std::string full = fs::absolute(target, ignored).lexically_normal().string();
        const auto [folder, name] = SplitPath(full);
        std::vector<std::string> found;
        {
            const std::lock_guard lock(mutex_);
            const Listing& listing = ListingOf(folder);
            if (const auto at = listing.find(name); at != listing.end()) found = at->second;
        }
        const std::string prefix = folder.back() == '/' ? folder : folder + "/";
        for (const std::string& temporary : found) RemoveIfStale(prefix + temporary, name.ends_with(".png"), removed);
    }
    return removed;
}

}  // namespace kestrin
