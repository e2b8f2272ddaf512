#include "core/textures/image_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/povray_test_support.h"

namespace kestrin {
namespace {

void PutLittle(std::string& bytes, std::size_t at, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A 40-byte BMP header with its bits, compression and height changed.
std::string Bmp(std::uint32_t bits, std::uint32_t compression, std::int32_t height = 2) {
    std::string bytes = test::TinyBmp(40);
    PutLittle(bytes, 22, static_cast<std::uint32_t>(height), 4);
    PutLittle(bytes, 28, bits, 2);
    PutLittle(bytes, 30, compression, 4);
    return bytes;
}

// A little-endian TIFF whose first directory holds compression, bits per sample and sample format.
std::string Tiff(std::uint16_t compression, std::uint16_t bits, std::uint16_t sampleFormat) {
    std::string bytes("II*\0\x08\0\0\0", 8);
    bytes += std::string("\x03\0", 2);
    const std::uint16_t fields[3][2] = {{258, bits}, {259, compression}, {339, sampleFormat}};
    for (const auto& field : fields) {
        std::string entry(12, '\0');
        PutLittle(entry, 0, field[0], 2);
        PutLittle(entry, 2, 3, 2);  // SHORT
        PutLittle(entry, 4, 1, 4);
        PutLittle(entry, 8, field[1], 2);
        bytes += entry;
    }
    return bytes + std::string(4, '\0');
}

TEST(ImageHeader, TellsWhatPovrayCannotDecodeAndWhatTheConverterMends) {
    const struct {
        std::string head;
        const char* format;
        const char* problem;  // "" for an image POV-Ray decodes
        bool convertible;
        // clang-format off
    } cases[] = {
        {test::TinyBmp(40), "BMP", "", false},
        {test::TinyBmp(12), "BMP", "", false},
        {test::TinyBmp(108), "BMP", "BMP with a version-4 header", true},
        {test::TinyBmp(124), "BMP", "BMP with a version-5 header", true},
        {test::TinyBmp(56), "BMP", "BMP with a 56-byte header", true},
        {Bmp(32, 3), "BMP", "BMP with bit-field colour masks", true},
        {Bmp(16, 0), "BMP", "16-bit BMP", true},
        {Bmp(24, 0, -2), "BMP", "top-down BMP", true},
        {Bmp(8, 1), "BMP", "", false},  // run-length coded
        {Bmp(24, 4), "BMP", "BMP with compression 4", false},  // a JPEG inside
        {Tiff(1, 8, 1), "TIFF", "", false},
        {Tiff(5, 16, 1), "TIFF", "", false},
        {Tiff(8, 8, 3), "TIFF", "TIFF with floating-point samples", false},
        {Tiff(34712, 8, 1), "TIFF", "TIFF with compression 34712", false},
        {Tiff(1, 32, 1), "TIFF", "TIFF with 32-bit samples", false},
        {std::string("II*\0\xFF\xFF\0\0", 8), "TIFF", "", false},  // its directory lies beyond: POV-Ray judges
        {"P6\n2 2\n255\n", "PPM", "", false},
        {"P2 2 2 255 ", "PPM", "", false},
        {"P4\n2 2\n", "PBM", "PBM (one bit a pixel) image", false},
        {"P7\nWIDTH 2\n", "PAM", "PAM image", false},
        {"PF\n2 2\n-1.0\n", "PFM", "PFM (floating-point) image", false},
        {test::TinyPsd(), "PSD", "PSD (Photoshop) image", true},
        {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "WebP", "WebP image", false},
        {"\x89PNG\r\n\x1a\n....", "PNG", "", false},
        {"\xFF\xD8\xFF\xE0", "JPEG", "", false},
        {"#?RADIANCE\n", "HDR", "", false},
        {"plain text", "", "", false},
        {"", "", "", false},
        {"BM", "", "", false},  // too short to be judged
    };
    // clang-format on
    for (const auto& c : cases) {
        const ImageHeader header = ReadImageHeader(c.head, c.head.size() + 100);
        EXPECT_EQ(header.format, c.format) << c.head;
        EXPECT_EQ(header.problem, c.problem) << c.head;
        EXPECT_EQ(header.convertible, c.convertible) << c.head;
    }
}

TEST(ImageHeader, ACutHeaderIsJudgedByWhatItHolds) {
    // A BMP's version is in its first 18 bytes; a TIFF's sample format only once its field is whole.
    const std::string bmp = test::TinyBmp(124);
    for (std::size_t size = 0; size <= bmp.size(); ++size) {
        const ImageHeader header = ReadImageHeader(bmp.substr(0, size), bmp.size());
        EXPECT_EQ(header.problem, size >= 18 ? "BMP with a version-5 header" : "") << size;
    }
    const std::string tiff = Tiff(8, 8, 3);
    const std::size_t fieldEnd = tiff.size() - 4;
    for (std::size_t size = 0; size <= tiff.size(); ++size) {
        const ImageHeader header = ReadImageHeader(tiff.substr(0, size), tiff.size());
        EXPECT_EQ(header.problem, size >= fieldEnd ? "TIFF with floating-point samples" : "") << size;
    }
}

}  // namespace
}  // namespace kestrin
