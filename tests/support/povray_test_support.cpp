/*
 * Finds and runs POV-Ray for the tests, and makes the tiny image files they feed it. A run starts
 * the program directly, without a shell, with its output going to a log file in the scene's folder
 * that is read back once the child has ended. The image makers put headers together byte by byte,
 * so the results need no image files on disk; only the JPEG goes through stb_image_write.
 */
#include "support/povray_test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/render/povray_runner.h"
#include "support/test_support.h"

// Passed to posix_spawn so the child gets the test's own environment.
extern char** environ;

namespace kestrin::test {

// CMake's find_program leaves a value ending in -NOTFOUND when it finds nothing, so that counts as
// no path.
std::string TestPovray() {
    const std::string built = KESTRIN_POVRAY_EXECUTABLE;
    if (!built.empty() && !built.ends_with("-NOTFOUND")) return built;
    return FindPovray().value_or("");
}

// folder should be an absolute path: the child opens the log after changing into folder, while the
// parent reads it from its own working directory.
PovrayRun RunPovrayIn(const std::string& folder, const std::vector<std::string>& options) {
    PovrayRun run;
    const std::string executable = TestPovray();
    const std::string outputLog = folder + "/povray-output.txt";
    std::vector<std::string> arguments{executable};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::vector<char*> argv;
    // argv points into the strings of arguments, so that vector must not change until the spawn is
    // done.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in the order they were added: the folder first, then the log,
    // and standard error last as a copy of the already redirected standard output. Sharing one
    // open file keeps the two from overwriting each other.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    const int spawnError = posix_spawn(&child, executable.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number instead of setting errno. exitCode stays -1 here.
    if (spawnError != 0) {
        run.output = "cannot start " + executable + ": " + std::strerror(spawnError);
        return run;
    }
    int status = 0;
    // A signal to the test process can interrupt the wait; the child is still running then, so
    // wait again.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) break;
    }
    // A child ended by a signal is told as a shell would: signal 11 gives 139.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.output = ReadFile(outputLog);
    return run;
}

void WriteTinyPpm(const std::string& path, std::string_view rgbPixels) {
    WriteFile(path, "P6\n2 2\n255\n" + std::string(rgbPixels));
}

// The header's numbers are little-endian, so setting the low byte is enough for a size of 2. Byte
// 17 stays 0, which in TGA means the rows start at the bottom.
void WriteTinyTga(const std::string& path, std::string_view bgrPixels) {
    std::string bytes(18, '\0');
    bytes[2] = 2;   // uncompressed true colour
    bytes[12] = 2;  // width
    bytes[14] = 2;  // height
    bytes[16] = 24;
    WriteFile(path, bytes + std::string(bgrPixels));
}

namespace {

// Lowest byte first: 54 in four bytes is 36 00 00 00 in hex. bytes must be at most 4, the width of
// value.
void AppendLittle(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Callback for stb_image_write, which hands over the file in pieces; context is the string that
// collects them.
void AppendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

std::string SolidJpeg(unsigned char red, unsigned char green, unsigned char blue) {
    std::string pixels;
    for (int i = 0; i < 64; ++i) pixels += {static_cast<char>(red), static_cast<char>(green), static_cast<char>(blue)};
    std::string bytes;
    stbi_write_jpg_to_func(AppendBytes, &bytes, 8, 8, 3, pixels.data(), 95);
    return bytes;
}

std::string TinyBmp(std::uint32_t infoSize, std::string_view rgbPixels) {
    // Rows from the bottom, BGR, each padded to four bytes.
    std::string rows;
    // Row 1 starts at byte 6 of rgbPixels. Two pixels take 6 bytes, so 2 bytes of padding make
    // each row 8 and the pixel data 16.
    for (int row = 1; row >= 0; --row) {
        for (int column = 0; column < 2; ++column) {
            const std::string_view pixel = rgbPixels.substr(static_cast<std::size_t>(3 * (2 * row + column)), 3);
            rows += {pixel[2], pixel[1], pixel[0]};
        }
        rows.append(2, '\0');
    }
    std::string info;
    AppendLittle(info, infoSize, 4);
    AppendLittle(info, 2, 4);  // width
    AppendLittle(info, 2, 4);  // height
    AppendLittle(info, 1, 2);  // planes
    AppendLittle(info, 24, 2);
    AppendLittle(info, 0, 4);  // no compression
    AppendLittle(info, static_cast<std::uint32_t>(rows.size()), 4);
    // The fields so far take 24 bytes; the rest of the header is zeros. infoSize must not be below
    // 24, or the resize would cut fields off.
    info.resize(infoSize, '\0');
    // The pixels follow the 14-byte file header and the information header: with infoSize 40 they
    // start at 54 and the file has 70 bytes.
    const auto offset = static_cast<std::uint32_t>(14 + info.size());
    std::string bytes = "BM";
    AppendLittle(bytes, offset + static_cast<std::uint32_t>(rows.size()), 4);
    AppendLittle(bytes, 0, 4);
    AppendLittle(bytes, offset, 4);
    return bytes + info + rows;
}

std::string TinyPsd(std::string_view rgbPixels) {
    // Version 1, three channels, 2x2, 8 bits, RGB; no colour data, resources or layers; raw planes.
    std::string bytes("8BPS\0\x01\0\0\0\0\0\0\0\x03\0\0\0\x02\0\0\0\x02\0\x08\0\x03", 26);
    // The lengths of the three empty sections, four bytes each.
    bytes.append(4 + 4 + 4, '\0');
    bytes.append(2, '\0');  // raw
    // PSD stores whole channels one after another, so red takes bytes 0, 3, 6, 9 of rgbPixels and
    // green 1, 4, 7, 10.
    for (std::size_t channel = 0; channel < 3; ++channel) {
        for (std::size_t pixel = 0; pixel < 4; ++pixel) bytes.push_back(rgbPixels[3 * pixel + channel]);
    }
    return bytes;
}

}  // namespace kestrin::test
