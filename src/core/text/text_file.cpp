#include "core/text/text_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/text/ascii.h"
#include "core/text/kestrin_error.h"

namespace kestrin {

namespace {

[[noreturn]] void ThrowSystemError(const std::string& path, const char* what, int errorNumber) {
    throw KestrinError(ErrorKind::Read, path, 0, std::string(what) + ": " + SystemReason(errorNumber));
}

// As many of the first bytes as the file has, up to size.
std::string ReadHead(int fd, std::size_t size, const std::string& path) {
    std::string head(size, '\0');
    std::size_t used = 0;
    while (used < size) {
        // pread() leaves the file offset alone. A short read continues from used, an interrupted
        // one is repeated, and 0 means the end of the file.
        const ssize_t count = ::pread(fd, head.data() + used, size - used, static_cast<off_t>(used));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) ThrowSystemError(path, "Cannot read file", errno);
        if (count == 0) break;
        used += static_cast<std::size_t>(count);
    }
    head.resize(used);
    return head;
}

// Closes its descriptor on every way out of a scope, exceptions included. Release() hands it over
// and leaves -1, so the destructor then closes nothing.
class UniqueFd {
public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

struct UnnamedFile {
    int fd = -1;
    std::string description;  // for messages: where it lies
};

// In the temporary folder, so that a large text goes to disk where that folder is on one; in
// memory where there is no such folder or its file system cannot hold an unnamed file.
UnnamedFile MakeUnnamedFile(const std::string& path) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    UnnamedFile file;
    int folderError = error ? error.value() : 0;
    if (!error) {
        // O_TMPFILE gives the file no name, so there is nothing to unlink: the kernel frees it
        // when the last descriptor closes.
        file.fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        file.description = "a temporary file in " + folder.string();
        if (file.fd >= 0) return file;
        folderError = errno;
    }
    file.fd = ::memfd_create("kestrin-unpacked", MFD_CLOEXEC);
    file.description = "memory";
    // Reached only when both places failed; the reason reported is the folder's, saved before
    // memfd_create() could overwrite errno.
    if (file.fd < 0) ThrowSystemError(path, "Cannot make a temporary file to unpack into", folderError);
    return file;
}

std::string KindOfMode(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISSOCK(mode)) return "a socket";
    return {};
}

// The readers read a file more than once, from offsets, and its size decides how: a device or a
// pipe has neither (and /dev/zero has no end).
void RefuseNonFile(int fd, const std::string& path) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) ThrowSystemError(path, "Cannot read file", errno);
    if (const std::string kind = KindOfMode(status.st_mode); !kind.empty()) {
        throw KestrinError(ErrorKind::Read, path, 0, "is " + kind + ", not a file");
    }
}

// The user's stop, or the file's own when it is closed before its text is unpacked.
class ClosingStop : public StopRequest {
public:
    explicit ClosingStop(const StopRequest* user) : user_(user) {}
    int StopSignal() const override {
        if (closing_.load(std::memory_order_relaxed)) return kClosing;
        return user_ != nullptr ? user_->StopSignal() : 0;
    }
    void Close() { closing_.store(true, std::memory_order_relaxed); }

private:
    static constexpr int kClosing = -1;  // no signal: nobody sees what it stops
    const StopRequest* user_;
    std::atomic<bool> closing_{false};
};

}  // namespace

struct TextFile::Background {
    Background(const std::string& filePath, int sourceFd, int target, const TextFileOptions& given,
               std::string description)
        : path(filePath), source(sourceFd), options(given), stop(given.stop), targetName(std::move(description)) {
        options.stop = &stop;
        options.written = [this](std::uint64_t bytes) { Publish(bytes); };
        thread = std::jthread([this, target] { Unpack(target); });
    }
    ~Background() {
        stop.Close();
        if (thread.joinable()) thread.join();
        ::close(source);
        // Unpacked whole but closed before anyone finished it: its share was never handed on.
        if (!error && options.budget != nullptr) options.budget->Give(size);
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    void Unpack(int target) {
        std::exception_ptr failure;
        std::uint64_t bytes = 0;
        try {
            bytes = UnpackGzip(source, target, path, options, targetName);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex);
            error = failure;
            size = bytes;
            ended.store(true, std::memory_order_release);
            for (const Waiter* waiter : waiters) waiter->woken.notify_one();
        }
    }

