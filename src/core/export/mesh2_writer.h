#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/geometry_runs.h"
#include "core/export/run_places.h"
#include "core/parallel/ordered_blocks.h"
#include "core/text/text_output.h"

namespace kestrin {

// Runs as mesh2 blocks. One writes many runs of a file, one after another, so its tables grow once
// rather than for every run.
class Mesh2Writer {
public:
    // With listBlocks, long vector and index lists are formatted in blocks on its workers; a writer
    // that runs on a worker itself has none.
    Mesh2Writer(const GeometryRuns& runs, OrderedBlocks* listBlocks);

    // One run, from its "#declare" to the blank line after it.
    void Write(std::size_t group, std::string_view identifier, TextOutput& out);
    // One block of a run, "mesh2{" to its "}": these faces of the run, in this order.
    void WriteBlock(std::size_t group, std::span<const std::uint32_t> faces, TextOutput& out);

private:
    // A triangle corner's places in the run's own lists.
    struct CornerPlaces {
        std::uint32_t vertex, normal, texCoord;
    };
    // Where a walk over the run's triangles begins: the smooth faces' come first, then the flat
    // faces', each face's fan in order.
    struct TriangleCursor {
        std::uint32_t face;  // a place in the faces being written; kNoFace: past the last of its part
        std::size_t fan;     // triangles of the face already taken
        bool flatFaces;
    };
    enum class IndexKind { kVertex, kNormal, kTexCoord, kCorner };

    // A run's own list of one kind: model entries in first-use order, and each entry's place in it.
    struct LocalList {
        RunPlaces placeOf;
        std::vector<std::uint32_t> entries;  // model entry per place
        std::uint32_t Place(std::size_t modelEntry);
        void Reset(std::size_t first, std::size_t last, std::size_t uses);
    };

    // A run's distinct corners, each a vertex with its texture vertex and normal (places in the
    // run's own lists), in first-use order.
    struct CornerList {
        struct Corner {
            std::uint32_t vertex, texCoord, normal;
            std::uint32_t next;  // the place of the one before with the same vertex, or kNoFace
        };
        std::vector<std::uint32_t> lastOf;  // per vertex place: its latest corner's place, or kNoFace
        std::vector<Corner> corners;
        std::uint32_t Place(std::uint32_t vertex, std::uint32_t texCoord, std::uint32_t normal);
        std::uint32_t Find(std::uint32_t vertex, std::uint32_t texCoord, std::uint32_t normal) const;
    };

    enum class VectorKind { kVertex, kNormal, kTexCoord };

    void WriteLists();
    std::uint32_t Next(std::uint32_t at) const;
    std::uint32_t First() const;
    void Survey();
    void Gather(std::size_t group);
    void GatherCorners();
    bool CornersAreShorter(bool writeNormalIndices, bool writeUvIndices) const;
    CornerPlaces PlacesOf(std::uint32_t face, const Corner& corner, bool smooth, bool textured) const;
    std::uint32_t FaceFrom(std::uint32_t at, bool flatFaces) const;
    TriangleCursor FirstTriangle() const;
    template <typename Visit>
    void WalkTriangles(TriangleCursor from, std::size_t count, const Visit& visit) const;
    std::vector<TriangleCursor> BlockStarts(std::size_t count) const;
    std::uint32_t IndexOf(const CornerPlaces& corner, IndexKind kind) const;
    template <typename Element, typename EntryAt>
    void WriteVectors(std::string_view keyword, std::size_t count, const EntryAt& entryAt,
                      const std::vector<Element>& elements, VectorKind kind);
    void WriteIndices(std::string_view keyword, std::size_t count, IndexKind kind);
    void ListHead(std::string_view keyword, std::size_t count);
    bool InBlocks(std::size_t itemCount) const;
    template <typename ItemsWriter>
    void WriteItems(std::size_t count, const ItemsWriter& writeItems);

    TextOutput* out_ = nullptr;  // the running Write's
    const GeometryRuns& runs_;
    OrderedBlocks* listBlocks_;
    const bool compact_;
    LocalList vertices_;
    LocalList normals_;
    LocalList texCoords_;
    CornerList corners_;
    std::size_t group_ = 0;                 // the run being written
    std::span<const std::uint32_t> faces_;  // its faces being written
    std::vector<std::uint32_t> runFaces_;   // a whole run's, for Write
    std::size_t triangleCount_ = 0;
    std::size_t smoothCount_ = 0;     // the smooth faces' triangles, which come first
    bool normalsAsVertices_ = false;  // every smooth corner's normal place is its vertex place
    bool texCoordsAsVertices_ = false;
    bool anyTextured_ = false;
    bool anyFlat_ = false;
};

}  // namespace kestrin
