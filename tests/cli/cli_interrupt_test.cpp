// What kestrin-cli leaves when it is interrupted, killed, or races another run for one folder, and
// the files its --render keeps.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "clip_generator.h"
#include "core/render/povray_runner.h"
#include "core/text/output_file.h"
#include "figure_generator.h"
#include "support/cli_test_support.h"
#include "support/png_reader.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

// POSIX leaves this declaration to the program; it hands the tests' own environment to the child.
extern char** environ;

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// Each child must go to Finish once, which closes the pipe and collects the process.
struct Child {
    pid_t pid = -1;
    int output = -1;  // standard output and error together
};

// The command runs with the default action for the signals it handles, as from a terminal, even
// when the tests themselves run with some of them ignored; with the environment entries given in
// place of the test's, and its output pipe made as small as the system allows when asked.
Child SpawnCli(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
               bool smallPipe = false) {
    std::vector<std::string> all = {KESTRIN_CLI_EXECUTABLE};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> entries = environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('=') + 1);
        if (std::none_of(environment.begin(), environment.end(),
                         [&](const std::string& e) { return e.starts_with(name); })) {
            entries.push_back(text);
        }
    }
    std::vector<char*> envp;
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    if (smallPipe) {
        EXPECT_GT(::fcntl(ends[0], F_SETPIPE_SZ, 4096), 0);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signalNumber);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    Child child;
    EXPECT_EQ(::posix_spawn(&child.pid, argv[0], &actions, &attributes, argv.data(), envp.data()), 0);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    child.output = ends[0];
    return child;
}

using test::CliRun;
using test::RunCli;

// exitCode is -1 when it ended by a signal.
CliRun Finish(const Child& child) {
    CliRun run;
    char buffer[4096];
    // Reads to the end before waiting for the process: a child that filled the pipe would block on
    // its write, and waiting first would then hang both sides.
    for (ssize_t count; (count = ::read(child.output, buffer, sizeof buffer)) > 0;) run.output.append(buffer, count);
    ::close(child.output);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    // A command that catches SIGINT and exits by itself gives its own code, such as 130; one ended
    // by SIGKILL has no exit code and gives -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Polls until done() holds; false after a minute.
bool WaitFor(const std::function<bool()>& done) {
    // The steady clock is unaffected when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Short, so that a signal sent after the wait lands close to the moment the test asks for.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The size of the first file in folder whose name contains part; -1 when there is none.
std::intmax_t SizeOfFileWith(const fs::path& folder, const std::string& part) {
    // With an error code, a folder not made yet counts as empty instead of throwing, so this can
    // be polled before the command creates it.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().filename().string().find(part) == std::string::npos) continue;
        const std::uintmax_t size = fs::file_size(entry.path(), error);
        // A file renamed or removed between listing and measuring counts as seen with size 0: it
        // meets a test for ">= 0" but not one for a minimum size.
        return error ? 0 : static_cast<std::intmax_t>(size);
    }
    return -1;
}

// Finds children through the parent's number in /proc/<pid>/stat, since the command does not
// report which processes it starts.
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    const std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    while (const dirent* entry = ::readdir(proc.get())) {
        const std::string name = entry->d_name;
        // Process folders have names made of digits; entries such as "self" are passed over.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat;
        try {
            stat = test::ReadFile("/proc/" + name + "/stat");
        } catch (const std::exception&) {
            continue;  // gone meanwhile
        }
        // "pid (comm) state ppid ...": comm may hold blanks and parentheses.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        int ppid = 0;
        // Parsing starts after the last parenthesis: for "12 (a b) S 7 ..." the rest is " S 7
        // ...", where %*c skips the state uncounted and %d reads 7. So one converted value means
        // success.
        if (std::sscanf(stat.c_str() + close + 1, " %*c %d", &ppid) == 1 && ppid == parent) {
            children.push_back(static_cast<pid_t>(std::stoi(name)));
        }
    }
    return children;
}

