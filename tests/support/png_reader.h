#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrin::test {

struct PngPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, rows from the top
};

// The pixels of a PNG as POV-Ray writes one: 8 bits a channel, RGB or RGBA (alpha dropped), not
// interlaced. Nothing for any other kind of file or a damaged one. Its own inflate, so the tests
// need no library for the pictures of --render.
std::optional<PngPicture> ReadPng(const std::string& bytes);

// Width and height from a PNG's IHDR chunk (bytes 16 to 23, big-endian); {0, 0} for anything else.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& bytes);

}  // namespace kestrin::test
