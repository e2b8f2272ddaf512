#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace kestrin {

// Starts program, looked up in PATH, with args passed as they are: no shell sees them, so blanks,
// quotes and semicolons in a path are safe. Does not wait. The process id, or nothing when it could
// not be started. The caller reaps it.
std::optional<pid_t> StartProgram(const std::string& program, const std::vector<std::string>& args);

// StartProgram, with a detached waiter that reaps the child so no zombie is left behind.
std::optional<pid_t> StartDetached(const std::string& program, const std::vector<std::string>& args);

// Hands a file, web address or mailto: link to the desktop's opener (xdg-open). Whether anything
// opens is not checked: a missing help file or browser is silent.
void ShellOpen(const std::string& target);

// The version of this build.
std::string ReadVersionString();
// The author's addresses shown on the Help / About page; build settings.
std::string WebPageAddress();
std::string ContactEmail();

// Full path of the running program (empty when the system does not say).
std::string OwnExecutablePath();

}  // namespace kestrin