// Names and sizes, for a failure message: the files themselves may be hundreds of megabytes.
std::string Describe(const Files& files) {
    std::string text;
    for (const auto& [name, bytes] : files) text += name + " (" + std::to_string(bytes.size()) + " bytes) ";
    return text;
}

std::vector<std::string> NamesWith(const fs::path& folder, const std::string& part) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(part) != std::string::npos) names.push_back(name);
    }
    return names;
}

// True once the process has file open.
bool HasOpen(pid_t pid, const std::string& file) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        // The links in fd show resolved paths, so the file's own path is resolved as well;
        // otherwise a link in the temporary folder's path would hide the match.
        if (fs::read_symlink(entry.path(), error) == fs::canonical(file, error)) return true;
    }
    return false;
}

// Signal 0 sends nothing and just checks that the process exists. ESRCH is asked for because kill
// also fails for a process that exists but belongs to another user.
bool ProcessGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

std::string Sample(const char* name) { return std::string(KESTRIN_SAMPLES) + "/" + name; }

// Figures large enough that an export takes a while: written once for all the tests here.
class CliInterruptTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Comes first because the path helpers below read figures_.
        figures_ = new test::TempDir;
        tools::WriteFigure(BigFigure(), 600000);
        tools::WriteFigure(MidFigure(), 100000);
        // Without images, so that POV-Ray renders the figure instead of stopping at the first one.
        tools::WriteFigure(figures_->File("plain.obj"), 100000);
        const std::string library = test::ReadFile(figures_->File("plain.mtl"));
        std::string withoutMaps;
        for (std::size_t start = 0; start < library.size();) {
            // A last line without a newline ends at the end of the text.
            const std::size_t end = std::min(library.find('\n', start), library.size());
            // Copies the line with its newline. In "Kd 1\nmap_Kd a\n" the first line has start 0
            // and end 4, so 5 characters are kept; the second starts at 5 and is dropped, and
            // start becomes 14, the size, which ends the loop.
            if (library.compare(start, 4, "map_") != 0) withoutMaps.append(library, start, end + 1 - start);
            start = end + 1;
        }
        test::WriteFile(figures_->File("plain.mtl"), withoutMaps);
    }
    static void TearDownTestSuite() {
        delete figures_;
        figures_ = nullptr;
    }
    static std::string BigFigure() { return figures_->File("big.obj"); }
    static std::string MidFigure() { return figures_->File("mid.obj"); }
    static std::string PlainFigure() { return figures_->File("plain.obj"); }

    // A pointer, so that the suite's set-up and tear-down decide when the folder exists, not the
    // program's start and exit.
    static test::TempDir* figures_;
};

test::TempDir* CliInterruptTest::figures_ = nullptr;

const char* const kBigOutputs[] = {"big.pov", "big.inc", "big_mat.inc", "big.udo"};

TEST_F(CliInterruptTest, ASignalAtAnyPointOfAnExportLeavesTheFolderAsItWas) {
    const struct {
        const char* point;
        int signalNumber;
        std::function<bool(const fs::path& out, pid_t cli)> reached;
        // clang-format off
    } cases[] = {
        {"while the model loads", SIGINT, [](const fs::path&, pid_t cli) { return HasOpen(cli, BigFigure()); }},
        {"as the first temporary appears", SIGTERM,
         [](const fs::path& out, pid_t) { return SizeOfFileWith(out, ".big.pov.kestrin-") >= 0; }},
        {"midway through the geometry include", SIGINT,
         [](const fs::path& out, pid_t) { return SizeOfFileWith(out, ".big.inc.kestrin-") > (40 << 20); }},
        {"midway through the geometry include", SIGHUP,
         [](const fs::path& out, pid_t) { return SizeOfFileWith(out, ".big.inc.kestrin-") > (40 << 20); }},
        {"as the UDO file is written", SIGTERM,
         [](const fs::path& out, pid_t) { return SizeOfFileWith(out, ".big.udo.kestrin-") >= 0; }},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.point) + ", signal " + std::to_string(c.signalNumber));
        test::TempDir dir;
        const fs::path out = dir.Path() / "out";
        fs::create_directories(out);
        for (const char* name : kBigOutputs) test::WriteFile((out / name).string(), std::string("earlier ") + name);
        const Files before = test::FolderFiles(out);

        const Child child = SpawnCli({"-q", "--force", "-o", out.string(), BigFigure()});
        const bool reached = WaitFor([&] { return c.reached(out, child.pid); });
        ::kill(child.pid, c.signalNumber);
        const CliRun run = Finish(child);
        ASSERT_TRUE(reached);
        EXPECT_EQ(run.exitCode, 128 + c.signalNumber) << run.output;
        EXPECT_NE(run.output.find("kestrin-cli: stopped by SIG"), std::string::npos) << run.output;
        const Files after = test::FolderFiles(out);
        EXPECT_TRUE(after == before) << Describe(after);
    }
}

