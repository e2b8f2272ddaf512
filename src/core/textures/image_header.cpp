/*
 * Recognises a picture from its first bytes and the file's size and decides whether POV-Ray can
 * decode it as it stands. ReadImageHeader compares the known signatures in order and hands BMP,
 * TIFF and Netpbm content to a reader of its own; fields of more than one byte are read through
 * Bytes, which takes care of byte order and of input that is cut short. The outcome is built by
 * Readable or Unreadable, or is an empty ImageHeader when nothing matches. No state is kept
 * between calls.
 */
#include "core/textures/image_header.h"

#include <array>
#include <utility>

#include "core/text/numbers.h"

namespace kestrin {

namespace {

std::string Number(std::int64_t value) { return IntegerText(value); }

// The cast through unsigned char keeps bytes above 127 positive: 0x89 gives 137. There is no
// bounds check here, so callers test the size first.
unsigned Byte(std::string_view head, std::size_t at) { return static_cast<unsigned char>(head[at]); }

// Little- or big-endian reads within head; 0 past its end, so a cut header reads as empty fields.
class Bytes {
public:
    Bytes(std::string_view head, bool bigEndian) : head_(head), big_(bigEndian) {}
    // Subtracting from the size, instead of adding at and count, cannot wrap however large an
    // offset the file claims. With 65,536 bytes, offset 65,535 and count 2 fail because 2 is more
    // than the 1 byte left.
    bool Has(std::uint64_t at, std::uint64_t count) const { return at <= head_.size() && count <= head_.size() - at; }
    std::uint32_t U16(std::uint64_t at) const {
        if (!Has(at, 2)) return 0;
        const auto a = Byte(head_, static_cast<std::size_t>(at));
        const auto b = Byte(head_, static_cast<std::size_t>(at + 1));
        return big_ ? (a << 8) | b : a | (b << 8);
    }
    std::uint32_t U32(std::uint64_t at) const {
        const std::uint32_t a = U16(at);
        const std::uint32_t b = U16(at + 2);
        return big_ ? (a << 16) | b : a | (b << 16);
    }

private:
    std::string_view head_;
    bool big_;
};

ImageHeader Readable(std::string_view format) { return {format, {}, false}; }
ImageHeader Unreadable(std::string_view format, std::string problem, bool convertible) {
    return {format, std::move(problem), convertible};
}

std::string BmpVersion(std::uint32_t infoSize) {
    switch (infoSize) {
        case 108: return "a version-4 header";
        case 124: return "a version-5 header";
        default: return "a " + Number(infoSize) + "-byte header";
    }
}

// stb_image decodes every BMP variant that POV-Ray's reader stops at.
ImageHeader ReadBmp(std::string_view head) {
    const Bytes bytes(head, false);
    const std::uint32_t infoSize = bytes.U32(14);
    if (infoSize != 12 && infoSize != 40) return Unreadable("BMP", "BMP with " + BmpVersion(infoSize), true);
    // The 12-byte header is laid out differently, so the offsets used below would hit the wrong
    // fields in it.
    if (infoSize == 12) return Readable("BMP");
    // BMP marks top-down rows by a negative height, which shows only in the signed value:
    // 0xFFFFFF00 becomes -256.
    const auto height = static_cast<std::int32_t>(bytes.U32(22));
    const std::uint32_t bits = bytes.U16(28);
    const std::uint32_t compression = bytes.U32(30);
    if (compression == 3 || compression == 6) return Unreadable("BMP", "BMP with bit-field colour masks", true);
    // 3 and 6 have been dealt with above, so this catches 4, 5 and everything from 7 up.
    if (compression > 2) return Unreadable("BMP", "BMP with compression " + Number(compression), false);
    if (bits == 16) return Unreadable("BMP", "16-bit BMP", true);
    if (height < 0) return Unreadable("BMP", "top-down BMP", true);
    return Readable("BMP");
}

// The compressions of the libtiff POV-Ray links (Debian's 4.5).
bool TiffDecodes(std::uint32_t compression) {
    static constexpr std::array<std::uint32_t, 19> kKnown{
        1, 2, 3, 4, 5, 6, 7, 8, 32771, 32773, 32766, 32809, 32946, 34661, 34676, 34677, 34925, 50000, 50001};
    for (std::uint32_t known : kKnown) {
        if (known == compression) return true;
    }
    return false;
}

// The initial values are TIFF's own defaults for absent tags: no compression, one bit a sample,
// unsigned integers. A directory without these entries therefore passes as readable.
struct TiffFields {
    std::uint32_t compression = 1;
    std::uint32_t bits = 1;
    std::uint32_t sampleFormat = 1;
};

// A field's first value: inline when it fits the entry's four bytes, else at its offset.
std::uint32_t TiffValue(const Bytes& bytes, std::uint64_t entry) {
    const std::uint32_t type = bytes.U16(entry + 2);
    const std::uint32_t count = bytes.U32(entry + 4);
    const std::uint64_t size = type == 3 ? 2 : 4;
    // Three two-byte values take 2 * 3 = 6 bytes, so entry + 8 holds their offset; a single one
    // takes 2 and lies there itself. size is 64 bits wide so that a huge count cannot wrap the
    // product and pass for inline.
    const std::uint64_t at = size * count <= 4 ? entry + 8 : bytes.U32(entry + 8);
    return type == 3 ? bytes.U16(at) : bytes.U32(at);
}

ImageHeader ReadTiff(std::string_view head) {
    const Bytes bytes(head, head[0] == 'M');
    const std::uint64_t directory = bytes.U32(4);
    if (!bytes.Has(directory, 2)) return Readable("TIFF");  // beyond what was read: POV-Ray judges
    const std::uint32_t entries = bytes.U16(directory);
    TiffFields fields;
    for (std::uint32_t i = 0; i < entries; ++i) {
        // Entries of 12 bytes follow the two-byte count: with the directory at 8, entry 2 starts
        // at 8 + 2 + 24 = 34.
        const std::uint64_t entry = directory + 2 + 12 * std::uint64_t{i};
        if (!bytes.Has(entry, 12)) break;
        const std::uint32_t tag = bytes.U16(entry);
        if (tag == 258) fields.bits = TiffValue(bytes, entry);
        if (tag == 259) fields.compression = TiffValue(bytes, entry);
        if (tag == 339) fields.sampleFormat = TiffValue(bytes, entry);
    }
    if (fields.sampleFormat == 3) return Unreadable("TIFF", "TIFF with floating-point samples", false);
    if (!TiffDecodes(fields.compression)) {
        return Unreadable("TIFF", "TIFF with compression " + Number(fields.compression), false);
    }
    const std::uint32_t bits = fields.bits;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) {
        return Unreadable("TIFF", "TIFF with " + Number(bits) + "-bit samples", false);
    }
    return Readable("TIFF");
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '#'; }

ImageHeader ReadNetpbm(std::string_view head) {
    switch (head[1]) {
        case '2':
        case '3':
        case '5':
        case '6': return Readable("PPM");
        case '1':
        case '4': return Unreadable("PBM", "PBM (one bit a pixel) image", false);
        case '7': return Unreadable("PAM", "PAM image", false);
        default: return Unreadable("PFM", "PFM (floating-point) image", false);
    }
}

bool IsNetpbm(std::string_view head) {
    if (head.size() < 3 || head[0] != 'P') return false;
    const bool kind = (head[1] >= '1' && head[1] <= '7') || head[1] == 'F' || head[1] == 'f';
    // The blank keeps text that merely begins with such a pair, "P5x" say, from counting as a
    // picture.
    return kind && IsBlank(head[2]);
}

// The 18-byte header with values a TGA writer writes; TGA has no magic bytes.
bool IsTga(std::string_view head, std::uint64_t fileSize) {
    if (head.size() < 18) return false;
    const Bytes bytes(head, false);
    const unsigned mapType = Byte(head, 1);
    const unsigned imageType = Byte(head, 2);
    const bool known =
        imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 || imageType == 10 || imageType == 11;
    const unsigned pixelBits = Byte(head, 16);
    const bool depth = pixelBits == 8 || pixelBits == 15 || pixelBits == 16 || pixelBits == 24 || pixelBits == 32;
    // The file must go on past the header and the ID field whose length is byte 0: with 26 there,
    // at least 45 bytes are needed.
    return known && mapType <= 1 && depth && bytes.U16(12) != 0 && bytes.U16(14) != 0 && (Byte(head, 17) & 0xC0) == 0 &&
           fileSize > 18 + std::uint64_t{Byte(head, 0)};
}

}  // namespace

