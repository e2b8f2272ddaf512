#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestrin {

// The first bytes ImageFormatOf needs; a shorter file gives all it has.
inline constexpr std::size_t kImageHeadBytes = 32;

// The image format a file's content is, judged by its first bytes and its size: one of the formats
// POV-Ray reads for an image map ("PNG", "JPEG", "GIF", "BMP", "PPM", "TIFF", "IFF", "HDR", "EXR",
// "TGA"), whatever the file is called; empty for anything else. TGA has no magic bytes: its header
// fields must hold values a TGA writer writes, and the file must be long enough for them.
std::string_view ImageFormatOf(std::string_view head, std::uint64_t fileSize);

}  // namespace kestrin