TEST_F(CliInterruptTest, TemporariesOfAKilledRunGoWithTheNextExportOfTheirNames) {
    test::TempDir dir;
    const fs::path out = dir.Path() / "out";
    fs::create_directories(out);
    const Child child = SpawnCli({"-q", "-o", out.string(), BigFigure()});
    ASSERT_TRUE(WaitFor([&] { return SizeOfFileWith(out, ".big.inc.kestrin-") > (20 << 20); }));
    ::kill(child.pid, SIGKILL);
    EXPECT_EQ(Finish(child).exitCode, -1);
    const std::vector<std::string> killed = NamesWith(out, ".kestrin-");
    ASSERT_FALSE(killed.empty()) << "kill -9 leaves its temporaries";
    // Names like ours that are not ours, another output's, and a temporary of a live writer.
    const std::vector<std::string> foreign = {"big.inc.tmp-" + std::to_string(child.pid) + "-1",
                                              "big.png.part-2023-7.png", ".big.inc.kestrin-abc",
                                              ".figure.inc.kestrin-Ab12Cd"};
    for (const std::string& name : foreign) test::WriteFile((out / name).string(), "someone else's");
    OutputFile live((out / "big.udo").string());
    live.Line("a run still writing");

    // Another model of the same name: its outputs are the killed run's names.
    fs::create_directories(dir.Path() / "small");
    test::WriteFile(dir.File("small/big.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const CliRun next = RunCli({"-v", "-o", out.string(), dir.File("small/big.obj")});
    ASSERT_EQ(next.exitCode, 0) << next.output;
    for (const std::string& name : killed) {
        EXPECT_FALSE(fs::exists(out / name)) << name;
        EXPECT_NE(next.output.find("Removed a stale temporary file: " + (out / name).string()), std::string::npos)
            << next.output;
    }
    for (const std::string& name : foreign) EXPECT_EQ(test::ReadFile((out / name).string()), "someone else's");
    EXPECT_TRUE(fs::exists(live.TemporaryPath()));
}

TEST_F(CliInterruptTest, OfTwoRunsIntoOneFolderOneFailsAndTheFilesAreTheOthers) {
    test::TempDir dir;
    const std::vector<std::string> plain = {"-q", MidFigure()};
    const std::vector<std::string> scaled = {"-q", "--scale", "2,2,2", MidFigure()};
    // Takes the arguments by value, so the two lists can be used again for every folder.
    auto into = [&](const std::string& folder, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"-o", dir.File(folder)});
        return arguments;
    };
    ASSERT_EQ(RunCli(into("plain", plain)).exitCode, 0);
    ASSERT_EQ(RunCli(into("scaled", scaled)).exitCode, 0);
    const Files plainFiles = test::FolderFiles(dir.File("plain"));
    const Files scaledFiles = test::FolderFiles(dir.File("scaled"));
    // If the two results were equal, the files left in the shared folder could not show which run
    // wrote them.
    ASSERT_NE(plainFiles, scaledFiles);

    // Which run wins, and where the other notices, depends on timing, so the race is run three
    // times, each in a new folder.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string shared = "shared" + std::to_string(round);
        const Child first = SpawnCli(into(shared, plain));
        const Child second = SpawnCli(into(shared, scaled));
        const CliRun runs[] = {Finish(first), Finish(second)};
        // With codes 3 and 0, failed is 0 and the second run must be the good one. If both
        // succeed, failed is 1 and the check for 3 fails; if both fail, the check for 0 does.
        const int failed = runs[0].exitCode == 0 ? 1 : 0;
        EXPECT_EQ(runs[1 - failed].exitCode, 0) << runs[1 - failed].output;
        EXPECT_EQ(runs[failed].exitCode, 3) << runs[failed].output;
        // It names the file in its way: found at the start, or appeared while it wrote.
        EXPECT_NE(runs[failed].output.find(dir.File(shared) + "/mid"), std::string::npos) << runs[failed].output;
        EXPECT_NE(runs[failed].output.find("use --force"), std::string::npos) << runs[failed].output;
        const Files left = test::FolderFiles(dir.File(shared));
        // The folder must equal one result as a whole; a mixture of both runs, or a leftover
        // temporary, matches neither.
        EXPECT_TRUE(left == (failed == 1 ? plainFiles : scaledFiles)) << Describe(left);
    }
}

