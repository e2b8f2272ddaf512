#include "core/text/stale_temporaries.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/text/output_file.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

TEST(StaleTemporariesTest, OnlyTheExactFormNamesATarget) {
    const struct {
        std::string_view name;
        std::string_view target;
        // clang-format off
    } cases[] = {
        {".figure.pov.kestrin-Ab12Cd", "figure.pov"},
        {".my figure.png.kestrin-000000", "my figure.png"},
        {"..hidden.kestrin-zzzzzz", ".hidden"},
        {"figure.pov.kestrin-Ab12Cd", ""},       // not hidden
        {".figure.pov.kestrin-abc", ""},         // random part too short
        {".figure.pov.kestrin-Ab12Cde", ""},     // too long
        {".figure.pov.kestrin-Ab12C-", ""},      // not a letter or digit
        {".figure.pov.kestrin-Ab12Cd.png", ""},  // what POV-Ray writes beside one: not one itself
        {".figure.pov.kestrin-Ab12Cd~", ""},     // one still being made, not yet locked
        {".figure.pov.Kestrin-Ab12Cd", ""},
        {"..kestrin-Ab12Cd", ""},                // no name
        {".kestrin-Ab12Cd", ""},
        {"figure.pov.tmp-4000-1", ""},
        {"holiday.part-2023-7.png", ""},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(TemporaryTarget(c.name), c.target) << c.name;
}

TEST(StaleTemporariesTest, ATemporaryIsCreatedHiddenBesideItsTargetAndLocked) {
    test::TempDir dir;
    const OwnTemporary temporary = CreateOwnTemporary(dir.File("figure.pov"));
    ASSERT_GE(temporary.fd, 0) << temporary.error;
    EXPECT_EQ(fs::path(temporary.path).parent_path(), dir.Path());
    EXPECT_EQ(TemporaryTarget(fs::path(temporary.path).filename().string()), "figure.pov") << temporary.path;
    const int other = ::open(temporary.path.c_str(), O_RDONLY);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << "the writer holds its lock";
    ::close(other);
    ::close(temporary.fd);
    EXPECT_EQ(CreateOwnTemporary(dir.File("plain/")).fd, -1);
}

// A folder holding look-alikes of every kind beside temporaries a killed run left; the run's
// targets are figure.pov and its picture figure.png.
TEST(StaleTemporariesTest, TheSweepRemovesOnlyTheUnlockedTemporariesOfTheRunsOwnNames) {
    test::TempDir dir;
    const auto write = [&](const std::string& name) { test::WriteFile(dir.File(name), "someone's " + name); };
    const struct {
        std::string name;
        std::function<void(const std::string&)> make;
        bool removed;
        // clang-format off
    } cases[] = {
        {".figure.pov.kestrin-Ab12Cd", write, true},
        {".figure.png.kestrin-Xy34Zw", write, true},
        {".figure.png.kestrin-Xy34Zw.png", write, true},        // POV-Ray's picture beside it
        {".figure.png.kestrin-Xy34Zw.pov-state", write, true},  // and its state file
        {"holiday.part-2023-7.png", write, false},
        {"thesis.tex.tmp-4000-1", write, false},
        {"figure.pov.tmp-4000-1", write, false},
        {"figure.png.part-4000-1.png", write, false},
        {".figure.pov.kestrin-abc", write, false},
        {".figure.pov.kestrin-Ab12Cd.bak", write, false},
        {".figure.pov.kestrin-Ab12Cd.png", write, false},  // beside a temporary, but of no picture
        {".figure.png.kestrin-Qq11Rr.png", write, false},  // its own temporary is not there
        {".other.pov.kestrin-Ab12Cd", write, false},        // another output's name
        {"figure.pov", write, false},
        {".figure.pov.kestrin-Dir123", [&](const std::string& name) { fs::create_directory(dir.File(name)); },
         false},
        {".figure.pov.kestrin-Lnk123", [&](const std::string& name) { fs::create_symlink("thesis.tex.tmp-4000-1",
                                                                                          dir.File(name)); },
         false},
        {".figure.pov.kestrin-Fifo12", [&](const std::string& name) { ::mkfifo(dir.File(name).c_str(), 0600); },
         false},
    };
    // clang-format on
    for (const auto& c : cases) c.make(c.name);
    // Written by another user: the superuser can make one, anyone else cannot.
    const std::string foreign = ".figure.pov.kestrin-Other1";
    bool foreignMade = false;
    if (::geteuid() == 0) {
        write(foreign);
        foreignMade = ::chown(dir.File(foreign).c_str(), 4242, 4242) == 0;
        if (!foreignMade) fs::remove(dir.File(foreign));
    }
    // A temporary of a live writer: it holds the lock.
    OutputFile live(dir.File("figure.pov"));
    live.Line("still being written");

    StaleTemporarySweep sweep;
    std::vector<std::string> removed = sweep.Sweep({dir.File("figure.pov"), dir.File("figure.png")});
    std::sort(removed.begin(), removed.end());
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        if (c.removed) expected.push_back(dir.File(c.name));
        std::error_code error;
        EXPECT_EQ(fs::exists(fs::symlink_status(dir.File(c.name), error)), !c.removed) << c.name;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected);
    EXPECT_TRUE(fs::exists(live.TemporaryPath()));
    live.Commit();
    EXPECT_EQ(test::ReadFile(dir.File("figure.pov")), "still being written\r\n");
    if (foreignMade) {
        EXPECT_TRUE(fs::exists(dir.File(foreign)));
    }
    EXPECT_EQ(test::ReadFile(dir.File("thesis.tex.tmp-4000-1")), "someone's thesis.tex.tmp-4000-1");
}

// A batch writing many models into one folder reads it once: a temporary left there meanwhile
// goes at the next run.
TEST(StaleTemporariesTest, ARunReadsEachFolderOnce) {
    test::TempDir dir;
    StaleTemporarySweep run;
    EXPECT_TRUE(run.Sweep({dir.File("a.pov")}).empty());
    test::WriteFile(dir.File(".b.pov.kestrin-Ab12Cd"), "left by a run killed meanwhile");
    EXPECT_TRUE(run.Sweep({dir.File("b.pov")}).empty());
    StaleTemporarySweep nextRun;
    EXPECT_EQ(nextRun.Sweep({dir.File("b.pov")}), std::vector<std::string>{dir.File(".b.pov.kestrin-Ab12Cd")});
}

}  // namespace
}  // namespace kestrin
