/*
 * Sorts a model's faces by run, decides which runs are worth writing, and cuts stretches of a run
 * into compact blocks. The constructor chains the faces of each run first and then walks the
 * chains to find a triangle with area, since a run without one is not written. CompactBlocks
 * checks all indexes of a stretch, lists the faces at each vertex and grows blocks across shared
 * vertices, falling back on plain face order when an index is bad. The checked lookups throw a
 * write error that counts faces and corners from one.
 */
#include "core/export/geometry_runs.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <string>
#include <vector>

#include "core/export/face_fan.h"
#include "core/export/run_places.h"
#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"

namespace kestrin {
void WriteVectorText(TextOutput& out, const Vec3f& vector) { out.RealVector(vector.x, vector.y, vector.z); }

void WriteVectorText(TextOutput& out, const TexCoord& vector) { out.RealVector(vector.u, vector.v); }

// Keeps references to the view, the settings and the file name, so all three must outlive this
// object. The identifiers are needed just for the size check.
GeometryRuns::GeometryRuns(const ExportView& view, const ExportFlags& settings, const ExportIdentifiers& names,
                           const std::string& fileName)
    : view_(view), settings_(settings), fileName_(fileName) {
    const std::size_t groupCount = view_.Model().GroupList.size();
    if (names.groups.size() != groupCount || names.groupMaterials.size() != groupCount) {
        throw KestrinError(ErrorKind::Write, fileName_, 0,
                           "internal error: the run identifiers do not match the run list");
    }
    // Must come before the loop below, which follows head_ and next_.
    Gather();

    written_.assign(groupCount, 0);
    for (std::size_t g = 0; g < groupCount; ++g) {
        written_[g] = RunHasKeptTriangle(static_cast<std::uint32_t>(g));
        writtenCount_ += written_[g];
    }
}

// Builds one linked list per run in two flat arrays: head_ holds a run's first face and next_ the
// face after each face. Faces of runs 0, 1, 0 give head_ {0, 1} and next_ {2, kNoFace, kNoFace}.
void GeometryRuns::Gather() {
    const std::size_t groupCount = view_.Model().GroupList.size();
    const std::vector<FaceRecord>& faces = view_.Faces();
    // Face numbers are stored in 32 bits and kNoFace marks the end of a chain, so a count that
    // reaches it is refused before any number is narrowed.
    if (faces.size() >= kNoFace || groupCount >= kNoFace) {
        throw KestrinError(ErrorKind::Write, fileName_, 0, "the model has too many faces or runs to write");
    }
    head_.assign(groupCount, kNoFace);
    // Remembering each run's last face makes appending a single step and keeps the chain in
    // FaceList order.
    std::vector<std::uint32_t> tail(groupCount, kNoFace);
    next_.assign(faces.size(), kNoFace);
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const std::uint32_t run = faces[f].Group;
        if (run >= groupCount) {
            continue;  // a face of no run is written nowhere
        }
        const auto face = static_cast<std::uint32_t>(f);
        if (tail[run] == kNoFace) {
            head_[run] = face;
        } else {
            next_[tail[run]] = face;
        }
        tail[run] = face;
    }
}

// A face of five corners gives three triangles. The test keeps the unsigned subtraction from
// wrapping for smaller faces.
std::size_t TrianglesOf(const FaceRecord& face) { return face.CornerCount >= 3 ? face.CornerCount - 2u : 0u; }

namespace {

// Blocks of consecutive faces, for a run whose corners cannot be followed.
void InFaceOrder(const std::vector<FaceRecord>& faces, std::size_t maxTriangles, GeometryRuns::Blocks& blocks) {
    // A block is closed before the face that would overfill it; one that is still empty takes any
    // face, however large. With a limit of 4 and faces of 2, 2, 1 and 6 triangles the ends are 2,
    // 3 and 4.
    std::size_t held = 0;
    for (std::size_t at = 0; at < blocks.faces.size(); ++at) {
        const std::size_t triangles = TrianglesOf(faces[blocks.faces[at]]);
        if (held > 0 && held + triangles > maxTriangles) {
            blocks.ends.push_back(static_cast<std::uint32_t>(at));
            held = 0;
        }
        held += triangles;
    }
    if (!blocks.faces.empty()) blocks.ends.push_back(static_cast<std::uint32_t>(blocks.faces.size()));
}

}  // namespace

