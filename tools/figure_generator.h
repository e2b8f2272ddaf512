#pragma once

#include <cstdint>
#include <string>

namespace kestrin::tools {

struct FigureStats {
    std::uint64_t objBytes = 0;
    std::uint64_t mtlBytes = 0;
    std::uint64_t faces = 0;
    std::uint64_t vertices = 0;  // also the number of texture vertices and of normals
    std::uint64_t corners = 0;
    std::uint64_t runs = 0;  // usemtl lines
    std::uint64_t groups = 0;
    std::uint64_t materials = 0;
};

// Writes a figure the way a character exporter does: every vertex, texture vertex and normal first,
// then body-part groups whose faces switch material about 120 times in all; four of five faces are
// quads, every corner is v/vt/vn, coordinates have six decimals. The library goes beside the OBJ
// file under the same name with ".mtl". The same count always gives the same bytes. Throws
// std::runtime_error when a file cannot be written.
FigureStats WriteFigure(const std::string& objPath, std::uint64_t faceCount);

}  // namespace kestrin::tools
