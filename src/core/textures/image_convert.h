#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrin {

// Larger pictures are refused rather than decoded: 8,192 x 8,192 is past what a model's texture
// needs, and decoding one takes 256 MB.
inline constexpr std::uint64_t kMostConvertedPixels = std::uint64_t{8192} * 8192;
// Larger files are no texture.
inline constexpr std::uint64_t kMostConvertedBytes = std::uint64_t{1} << 30;

// The name of the PNG an image POV-Ray cannot read becomes, beside the scene or in the render's
// own folder: the base name with its extension kept in the name ("skin.bmp" gives "skin_bmp"), so
// it meets no image of the model's own; POV-Ray adds ".png".
std::string ConvertedImageBaseName(std::string_view baseName, std::string_view extension);

struct ConvertedImage {
    std::string png;          // the PNG file's bytes
    unsigned sourceMode = 0;  // the source's permission bits
};

// Decodes source (BMP of any version, PSD, PNG, JPEG, GIF, TGA, PPM/PGM) into the bytes of an
// 8-bit PNG. Throws KestrinError (ErrorKind::Read) naming the source and the reason.
ConvertedImage ConvertImageToPng(const std::string& source);

// Writes it to target through a temporary file beside it: with replace false, a file that appears
// under target meanwhile is kept. The PNG is readable by no one the source is not. Throws
// KestrinError (ErrorKind::Write) naming the target; nothing is left behind then.
void WriteConvertedImage(const ConvertedImage& image, const std::string& target, bool replace);

}  // namespace kestrin