// Four runs forcing one model's files into one folder at once, round after round: each run has its
// own scale and colour, so every file tells which run wrote it, and the folder must hold all the
// files of one run (with --render, its picture too) and nothing else.
// A picture by its pixels: POV-Ray writes the time of the render into the file.
Files ComparableFiles(const fs::path& folder) {
    Files files = test::FolderFiles(folder);
    for (auto& [name, bytes] : files) {
        if (name.size() < 4 || name.substr(name.size() - 4) != ".png") continue;
        const std::optional<test::PngPicture> picture = test::ReadPng(bytes);
        if (picture) bytes.assign(picture->rgb.begin(), picture->rgb.end());
    }
    return files;
}

void ExpectOneRunsSetAfterEachRace(const test::TempDir& dir, bool render, int rounds) {
    constexpr int kRuns = 4;
    const auto arguments = [&](int run, const std::string& folder) {
        const std::string scale = std::to_string(run + 1);
        std::vector<std::string> list = {"-q",         "--force",
                                         "-o",         dir.File(folder),
                                         "--scale",    scale + "," + scale + "," + scale,
                                         "--material", "*,diffuse=0." + scale + "/0.5/0.5"};
        if (render) list.insert(list.end(), {"--render", "32x24"});
        list.push_back(Sample("figure.obj"));
        return list;
    };
    std::vector<Files> alone;
    for (int run = 0; run < kRuns; ++run) {
        const std::string folder = "alone" + std::to_string(run);
        const CliRun single = RunCli(arguments(run, folder));
        ASSERT_EQ(single.exitCode, 0) << single.output;
        alone.push_back(ComparableFiles(dir.File(folder)));
        for (int other = 0; other < run; ++other) {
            for (const auto& [name, bytes] : alone[run]) ASSERT_NE(alone[other].at(name), bytes) << name;
        }
    }
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const std::string shared = "shared" + std::to_string(round % 2);
        std::vector<Child> children;
        for (int run = 0; run < kRuns; ++run) children.push_back(SpawnCli(arguments(run, shared)));
        for (const Child& child : children) {
            const CliRun done = Finish(child);
            EXPECT_EQ(done.exitCode, 0) << done.output;
        }
        const Files left = ComparableFiles(dir.File(shared));
        std::string owners;
        for (const auto& [name, bytes] : left) {
            int owner = -1;
            for (int run = 0; run < kRuns; ++run) {
                if (alone[run].count(name) != 0 && alone[run].at(name) == bytes) owner = run;
            }
            owners += name + ":" + std::to_string(owner) + " ";
        }
        const auto owner = std::find_if(alone.begin(), alone.end(), [&](const Files& files) { return files == left; });
        ASSERT_NE(owner, alone.end()) << "a mixed set: " << owners;
    }
}

