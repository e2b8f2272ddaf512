// Judges a first picture against the same scene without its model, for tools/check_first_pictures.sh:
//   kestrin-first-picture PICTURE BACKDROP [SIGNAL_GROUND]
// Prints one tab-separated line: how far the model spans (the larger of its width and height share
// of the picture, in %), the share of the picture it covers (%), whether it touches the picture's
// edge, the backdrop's darkest grey, the darkest twentieth of the model's pixels, and with the scene
// of --ground rendered with its plane painted a signal colour, the share of the model the plane hides.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/numbers.h"
#include "support/png_reader.h"
#include "support/test_support.h"

namespace {

using kestrin::test::PngPicture;

// A pixel belongs to the model when any channel differs from the backdrop by more than this: the
// anti-aliasing and the render's dither stay below it.
constexpr int kDifference = 12;

void Print(std::string_view text, std::FILE* to) {
    std::fwrite(text.data(), 1, text.size(), to);
    std::fputc('\n', to);
}

PngPicture Read(const char* path) {
    std::optional<PngPicture> picture = kestrin::test::ReadPng(kestrin::test::ReadFile(path));
    if (!picture) throw std::runtime_error(std::string(path) + ": not a PNG picture POV-Ray wrote");
    return *picture;
}

std::vector<bool> ModelPixels(const PngPicture& picture, const PngPicture& backdrop) {
    if (picture.width != backdrop.width || picture.height != backdrop.height)
        throw std::runtime_error("the picture and its backdrop differ in size");
    std::vector<bool> model(picture.rgb.size() / 3, false);
    for (std::size_t pixel = 0; pixel < model.size(); ++pixel) {
        for (std::size_t k = 0; k < 3; ++k) {
            const int difference = picture.rgb[pixel * 3 + k] - backdrop.rgb[pixel * 3 + k];
            if (difference > kDifference || -difference > kDifference) model[pixel] = true;
        }
    }
    return model;
}

std::string Percent(double share) { return kestrin::FormatNumber(share * 100, kestrin::NumberPattern::kTwoDecimals); }

std::string Judge(const PngPicture& picture, const PngPicture& backdrop) {
    const std::vector<bool> model = ModelPixels(picture, backdrop);
    int left = picture.width, right = -1, top = picture.height, bottom = -1;
    std::vector<int> brightness;
    int darkest = 255;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::size_t pixel =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x);
            const std::uint8_t* rgb = &picture.rgb[pixel * 3];
            darkest = std::min({darkest, int{backdrop.rgb[pixel * 3]}, int{backdrop.rgb[pixel * 3 + 1]},
                                int{backdrop.rgb[pixel * 3 + 2]}});
            if (!model[pixel]) continue;
            brightness.push_back(std::max({rgb[0], rgb[1], rgb[2]}));
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (brightness.empty()) return "0\t0\tno\t" + kestrin::IntegerText(darkest) + "\t-";
    std::sort(brightness.begin(), brightness.end());
    const double span = std::max(static_cast<double>(right - left + 1) / picture.width,
                                 static_cast<double>(bottom - top + 1) / picture.height);
    const bool edge = left == 0 || top == 0 || right == picture.width - 1 || bottom == picture.height - 1;
    return Percent(span) + "\t" + Percent(static_cast<double>(brightness.size()) / (picture.rgb.size() / 3)) + "\t" +
           (edge ? "yes" : "no") + "\t" + kestrin::IntegerText(darkest) + "\t" +
           kestrin::IntegerText(brightness[brightness.size() / 20]);
}

// A pixel of the ground as the script paints it for this check: a magenta that gives off its own
// light, so no shadow or light changes it.
bool Signal(const std::uint8_t* rgb) { return rgb[0] > 215 && rgb[1] < 40 && rgb[2] > 215; }

// A model pixel whose four neighbours are the model's too: an edge pixel blends the model with
// whatever lies behind it, backdrop or ground, and tells nothing of a cut.
bool Inside(const std::vector<bool>& model, int width, int height, int x, int y) {
    const auto at = [&](int u, int v) {
        return model[static_cast<std::size_t>(v) * static_cast<std::size_t>(width) + static_cast<std::size_t>(u)];
    };
    return x > 0 && y > 0 && x < width - 1 && y < height - 1 && at(x, y) && at(x - 1, y) && at(x + 1, y) &&
           at(x, y - 1) && at(x, y + 1);
}

// The model's inner pixels of the picture that the scene with the signal ground shows as ground.
std::string HiddenShare(const PngPicture& picture, const PngPicture& backdrop, const PngPicture& grounded) {
    if (grounded.rgb.size() != picture.rgb.size()) throw std::runtime_error("the grounded picture differs in size");
    const std::vector<bool> model = ModelPixels(picture, backdrop);
    std::size_t shown = 0;
    std::size_t hidden = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (!Inside(model, picture.width, picture.height, x, y)) continue;
            const std::size_t pixel =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x);
            ++shown;
            if (Signal(&grounded.rgb[pixel * 3]) && !Signal(&picture.rgb[pixel * 3])) ++hidden;
        }
    }
    return shown == 0 ? "-" : Percent(static_cast<double>(hidden) / static_cast<double>(shown));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        Print("usage: kestrin-first-picture PICTURE BACKDROP [SIGNAL_GROUND]", stderr);
        return 1;
    }
    try {
        const PngPicture picture = Read(argv[1]);
        const PngPicture backdrop = Read(argv[2]);
        std::string line = Judge(picture, backdrop);
        if (argc == 4) line += "\t" + HiddenShare(picture, backdrop, Read(argv[3]));
        Print(line, stdout);
    } catch (const std::exception& error) {
        Print(error.what(), stderr);
        return 2;
    }
    return 0;
}
