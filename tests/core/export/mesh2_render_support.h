#pragma once

// POV-Ray renders of the writers' files as pixels, for comparing two renders of one model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/export_settings.h"
#include "core/text/numbers.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

namespace kestrin::test {

// The small test models seen from above one side, a little closer than the default camera.
inline ExportSettings ObliqueView() {
    ExportSettings settings;
    settings.Camera.Aperture = "35";
    settings.Camera.PositionX = "3";
    settings.Camera.PositionY = "0.3";
    settings.Camera.PositionZ = "0";
    settings.Camera.Rotation = "25";
    settings.Camera.Elevation = "30";
    return settings;
}

// A 2x2 picture, green and wholly clear: a 32-bit TGA, alpha in the fourth byte of each pixel.
inline std::string ClearGreenTga() {
    std::string clear(18, '\0');
    clear[2] = 2;
    clear[12] = 2;
    clear[14] = 2;
    clear[16] = 32;
    clear[17] = 8;
    for (int pixel = 0; pixel < 4; ++pixel) clear += std::string("\x00\xFF\x00\x00", 4);
    return clear;
}

// The four outputs of the model STEM.obj in dir, named as the window proposes them.
inline OutputFileNames OutputNamesIn(const TempDir& dir, const std::string& stem) {
    OutputFileNames names;
    names.obj = dir.File(stem + ".obj");
    names.pov = dir.File(stem + ".pov");
    names.geometryInclude = dir.File(stem + ".inc");
    names.materialInclude = dir.File(stem + "_mat.inc");
    names.udo = dir.File(stem + ".udo");
    return names;
}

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
        for (std::size_t at = output.find("Parse Error"); at != std::string::npos;
             at = output.find("Parse Error", at + 1)) {
            ++errors;
        }
        std::size_t possible = 0;
        for (std::size_t at = output.find("Possible Parse Error"); at != std::string::npos;
             at = output.find("Possible Parse Error", at + 1)) {
            ++possible;
        }
        return exitCode == 0 && !image.rgb.empty() && errors == possible;
    }
    bool Warned() const {
        return output.find("Parse Warning") != std::string::npos ||
               output.find("Possible Parse Error") != std::string::npos;
    }
};

// Binary PPM as POV-Ray's +FP writes it: "P6", comment lines, width, height, 255, pixels.
inline Image ReadPpm(const std::string& bytes) {
    Image image;
    std::size_t at = 0;
    int fields[4] = {0, 0, 0, 0};
    for (int field = 0; field < 4; ++field) {
        for (;;) {
            while (at < bytes.size() &&
                   (bytes[at] == ' ' || bytes[at] == '\n' || bytes[at] == '\r' || bytes[at] == '\t'))
                ++at;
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
    const std::string imagePath = folder + "/render.ppm";
    std::string widthOption = "+W", heightOption = "+H";
    AppendInteger(widthOption, width);
    AppendInteger(heightOption, height);
    std::vector<std::string> options{"+I" + sceneName, widthOption, heightOption, "-D", "-V", "-A", "+FP",
                                     "+O" + imagePath};
    options.insert(options.end(), extra.begin(), extra.end());
    const PovrayRun run = RunPovrayIn(folder, options);
    result.exitCode = run.exitCode;
    result.output = run.output;
    if (result.exitCode == 0) result.image = ReadPpm(ReadFile(imagePath));
    return result;
}

struct ImageDifference {
    int largest = 0;               // over all channels
    double differingFraction = 0;  // of the pixels, those with any channel off by more than 2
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
        for (std::size_t c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int{a.rgb[pixel + c]} - int{b.rgb[pixel + c]}));
        difference.largest = std::max(difference.largest, worst);
        if (worst > 2) ++differing;
    }
    difference.differingFraction = static_cast<double>(differing) / static_cast<double>(a.rgb.size() / 3);
    return difference;
}

}  // namespace kestrin::test
