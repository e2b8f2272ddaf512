// The image-header reader: any bytes as the start of a file of a size taken from the input. The
// reader must not read past what it is given, and must judge the same however much more of the file
// it is given beyond its limit.
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/textures/image_content.h"
#include "core/textures/image_header.h"
#include "fuzz_files.h"

namespace {

constexpr std::array<std::string_view, 15> kFormats{"",    "PNG", "JPEG", "GIF", "TGA", "BMP", "TIFF", "PPM",
                                                    "HDR", "EXR", "IFF",  "PSD", "PBM", "PAM", "PFM"};

bool Known(std::string_view format) {
    if (format == "WebP") return true;
    for (std::string_view known : kFormats) {
        if (known == format) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = kestrin::fuzz::AsText(data, size);
    // The claimed file size: the input's own, or larger as a file cut at the reader's limit is.
    const std::uint64_t fileSize = size + (size > 0 ? static_cast<std::uint64_t>(data[size - 1]) * 4096 : 0);
    // A copy of its own size, so a read past the end is the sanitizer's to see.
    const std::string head(input);
    const kestrin::ImageHeader header = kestrin::ReadImageHeader(head, fileSize);
    if (!Known(header.format)) std::abort();
    if (!header.problem.empty() && header.format.empty()) std::abort();
    if (header.convertible && header.problem.empty()) std::abort();
    // Every format POV-Ray reads by its first bytes is one the reader knows too.
    const std::string_view readable = kestrin::ImageFormatOf(head.substr(0, kestrin::kImageHeadBytes), fileSize);
    if (!readable.empty() && header.format.empty() && readable != "TGA") std::abort();
    if (size > kestrin::kImageHeaderBytes) {
        const kestrin::ImageHeader cut = kestrin::ReadImageHeader(head.substr(0, kestrin::kImageHeaderBytes), fileSize);
        if (cut.format != header.format || cut.problem != header.problem) std::abort();
    }
    return 0;
}