// Every corner's face range and vertex index valid, and the span of the vertices.
bool GeometryRuns::VerticesInRange(std::span<const std::uint32_t> faces, std::size_t& first, std::size_t& last) const {
    // Opposite extremes, so the first corner sets both. After a false return they cover only part
    // of the faces and must not be used.
    first = SIZE_MAX;
    last = 0;
    for (const std::uint32_t f : faces) {
        const FaceRecord& face = view_.Faces()[f];
        if (!view_.CornersInRange(face)) return false;
        for (const Corner& corner : view_.CornersOf(face)) {
            if (corner.Vertex < 1 || static_cast<std::size_t>(corner.Vertex) > view_.Positions().size()) return false;
            first = std::min(first, static_cast<std::size_t>(corner.Vertex) - 1);
            last = std::max(last, static_cast<std::size_t>(corner.Vertex) - 1);
        }
    }
    return true;
}

namespace {

// The faces at each vertex of a stretch, by the vertex's place among the stretch's vertices; faces
// by their place in the stretch.
struct VertexFaces {
    RunPlaces places;
    std::vector<std::uint32_t> start;  // per vertex place: its first in faces; then the end
    std::vector<std::uint32_t> faces;

    std::uint32_t PlaceOf(const Corner& corner) const { return places.At(static_cast<std::size_t>(corner.Vertex) - 1); }
};

// Every vertex index checked: in firstVertex .. lastVertex.
void FindFacesAtVertices(const ExportView& view, std::span<const std::uint32_t> stretch, std::size_t firstVertex,
                         std::size_t lastVertex, VertexFaces& at) {
    // Shared vertices are counted once per corner, so this is an upper bound on the places handed
    // out below.
    std::size_t cornerCount = 0;
    for (const std::uint32_t f : stretch) cornerCount += view.Faces()[f].CornerCount;
    at.places.Reset(firstVertex, lastVertex, cornerCount);
    for (const std::uint32_t f : stretch) {
        for (const Corner& corner : view.CornersOf(view.Faces()[f])) {
            // Places are numbered in the order the vertices are first met. In this pass start
            // holds how many corners fall on each place.
            std::uint32_t& place = at.places[static_cast<std::size_t>(corner.Vertex) - 1];
            if (place == RunPlaces::kNoPlace) {
                place = static_cast<std::uint32_t>(at.start.size());
                at.start.push_back(0);
            }
            ++at.start[place];
        }
    }
    // Turns the counts into offsets: 2, 3, 1 become 0, 2, 5, and the total 6 is appended as the
    // end.
    std::uint32_t sum = 0;
    for (std::uint32_t& start : at.start) sum += std::exchange(start, sum);
    at.start.push_back(sum);
    at.faces.resize(sum);
    // Each write moves its place's start forward by one. A face that names a vertex twice is
    // listed twice there; GrowBlocks passes over the repeat because the face is already taken.
    for (std::uint32_t face = 0; face < stretch.size(); ++face) {
        for (const Corner& corner : view.CornersOf(view.Faces()[stretch[face]])) {
            at.faces[at.start[at.PlaceOf(corner)]++] = face;
        }
    }
    // Each place's faces now end where the next place's begin.
    std::rotate(at.start.rbegin(), at.start.rbegin() + 1, at.start.rend());
    // In the example above the fill leaves 2, 5, 6, 6; the rotation makes that 6, 2, 5, 6, and the
    // zero restores 0, 2, 5, 6.
    at.start[0] = 0;
}

// Blocks grown over shared vertices, each from the first face not yet in one, breadth first.
void GrowBlocks(const ExportView& view, std::span<const std::uint32_t> stretch, const VertexFaces& at,
                std::size_t maxTriangles, GeometryRuns::Blocks& blocks) {
    std::vector<std::uint8_t> taken(stretch.size(), 0);  // in a block, or waiting in the queue
    std::vector<std::uint32_t> queue;
    // Every face below seed is already in a block, so the faces a full block gives back lie above
    // it and the scan never has to turn back.
    for (std::uint32_t seed = 0;; ++seed) {
        while (seed < stretch.size() && taken[seed]) ++seed;
        if (seed == stretch.size()) return;
        queue.assign(1, seed);
        taken[seed] = 1;
        std::size_t head = 0, held = 0;
        const std::size_t blockStart = blocks.faces.size();
        for (; head < queue.size(); ++head) {
            const FaceRecord& face = view.Faces()[stretch[queue[head]]];
            const std::size_t triangles = TrianglesOf(face);
            // Growth stops at the first face that does not fit, without looking for a smaller one.
            // The test on held lets the seed in whatever its size, so each round places at least
            // one face.
            if (held > 0 && held + triangles > maxTriangles) break;
            held += triangles;
            // The queue holds places in the stretch, while the block stores the face numbers
            // themselves.
            blocks.faces.push_back(stretch[queue[head]]);
            for (const Corner& corner : view.CornersOf(face)) {
                const std::uint32_t place = at.PlaceOf(corner);
                for (std::uint32_t i = at.start[place]; i < at.start[place + 1]; ++i) {
                    if (taken[at.faces[i]] == 0) {
                        // Marked when queued, not when placed, so a face reached through several
                        // vertices waits in the queue once.
                        taken[at.faces[i]] = 1;
                        queue.push_back(at.faces[i]);
                    }
                }
            }
        }
        // Faces still waiting are released for a later block; left marked, they would end up in
        // none.
        for (; head < queue.size(); ++head) taken[queue[head]] = 0;
        // Sorts this block's part alone, turning breadth-first order back into FaceList order.
        std::sort(blocks.faces.begin() + static_cast<std::ptrdiff_t>(blockStart), blocks.faces.end());
        blocks.ends.push_back(static_cast<std::uint32_t>(blocks.faces.size()));
    }
}

}  // namespace

