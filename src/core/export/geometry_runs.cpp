#include "core/export/geometry_runs.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/export/face_fan.h"
#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"

namespace kestrin {
void WriteVectorText(TextOutput& out, const Vec3f& vector) { out.RealVector(vector.x, vector.y, vector.z); }

void WriteVectorText(TextOutput& out, const TexCoord& vector) { out.RealVector(vector.u, vector.v); }

GeometryRuns::GeometryRuns(const ExportView& view, const ExportFlags& settings, const ExportIdentifiers& names,
                           const std::string& fileName)
    : view_(view), settings_(settings), fileName_(fileName) {
    const std::size_t groupCount = view_.Model().GroupList.size();
    if (names.groups.size() != groupCount || names.groupMaterials.size() != groupCount) {
        throw KestrinError(ErrorKind::Write, fileName_, 0,
                           "internal error: the run identifiers do not match the run list");
    }
    Gather();

    written_.assign(groupCount, 0);
    for (std::size_t g = 0; g < groupCount; ++g) {
        written_[g] = RunHasKeptTriangle(static_cast<std::uint32_t>(g));
        writtenCount_ += written_[g];
    }
}

void GeometryRuns::Gather() {
    const std::size_t groupCount = view_.Model().GroupList.size();
    const std::vector<FaceRecord>& faces = view_.Faces();
    if (faces.size() >= kNoFace || groupCount >= kNoFace) {
        throw KestrinError(ErrorKind::Write, fileName_, 0, "the model has too many faces or runs to write");
    }
    head_.assign(groupCount, kNoFace);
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

std::vector<std::uint32_t> GeometryRuns::BlockFirstFaces(std::size_t group, std::size_t maxTriangles) const {
    std::vector<std::uint32_t> firsts;
    std::size_t held = 0;  // the triangles of the block being filled
    for (std::uint32_t f = head_[group]; f != kNoFace; f = next_[f]) {
        const std::size_t corners = view_.Faces()[f].CornerCount;
        const std::size_t triangles = corners >= 3 ? corners - 2 : 0;
        // A block begins only at a face with triangles, so none is left without any.
        if (firsts.empty() || (held > 0 && held + triangles > maxTriangles && triangles > 0)) {
            firsts.push_back(f);
            held = 0;
        }
        held += triangles;
    }
    return firsts;
}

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
    return false;
}

}  // namespace kestrin
