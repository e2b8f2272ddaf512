/*
 * Starts POV-Ray in a child process and chooses the INI file for it. SpawnPovray builds all
 * strings and pointer arrays before the fork, so that RunChild has nothing left to allocate. Two
 * pipes join the processes: one becomes the child's output and goes to the caller, the other
 * carries an errno back if the start fails. SpawnPovray returns only after that second pipe has
 * delivered an error or closed, so a program that cannot be run is reported at once.
 */
#include "core/render/povray_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/text/kestrin_error.h"

extern char** environ;

namespace kestrin {
namespace {

// Builds the null-terminated array execve expects. The pointers lead into texts, which must
// neither change nor go away while they are used; even moving a short string would leave its
// pointer dangling.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// This program's environment with the given entries in place of their names.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& overrides) {
    std::vector<std::string> entries;
    // environ itself can be null, for example after clearenv.
    for (char** entry = ::environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        // The name keeps its "=", so an override of HOMEPAGE does not replace HOME.
        const std::string_view name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& override : overrides) replaced = replaced || override.starts_with(name);
        if (!replaced) entries.emplace_back(text);
    }
    entries.insert(entries.end(), overrides.begin(), overrides.end());
    return entries;
}

// What RunChild needs, gathered before the fork. The pointers borrow from SpawnPovray's locals and
// argument, which the child finds in its own copy of the memory.
struct ChildSetup {
    pid_t parent;
    int output;       // becomes standard output and error
    int errorReport;  // the errno of a failed chdir or exec goes here
    const char* folder;
    const char* executable;
    char* const* argv;
    char* const* envp;
    bool ownProcessGroup;
};

// Between fork and exec only async-signal-safe calls: the parent may have other threads.
[[noreturn]] void RunChild(const ChildSetup& setup) {
    if (setup.ownProcessGroup) ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent died before the line above: nobody would stop this render.
    if (::getppid() != setup.parent) ::_exit(127);
    ::signal(SIGXFSZ, SIG_DFL);
    // dup2 onto itself would keep close-on-exec, where this program started without standard output.
    const int output = setup.output > STDERR_FILENO ? setup.output : ::fcntl(setup.output, F_DUPFD_CLOEXEC, 3);
    ::dup2(output, STDOUT_FILENO);
    ::dup2(output, STDERR_FILENO);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0 && null != STDIN_FILENO) ::dup2(null, STDIN_FILENO);
    if (*setup.folder == '\0' || ::chdir(setup.folder) == 0) ::execve(setup.executable, setup.argv, setup.envp);
    // Reached only when chdir or execve has failed, since a successful execve does not return.
    // errno is saved before write can change it.
    const int error = errno;
    [[maybe_unused]] const ssize_t ignored = ::write(setup.errorReport, &error, sizeof error);
    ::_exit(127);
}

// The errno the child reported, 0 once it has run the program.
int ChildError(int errorReport) {
    int error = 0;
    ssize_t count = 0;
    // Waits until the child writes an errno or the pipe's last writing end closes, which a
    // successful exec does through close-on-exec. The parent must have closed its own writing end
    // first, or this read would never end. A signal only restarts it.
    while ((count = ::read(errorReport, &error, sizeof error)) < 0 && errno == EINTR) {
    }
    return count == static_cast<ssize_t>(sizeof error) ? error : 0;
}

bool IsReadableFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), R_OK) == 0;
}

}  // namespace

SpawnedPovray SpawnPovray(const PovraySpawn& spawn) {
    SpawnedPovray spawned;
    std::vector<std::string> arguments{spawn.executable};
    arguments.insert(arguments.end(), spawn.options.begin(), spawn.options.end());
    std::vector<std::string> environment = ChildEnvironment(spawn.environment);
    const std::vector<char*> argv = Pointers(arguments);
    const std::vector<char*> envp = Pointers(environment);

    int output[2];
    int report[2];
    if (::pipe2(output, O_CLOEXEC) != 0) {
        spawned.error = "Cannot run POV-Ray: no pipe";
        return spawned;
    }
    if (::pipe2(report, O_CLOEXEC) != 0) {
        ::close(output[0]);
        ::close(output[1]);
        spawned.error = "Cannot run POV-Ray: no pipe";
        return spawned;
    }
    const ChildSetup setup{::getpid(),
                           output[1],
                           report[1],
                           spawn.folder.c_str(),
                           spawn.executable.c_str(),
                           argv.data(),
                           envp.data(),
                           spawn.ownProcessGroup};
    const pid_t child = ::fork();
    if (child == 0) RunChild(setup);
    // Saved here because the close calls below may overwrite errno.
    const int forkError = errno;
    ::close(output[1]);
    ::close(report[1]);
    const int error = child < 0 ? forkError : ChildError(report[0]);
    ::close(report[0]);
    if (error != 0) {
        ::close(output[0]);
        // A child that reported an error is about to exit and is waited for, so that no zombie
        // stays. After a failed fork there is no child to wait for.
        if (child > 0) {
            while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        spawned.error = "Cannot run POV-Ray (" + spawn.executable + "): " + SystemReason(error);
        if (!spawn.folder.empty()) spawned.error += " (in " + spawn.folder + ")";
        return spawned;
    }
    // From here on the caller owns both the child, which it has to wait for, and the pipe's
    // reading end.
    spawned.pid = child;
    spawned.output = output[0];
    return spawned;
}

std::string PovrayIniFile(const std::string& povrayExecutable, const char* home) {
    std::vector<std::string> candidates;
    if (home != nullptr && *home != '\0') candidates.push_back(std::string(home) + "/.povray/3.7/povray.ini");
    std::error_code ignored;
    // Two steps up from the program: "/opt/pov/bin/povray" gives "/opt/pov". Links are resolved
    // first, so a link elsewhere leads to the folder of the real program.
    const std::filesystem::path prefix =
        std::filesystem::weakly_canonical(povrayExecutable, ignored).parent_path().parent_path();
    if (!prefix.empty() && prefix != "/usr" && prefix != "/") {
        candidates.push_back((prefix / "etc/povray/3.7/povray.ini").string());
    }
    candidates.push_back("/etc/povray/3.7/povray.ini");
    candidates.push_back("/usr/local/etc/povray/3.7/povray.ini");
    // The order of the candidates is their priority: the first readable one wins and the rest are
    // not looked at.
    for (const std::string& candidate : candidates) {
        if (IsReadableFile(candidate)) return candidate;
    }
    return {};
}

}  // namespace kestrin
