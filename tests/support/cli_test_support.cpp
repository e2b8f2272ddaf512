/*
 * Runs the command-line program as a child process and returns its output and exit code. File
 * actions wire the child's standard streams, then the parent reads the output pipe to its end
 * before reaping the child. If the output pipe or the spawn fails, the error text goes into the
 * output and the exit code stays as constructed.
 */
#include "support/cli_test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace kestrin::test {

CliRun RunCli(const std::vector<std::string>& arguments, const char* stdoutFile, bool pipedInput) {
    std::vector<std::string> all = {KESTRIN_CLI_EXECUTABLE};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers reach into the strings of all, so it must not change until the spawn is done.
    for (auto& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    CliRun run;
    int ends[2];
    if (::pipe(ends) != 0) {
        run.output = std::string("pipe: ") + std::strerror(errno);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFile != nullptr) {
        // Without O_CREAT the file must already exist; the pipe then carries standard error alone.
        posix_spawn_file_actions_addopen(&actions, 1, stdoutFile, O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    }
    posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    int input[2] = {-1, -1};
    if (pipedInput && ::pipe(input) == 0) {
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_addclose(&actions, input[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", 0, 0);
    }
    pid_t child = 0;
    const int spawnError = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    // The child reads an empty pipe: its end of file comes once the child's copy is all that is left.
    for (const int end : input) {
        if (end >= 0) ::close(end);
    }
    if (spawnError != 0) {
        ::close(ends[0]);
        run.output = std::string("cannot start kestrin-cli: ") + std::strerror(spawnError);
        return run;
    }
    char buffer[4096];
    // Reading comes before waitpid: a child that fills the pipe would block, and the wait would
    // never end.
    for (ssize_t count; (count = ::read(ends[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, count);
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by signal 9 gives 137, as in a shell.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

}  // namespace kestrin::test
