#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kestrin {

// Worker threads that format the blocks of a text into buffers while the calling thread takes the
// buffers in block order, so the result is the text one thread would make. At most two blocks per
// worker are held at once. A block whose formatting throws is rethrown on the calling thread when
// its turn comes, after the blocks before it were taken; the blocks after it are dropped.
class OrderedBlocks {
public:
    // Formats block `block` into `text` (empty on entry); `worker` tells the worker, 0 .. Workers()-1.
    using Format = std::function<void(unsigned worker, std::size_t block, std::string& text)>;
    using Take = std::function<void(std::size_t block, std::string_view text)>;

    // threads <= 1, or threads that cannot be started: no workers; Run formats every block on the
    // calling thread.
    explicit OrderedBlocks(unsigned threads);
    ~OrderedBlocks();
    OrderedBlocks(const OrderedBlocks&) = delete;
    OrderedBlocks& operator=(const OrderedBlocks&) = delete;

    unsigned Workers() const { return static_cast<unsigned>(threads_.size()); }
    // How many per-worker states a Format needs.
    unsigned States() const { return threads_.empty() ? 1u : Workers(); }
    // How many blocks are held at most: block b + Held() is begun only once block b was taken, so
    // results kept in a ring of this many places never meet.
    std::size_t Held() const { return threads_.empty() ? 1u : slots_.size(); }

    // Blocks 0 .. count-1. `take` runs on the calling thread; so does `begin`, once per block in
    // order before the block's text or failure is handled (it may be empty). `held`, when not 0 and
    // below Held(), holds fewer blocks at once, for large ones.
    void Run(std::size_t count, const Format& format, const Take& take, const Take& begin = {}, std::size_t held = 0);

    // The threads a conversion uses when none are set: the hardware's cores.
    static unsigned HardwareThreads();

    // Process start-up only: caps the allocator's per-thread pools for the threads of these
    // workers, so the address space a model needs stays near what it holds.
    static void LimitAllocatorPools();

private:
    struct Slot {
        std::string text;
        std::exception_ptr error;
        bool ready = false;
    };

    void Work(unsigned worker);
    bool Claimable() const;
    void EndJob(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable workChanged_;  // workers wait for a claimable block or the end
    std::condition_variable blockDone_;    // the caller waits for its block, or for idle workers
    const Format* format_ = nullptr;       // the running job's; null between jobs
    std::size_t count_ = 0;
    std::size_t nextClaim_ = 0;
    std::size_t nextTake_ = 0;
    std::size_t held_ = 0;  // the running job's
    unsigned busy_ = 0;
    bool stop_ = false;
    std::vector<Slot> slots_;
    std::vector<std::jthread> threads_;  // last: started once the rest is set up
};

}  // namespace kestrin
