#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <thread>

namespace kestrin::cli {

// Runs task(0) .. task(count - 1), each once, on up to `workers` threads, the calling thread among
// them; the tasks are taken in order. A worker that cannot be started stops the run cleanly: no task
// is begun after that, the ones begun finish, and the reason is returned (empty when every worker
// started). keepGoing is asked before each task is taken.
class BatchPool {
public:
    using StartThread = std::function<std::jthread(std::function<void()>)>;

    // The default: a std::jthread of the system's.
    static std::jthread StartSystemThread(std::function<void()> body);

    std::string Run(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& task,
                    const std::function<bool()>& keepGoing, const StartThread& start = StartSystemThread);
};

}  // namespace kestrin::cli
