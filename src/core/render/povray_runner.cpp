#include "render/povray_runner.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

extern char** environ;

namespace kestrin {

#ifndef KESTRIN_POVRAY
#define KESTRIN_POVRAY ""
#endif

namespace {

bool IsExecutable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

}  // namespace

std::optional<std::string> FindPovray() {
    const std::string configured = KESTRIN_POVRAY;
    if (!configured.empty() && IsExecutable(configured)) return configured;
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::string_view rest = path;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        if (!folder.empty()) {
            const std::string candidate = std::string(folder) + "/povray";
            if (IsExecutable(candidate)) return candidate;
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

RenderResult RenderScene(const std::string& povrayExecutable, const RenderRequest& request) {
    RenderResult result;
    std::vector<std::string> arguments = {
        povrayExecutable,
        "+I" + request.sceneFile,
        "+O" + request.imageFile,
        "+FN",
        "+W" + std::to_string(request.width),
        "+H" + std::to_string(request.height),
        "-D",   // no display window
        "-P",   // no pause at the end
        "+A0.3",
        "-GS",  // keep the statistics out of the output
        "-GR",
    };
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        result.output = "Cannot run POV-Ray: no pipe";
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!request.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, request.folder.c_str());
    pid_t child = 0;
    const int spawnError = ::posix_spawn(&child, povrayExecutable.c_str(), &actions, nullptr, argv.data(), ::environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawnError != 0) {
        ::close(pipeEnds[0]);
        result.output = "Cannot run POV-Ray (" + povrayExecutable + ")";
        return result;
    }
    result.started = true;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (count > 0) {
            result.output.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::string PovrayErrorSummary(const std::string& output) {
    std::string_view rest = output;
    std::string location;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // POV-Ray names the file and line on the line before its error text.
        if (line.find(" Line ") != std::string_view::npos && line.find("File '") != std::string_view::npos) {
            location = std::string(line);
        }
        if (line.find("Parse Error") != std::string_view::npos || line.find("Fatal error") != std::string_view::npos ||
            line.find("Possible Parse Error") != std::string_view::npos) {
            return location.empty() ? std::string(line) : location + ": " + std::string(line);
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return {};
}

}  // namespace kestrin
