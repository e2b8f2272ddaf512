#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace kestrin::test {

// The POV-Ray the tests render with: the one the build found, else one on PATH; empty when none.
std::string TestPovray();

// Skips where POV-Ray is missing, except in CI, where its absence is a failure.
#define KESTRIN_REQUIRE_POVRAY(variable)                                             \
    [[maybe_unused]] const std::string variable = ::kestrin::test::TestPovray();     \
    if (variable.empty()) {                                                          \
        const char* ci = std::getenv("CI");                                          \
        if (ci != nullptr && std::string_view(ci) == "true") FAIL() << "no POV-Ray"; \
        GTEST_SKIP() << "POV-Ray is not installed";                                  \
    }

struct PovrayRun {
    int exitCode = -1;
    std::string output;  // standard output and error together
};

// POV-Ray run in folder, as a user renders a scene there, with these options after the program.
PovrayRun RunPovrayIn(const std::string& folder, const std::vector<std::string>& options);

// Images in the smallest forms POV-Ray reads, 2x2 pixels: a binary PPM of four RGB pixels and an
// uncompressed 24-bit TGA of four BGR pixels (12 bytes each; by default of four colours).
inline constexpr std::string_view kTinyRgbPixels{"\xC8\x78\x64\x20\x40\xE0\xFF\xFF\xFF\x00\x00\x00", 12};
inline constexpr std::string_view kTinyBgrPixels{"\x10\x80\xF0\x80\x80\x80\x00\xFF\x00\xFF\x00\x00", 12};
void WriteTinyPpm(const std::string& path, std::string_view rgbPixels = kTinyRgbPixels);
void WriteTinyTga(const std::string& path, std::string_view bgrPixels = kTinyBgrPixels);
// The same four RGB pixels (rows from the top) as a 24-bit BMP with an information header of
// infoSize bytes (40 for version 3, 108 for 4, 124 for 5, as image editors write it), and as a
// PSD of three 8-bit channels, which POV-Ray has no reader for.
std::string TinyBmp(std::uint32_t infoSize, std::string_view rgbPixels = kTinyRgbPixels);
std::string TinyPsd(std::string_view rgbPixels = kTinyRgbPixels);
// An 8x8 JPEG of one colour (lossy, so a colour and not a pattern).
std::string SolidJpeg(unsigned char red, unsigned char green, unsigned char blue);

}  // namespace kestrin::test