TEST_F(CliInterruptTest, ConcurrentForcedRunsIntoOneFolderLeaveOneRunsCompleteSet) {
    test::TempDir dir;
    ExpectOneRunsSetAfterEachRace(dir, false, 40);
}

// The picture is put in place under the lock that put the files in place, and the render between
// reads them: picture and scene are of one run.
TEST_F(CliInterruptTest, ConcurrentForcedRendersLeaveOneRunsFilesAndItsPicture) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    ExpectOneRunsSetAfterEachRace(dir, true, 3);
}

// A 1x1 PNG.
const std::string kTinyPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02"
    "\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\x38\xd0\xe0\x00\x00\x03\x84\x01"
    "\x81\x66\x5e\xe1\x61\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    69);

TEST_F(CliInterruptTest, RenderKeepsAPictureItDidNotMakeAndNeverReplacesATexture) {
    const struct {
        const char* what;
        std::string library;
        std::vector<std::string> extra;
        int exitCode;
        std::string message;
        // clang-format off
    } refused[] = {
        {"an earlier render", "newmtl Skin\nKd 1 1 1\n", {}, 3, "man.png: already exists; use --force to overwrite it"},
        // The older output keeps the stored name, so POV-Ray opens the texture beside the scene.
        {"the texture, forced", "newmtl Skin\nKd 1 1 1\nmap_Kd C:\\maps\\man.png\n", {"--force", "--classic"}, 1,
         "man.png: a material names this file as its image (C:\\maps\\man.png), so --render does not replace it, "
         "not even with --force"},
        {"the texture, copied and forced", "newmtl Skin\nKd 1 1 1\nmap_Kd man.png\n", {"--force", "--copy-textures"},
         1, "man.png: a material names this file as its image"},
        // Copied from its folder under its own name alone: that name is the picture's.
        {"a texture in a folder, copied", "newmtl Skin\nKd 1 1 1\nmap_Kd maps\\man.png\n", {"--force", "--copy-textures"},
         1, "man.png: a material names this file as its image (maps\\man.png)"},
    };
    // clang-format on
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        test::WriteFile(dir.File("man.obj"), "mtllib man.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Skin\nf 1 2 3\n");
        test::WriteFile(dir.File("man.mtl"), c.library);
        const bool inFolder = c.library.find("maps") != std::string::npos;
        if (inFolder) fs::create_directories(dir.Path() / "maps");
        test::WriteFile(dir.File(inFolder ? "maps/man.png" : "man.png"), kTinyPng);
        const Files before = test::FolderFiles(dir.Path());
        std::vector<std::string> arguments = {"--render", "32x24"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        arguments.push_back(dir.File("man.obj"));
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(dir.File(c.message)), std::string::npos) << run.output;
        const Files after = test::FolderFiles(dir.Path());
        EXPECT_TRUE(after == before) << "a refused model wrote something: " << Describe(after);
    }

    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    test::WriteFile(dir.File("man.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    test::WriteFile(dir.File("man.png"), "the user's own render");
    const CliRun forced = RunCli({"--render", "32x24", "--force", dir.File("man.obj")});
    EXPECT_EQ(forced.exitCode, 0) << forced.output;
    EXPECT_EQ(test::ReadFile(dir.File("man.png")).substr(1, 3), "PNG");
}

TEST_F(CliInterruptTest, ASignalDuringARenderStopsPovrayAndRemovesWhatItLeaves) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    const fs::path out = dir.Path() / "out";
    const Child child = SpawnCli({"-o", out.string(), "--render", "4000x3000", PlainFigure()});
    std::vector<pid_t> renders;
    ASSERT_TRUE(WaitFor([&] { return !(renders = ChildrenOf(child.pid)).empty(); }));
    // Well into the render: POV-Ray has its picture buffer by then.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ::kill(child.pid, SIGTERM);
    const CliRun run = Finish(child);
    EXPECT_EQ(run.exitCode, 128 + SIGTERM) << run.output;
    // The model was finished before the render began, and is told so.
    EXPECT_NE(run.output.find(PlainFigure() + " -> " + (out / "plain.pov").string()), std::string::npos) << run.output;
    EXPECT_NE(run.output.find((out / "plain.pov").string() + ": not rendered, the render was stopped"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("kestrin-cli: stopped by SIGTERM"), std::string::npos) << run.output;
    for (const pid_t render : renders) {
        EXPECT_TRUE(ProcessGone(render));
        EXPECT_FALSE(fs::exists("/tmp/pov" + std::to_string(render))) << "POV-Ray's buffer was left";
    }
    // The four files were complete before the render began, so they stay; nothing of the render does.
    std::vector<std::string> names;
    for (const auto& [name, bytes] : test::FolderFiles(out)) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"plain.inc", "plain.pov", "plain.udo", "plain_mat.inc"}));
}