    // Only the readers whose bytes are there are woken: the text grows by a chunk many times
    // for each part a reader waits for.
    void Publish(std::uint64_t bytes) {
        const std::lock_guard lock(mutex);
        ready.store(bytes, std::memory_order_release);
        for (const Waiter* waiter : waiters) {
            if (waiter->end <= bytes) waiter->woken.notify_one();
        }
    }

    bool Wait(std::uint64_t end) {
        const auto enough = [&] {
            return ready.load(std::memory_order_acquire) >= end || ended.load(std::memory_order_acquire);
        };
        if (!enough()) {
            std::unique_lock lock(mutex);
            Waiter waiter{end, {}};
            waiters.push_back(&waiter);
            waiter.woken.wait(lock, enough);
            waiters.erase(std::find(waiters.begin(), waiters.end(), &waiter));
        }
        return ready.load(std::memory_order_acquire) >= end;
    }

    struct Waiter {
        std::uint64_t end;
        mutable std::condition_variable woken;
    };

    const std::string path;
    const int source;
    TextFileOptions options;
    ClosingStop stop;
    const std::string targetName;
    std::mutex mutex;
    std::vector<const Waiter*> waiters;   // each waiting for the bytes before its end
    std::atomic<std::uint64_t> ready{0};  // bytes of the text written so far
    std::atomic<bool> ended{false};
    std::exception_ptr error;  // once ended
    std::uint64_t size = 0;    // once ended without an error, until FinishUnpacking takes it
    std::jthread thread;       // last: started once the rest is set up
};

std::string NonFileKind(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return {};
    return KindOfMode(status.st_mode);
}

bool HasCompressedName(std::string_view path) {
    return EndsWithIgnoringAsciiCase(path, ".obz") || EndsWithIgnoringAsciiCase(path, ".pzz") ||
           EndsWithIgnoringAsciiCase(path, ".gz");
}

std::string_view WithoutGzipSuffix(std::string_view path) {
    return EndsWithIgnoringAsciiCase(path, ".gz") ? path.substr(0, path.size() - 3) : path;
}

TextFile::TextFile(std::string path, const TextFileOptions& options) : path_(std::move(path)) {
    // Without O_NONBLOCK, opening a named pipe would wait for a writer; a regular file ignores it.
    UniqueFd file(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) ThrowSystemError(path_, "Cannot open file", errno);
    RefuseNonFile(file.Get(), path_);
    const std::string head = ReadHead(file.Get(), 2, path_);
    if (head.empty() && HasCompressedName(path_)) {
        throw KestrinError(ErrorKind::Read, path_, 0, "the file is empty: no gzip-compressed data");
    }
    if (!StartsWithGzipMagic(head)) {
        fd_ = file.Release();
        return;
    }
    const UnnamedFile target = MakeUnnamedFile(path_);
    UniqueFd unpacked(target.fd);
    if (options.inBackground) {
        try {
            background_ = std::make_unique<Background>(path_, file.Get(), unpacked.Get(), options, target.description);
            file.Release();
            fd_ = unpacked.Release();
            unpacked_ = true;
            return;
        } catch (const std::system_error&) {
            // No thread to be had: unpacked here, whole, before it is read.
        }
    }
    held_ = UnpackGzip(file.Get(), unpacked.Get(), path_, options, target.description);
    budget_ = options.budget;
    fd_ = unpacked.Release();
    unpacked_ = true;
}

TextFile::~TextFile() { Close(); }

bool TextFile::WaitForText(std::uint64_t end) const { return background_ == nullptr || background_->Wait(end); }

void TextFile::FinishUnpacking() {
    if (background_ == nullptr) return;
    background_->Wait(std::numeric_limits<std::uint64_t>::max());
    if (background_->error) std::rethrow_exception(background_->error);
    held_ = std::exchange(background_->size, 0);
    budget_ = background_->options.budget;
    background_.reset();
}

void TextFile::Close() {
    // The unpacking ends before its target is closed.
    background_.reset();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (budget_ != nullptr) budget_->Give(held_);
    budget_ = nullptr;
    held_ = 0;
}

TextFile::TextFile(TextFile&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      unpacked_(other.unpacked_),
      budget_(std::exchange(other.budget_, nullptr)),
      held_(std::exchange(other.held_, 0)),
      background_(std::move(other.background_)) {}

TextFile& TextFile::operator=(TextFile&& other) noexcept {
    if (this != &other) {
        Close();
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        unpacked_ = other.unpacked_;
        budget_ = std::exchange(other.budget_, nullptr);
        held_ = std::exchange(other.held_, 0);
        background_ = std::move(other.background_);
    }
    return *this;
}

bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace kestrin