ImageHeader ReadImageHeader(std::string_view head, std::uint64_t fileSize) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kPlain{{
        {std::string_view("\x89PNG\r\n\x1a\n", 8), "PNG"},
        {"\xFF\xD8\xFF", "JPEG"},
        {"GIF87a", "GIF"},
        {"GIF89a", "GIF"},
        {"#?RADIANCE", "HDR"},
        {"#?RGBE", "HDR"},
        {"\x76\x2F\x31\x01", "EXR"},
        {"FORM", "IFF"},
    }};
    for (const auto& [magic, format] : kPlain) {
        if (head.starts_with(magic)) return Readable(format);
    }
    // The length is given because these signatures hold a NUL, at which a view made from the plain
    // literal would end.
    if (head.starts_with(std::string_view("II*\0", 4)) || head.starts_with(std::string_view("MM\0*", 4))) {
        return ReadTiff(head);
    }
    if (head.size() >= 18 && head.starts_with("BM")) return ReadBmp(head);
    if (head.starts_with("8BPS")) return Unreadable("PSD", "PSD (Photoshop) image", true);
    // RIFF also wraps sound and video, so the form type at byte 8 has to decide.
    if (head.size() >= 12 && head.starts_with("RIFF") && head.substr(8, 4) == "WEBP") {
        return Unreadable("WebP", "WebP image", false);
    }
    if (IsNetpbm(head)) return ReadNetpbm(head);
    // Tested last, since plausible field values are weaker evidence than a signature and could
    // also fit another format's bytes.
    if (IsTga(head, fileSize)) return Readable("TGA");
    return {};
}

}  // namespace kestrin