// The pictures in folder, and the hidden files (the jobs' temporaries).
std::pair<std::vector<std::string>, std::vector<std::string>> PicturesAndHidden(const fs::path& folder) {
    std::pair<std::vector<std::string>, std::vector<std::string>> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".")) {
            found.second.push_back(name);
        } else if (name.ends_with(".png")) {
            found.first.push_back(name);
        }
    }
    return found;
}

TEST(CliHostsInterruptTest, AStopDuringARenderOnHostsLeavesCompletePicturesAndTheNextRunTheRest) {
    KESTRIN_REQUIRE_POVRAY(povray);
    if (!FindOnPath("parallel")) GTEST_SKIP() << "parallel is not installed";
    test::TempDir dir;
    const std::vector<std::string> frames = tools::WriteWalkingClip(KESTRIN_SAMPLES, dir.File("in"), 24, 0.08);
    test::WriteFile(dir.File("hosts"), ":\n");
    const fs::path out = dir.Path() / "out";
    std::vector<std::string> arguments = {"--animation", "--render=640x480", "--quality", "good",
                                          "--hosts",     dir.File("hosts"),  "-o",        out.string()};
    arguments.insert(arguments.end(), frames.begin(), frames.end());
    const Child child = SpawnCli(arguments);
    ASSERT_TRUE(WaitFor([&] { return !PicturesAndHidden(out).first.empty(); }));
    ::kill(child.pid, SIGTERM);
    const CliRun stopped = Finish(child);
    const std::vector<std::string> pictures = PicturesAndHidden(out).first;
    if (stopped.exitCode == 128 + SIGTERM) {
        EXPECT_NE(stopped.output.find("kestrin-cli: stopped by a signal; "), std::string::npos) << stopped.output;
    } else {
        EXPECT_EQ(stopped.exitCode, 0) << stopped.output;  // this machine was quicker than the signal
    }
    for (const std::string& picture : pictures) {
        EXPECT_EQ(test::PngSize(test::ReadFile((out / picture).string())), std::make_pair(640u, 480u)) << picture;
    }
    const CliRun again = RunCli(arguments);
    ASSERT_EQ(again.exitCode, 0) << again.output;
    const auto [all, left] = PicturesAndHidden(out);
    EXPECT_EQ(all.size(), 24u);
    EXPECT_TRUE(left.empty()) << left.front();  // what a killed job left went with the next run
    if (pictures.size() < 24) {
        EXPECT_NE(again.output.find("frame " + std::to_string(24 - pictures.size()) + "/" +
                                    std::to_string(24 - pictures.size()) + " ("),
                  std::string::npos)
            << again.output;
    }
}

// Ended, or a zombie that nobody has reaped yet (an orphan's new parent may be slow to).
bool ProcessEnded(pid_t pid) {
    if (ProcessGone(pid)) return true;
    std::string stat;
    try {
        stat = test::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    } catch (const std::exception&) {
        return true;
    }
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && stat.compare(close, 4, ") Z ") == 0;
}

// POV-Ray's picture buffer in a render folder of process owner below temporary; empty when none.
fs::path BufferOf(const fs::path& temporary, pid_t owner, pid_t povray) {
    const std::string prefix = "kestrin-render-" + std::to_string(owner) + "-";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(temporary, error)) {
        const fs::path buffer = entry.path() / ("pov" + std::to_string(povray));
        if (entry.path().filename().string().rfind(prefix, 0) == 0 && fs::exists(buffer, error)) return buffer;
    }
    return {};
}

