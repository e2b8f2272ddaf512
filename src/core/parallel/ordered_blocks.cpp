#include "core/parallel/ordered_blocks.h"

#include <malloc.h>

#include <algorithm>
#include <utility>

namespace kestrin {

OrderedBlocks::OrderedBlocks(unsigned threads) {
    if (threads <= 1) return;
    slots_.resize(std::size_t{2} * threads);
    threads_.reserve(threads);
    try {
        for (unsigned w = 0; w < threads; ++w) threads_.emplace_back([this, w] { Work(w); });
    } catch (...) {
        // No room for another thread (a memory limit, say): the calling thread does the work.
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        workChanged_.notify_all();
        threads_.clear();
        slots_.clear();
        stop_ = false;
    }
}

OrderedBlocks::~OrderedBlocks() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    workChanged_.notify_all();
    threads_.clear();  // joins
}

// glibc gives each allocating thread a pool of its own, up to eight per core, and each reserves
// 64 MB of address space: the 15 threads of a large model took 1 GB, and a `ulimit -v` of four
// times the model refused it. Four pools format the 2,000,000-face figure as fast as fifteen.
void OrderedBlocks::LimitAllocatorPools() { ::mallopt(M_ARENA_MAX, 4); }

unsigned OrderedBlocks::HardwareThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores;
}

bool OrderedBlocks::Claimable() const {
    return format_ != nullptr && nextClaim_ < count_ && nextClaim_ < nextTake_ + held_;
}

void OrderedBlocks::Work(unsigned worker) {
    std::unique_lock lock(mutex_);
    for (;;) {
        workChanged_.wait(lock, [this] { return stop_ || Claimable(); });
        if (stop_) return;
        const std::size_t block = nextClaim_++;
        const Format& format = *format_;
        Slot& slot = slots_[block % held_];
        ++busy_;
        // The slot is this worker's until it is marked ready: the caller took its previous block.
        std::string text = std::move(slot.text);
        lock.unlock();
        text.clear();
        std::exception_ptr error;
        try {
            format(worker, block, text);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        slot.text = std::move(text);
        slot.error = std::move(error);
        slot.ready = true;
        --busy_;
        // Only the calling thread waits for blocks.
        blockDone_.notify_one();
    }
}

// No worker may still read the job's functions or slots once Run returns.
void OrderedBlocks::EndJob(std::unique_lock<std::mutex>& lock) {
    format_ = nullptr;
    count_ = 0;
    blockDone_.wait(lock, [this] { return busy_ == 0; });
    // A job of large blocks leaves no room held for the next job of small ones.
    for (Slot& slot : slots_) {
        slot.ready = false;
        slot.error = nullptr;
        slot.text = std::string();
    }
}

void OrderedBlocks::Run(std::size_t count, const Format& format, const Take& take, const Take& begin,
                        std::size_t held) {
    if (threads_.empty() || count <= 1) {
        std::string text;
        for (std::size_t block = 0; block < count; ++block) {
            if (begin) begin(block, {});
            text.clear();
            format(0, block, text);
            take(block, text);
        }
        return;
    }
    std::unique_lock lock(mutex_);
    format_ = &format;
    count_ = count;
    held_ = held == 0 ? slots_.size() : std::min(held, slots_.size());
    nextClaim_ = 0;
    nextTake_ = 0;
    workChanged_.notify_all();
    try {
        for (std::size_t block = 0; block < count; ++block) {
            if (begin) {
                lock.unlock();
                begin(block, {});
                lock.lock();
            }
            Slot& slot = slots_[block % held_];
            blockDone_.wait(lock, [&slot] { return slot.ready; });
            if (slot.error) std::rethrow_exception(slot.error);
            // Workers leave a ready slot alone, so it is read without the lock.
            lock.unlock();
            take(block, slot.text);
            lock.lock();
            slot.ready = false;
            ++nextTake_;
            // One more block can be begun: waking every worker for it would cost the taking thread
            // a wake-up call per worker and block.
            workChanged_.notify_one();
        }
    } catch (...) {
        if (!lock.owns_lock()) lock.lock();
        EndJob(lock);
        throw;
    }
    EndJob(lock);
}

}  // namespace kestrin
