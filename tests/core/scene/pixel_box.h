#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/export/mesh2_render_support.h"

namespace kestrin::test {

// The pixels a test picks out of a picture (a model against its background): how many, their box
// and which they are.
struct PixelBox {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    int lit = 0;
    std::vector<bool> inside;  // row by row from the top
};

// picked(red, green, blue) says whether a pixel belongs.
template <typename Picked>
PixelBox PickPixels(const Image& image, Picked picked) {
    PixelBox box;
    box.inside.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), false);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::size_t pixel =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x);
            const std::uint8_t* rgb = &image.rgb[pixel * 3];
            if (!picked(rgb[0], rgb[1], rgb[2])) continue;
            box.inside[pixel] = true;
            ++box.lit;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

}  // namespace kestrin::test