// Killed without a chance to stop it, the command takes POV-Ray with it; the buffer POV-Ray then
// leaves in the render's own folder goes with the next render.
TEST_F(CliInterruptTest, AKilledRunTakesItsPovrayWithItAndTheNextRenderRemovesItsBuffer) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    const fs::path temporary = dir.Path() / "tmp";
    fs::create_directories(temporary);
    const std::vector<std::string> environment = {"TMPDIR=" + temporary.string()};
    const Child child = SpawnCli({"-q", "-o", dir.File("out"), "--render", "4000x3000", PlainFigure()}, environment);
    std::vector<pid_t> renders;
    fs::path buffer;
    ASSERT_TRUE(WaitFor([&] {
        renders = ChildrenOf(child.pid);
        buffer = renders.size() == 1 ? BufferOf(temporary, child.pid, renders.front()) : fs::path();
        return !buffer.empty();
    }));
    ::kill(child.pid, SIGKILL);
    EXPECT_EQ(Finish(child).exitCode, -1);
    const auto killed = std::chrono::steady_clock::now();
    // The render itself would take minutes.
    while (!ProcessEnded(renders.front()) && std::chrono::steady_clock::now() - killed < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(ProcessEnded(renders.front())) << "POV-Ray renders on as an orphan";
    EXPECT_TRUE(fs::exists(buffer));
    // POV-Ray's state file, as large as the buffer, lies beside the buffer too, not among the outputs;
    // what the killed run leaves there is its hidden, empty reservation and lock, for the next run.
    std::vector<std::string> outputs;
    for (const auto& [name, bytes] : test::FolderFiles(dir.File("out"))) {
        if (name.front() == '.') {
            EXPECT_TRUE(bytes.empty()) << name;
            EXPECT_TRUE(name.starts_with(".plain.png.kestrin-") || name == ".plain.pov.kestrin-lock") << name;
        } else {
            outputs.push_back(name);
        }
    }
    EXPECT_EQ(outputs, (std::vector<std::string>{"plain.inc", "plain.pov", "plain.udo", "plain_mat.inc"}));

    const Child next = SpawnCli({"-q", "-o", dir.File("next"), "--render", "32x24", Sample("figure.obj")}, environment);
    const CliRun run = Finish(next);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(fs::exists(buffer.parent_path()));
    EXPECT_TRUE(fs::is_empty(temporary)) << "the next render left its own folder";
}

// True while the process waits to write into a full pipe.
bool WaitsOnAPipe(pid_t pid) {
    try {
        return test::ReadFile("/proc/" + std::to_string(pid) + "/wchan").find("pipe_write") != std::string::npos;
    } catch (const std::exception&) {
        return false;
    }
}

// A signal that comes when every model is finished, as the command prints the last one's log, stops
// nothing and says so; the exit code is that of the work.
TEST_F(CliInterruptTest, ASignalAfterTheLastModelIsFinishedStopsNothing) {
    test::TempDir dir;
    test::WriteFile(dir.File("small.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // With -v each model's log is printed once it is finished; the sample's does not fit in what
    // the pipe has left after the small model's.
    const Child child =
        SpawnCli({"-v", "-j", "1", "-o", dir.File("out"), dir.File("small.obj"), Sample("figure.obj")}, {}, true);
    const bool waiting = WaitFor([&] { return WaitsOnAPipe(child.pid); });
    ::kill(child.pid, SIGTERM);
    const CliRun run = Finish(child);
    ASSERT_TRUE(waiting) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("kestrin-cli: SIGTERM came after the last model was finished; nothing was stopped"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("stopped by"), std::string::npos) << run.output;
    EXPECT_EQ(test::FolderFiles(dir.File("out")).size(), 8u);
}

}  // namespace
}  // namespace kestrin
