/*
 * Writes a bumpy rectangular grid as an OBJ file with its material library. The face count fixes
 * the number of cells, the cells fix the columns and rows, and each vertex, normal and face then
 * follows by arithmetic, so no mesh is built in memory. Both files go through a buffered writer
 * that takes coordinates as whole millionths, which keeps floating-point formatting out of the
 * output. The writer has to be closed explicitly, since only then are the last bytes written and
 * counted.
 */
#include "figure_generator.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace kestrin::tools {

namespace {

constexpr std::array<std::string_view, 12> kGroupNames = {
    "hip", "abdomen", "chest", "neck", "head", "lShldr", "lForeArm", "lHand", "rShldr", "rForeArm", "rHand", "lThigh"};
constexpr std::array<std::string_view, 20> kMaterialNames = {
    "SkinBody",   "SkinHead", "SkinHands", "Lips",     "Nails",  "Teeth",    "Tongue",
    "Gums",       "EyeWhite", "Iris",      "Pupil",    "Cornea", "Eyebrows", "Eyelashes",
    "InnerMouth", "Nostrils", "Toenails",  "SkinFeet", "Tear",   "EyeSocket"};
constexpr std::uint64_t kRunsPerGroup = 10;
constexpr std::uint64_t kColumns = 1000;
constexpr std::size_t kFlushSize = std::size_t{1} << 22;

// Buffered file output with every write checked.
class FigureFile {
public:
    explicit FigureFile(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "wb")) {
        if (file_ == nullptr) throw std::runtime_error("cannot create " + path);
        buffer_.reserve(kFlushSize + 256);
    }
    // Closes a file that an exception left open; text still in buffer_ is dropped, not written.
    ~FigureFile() {
        if (file_ != nullptr) std::fclose(file_);
    }
    FigureFile(const FigureFile&) = delete;
    FigureFile& operator=(const FigureFile&) = delete;

    // Only Text checks the buffer's size. Char, Unsigned and Micro just append, so the face lines
    // of a run gather in memory until the next Text or Close.
    void Text(std::string_view text) {
        buffer_ += text;
        if (buffer_.size() >= kFlushSize) Flush();
    }
    void Char(char c) { buffer_ += c; }

    // Collects the digits lowest first, then appends them in reverse. The loop runs at least once,
    // so 0 gives "0", and 24 places hold the 20 digits of the largest value.
    void Unsigned(std::uint64_t value) {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0) buffer_ += digits[--count];
    }

    // A value given in millionths, written with exactly six decimals.
    void Micro(std::int64_t micro) {
        // The sign is written apart because the whole part of a value such as -150000 is 0 and
        // would lose it: "-0.150000".
        if (micro < 0) {
            buffer_ += '-';
            micro = -micro;
        }
        const auto magnitude = static_cast<std::uint64_t>(micro);
        Unsigned(magnitude / 1000000);
        buffer_ += '.';
        std::uint64_t fraction = magnitude % 1000000;
        // Going down from a fixed scale keeps the leading zeros: 1050000 leaves a fraction of
        // 50000, written as "050000".
        for (std::uint64_t scale = 100000; scale > 0; scale /= 10) {
            buffer_ += static_cast<char>('0' + fraction / scale);
            fraction %= scale;
        }
    }

    std::uint64_t Close() {
        Flush();
        const bool closed = std::fclose(file_) == 0;
        // Cleared before the throw, so the destructor does not close the file a second time.
        file_ = nullptr;
        if (!closed) throw std::runtime_error("cannot write " + path_);
        return written_;
    }

private:
    void Flush() {
        if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
            throw std::runtime_error("cannot write " + path_);
        }
        written_ += buffer_.size();
        buffer_.clear();
    }

    std::string path_;
    std::FILE* file_;
    std::string buffer_;
    std::uint64_t written_ = 0;
};

// A small deterministic hash, so the surface is bumpy but the same every time.
std::uint64_t Mix(std::uint64_t value) {
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ULL;
    value ^= value >> 33;
    return value;
}

