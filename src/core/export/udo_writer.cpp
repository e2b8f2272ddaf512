/*
 * Writes the Moray object file: a reference to the geometry include, then a wireframe of vertices
 * and edges, then the texture and transform sections. The wireframe is either the model's bounding
 * box or every face outline. Outlines are formatted in blocks through OrderedBlocks, each into a
 * string of its own, and then handed to the file. Edges name vertices by their position in the
 * list, so the vertex lines must keep the order of the model's positions.
 */
#include "core/export/udo_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/export_identifiers.h"
#include "core/export/output_header.h"
#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"

namespace kestrin {
namespace {

void WriteSectionHeader(TextOutput& out, std::string_view object, std::string_view section) {
    out.Char('[');
    out.Text(object);
    out.Char(':');
    out.Text(section);
    out.Line("]");
}

// Takes vertex numbers counted from 1. Widening to 64 bits before subtracting keeps the lowest
// 32-bit number from overflowing; a 0 is written as -1.
void WriteEdge(TextOutput& out, std::int32_t from, std::int32_t to) {
    // Moray counts vertices from 0; numbers out of range are written as they come.
    out.Integer(static_cast<std::int64_t>(from) - 1);
    out.Char(' ');
    out.Integer(static_cast<std::int64_t>(to) - 1);
    out.EndLine();
}

// Moray's "x y z".
void WritePoint(TextOutput& out, const Vec3f& point) {
    out.Real(point.x);
    out.Char(' ');
    out.Real(point.y);
    out.Char(' ');
    out.Real(point.z);
}

// Corners 0 to 3 go round the box at the lowest y, and 4 to 7 lie above them in the same order.
// The edge table is thus the lower ring, the upper ring and four uprights joining i to i + 4. The
// written counts 8 and 12 must match the two tables.
void WriteBoundingBox(OutputFile& out, const ModelBounds& bounds, std::string_view object) {
    const Vec3f& lo = bounds.MinCorner;
    const Vec3f& hi = bounds.MaxCorner;
    // clang-format off
    const Vec3f corners[8] = {
        {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z},
        {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z},
    };
    // clang-format on
    out.Line("8");
    for (const Vec3f& corner : corners) {
        WritePoint(out, corner);
        out.EndLine();
    }
    out.Line(" ");
    WriteSectionHeader(out, object, "Edges");
    out.Line("12");
    constexpr std::int32_t kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                            {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& edge : kEdges) {
        // The table counts from 0 but WriteEdge subtracts 1, so {3, 0} is passed as 4 and 1 and
        // written as "3 0".
        WriteEdge(out, edge[0] + 1, edge[1] + 1);
    }
}

// Vertices per block, but faces per block for the edges: 4096 triangles give 12288 lines.
constexpr std::size_t kLinesPerBlock = 4096;

// WriteAllPolygons' vertex and edge lines, a block at a time (on the workers when there are any).
void WriteVerticesInBlocks(OutputFile& out, const ExportView& view, OrderedBlocks& blocks) {
    const std::vector<Vec3f>& vertices = view.Positions();
    // Rounds up, so the last block may be short: 10000 vertices make 3 blocks, the last covering
    // 8192 to 9999. No vertices make no blocks.
    blocks.Run((vertices.size() + kLinesPerBlock - 1) / kLinesPerBlock,
               [&](unsigned, std::size_t block, std::string& text) {
                   TextOutput lines(text);
                   const std::size_t end = std::min(vertices.size(), (block + 1) * kLinesPerBlock);
                   for (std::size_t i = block * kLinesPerBlock; i < end; ++i) {
                       WritePoint(lines, vertices[i]);
                       lines.Line(" ");
                   }
               },
               [&](std::size_t, std::string_view text) { out.Block(text); });
}

void WriteEdgesInBlocks(OutputFile& out, const ExportView& view, OrderedBlocks& blocks) {
    const std::vector<FaceRecord>& faces = view.Faces();
    blocks.Run((faces.size() + kLinesPerBlock - 1) / kLinesPerBlock,
               [&](unsigned, std::size_t block, std::string& text) {
                   TextOutput lines(text);
                   const std::size_t end = std::min(faces.size(), (block + 1) * kLinesPerBlock);
                   for (std::size_t f = block * kLinesPerBlock; f < end; ++f) {
                       const std::span<const Corner> corners = view.CornersOf(faces[f]);
                       for (std::size_t i = 0; i < corners.size(); ++i) {
                           // The last corner joins back to the first: vertices 5, 6, 7 give "4 5",
                           // "5 6" and "6 4". An edge shared by two faces is written for both, in
                           // line with the count in WriteAllPolygons.
                           const std::size_t following = i + 1 < corners.size() ? i + 1 : 0;
                           WriteEdge(lines, corners[i].Vertex, corners[following].Vertex);
                       }
                   }
               },
               [&](std::size_t, std::string_view text) { out.Block(text); });
}

void WriteAllPolygons(OutputFile& out, const ExportView& view, std::string_view object, OrderedBlocks& blocks) {
    out.Integer(static_cast<std::int64_t>(view.Positions().size()));
    out.EndLine();
    WriteVerticesInBlocks(out, view, blocks);
    WriteSectionHeader(out, object, "Edges");

    // One edge per corner; counted from the faces themselves so the count always matches the lines.
    std::int64_t edgeCount = 0;
    const std::vector<FaceRecord>& faces = view.Faces();
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const FaceRecord& face = faces[f];
        // Checked for every face before WriteEdgesInBlocks calls CornersOf, which needs a valid
        // range. The vertex lines have already gone to out when this throws. The message counts
        // faces from 1.
        if (!view.CornersInRange(face)) {
            std::string message = "face ";
            AppendInteger(message, static_cast<std::int64_t>(f) + 1);
            message += ": its corner index range lies beyond the model's corners";
            throw KestrinError(ErrorKind::Write, out.TargetPath(), 0, message);
        }
        edgeCount += face.CornerCount;
    }
    out.Integer(edgeCount);
    out.EndLine();
    WriteEdgesInBlocks(out, view, blocks);
}

}  // namespace