GeometryRuns::Blocks GeometryRuns::CompactBlocks(std::span<const std::uint32_t> stretch,
                                                 std::size_t maxTriangles) const {
    const std::vector<FaceRecord>& faces = view_.Faces();
    Blocks blocks;
    // Faces without triangles are dropped first, so their corners cannot send the stretch into the
    // fallback.
    for (const std::uint32_t f : stretch) {
        if (TrianglesOf(faces[f]) > 0) blocks.faces.push_back(f);
    }
    std::size_t firstVertex = 0, lastVertex = 0;
    // The steps after this read corners and vertex places without checks, so they may run only
    // once every index has passed.
    if (!VerticesInRange(blocks.faces, firstVertex, lastVertex)) {
        InFaceOrder(faces, maxTriangles, blocks);
        return blocks;
    }
    const std::vector<std::uint32_t> withTriangles = std::move(blocks.faces);
    // A moved-from vector is valid but its content is unspecified, so it is cleared before blocks
    // are appended.
    blocks.faces.clear();
    VertexFaces at;
    FindFacesAtVertices(view_, withTriangles, firstVertex, lastVertex, at);
    GrowBlocks(view_, withTriangles, at, maxTriangles, blocks);
    return blocks;
}

// Accepts 1 to listSize and returns the index less one. The test for less than one comes first, so
// a negative index is never cast to an unsigned size. Vertex index 9 among 8, at face 4 and corner
// 0, reads "face 5, corner 1: vertex index 9 names no entry (the model has 8)".
std::size_t GeometryRuns::Checked(std::size_t listSize, std::int32_t index, std::uint32_t faceIndex,
                                  std::size_t cornerNumber, const char* what) const {
    if (index < 1 || static_cast<std::size_t>(index) > listSize) {
        std::string message = "face ";
        AppendInteger(message, static_cast<std::int64_t>(faceIndex) + 1);
        message += ", corner ";
        AppendInteger(message, static_cast<std::int64_t>(cornerNumber) + 1);
        message += ": ";
        message += what;
        message += " index ";
        AppendInteger(message, index);
        message += " names no entry (the model has ";
        AppendInteger(message, static_cast<std::int64_t>(listSize));
        message += ")";
        throw KestrinError(ErrorKind::Write, fileName_, 0, message);
    }
    return static_cast<std::size_t>(index) - 1;
}

// Unlike the view's method of the same name, this one checks the range and throws.
std::span<const Corner> GeometryRuns::CornersOf(std::uint32_t faceIndex) const {
    const FaceRecord& face = view_.Faces()[faceIndex];
    if (!view_.CornersInRange(face)) {
        std::string message = "face ";
        AppendInteger(message, static_cast<std::int64_t>(faceIndex) + 1);
        message += ": its corner index range lies beyond the model's corners";
        throw KestrinError(ErrorKind::Write, fileName_, 0, message);
    }
    return view_.CornersOf(face);
}

// POV-Ray drops zero-area triangles and refuses a mesh left without any.
bool GeometryRuns::RunHasKeptTriangle(std::uint32_t run) const {
    for (std::uint32_t f = head_[run]; f != kNoFace; f = next_[f]) {
        const FaceRecord& face = view_.Faces()[f];
        // Skipped before CornersOf, so a face too small to write raises no error over its corner
        // range.
        if (face.CornerCount < 3) {
            continue;
        }
        const std::span<const Corner> corners = CornersOf(f);
        const std::vector<Vec3f>& positions = view_.Positions();
        // Each corner's index is checked as it is reached: the first face that keeps a triangle ends it.
        if (FanHasArea(corners.size(),
                       [&](std::size_t c) { return WrittenPosition(positions[VertexOf(corners[c], f, c)]); })) {
            return true;
        }
    }
    // Reached also by a run without faces, whose head_ is kNoFace.
    return false;
}

}  // namespace kestrin
