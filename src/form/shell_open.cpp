/*
 * Launches other programs without a shell and reports facts about the running one. ShellOpen goes
 * through StartDetached, which builds on StartProgram and adds the reaping of the child.
 */
#include "form/shell_open.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <thread>

extern char** environ;

namespace kestrin {

std::optional<pid_t> StartProgram(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // Two extra slots: the program name in front and the null pointer that ends the array.
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    // The pointers borrow from the strings, which outlive the spawn call; the casts only satisfy
    // its signature.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;
    return pid;
}

std::optional<pid_t> StartDetached(const std::string& program, const std::vector<std::string>& args) {
    const std::optional<pid_t> pid = StartProgram(program, args);
    if (!pid) return std::nullopt;
    try {
        // The id is captured by value because the thread outlives this call; a wait interrupted by
        // a signal is retried.
        std::thread([child = *pid] {
            while (waitpid(child, nullptr, 0) == -1 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: wait here rather than leave a zombie.
        while (waitpid(*pid, nullptr, 0) == -1 && errno == EINTR) {
        }
    }
    // The child may already be reaped by now, so callers must not wait on this id themselves.
    return pid;
}

void ShellOpen(const std::string& target) { StartDetached("xdg-open", {target}); }

std::string ReadVersionString() { return KESTRIN_VERSION; }
std::string WebPageAddress() { return KESTRIN_WEB_PAGE; }
std::string ContactEmail() { return KESTRIN_CONTACT_EMAIL; }

std::string OwnExecutablePath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

}  // namespace kestrin
