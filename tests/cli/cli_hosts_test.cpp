/*
 * Runs the command line tool with --hosts, which spreads the frames of an animation over machines
 * through GNU parallel, and compares the pictures with those of a run without it. The other
 * machine is an sshd on the loopback address, started by a fixture that also points PARALLEL_SSH
 * at its own ssh configuration and puts the variable back afterwards. The larger tests render a
 * clip locally first, keep its pixels, delete the pictures and render again through the hosts into
 * the same folder. The last two tests need no sshd: they change PATH for the length of a run to
 * get a failing POV-Ray or no parallel.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "clip_generator.h"
#include "core/render/povray_runner.h"
#include "support/cli_test_support.h"
#include "support/expect_error.h"
#include "support/png_reader.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

extern char** environ;

namespace kestrin {
namespace {

namespace fs = std::filesystem;

// Two digits long, which Picture() relies on for its padding; the text "frame 24/24" in the first
// test has to follow a change here.
constexpr std::size_t kFrames = 24;

// A program run to its end without a shell; its exit code, -1 when it could not start.
int RunProgram(std::vector<std::string> arguments) {
    // These pointers lead into the strings of the by-value parameter, so the vector must not
    // change until the program is spawned.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so the first argument has to be a path to the program.
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    // A signal can interrupt the wait before the child has ended; only then is it repeated.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by a signal has no exit code and counts as -1 too.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A port of 127.0.0.1 that nothing listens on now.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    // The port stays 0 from the zeroed address, which asks the kernel to choose a free one;
    // getsockname then tells which. The result is -1 if either call fails.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Tells whether something listens on the port by making a real connection and closing it at once.
bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool accepted = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return accepted;
}

// A second sshd on 127.0.0.1 standing for another machine: its own port, host key, user key and
// configuration in a folder of the test's, reached as "kestrin-loop" through an ssh configuration
// given to GNU parallel (PARALLEL_SSH); "kestrin-gone" is a port nothing listens on. The sshd is
// this process's child, killed when the object goes or the test process dies.
class LoopbackHost {
public:
    // A constructor cannot skip or end a test, so the outcome is left in two strings for
    // KESTRIN_REQUIRE_LOOPBACK_HOST: a missing program skips the test, a failed start fails it.
    LoopbackHost() {
        for (const char* program : {"parallel", "ssh", "ssh-keygen", "rsync"}) {
            if (!FindOnPath(program)) {
                missing_ = std::string(program) + " is not installed";
                return;
            }
        }
        // Looked for by the full path Start() executes, since /usr/sbin is often not on a user's
        // PATH.
        if (::access("/usr/sbin/sshd", X_OK) != 0) {
            missing_ = "sshd is not installed (Debian package openssh-server)";
            return;
        }
        Start();
    }
    ~LoopbackHost() {
        // The guard matters: after a failed fork or an early return pid_ is -1, and kill(-1) would
        // signal every process this user may signal.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            // Waits until sshd has really ended. The members are destroyed after this body, so the
            // folder with its keys and log goes only then.
            while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        if (hadSsh_) {
            ::setenv("PARALLEL_SSH", oldSsh_.c_str(), 1);
        } else {
            ::unsetenv("PARALLEL_SSH");
        }
    }
    // A copy would stop the same child and restore the environment a second time.
    LoopbackHost(const LoopbackHost&) = delete;
    LoopbackHost& operator=(const LoopbackHost&) = delete;

    // Why the host cannot be had; empty when it runs.
    const std::string& Missing() const { return missing_; }
    // What went wrong starting it, installed as it is.
    const std::string& Broken() const { return broken_; }
    // Writes a hosts file for --hosts and gives its path. The name comes from a hash of the
    // content, so asking for the same list again rewrites the same file instead of adding one.
    std::string Hosts(const std::string& lines) const {
        const std::string file = dir_.File("hosts-" + std::to_string(std::hash<std::string>()(lines)));
        test::WriteFile(file, lines);
        return file;
    }

private:
    // The order counts: the keys must exist before the configurations name them, sshd must accept
    // connections before a test uses it, and PARALLEL_SSH is changed last, once everything else
    // has worked.
    void Start() {
        for (const char* key : {"host_key", "user_key"}) {
            // ssh-keygen writes the private key to this file and the public one beside it with
            // .pub added, which the copy below needs.
            if (RunProgram({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", dir_.File(key)}) != 0) {
                broken_ = "ssh-keygen failed";
                return;
            }
        }
        // The one key sshd accepts for a login is the user key made just above.
        fs::copy_file(dir_.File("user_key.pub"), dir_.File("authorized_keys"));
        const int port = FreePort();
        // StrictModes is off because sshd would otherwise refuse an authorized_keys file below a
        // folder others can write to, as temporary folders may be. The two limits of 100 leave
        // room for many jobs connecting at once.
        test::WriteFile(dir_.File("sshd_config"), "ListenAddress 127.0.0.1\nPort " + std::to_string(port) +
                                                      "\nHostKey " + dir_.File("host_key") + "\nAuthorizedKeysFile " +
                                                      dir_.File("authorized_keys") +
                                                      "\nStrictModes no\nUsePAM no\nPidFile " + dir_.File("sshd.pid") +
                                                      "\nMaxStartups 100\nMaxSessions 100\n");
        const passwd* user = ::getpwuid(::geteuid());
        // Shared by both host entries. BatchMode makes ssh fail instead of waiting for a password
        // or an answer nobody will type, and the test's own known_hosts keeps the user's file
        // untouched.
        const std::string common = "  StrictHostKeyChecking no\n  UserKnownHostsFile " + dir_.File("known_hosts") +
                                   "\n  BatchMode yes\n  LogLevel ERROR\n  IdentitiesOnly yes\n  IdentityFile " +
                                   dir_.File("user_key") + "\n  User " + (user ? user->pw_name : "root") + "\n";
        test::WriteFile(dir_.File("ssh_config"), "Host kestrin-loop\n  HostName 127.0.0.1\n  Port " +
                                                     std::to_string(port) + "\n" + common +
                                                     "Host kestrin-gone\n  HostName 127.0.0.1\n  Port " +
                                                     std::to_string(FreePort()) + "\n  ConnectTimeout 5\n" + common);
        // The overload with an error code does not throw, so a user who may not create the folder
        // still gets as far as starting sshd.
        std::error_code ignored;
        fs::create_directories("/run/sshd", ignored);  // sshd wants its privilege separation folder
        // The child becomes sshd through execl. If that fails it leaves by _exit, so the exit
        // handlers and buffered output of the test program do not run twice.
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            // The -D option keeps sshd in the foreground, so pid_ stays the process to stop;
            // without it sshd would detach and the destructor would wait for the wrong one.
            const std::string config = dir_.File("sshd_config"), log = dir_.File("sshd.log");
            ::execl("/usr/sbin/sshd", "/usr/sbin/sshd", "-D", "-f", config.c_str(), "-E", log.c_str(), nullptr);
            ::_exit(127);
        }
        // Polls up to 100 times with 50 ms between, so about 5 seconds at the longest, and goes on
        // as soon as a connection succeeds.
        for (int i = 0; i < 100 && !Accepts(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!Accepts(port)) {
            broken_ = "the loopback sshd did not start: " +
                      (fs::exists(dir_.File("sshd.log")) ? test::ReadFile(dir_.File("sshd.log")) : std::string());
            return;
        }
        // Copied into a string before setenv, which may invalidate the pointer getenv gave.
        if (const char* old = std::getenv("PARALLEL_SSH")) {
            hadSsh_ = true;
            oldSsh_ = old;
        }
        ::setenv("PARALLEL_SSH", ("ssh -F " + dir_.File("ssh_config")).c_str(), 1);
    }

    test::TempDir dir_;
    std::string missing_;
    std::string broken_;
    pid_t pid_ = -1;
    // Tells a variable that was set, even to nothing, from one that was not set at all.
    bool hadSsh_ = false;
    std::string oldSsh_;
};

// A macro because GTEST_SKIP and ASSERT_TRUE return from the function they stand in, which has to
// be the test itself. It also declares the host in the test's scope, so sshd runs until the test
// ends.
#define KESTRIN_REQUIRE_LOOPBACK_HOST(host)                      \
    KESTRIN_REQUIRE_POVRAY(povray);                              \
    LoopbackHost host;                                           \
    if (!host.Missing().empty()) GTEST_SKIP() << host.Missing(); \
    ASSERT_TRUE(host.Broken().empty()) << host.Broken()

// Builds the command line from the test's own options, the common ones and then the frames as
// inputs. 80x60 keeps the renders short.
std::vector<std::string> Arguments(const std::vector<std::string>& frames, const std::string& out,
                                   std::vector<std::string> options) {
    options.insert(options.end(), {"--animation", "--render=80x60", "-o", out});
    options.insert(options.end(), frames.begin(), frames.end());
    return options;
}

// Place 3 gives walk03.png and 24 gives walk24.png. A place must have at most two digits: with
// three, the unsigned 2 - 3 wraps round and the string constructor throws. Clips of fewer than ten
// frames are named without the zero, so the tests with two frames spell out walk1.png.
std::string Picture(const std::string& out, std::size_t place) {
    const std::string digits = std::to_string(place);
    return out + "/walk" + std::string(2 - digits.size(), '0') + digits + ".png";
}

// The pixels of every frame's picture; empty for one that is missing.
std::vector<std::vector<std::uint8_t>> Pixels(const std::string& out) {
    std::vector<std::vector<std::uint8_t>> pixels;
    for (std::size_t place = 1; place <= kFrames; ++place) {
        const auto png =
            fs::exists(Picture(out, place)) ? test::ReadPng(test::ReadFile(Picture(out, place))) : std::nullopt;
        // A missing or unreadable picture still takes its slot, so that two results are compared
        // frame by frame and a gap shows as a difference.
        pixels.push_back(png ? png->rgb : std::vector<std::uint8_t>());
    }
    return pixels;
}

// Needed between runs because a frame whose picture is there already is not rendered again.
// Removing a file that does not exist is no error.
void RemovePictures(const std::string& out) {
    for (std::size_t place = 1; place <= kFrames; ++place) fs::remove(Picture(out, place));
}

// The clip rendered here without --hosts, its pictures the ones every host must give.
struct RenderedClip {
    // Declared first because frames is initialised from a path inside it, and members are
    // initialised in the order of declaration.
    test::TempDir dir;
    std::vector<std::string> frames;
    std::vector<std::vector<std::uint8_t>> pixels;
    std::string out;
    RenderedClip() : frames(tools::WriteWalkingClip(KESTRIN_SAMPLES, dir.File("in"), kFrames, 0.08)) {
        out = dir.File("out");
        // Only EXPECT works here, as the ASSERT macros return from the function, which a
        // constructor does not allow.
        const test::CliRun run = test::RunCli(Arguments(frames, out, {"-q"}));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        pixels = Pixels(out);
        // The scene files stay in the folder and only the pictures go, so the run with --hosts has
        // every frame to render.
        RemovePictures(out);
    }
};

TEST(CliHostsTest, ThisMachineAndTheLoopbackHostRenderTheLocalPicturesAndASecondRunNothing) {
    KESTRIN_REQUIRE_LOOPBACK_HOST(host);
    RenderedClip clip;
    // Without this, a local render that made no pictures would equal a remote one that made none
    // either.
    ASSERT_FALSE(clip.pixels.front().empty());
    // In GNU parallel a colon stands for the local machine, so the first round needs no ssh and
    // the second goes through it.
    for (const char* hosts : {":\n", "kestrin-loop\n"}) {
        const test::CliRun run = test::RunCli(Arguments(clip.frames, clip.out, {"--hosts", host.Hosts(hosts)}));
        ASSERT_EQ(run.exitCode, 0) << hosts << run.output;
        EXPECT_TRUE(test::Contains(run.output, "frame 24/24 (walk")) << run.output;
        EXPECT_EQ(Pixels(clip.out), clip.pixels) << hosts;
        // Each picture was put in place whole: no temporary of a job is left beside them.
        for (const auto& entry : fs::directory_iterator(clip.out))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
        // The same command once more, with the pictures in place: it has to report that nothing is
        // left to do and start no frame.
        const test::CliRun again = test::RunCli(Arguments(clip.frames, clip.out, {"--hosts", host.Hosts(hosts)}));
        ASSERT_EQ(again.exitCode, 0) << again.output;
        EXPECT_TRUE(test::Contains(again.output, "walk.pov: every frame is rendered already"));
        EXPECT_FALSE(test::Contains(again.output, "frame 1/"));
        // Gives the next host an empty start; otherwise its frames would count as rendered
        // already.
        RemovePictures(clip.out);
    }
}

TEST(CliHostsTest, AHostThatCannotBeReachedIsNamedAndItsFramesAreRenderedElsewhere) {
    KESTRIN_REQUIRE_LOOPBACK_HOST(host);
    RenderedClip clip;
    // The dead host is listed first and the live one second, so a frame that fails on the first
    // has somewhere to go and the run still ends with 0.
    const test::CliRun run =
        test::RunCli(Arguments(clip.frames, clip.out, {"--hosts", host.Hosts("kestrin-gone\nkestrin-loop\n")}));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(test::Contains(run.output, "warning: host kestrin-gone failed frame")) << run.output;
    EXPECT_TRUE(test::Contains(run.output, "(cannot be reached); rendered elsewhere")) << run.output;
    EXPECT_EQ(Pixels(clip.out), clip.pixels);
}

TEST(CliHostsTest, OverASharedFolderTheLoopbackHostWritesThePicturesInIt) {
    KESTRIN_REQUIRE_LOOPBACK_HOST(host);
    RenderedClip clip;
    const std::vector<std::string> options = {"--hosts", host.Hosts("kestrin-loop\n"), "--shared-folder"};
    const test::CliRun run = test::RunCli(Arguments(clip.frames, clip.out, options));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The progress line names the host, which shows that the pictures were not rendered on this
    // machine.
    EXPECT_TRUE(test::Contains(run.output, "from kestrin-loop)")) << run.output;
    EXPECT_EQ(Pixels(clip.out), clip.pixels);
    const test::CliRun again = test::RunCli(Arguments(clip.frames, clip.out, options));
    EXPECT_TRUE(test::Contains(again.output, "walk.pov: every frame is rendered already")) << again.output;
}

TEST(CliHostsTest, TheTexturesCopiedBesideTheSceneGoToTheHostsToo) {
    KESTRIN_REQUIRE_LOOPBACK_HOST(host);
    test::TempDir dir;
    const std::vector<std::string> frames = tools::WriteWalkingClip(KESTRIN_SAMPLES, dir.File("in"), 2);
    // The reference pictures, rendered without --hosts into a folder of their own.
    const test::CliRun here = test::RunCli(Arguments(frames, dir.File("here"), {"-q", "--copy-textures"}));
    ASSERT_EQ(here.exitCode, 0) << here.output;
    const std::vector<std::string> options = {"-q", "--copy-textures", "--hosts", host.Hosts("kestrin-loop\n")};
    const test::CliRun there = test::RunCli(Arguments(frames, dir.File("there"), options));
    ASSERT_EQ(there.exitCode, 0) << there.output;
    for (const char* picture : {"/walk1.png", "/walk2.png"}) {
        const auto expected = test::ReadPng(test::ReadFile(dir.File("here") + picture));
        const auto rendered = test::ReadPng(test::ReadFile(dir.File("there") + picture));
        ASSERT_TRUE(expected && rendered) << picture;
        EXPECT_EQ(rendered->rgb, expected->rgb) << picture;  // the face's image, not its colour
    }
}

// An image POV-Ray cannot decode reaches the host as the PNG this run converts it to.
TEST(CliHostsTest, TheImagesConvertedForTheRenderGoToTheHostsToo) {
    KESTRIN_REQUIRE_LOOPBACK_HOST(host);
    test::TempDir dir;
    const std::vector<std::string> frames = tools::WriteWalkingClip(KESTRIN_SAMPLES, dir.File("in"), 2);
    std::string library = test::ReadFile(dir.File("in/figure.mtl"));
    // 15 is the length of "map_Kd face.ppm". If the sample library no longer held that text, find
    // would give npos and replace would throw.
    library.replace(library.find("map_Kd face.ppm"), 15, "map_Kd face.bmp");
    test::WriteFile(dir.File("in/figure.mtl"), library);
    test::WriteFile(dir.File("in/face.bmp"), test::TinyBmp(124));  // a version-5 header
    const test::CliRun here = test::RunCli(Arguments(frames, dir.File("here"), {"-q", "--copy-textures"}));
    ASSERT_EQ(here.exitCode, 0) << here.output;
    // Runs without --copy-textures, unlike the reference, so the converted image has to reach the
    // host without that option.
    const test::CliRun there =
        test::RunCli(Arguments(frames, dir.File("there"), {"-q", "--hosts", host.Hosts("kestrin-loop\n")}));
    ASSERT_EQ(there.exitCode, 0) << there.output;
    for (const char* picture : {"/walk1.png", "/walk2.png"}) {
        const auto expected = test::ReadPng(test::ReadFile(dir.File("here") + picture));
        const auto rendered = test::ReadPng(test::ReadFile(dir.File("there") + picture));
        ASSERT_TRUE(expected && rendered) << picture;
        EXPECT_EQ(rendered->rgb, expected->rgb) << picture;
    }
}

TEST(CliHostsTest, NamesThatAShellWouldReadAreOnlyNames) {
    KESTRIN_REQUIRE_LOOPBACK_HOST(host);
    test::TempDir dir;
    const std::vector<std::string> frames = tools::WriteWalkingClip(KESTRIN_SAMPLES, dir.File("in"), 3);
    // A blank, a quote, a command substitution, parallel's own replacement string {1} and a
    // semicolon in one name. If a shell on the way ran the substitution, a file PWNED would
    // appear.
    const std::string scene = dir.File("out dir/it's $(touch PWNED) {1} ;x.pov");
    const test::CliRun run =
        test::RunCli(Arguments(frames, dir.File("unused"), {"--pov", scene, "--hosts", host.Hosts("kestrin-loop\n")}));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* place : {"1", "2", "3"})
        EXPECT_TRUE(fs::exists(dir.File(std::string("out dir/it's $(touch PWNED) {1} ;x") + place + ".png"))) << place;
    // A command run through ssh starts in the user's home folder, so the file is looked for there
    // as well as in the test's folder.
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
        EXPECT_NE(entry.path().filename(), "PWNED") << entry.path();
    const char* home = std::getenv("HOME");
    EXPECT_FALSE(home != nullptr && fs::exists(fs::path(home) / "PWNED"));
}

TEST(CliHostsTest, FramesNoHostCouldRenderAreNamedWithPovraysError) {
    // The hosts file names only this machine, so neither ssh nor the loopback sshd is required.
    if (!FindOnPath("parallel")) GTEST_SKIP() << "parallel is not installed";
    test::TempDir dir;
    const std::vector<std::string> frames = tools::WriteWalkingClip(KESTRIN_SAMPLES, dir.File("in"), 2);
    // A POV-Ray that fails as one does on a broken scene.
    fs::create_directories(dir.File("bin"));
    test::WriteFile(dir.File("bin/povray"),
                    "#!/bin/sh\necho \"File 'walk.pov' line 4: Parse Error: No matching } in 'object'\" >&2\nexit 1\n");
    fs::permissions(dir.File("bin/povray"), fs::perms::owner_all);
    // Kept as a string because the pointer from getenv may not outlast the setenv that follows.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.File("bin") + ":" + path).c_str(), 1);
    const std::optional<std::string> povray = FindPovray();
    test::WriteFile(dir.File("hosts"), ":\n");
    const test::CliRun run = test::RunCli(Arguments(frames, dir.File("out"), {"--hosts", dir.File("hosts")}));
    ::setenv("PATH", path.c_str(), 1);
    // Comes after PATH is restored, so that skipping does not leave the changed value to later
    // tests.
    if (povray != dir.File("bin/povray")) GTEST_SKIP() << "the build names its own POV-Ray";
    EXPECT_EQ(run.exitCode, 4) << run.output;
    EXPECT_TRUE(test::Contains(run.output, "warning: this machine failed frames 1, 2 (POV-Ray failed); not rendered"));
    EXPECT_TRUE(
        test::Contains(run.output, "walk.pov: frames 1, 2 not rendered: POV-Ray failed: File 'walk.pov' line 4"));
    // A failed frame must not leave a picture, which a later run would take for a finished one.
    for (const auto& entry : fs::directory_iterator(dir.File("out")))
        EXPECT_NE(entry.path().extension(), ".png") << entry.path();
}

TEST(CliHostsTest, AHostsLineThatIsNoLoginOrNoParallelRefusesBeforeAnythingIsWritten) {
    test::TempDir dir;
    const std::vector<std::string> frames = tools::WriteWalkingClip(KESTRIN_SAMPLES, dir.File("in"), 2);
    const std::string hosts = dir.File("hosts");
    test::WriteFile(hosts, ":\nssh -o ProxyCommand=touch\\ x render1\n");
    if (FindOnPath("parallel")) {
        const test::CliRun run = test::RunCli(Arguments(frames, dir.File("out"), {"--hosts", hosts}));
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_TRUE(test::Contains(run.output, hosts + ", line 2: not a login")) << run.output;
    }
    // PATH is then set to a folder that was never made, so no program can be found through it.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", dir.File("empty").c_str(), 1);
    // The hosts file still has its bad line, yet the run ends with 4 and not 1: the missing
    // parallel is reported ahead of it.
    const test::CliRun run = test::RunCli(Arguments(frames, dir.File("out"), {"--hosts", hosts}));
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(run.exitCode, 4) << run.output;
    EXPECT_TRUE(test::Contains(run.output, "GNU parallel, which is not installed (Debian package parallel)"));
    // Checked after both refused runs, as they share the output folder.
    EXPECT_FALSE(fs::exists(dir.File("out/walk.pov")));

    // A single model without --animation and --render is refused for the option itself, not for
    // the content of the hosts file.
    const test::CliRun still = test::RunCli({"--hosts", hosts, frames[0]});
    EXPECT_EQ(still.exitCode, 1);
    EXPECT_TRUE(test::Contains(still.output, "--hosts renders the frames of --animation --render")) << still.output;
}

}  // namespace
}  // namespace kestrin
