#pragma once

#include <string>
#include <vector>

namespace kestrin::test {

struct CliRun {
    int exitCode = -1;
    std::string output;  // standard output and error together
};

// The built kestrin-cli run with these arguments, as a user runs it, without a shell.
CliRun RunCli(const std::vector<std::string>& arguments);

}  // namespace kestrin::test
