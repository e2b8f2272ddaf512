#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrin {

// What ReadImageHeader needs of a file: a TIFF's first directory may lie anywhere, but writers put
// it near the start. A shorter file gives all it has.
inline constexpr std::size_t kImageHeaderBytes = 65536;

struct ImageHeader {
    // "PNG", "JPEG", "GIF", "TGA", "BMP", "TIFF", "PPM", "HDR", "EXR", "IFF", and the formats POV-Ray
    // lacks: "PSD", "PBM", "PAM", "PFM", "WebP"; empty when the content is none of them.
    std::string_view format;
    // Why POV-Ray 3.7 cannot decode the picture ("BMP with a version-5 header"); empty when it can
    // or when the format is unknown.
    std::string problem;
    // A problem the image converter can mend (it decodes the image and writes a PNG).
    bool convertible = false;
};

// Judged by the bytes alone (at most kImageHeaderBytes of the file's start) and the file's size.
// Measured with POV-Ray 3.7.0.10: a BMP header larger than the 40 bytes of version 3 (version 4
// and 5, as image editors write them) is read as if it were 40 bytes long, so the picture comes out
// wrong or the render stops; bit-field colour masks, 16-bit pixels and top-down rows stop it; a
// TIFF of floating-point samples aborts it; PBM, PAM, PFM and PSD it has no reader for.
ImageHeader ReadImageHeader(std::string_view head, std::uint64_t fileSize);

}  // namespace kestrin
