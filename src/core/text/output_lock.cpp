#include "core/text/output_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/text/kestrin_error.h"

namespace kestrin {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// O_RDONLY is enough for flock(), and a lock file of another user's can still be opened;
// O_NONBLOCK, so that a FIFO of the name cannot hang the run.
int OpenLockFile(const std::string& path) {
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

[[noreturn]] void ThrowNotALock(const std::string& path, const std::string& why) {
    throw KestrinError(ErrorKind::Write, path, 0, "Cannot lock the output files: " + why);
}

bool Unsupported(int errorNumber) {
    return errorNumber == ENOLCK || errorNumber == EINVAL || errorNumber == ENOSYS || errorNumber == EOPNOTSUPP;
}

}  // namespace

std::string OutputLockPath(const std::string& scenePath) {
    const std::filesystem::path scene(scenePath);
    return (scene.parent_path() / ("." + scene.filename().string() + ".kestrin-lock")).string();
}

void OutputLock::Acquire(const std::string& scenePath, const std::function<void()>& waiting) {
    Release();
    const std::string path = OutputLockPath(scenePath);
    for (;;) {
        const int fd = OpenLockFile(path);
        if (fd < 0) {
            const int error = errno;
            ThrowNotALock(path, error == ELOOP ? "this name is a symbolic link; remove it" : SystemReason(error));
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            ThrowNotALock(path, "this name is no plain file; remove it");
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (Unsupported(error)) return;
            if (error != EWOULDBLOCK && error != EINTR) ThrowNotALock(path, SystemReason(error));
            waiting();
            std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMilliseconds));
            continue;
        }
        // The holder before removes the file before it lets go: a lock on a removed file is none.
        struct stat there {};
        if (::lstat(path.c_str(), &there) == 0 && SameFile(opened, there)) {
            fd_ = fd;
            path_ = path;
            return;
        }
        ::close(fd);
    }
}

void OutputLock::Release() noexcept {
    if (fd_ < 0) return;
    // Removed only while held, and only when it is the empty file of ours this lock holds.
    struct stat opened {};
    struct stat there {};
    if (::fstat(fd_, &opened) == 0 && opened.st_size == 0 && opened.st_uid == ::geteuid() &&
        ::lstat(path_.c_str(), &there) == 0 && SameFile(opened, there)) {
        ::unlink(path_.c_str());
    }
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

}  // namespace kestrin