// Both ends are included, and high must not be below low. Seed 0 mixes to 0 and so gives low
// itself.
std::int64_t MicroInRange(std::uint64_t seed, std::int64_t low, std::int64_t high) {
    return low + static_cast<std::int64_t>(Mix(seed) % static_cast<std::uint64_t>(high - low + 1));
}

// Eight of every nine grid cells are quads, the ninth two triangles: four faces in five are quads.
bool IsSplitCell(std::uint64_t cell) { return cell % 9 == 8; }

// Nine cells make ten faces, so whole tens are converted directly and the rest is counted cell by
// cell. 25 faces need 18 + 5 = 23 cells; 29 need 27, which offer 30 faces, and WriteFigure leaves
// out the last triangle.
std::uint64_t CellsFor(std::uint64_t faceCount) {
    std::uint64_t cells = faceCount / 10 * 9;
    std::uint64_t faces = faceCount / 10 * 10;
    while (faces < faceCount) {
        faces += IsSplitCell(cells) ? 2 : 1;
        ++cells;
    }
    return cells;
}

// One index serves all three parts because vertices, texture vertices and normals are written in
// the same grid order.
void WriteCorner(FigureFile& out, std::uint64_t index) {
    out.Char(' ');
    out.Unsigned(index);
    out.Char('/');
    out.Unsigned(index);
    out.Char('/');
    out.Unsigned(index);
}

std::uint64_t WriteLibrary(const std::string& path) {
    FigureFile out(path);
    for (std::size_t i = 0; i < kMaterialNames.size(); ++i) {
        out.Text("newmtl ");
        out.Text(kMaterialNames[i]);
        out.Text("\nNs ");
        out.Unsigned(10 + i * 3);
        out.Text("\nKa 0 0 0\nKd ");
        for (int c = 0; c < 3; ++c) {
            // Three seeds per material, i * 3 + c, so no two channels share one; the values lie
            // between 0.2 and 1.
            out.Micro(MicroInRange(i * 3 + static_cast<std::uint64_t>(c), 200000, 1000000));
            out.Char(c < 2 ? ' ' : '\n');
        }
        out.Text("Ks 0.3 0.3 0.3\nmap_Kd :Runtime:textures:Figure:");
        out.Text(kMaterialNames[i]);
        out.Text(i % 2 == 0 ? ".jpg\n\n" : ".tif\n\n");
    }
    return out.Close();
}

}  // namespace

