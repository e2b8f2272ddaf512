#include "core/text/output_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "core/text/kestrin_error.h"
#include "support/expect_error.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

struct GaveUp {};

// True when a lock of the scene can be had now: it gives up at the first wait.
bool FreeNow(const std::string& scene) {
    OutputLock probe;
    try {
        probe.Acquire(scene, [] { throw GaveUp{}; });
    } catch (const GaveUp&) {
        return false;
    }
    return probe.Held();
}

TEST(OutputLockTest, TheLockFileIsHiddenBesideTheSceneAndGoesWithTheLock) {
    test::TempDir dir;
    const std::string scene = dir.File("man.pov");
    EXPECT_EQ(OutputLockPath(scene), dir.File(".man.pov.kestrin-lock"));
    {
        OutputLock lock;
        lock.Acquire(scene, [] { FAIL() << "nobody holds it"; });
        EXPECT_TRUE(lock.Held());
        EXPECT_TRUE(fs::exists(OutputLockPath(scene)));
        EXPECT_FALSE(FreeNow(scene));
        EXPECT_TRUE(FreeNow(dir.File("other.pov"))) << "another scene's lock is another";
    }
    EXPECT_FALSE(fs::exists(OutputLockPath(scene)));
    // One a killed holder left is taken, and removed after.
    test::WriteFile(OutputLockPath(scene), "");
    EXPECT_TRUE(FreeNow(scene));
    EXPECT_FALSE(fs::exists(OutputLockPath(scene)));
}

// The holder removes the file before it lets go, so a waiter first holds a removed file: it must
// take the one at the path, or a third run would find the path free and lock beside it.
TEST(OutputLockTest, AWaiterGetsTheLockAtThePathOnceTheHolderLetsGo) {
    test::TempDir dir;
    const std::string scene = dir.File("man.pov");
    auto holder = std::make_unique<OutputLock>();
    holder->Acquire(scene, [] {});
    std::atomic<int> waits{0};
    std::atomic<bool> held{false};
    OutputLock waiter;
    std::thread second([&] {
        waiter.Acquire(scene, [&] { ++waits; });
        held = true;
    });
    while (waits < 3) std::this_thread::yield();
    EXPECT_FALSE(held);
    holder.reset();
    second.join();
    EXPECT_TRUE(waiter.Held());
    EXPECT_TRUE(fs::exists(OutputLockPath(scene)));
    EXPECT_FALSE(FreeNow(scene));
}

TEST(OutputLockTest, ALockNameThatIsNoPlainFileIsRefusedAndLeftAlone) {
    test::TempDir dir;
    test::WriteFile(dir.File("private"), "the user's own");
    fs::create_symlink(dir.File("private"), dir.File(".link.pov.kestrin-lock"));
    fs::create_directory(dir.File(".folder.pov.kestrin-lock"));
    for (const char* scene : {"link.pov", "folder.pov"}) {
        SCOPED_TRACE(scene);
        OutputLock lock;
        const KestrinError error = test::ExpectError(ErrorKind::Write, [&] { lock.Acquire(dir.File(scene), [] {}); });
        EXPECT_EQ(error.File(), OutputLockPath(dir.File(scene)));
        EXPECT_FALSE(lock.Held());
    }
    EXPECT_EQ(test::ReadFile(dir.File("private")), "the user's own");
    EXPECT_TRUE(fs::is_symlink(dir.File(".link.pov.kestrin-lock")));
    EXPECT_TRUE(fs::is_directory(dir.File(".folder.pov.kestrin-lock")));
}

}  // namespace
}  // namespace kestrin
