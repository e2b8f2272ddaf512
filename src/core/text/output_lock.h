#pragma once

#include <functional>
#include <string>

namespace kestrin {

// Held while a run puts one scene's files in place (the four, the copied images and, on the
// command line, the rendered picture), so that runs writing the same scene at once leave one run's
// complete set. The lock is an flock() on ".NAME.kestrin-lock" beside the scene NAME, removed by
// the holder before it lets go; a waiter that then holds a removed file tries again. Scenes of
// other names, a batch's models among them, never wait for each other.
class OutputLock {
public:
    OutputLock() = default;
    ~OutputLock() { Release(); }
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;

    // Waits for the lock of the scene at scenePath, calling waiting() between tries (it may throw,
    // which gives up). A file of the lock's name that is no plain file throws KestrinError
    // (ErrorKind::Write) naming it; a file system without locks leaves the scene unlocked.
    void Acquire(const std::string& scenePath, const std::function<void()>& waiting);
    void Release() noexcept;
    bool Held() const { return fd_ >= 0; }

    static constexpr int kRetryMilliseconds = 10;

private:
    int fd_ = -1;
    std::string path_;
};

// ".NAME.kestrin-lock" beside the scene at scenePath.
std::string OutputLockPath(const std::string& scenePath);

}  // namespace kestrin
