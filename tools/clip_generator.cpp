/*
 * Builds an animation from one sample figure: the OBJ text is read once, and each frame is that
 * text with the x of its vertices moved by the frame's index times the step. The material library
 * and the image are copied unchanged.
 */
#include "clip_generator.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/text/numbers.h"

namespace kestrin::tools {

namespace fs = std::filesystem;

namespace {

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The figure's text with every vertex's x moved by shift; the other lines as they are.
std::string Shifted(const std::string& obj, double shift) {
    std::string out;
    out.reserve(obj.size());
    std::size_t start = 0;
    while (start < obj.size()) {
        std::size_t end = obj.find('\n', start);
        // The line keeps its '\n'; a last line without one ends with the text, so start moves on
        // either way.
        end = end == std::string::npos ? obj.size() : end + 1;
        const std::string_view line(obj.data() + start, end - start);
        if (line.starts_with("v ")) {
            const std::size_t afterX = line.find(' ', 2);
            const double x = ParseNumberOrZero(line.substr(2, afterX - 2));
            out += "v ";
            AppendNumber(out, x + shift, NumberPattern::kSixDecimals);
            out.append(line.substr(afterX));
        } else {
            out.append(line);
        }
        start = end;
    }
    return out;
}

}  // namespace

std::vector<std::string> WriteWalkingClip(const std::string& samplesFolder, const std::string& folder,
                                          std::size_t frames, double step, const std::string& name) {
    fs::create_directories(folder);
    const fs::path samples(samplesFolder);
    for (const char* file : {"figure.mtl", "face.ppm"}) {
        fs::copy_file(samples / file, fs::path(folder) / file, fs::copy_options::overwrite_existing);
    }
    const std::string obj = ReadWhole(samples / "figure.obj");
    std::vector<std::string> written;
    for (std::size_t i = 0; i < frames; ++i) {
        std::string digits = IntegerText(static_cast<std::int64_t>(i + 1));
        // Pads to four digits, 7 becoming 0007; the test keeps the unsigned 4 - size from wrapping
        // once a number has five.
        digits.insert(0, digits.size() < 4 ? 4 - digits.size() : 0, '0');
        const fs::path path = fs::path(folder) / (name + "_" + digits + ".obj");
        // Shifting the sample rather than the previous frame keeps rounding from adding up: at
        // step 0.05, frame 3 moves by 0.1.
        std::ofstream(path, std::ios::binary) << Shifted(obj, step * static_cast<double>(i));
        written.push_back(path.string());
    }
    return written;
}

}  // namespace kestrin::tools
