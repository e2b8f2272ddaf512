#pragma once

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace kestrin::test {

// The POV-Ray the tests render with: the one the build found, else one on PATH; empty when none.
std::string TestPovray();

// Skips where POV-Ray is missing, except in CI, where its absence is a failure.
#define KESTRIN_REQUIRE_POVRAY(variable)                                                 \
    [[maybe_unused]] const std::string variable = ::kestrin::test::TestPovray();         \
    if (variable.empty()) {                                                              \
        const char* ci = std::getenv("CI");                                              \
        if (ci != nullptr && std::string_view(ci) == "true") FAIL() << "no POV-Ray";     \
        GTEST_SKIP() << "POV-Ray is not installed";                                      \
    }

struct PovrayRun {
    int exitCode = -1;
    std::string output;  // standard output and error together
};

// POV-Ray run in folder, as a user renders a scene there, with these options after the program.
PovrayRun RunPovrayIn(const std::string& folder, const std::vector<std::string>& options);

}  // namespace kestrin::test
