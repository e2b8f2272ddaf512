/*
 * Tests of the pool that runs numbered tasks on several worker threads. They check that each index
 * runs once, that the predicate can end a run early without this being a failure, and that a
 * refused thread is reported in the returned text. The last test passes its own thread starter to
 * bring that refusal about.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/batch_pool.h"

namespace kestrin::cli {
namespace {

TEST(BatchPool, RunsEachTaskOnceAtAnyWorkerCount) {
    for (const unsigned workers : {1u, 3u, 8u}) {
        // No tasks at all, and fewer tasks than workers, must both end normally.
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{20}}) {
            std::vector<std::atomic<int>> runs(count);
            const std::string failure = BatchPool().Run(
                count, workers, [&](std::size_t index) { ++runs[index]; }, [] { return true; });
            EXPECT_EQ(failure, "");
            for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i], 1) << workers << " workers, task " << i;
        }
    }
}

TEST(BatchPool, StopsTakingTasksWhenAskedTo) {
    std::size_t done = 0;
    const std::string failure = BatchPool().Run(
        10, 1, [&](std::size_t) { ++done; }, [&] { return done < 3; });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(done, 3u);
}

// The system refuses the second worker: the run stops cleanly, the tasks begun finish, none runs
// twice, and the reason is told.
TEST(BatchPool, AWorkerThatCannotStartStopsTheRunCleanly) {
    std::mutex mutex;
    // A multiset, because a plain set would hide an index that ran twice.
    std::multiset<std::size_t> ran;
    std::atomic<int> inTask{0};
    int started = 0;
    auto start = [&](std::function<void()> body) {
        if (++started == 2) throw std::system_error(EAGAIN, std::generic_category(), "thread");
        return std::jthread(std::move(body));
    };
    auto task = [&](std::size_t index) {
        ++inTask;
        // At 5 ms each, one worker needs at least half a second for 100 tasks, so the refusal
        // comes while many are still untaken.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        {
            const std::lock_guard lock(mutex);
            ran.insert(index);
        }
        --inTask;
    };
    const std::string failure = BatchPool().Run(
        100, 4, task, [] { return true; }, start);
    EXPECT_NE(failure.find("cannot start a worker thread"), std::string::npos) << failure;
    // Run must have waited for the first worker's current task before returning.
    EXPECT_EQ(inTask, 0) << "a task was left running";
    EXPECT_LT(ran.size(), 100u);
    for (const std::size_t index : ran) EXPECT_EQ(ran.count(index), 1u) << index;
}

}  // namespace
}  // namespace kestrin::cli
