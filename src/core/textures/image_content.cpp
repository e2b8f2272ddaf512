/*
 * Recognises an image format from the start of a file. ImageFormatOf tries the fixed signatures
 * first, then the formats that need a closer look at their header, and TGA last because it has
 * only plausible field values to go by. The file size matters to the TGA test alone. The helpers
 * that read bytes do not check the length, so each test makes sure the head is long enough before
 * it calls them.
 */
#include "core/textures/image_content.h"

#include <array>
#include <utility>

namespace kestrin {

namespace {

// The cast keeps a byte above 127 positive where char is signed; otherwise its sign bits would
// spoil the values put together from it.
unsigned Byte(std::string_view head, std::size_t at) { return static_cast<unsigned char>(head[at]); }

// The low byte comes first: the bytes 0x10 0x01 give 16 + 256 = 272.
unsigned Little16(std::string_view head, std::size_t at) { return Byte(head, at) | (Byte(head, at + 1) << 8); }

std::uint32_t Little32(std::string_view head, std::size_t at) {
    return Little16(head, at) | (static_cast<std::uint32_t>(Little16(head, at + 2)) << 16);
}

// "P2", "P3", "P5", "P6" and a blank: the grey and colour maps POV-Ray's ppm and pgm readers take.
bool IsNetpbm(std::string_view head) {
    if (head.size() < 3 || head[0] != 'P') return false;
    const char kind = head[1];
    const char next = head[2];
    const bool blank = next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '#';
    return blank && (kind == '2' || kind == '3' || kind == '5' || kind == '6');
}

bool IsBmp(std::string_view head) {
    // The 18 bytes are the 14 of the file header and the 4 of the size read next.
    if (head.size() < 18 || !head.starts_with("BM")) return false;
    // The size of the header after the file header names its version.
    const std::uint32_t infoSize = Little32(head, 14);
    return infoSize == 12 || infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 64 || infoSize == 108 ||
           infoSize == 124;
}

bool IsIff(std::string_view head) {
    // Bytes 4 to 7 hold the length of the chunk and are not checked; the form's type follows at 8.
    return head.size() >= 12 && head.starts_with("FORM") &&
           (head.substr(8, 4) == "ILBM" || head.substr(8, 4) == "PBM ");
}

// The 18-byte header: every field within what the format allows, and the file long enough to
// hold the header, the image's id and its colour map.
bool IsTga(std::string_view head, std::uint64_t fileSize) {
    if (head.size() < 18) return false;
    const unsigned idLength = Byte(head, 0);
    const unsigned mapType = Byte(head, 1);
    const unsigned imageType = Byte(head, 2);
    const unsigned mapLength = Little16(head, 5);
    const unsigned mapEntryBits = Byte(head, 7);
    const unsigned width = Little16(head, 12);
    const unsigned height = Little16(head, 14);
    const unsigned pixelBits = Byte(head, 16);
    const unsigned descriptor = Byte(head, 17);
    const bool mapped = imageType == 1 || imageType == 9;
    const bool trueColour = imageType == 2 || imageType == 10;
    const bool grey = imageType == 3 || imageType == 11;
    if (!mapped && !trueColour && !grey) return false;
    // A colour-mapped image must bring a map, but a true-colour or grey one may carry one as well,
    // and its bytes then count towards the size below.
    if (mapType > 1 || (mapped && mapType != 1)) return false;
    if (mapType == 1 &&
        (mapLength == 0 || (mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32))) {
        return false;
    }
    if (mapType == 0 && mapLength != 0) return false;
    if (width == 0 || height == 0) return false;
    const bool depthFits = mapped ? pixelBits == 8 || pixelBits == 16
                           : grey ? pixelBits == 8 || pixelBits == 16
                                  : pixelBits == 15 || pixelBits == 16 || pixelBits == 24 || pixelBits == 32;
    if (!depthFits || (descriptor & 0xC0) != 0 || (descriptor & 0x0F) > 8) return false;
    // Entry bits are rounded up to whole bytes, so 15 bits take 2. A map of 256 entries of 24 bits
    // takes 768 bytes; without an id the file must then be longer than 786 bytes, leaving at least
    // one for the pixels.
    const std::uint64_t mapBytes = mapType == 1 ? std::uint64_t{mapLength} * ((mapEntryBits + 7) / 8) : 0;
    return fileSize > 18 + idLength + mapBytes;
}

}  // namespace

std::string_view ImageFormatOf(std::string_view head, std::uint64_t fileSize) {
    // The TIFF signatures contain a NUL, so their length is given: built from the bare literal,
    // "MM\0*" would shrink to "MM" and match far too much.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kMagic{{
        {std::string_view("\x89PNG\r\n\x1a\n", 8), "PNG"},
        {"\xFF\xD8\xFF", "JPEG"},
        {"GIF87a", "GIF"},
        {"GIF89a", "GIF"},
        {std::string_view("II*\0", 4), "TIFF"},
        {std::string_view("MM\0*", 4), "TIFF"},
        {"#?RADIANCE", "HDR"},
        {"#?RGBE", "HDR"},
        {"\x76\x2F\x31\x01", "EXR"},
    }};
    for (const auto& [magic, format] : kMagic) {
        if (head.starts_with(magic)) return format;
    }
    if (IsNetpbm(head)) return "PPM";
    if (IsBmp(head)) return "BMP";
    if (IsIff(head)) return "IFF";
    if (IsTga(head, fileSize)) return "TGA";
    return {};
}

}  // namespace kestrin
