#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/text/stop_request.h"

namespace kestrin {

// The most a compressed file may unpack to. Text compresses too well (an OBJ file 10 to 20 times,
// a repeated line a thousand times) for a ratio to tell a bomb from a model, so the limit is a size:
// four times the 2,000,000-face figure's 1 GB of output, far above any Poser model or scene.
inline constexpr std::uint64_t kDefaultUnpackLimit = std::uint64_t{4} << 30;

// What the files unpacked at the same time (the models of kestrin-cli -j N) may hold together:
// twice one file's limit, so one file may reach its limit while others are read, and N files
// hold 8 GiB at most, however large N is.
inline constexpr std::uint64_t kSharedUnpackBudget = 2 * kDefaultUnpackLimit;

// How many of the first unpacked bytes are judged before the rest is unpacked.
inline constexpr std::size_t kJudgedHeadSize = 64 * 1024;

// The unpacked bytes that the files read at the same time may hold together; safe to share
// between threads. Each unpacked file holds its share until it is closed.
class UnpackBudget {
public:
    explicit UnpackBudget(std::uint64_t bytes) : total_(bytes) {}
    // False, and nothing taken, when fewer than bytes are left.
    bool Take(std::uint64_t bytes);
    void Give(std::uint64_t bytes) { used_.fetch_sub(bytes, std::memory_order_relaxed); }
    std::uint64_t Total() const { return total_; }

private:
    const std::uint64_t total_;
    std::atomic<std::uint64_t> used_{0};
};

struct UnpackOptions {
    std::uint64_t unpackLimit = kDefaultUnpackLimit;
    // Called once with the first kJudgedHeadSize unpacked bytes (all of them, if fewer) before
    // more is unpacked; it throws to refuse the file, so a bomb of zeros ends at its first bytes.
    std::function<void(std::string_view head)> checkUnpackedHead;
    // Asked between unpacked chunks: once it says stop, RunStopped is thrown.
    const StopRequest* stop = nullptr;
    // Shared with the other files unpacked meanwhile; none: this file's limit alone.
    UnpackBudget* budget = nullptr;
    // Told, on the thread that writes them, how many bytes of the target are written, after each write.
    std::function<void(std::uint64_t written)> written;
    // TextFile only: the text is unpacked on a thread of its own while it is read (see TextFile).
    bool inBackground = false;
};

// The two bytes every gzip member starts with.
bool StartsWithGzipMagic(std::string_view head);

// Unpacks the gzip data of source (read from its current offset) into target: every member of a
// concatenation in turn; zero bytes after the last member (padding) are skipped. Returns the
// number of bytes written, then taken from the budget (given back by the caller when it closes
// target; on a failure the unpacking gives them back). Corrupt or truncated data, anything else
// after the last member, more than the limit or the budget's rest, and a failing write (told with
// targetName) throw KestrinError (ErrorKind::Read) naming path and, where it applies, the byte
// offset in the compressed file. A failed allocation throws std::bad_alloc.
std::uint64_t UnpackGzip(int source, int target, const std::string& path, const UnpackOptions& options,
                         std::string_view targetName);

}  // namespace kestrin
