#include "core/textures/image_content.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrin {
namespace {

// An 18-byte TGA header: true colour, 2x2, 24 bits, and room for its pixels.
std::string TgaHeader(unsigned char mapType, unsigned char imageType, unsigned char bits) {
    std::string header(18, '\0');
    header[1] = static_cast<char>(mapType);
    header[2] = static_cast<char>(imageType);
    header[12] = 2;
    header[14] = 2;
    header[16] = static_cast<char>(bits);
    return header;
}

TEST(ImageContent, TellsTheFormatsPovrayReadsFromTheirFirstBytes) {
    const struct {
        std::string head;
        std::uint64_t size;
        const char* format;  // "" for no image
        // clang-format off
    } cases[] = {
        {"\x89PNG\r\n\x1a\n rest", 100, "PNG"},
        {"\xFF\xD8\xFF\xE0 JFIF", 100, "JPEG"},
        {"GIF89a....", 100, "GIF"},
        {"GIF87a....", 100, "GIF"},
        {std::string("BM\0\0\0\0\0\0\0\0\0\0\0\0\x28\0\0\0", 18), 100, "BMP"},
        {std::string("BM\0\0\0\0\0\0\0\0\0\0\0\0\x07\0\0\0", 18), 100, ""},  // no header of that size
        {"P6\n2 2\n255\n", 100, "PPM"},
        {"P5 2 2 255 ", 100, "PPM"},
        {"P4\n", 100, ""},  // a bitmap: neither reader takes it
        {std::string("II*\0", 4), 100, "TIFF"},
        {std::string("MM\0*", 4), 100, "TIFF"},
        {std::string("FORM\0\0\0\x10ILBM", 12), 100, "IFF"},
        {std::string("FORM\0\0\0\x10""AIFF", 12), 100, ""},
        {"#?RADIANCE\n", 100, "HDR"},
        {"\x76\x2F\x31\x01\x02", 100, "EXR"},
        {TgaHeader(0, 2, 24), 18 + 12, "TGA"},
        {TgaHeader(0, 10, 32), 40, "TGA"},
        {TgaHeader(0, 2, 24), 18, ""},   // no room for a pixel
        {TgaHeader(0, 2, 7), 100, ""},   // no such depth
        {TgaHeader(0, 1, 8), 100, ""},   // colour-mapped without a map
        {TgaHeader(2, 2, 24), 100, ""},  // no such map type
        {TgaHeader(0, 5, 24), 100, ""},  // no such image type
        {"-----BEGIN OPENSSH PRIVATE KEY-----\n", 400, ""},
        {"\x7F" "ELF\x02\x01\x01", 4000, ""},
        {"# a shell history\nls\n", 20, ""},
        {"", 0, ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        EXPECT_EQ(ImageFormatOf(c.head.substr(0, kImageHeadBytes), c.size), c.format);
    }
}

}  // namespace
}  // namespace kestrin
