#pragma once

#include <string>
#include <vector>

namespace kestrin::test {

struct CliRun {
    int exitCode = -1;
    std::string output;  // standard output and error together
};

// The built kestrin-cli run with these arguments, as a user runs it, without a shell. Standard
// output goes to stdoutFile when one is named, else with standard error into the result. Standard
// input is /dev/null, or with pipedInput an empty pipe.
CliRun RunCli(const std::vector<std::string>& arguments, const char* stdoutFile = nullptr, bool pipedInput = false);

}  // namespace kestrin::test
