/*
 * Hands out task indices from one atomic counter to the calling thread and the threads it starts,
 * until the counter reaches count, keepGoing refuses or a thread fails to start.
 */
#include "cli/batch_pool.h"

#include <atomic>
#include <system_error>
#include <vector>

namespace kestrin::cli {

std::jthread BatchPool::StartSystemThread(std::function<void()> body) { return std::jthread(std::move(body)); }

std::string BatchPool::Run(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& task,
                           const std::function<bool()>& keepGoing, const StartThread& start) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        while (!failed && keepGoing()) {
            // With count 3 and 2 workers, 0, 1 and 2 are run and the values 3 and 4 end the two
            // loops.
            const std::size_t index = next++;
            if (index >= count) return;
            task(index);
        }
    };
    std::string reason;
    std::vector<std::jthread> threads;
    for (unsigned i = 1; i < workers; ++i) {
        try {
            threads.push_back(start(work));
        } catch (const std::system_error& error) {
            // Too few threads or too little memory for another: the run stops where it is.
            failed = true;
            reason = std::string("cannot start a worker thread: ") + error.what();
            break;
        }
    }
    if (!failed) work();
    // The threads use this function's locals by reference, so they must end before it returns.
    threads.clear();  // joins
    return reason;
}

}  // namespace kestrin::cli