// For callers without a view or workers: builds the view from the model and runs the blocks on a
// single thread.
void WriteUdoFile(OutputFile& out, const SceneModel& model, const ExportFlags& settings,
                  std::string_view geometryIncludeFileName, const ExportIdentifiers& names) {
    const ExportView asLoaded(model, settings.SmoothTriangles);
    OrderedBlocks oneThread(1);
    WriteUdoFile(out, asLoaded, settings, geometryIncludeFileName, names, oneThread);
}

void WriteUdoFile(OutputFile& out, const ExportView& view, const ExportFlags& settings,
                  std::string_view geometryIncludeFileName, const ExportIdentifiers& names, OrderedBlocks& blocks) {
    WriteOutputHeader(out, ";");
    out.Line("version 1");
    out.Text("IncludeFile '");
    out.Text(FileNamePart(geometryIncludeFileName));
    out.Line("'");
    out.Text("Name '");
    out.Text(names.object);
    out.Line("'");
    WriteSectionHeader(out, names.object, "Vertices");
    if (settings.UdoBoundingBoxOnly) {
        WriteBoundingBox(out, view.Bounds(), names.object);
    } else {
        WriteAllPolygons(out, view, names.object, blocks);
    }
    WriteSectionHeader(out, names.object, "Texture");
    WriteSectionHeader(out, names.object, "transforms");
    // These transform lines are the same for every model; the points above are written in the
    // view's own coordinates, not turned or mirrored.
    out.Line("Scale -1 1 1");
    out.Line("Rot -90 0 0");
    out.Line("Trans 0 0 0");
    out.Line("[End]");
}

}  // namespace kestrin
