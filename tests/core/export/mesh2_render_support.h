#pragma once

// POV-Ray renders of the writers' files as pixels, for comparing two renders of one model.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"
#include "text/numbers.h"

extern char** environ;

namespace kestrin::test {

inline std::string PovrayPath() {
    const std::string path = KESTRIN_POVRAY_EXECUTABLE;
    if (path.empty() || path.ends_with("-NOTFOUND")) return {};
    return path;
}

// Skips the test where POV-Ray is missing, except in CI, where its absence is a failure.
#define KESTRIN_REQUIRE_POVRAY()                                                        \
    do {                                                                                \
        if (::kestrin::test::PovrayPath().empty()) {                                    \
            const char* ci = std::getenv("CI");                                         \
            if (ci != nullptr && std::string_view(ci) == "true") FAIL() << "POV-Ray is not installed"; \
            GTEST_SKIP() << "POV-Ray is not installed";                                 \
        }                                                                               \
    } while (false)

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, rows from the top
};

struct Render {
    int exitCode = -1;
    std::string output;  // what POV-Ray printed
    Image image;
    // POV-Ray 3.7 calls its missing-gamma warning a "Possible Parse Error".
    bool Parsed() const {
        std::size_t errors = 0;
        for (std::size_t at = output.find("Parse Error"); at != std::string::npos; at = output.find("Parse Error", at + 1)) {
            ++errors;
        }
        std::size_t possible = 0;
        for (std::size_t at = output.find("Possible Parse Error"); at != std::string::npos;
             at = output.find("Possible Parse Error", at + 1)) {
            ++possible;
        }
        return exitCode == 0 && !image.rgb.empty() && errors == possible;
    }
    bool Warned() const { return output.find("Parse Warning") != std::string::npos || output.find("Possible Parse Error") != std::string::npos; }
};

// Binary PPM as POV-Ray's +FP writes it: "P6", comment lines, width, height, 255, pixels.
inline Image ReadPpm(const std::string& bytes) {
    Image image;
    std::size_t at = 0;
    int fields[4] = {0, 0, 0, 0};
    for (int field = 0; field < 4; ++field) {
        for (;;) {
            while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\n' || bytes[at] == '\r' || bytes[at] == '\t')) ++at;
            if (at < bytes.size() && bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n') ++at;
                continue;
            }
            break;
        }
        if (field == 0) {
            if (bytes.compare(at, 2, "P6") != 0) return {};
            at += 2;
            continue;
        }
        const ParsedInteger number = ParseInteger(std::string_view(bytes).substr(at, 12));
        if (number.length == 0) return {};
        fields[field] = static_cast<int>(number.value);
        at += number.length;
    }
    ++at;  // the one blank after 255
    image.width = fields[1];
    image.height = fields[2];
    const std::size_t size = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3;
    if (fields[3] != 255 || bytes.size() < at + size) return {};
    image.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    return image;
}

// povray run in the scene's folder, as a user renders it; no anti-aliasing, so pixels compare.
inline Render RenderScene(const std::string& folder, const std::string& sceneName, int width, int height,
                          const std::vector<std::string>& extra = {}) {
    Render result;
    const std::string executable = PovrayPath();
    const std::string outputLog = folder + "/povray-output.txt";
    const std::string imagePath = folder + "/render.ppm";
    std::string widthOption = "+W", heightOption = "+H";
    AppendInteger(widthOption, width);
    AppendInteger(heightOption, height);
    std::vector<std::string> arguments{executable, "+I" + sceneName, widthOption, heightOption, "-D", "-V", "-A",
                                       "+FP", "+O" + imagePath};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    const int spawnError = posix_spawn(&child, executable.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0) {
        result.output = "cannot start " + executable + ": " + std::strerror(spawnError);
        return result;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) break;
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.output = ReadFile(outputLog);
    if (result.exitCode == 0) result.image = ReadPpm(ReadFile(imagePath));
    return result;
}

struct ImageDifference {
    int largest = 0;                // over all channels
    double differingFraction = 0;   // of the pixels, those with any channel off by more than 2
};

inline ImageDifference Compare(const Image& a, const Image& b) {
    ImageDifference difference;
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size() || a.rgb.empty()) {
        difference.largest = 256;
        difference.differingFraction = 1;
        return difference;
    }
    std::size_t differing = 0;
    for (std::size_t pixel = 0; pixel < a.rgb.size(); pixel += 3) {
        int worst = 0;
        for (std::size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int{a.rgb[pixel + c]} - int{b.rgb[pixel + c]}));
        difference.largest = std::max(difference.largest, worst);
        if (worst > 2) ++differing;
    }
    difference.differingFraction = static_cast<double>(differing) / static_cast<double>(a.rgb.size() / 3);
    return difference;
}

}  // namespace kestrin::test