FigureStats WriteFigure(const std::string& objPath, std::uint64_t faceCount) {
    FigureStats stats;
    const std::uint64_t cells = CellsFor(faceCount);
    // Small figures get a narrower grid, so that every vertex belongs to some face.
    const std::uint64_t columns = std::clamp<std::uint64_t>(cells, 1, kColumns);
    // Rounds up, so the last row may be only partly filled. 2000000 faces give 1800000 cells, 1000
    // columns, 1800 rows and 1001 * 1801 = 1802801 vertices; 0 faces give no rows and two
    // vertices.
    const std::uint64_t rows = (cells + columns - 1) / columns;
    const std::uint64_t gridWidth = columns + 1;
    stats.vertices = gridWidth * (rows + 1);

    const std::string mtlPath = std::filesystem::path(objPath).replace_extension(".mtl").string();
    stats.mtlBytes = WriteLibrary(mtlPath);
    stats.materials = kMaterialNames.size();

    FigureFile out(objPath);
    out.Text("# Kestrin test figure\nmtllib ");
    out.Text(std::filesystem::path(mtlPath).filename().string());
    out.Char('\n');
    for (std::uint64_t row = 0; row <= rows; ++row) {
        for (std::uint64_t column = 0; column < gridWidth; ++column) {
            out.Text("v ");
            // The cast comes before the subtraction because the left half is negative and would
            // wrap as unsigned: column 250 of 1000 gives -500000, written "-0.500000".
            out.Micro(static_cast<std::int64_t>(column * 2000000 / columns) - 1000000);
            out.Char(' ');
            out.Micro(static_cast<std::int64_t>(row * 1800000 / (rows == 0 ? 1 : rows)));
            out.Char(' ');
            out.Micro(MicroInRange(row * gridWidth + column, -150000, 150000));
            out.Char('\n');
        }
    }
    for (std::uint64_t row = 0; row <= rows; ++row) {
        for (std::uint64_t column = 0; column < gridWidth; ++column) {
            out.Text("vt ");
            out.Micro(static_cast<std::int64_t>(column * 1000000 / columns));
            out.Char(' ');
            out.Micro(static_cast<std::int64_t>(row * 1000000 / (rows == 0 ? 1 : rows)));
            out.Char('\n');
        }
    }
    for (std::uint64_t row = 0; row <= rows; ++row) {
        for (std::uint64_t column = 0; column < gridWidth; ++column) {
            // Steps of three give each normal its own seeds for x, y and z. The vectors lean
            // towards +z and are not scaled to unit length.
            const std::uint64_t seed = (row * gridWidth + column) * 3 + 7;
            out.Text("vn ");
            out.Micro(MicroInRange(seed, -300000, 300000));
            out.Char(' ');
            out.Micro(MicroInRange(seed + 1, -300000, 300000));
            out.Char(' ');
            out.Micro(MicroInRange(seed + 2, 900000, 1000000));
            out.Char('\n');
        }
    }

    // No more groups than cells, so that each group gets at least one face.
    const std::uint64_t groups = std::min<std::uint64_t>(kGroupNames.size(), cells == 0 ? 0 : cells);
    const std::uint64_t runs = groups * kRunsPerGroup;
    std::uint64_t nextRun = 0;
    std::uint64_t nextGroup = 0;
    std::uint64_t written = 0;
    for (std::uint64_t cell = 0; cell < cells && written < faceCount; ++cell) {
        // Runs split the cells evenly; every kRunsPerGroup runs a new group begins.
        const std::uint64_t run = cell * runs / cells;
        // Below 120 cells some run numbers are skipped, hence >= and not ==. With 23 cells, cells
        // 0, 1 and 2 fall in runs 0, 5 and 10, and run 10 opens the second group.
        if (run >= nextRun) {
            if (run / kRunsPerGroup >= nextGroup) {
                out.Text("g ");
                out.Text(kGroupNames[run / kRunsPerGroup]);
                out.Char('\n');
                ++stats.groups;
                nextGroup = run / kRunsPerGroup + 1;
            }
            out.Text("usemtl ");
            // 7 and 20 share no factor, so twenty successive runs use twenty different materials;
            // run 3 takes index 21 % 20 = 1.
            out.Text(kMaterialNames[(run * 7) % kMaterialNames.size()]);
            out.Char('\n');
            ++stats.runs;
            nextRun = run + 1;
        }
        const std::uint64_t row = cell / columns;
        const std::uint64_t column = cell % columns;
        // OBJ indices start at 1. The corners a, b, c, d run counter-clockwise seen from +z, the
        // side the normals face. With 1000 columns, cell 1000 has 1002, 1003, 2004 and 2003.
        const std::uint64_t a = row * gridWidth + column + 1;
        const std::uint64_t b = a + 1;
        const std::uint64_t c = b + gridWidth;
        const std::uint64_t d = a + gridWidth;
        if (!IsSplitCell(cell)) {
            out.Char('f');
            for (const std::uint64_t index : {a, b, c, d}) WriteCorner(out, index);
            out.Char('\n');
            ++written;
            stats.corners += 4;
            continue;
        }
        // Both triangles share the diagonal from a to c and keep the quad's winding.
        for (const auto& triangle : {std::array<std::uint64_t, 3>{a, b, c}, std::array<std::uint64_t, 3>{a, c, d}}) {
            // The count can be reached between the two triangles, as with 29 faces.
            if (written == faceCount) break;
            out.Char('f');
            for (const std::uint64_t index : triangle) WriteCorner(out, index);
            out.Char('\n');
            ++written;
            stats.corners += 3;
        }
    }
    stats.faces = written;
    stats.objBytes = out.Close();
    return stats;
}

}  // namespace kestrin::tools
