#include "core/simplify/preview_simplifier.h"

#include <meshoptimizer.h>

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/parallel/ordered_blocks.h"
#include "core/text/numbers.h"

namespace kestrin {
namespace {

// How far a collapse may move the surface, as a part of the run's extent. Allowing much keeps the
// count the aim: a preview's parse time goes with its triangles, and at a preview's size a run
// simplified this far still shows its shape.
constexpr float kLargestError = 0.25f;
// Simplifications of what is left over the count, at most.
constexpr int kPasses = 4;

// A corner of a run's triangle with the smoothing group of its face (0 for a face with normals or
// in none): corners of two groups at one vertex are two, so the group's border is a seam the
// simplifier keeps, and every simplified triangle lies within one group.
struct RunCorner {
    Corner corner;
    std::uint32_t smoothing = 0;
    bool operator==(const RunCorner&) const = default;
};

struct RunCornerHash {
    std::size_t operator()(const RunCorner& run) const {
        std::uint64_t key = static_cast<std::uint32_t>(run.corner.Vertex);
        key = key * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(run.corner.TexCoord);
        key = key * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(run.corner.Normal);
        key = key * 0x9E3779B97F4A7C15ull ^ run.smoothing;
        return static_cast<std::size_t>(key ^ (key >> 29));
    }
};

// One run as meshoptimizer takes it: each distinct corner once, with its position, and the
// triangles as indices of those corners.
struct IndexedRun {
    std::vector<RunCorner> corners;
    std::vector<float> positions;
    std::vector<unsigned> indices;
};

bool VertexInModel(const SceneModel& model, const Corner& corner) {
    return corner.Vertex >= 1 && static_cast<std::size_t>(corner.Vertex) <= model.VertexList.size();
}

// The corner as the triangle keeps it: a face without texture vertices or normals keeps none.
Corner KeyOf(const FaceRecord& face, Corner corner) {
    if (face.HasTexCoords == 0) corner.TexCoord = 0;
    if (face.HasNormals == 0) corner.Normal = 0;
    return corner;
}

// The run's faces as triangles, three corners each, fanned as the export fans them.
std::vector<RunCorner> RunTriangles(const SceneModel& model, const std::vector<std::uint32_t>& faces) {
    std::vector<RunCorner> triangles;
    for (const std::uint32_t f : faces) {
        const FaceRecord& face = model.FaceList[f];
        const std::span<const Corner> corners = model.CornersOf(face);
        if (corners.size() < 3) continue;
        bool inside = true;
        for (const Corner& corner : corners) inside = inside && VertexInModel(model, corner);
        if (!inside) continue;
        const std::uint32_t smoothing = face.HasNormals == 0 ? model.SmoothingGroupOf(f) : 0;
        for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
            triangles.insert(triangles.end(), {RunCorner{KeyOf(face, corners[0]), smoothing},
                                               RunCorner{KeyOf(face, corners[i]), smoothing},
                                               RunCorner{KeyOf(face, corners[i + 1]), smoothing}});
        }
    }
    return triangles;
}

IndexedRun IndexRun(const SceneModel& model, const std::vector<RunCorner>& triangles) {
    IndexedRun run;
    std::unordered_map<RunCorner, unsigned, RunCornerHash> places;
    places.reserve(triangles.size());
    run.indices.reserve(triangles.size());
    for (const RunCorner& corner : triangles) {
        const auto [where, added] = places.try_emplace(corner, static_cast<unsigned>(run.corners.size()));
        if (added) {
            run.corners.push_back(corner);
            const Vec3f& position = model.VertexList[static_cast<std::size_t>(corner.corner.Vertex) - 1];
            run.positions.insert(run.positions.end(), {position.x, position.y, position.z});
        }
        run.indices.push_back(where->second);
    }
    return run;
}

// The run's triangles simplified to about ratio of their count.
std::vector<RunCorner> SimplifyRun(const SceneModel& model, const std::vector<RunCorner>& triangles, double ratio) {
    if (ratio >= 1.0 || triangles.empty()) return triangles;
    IndexedRun run = IndexRun(model, triangles);
    const std::size_t count = run.indices.size();
    const auto target = static_cast<std::size_t>(std::ceil(static_cast<double>(count / 3) * ratio)) * 3;
    std::vector<unsigned> simplified(count);
    simplified.resize(meshopt_simplify(simplified.data(), run.indices.data(), count, run.positions.data(),
                                       run.corners.size(), sizeof(float) * 3, target, kLargestError,
                                       meshopt_SimplifyLockBorder, nullptr));
    std::vector<RunCorner> kept;
    kept.reserve(simplified.size());
    for (const unsigned index : simplified) kept.push_back(run.corners[index]);
    return kept;
}

// The faces of each run, in the model's order.
std::vector<std::vector<std::uint32_t>> FacesByRun(const SceneModel& model) {
    std::vector<std::vector<std::uint32_t>> runs(model.GroupList.size());
    for (std::size_t f = 0; f < model.FaceList.size(); ++f) {
        const std::uint32_t group = model.FaceList[f].Group;
        if (group < runs.size()) runs[group].push_back(static_cast<std::uint32_t>(f));
    }
    return runs;
}

// The model's lists with the simplified runs as its faces, one triangle each.
SceneModel WithTriangles(const SceneModel& model, const std::vector<std::vector<RunCorner>>& runs) {
    SceneModel copy{.VertexList = model.VertexList,
                    .NormalList = model.NormalList,
                    .TexCoordList = model.TexCoordList,
                    .MaterialList = model.MaterialList,
                    .FaceList = {},
                    .GroupList = model.GroupList,
                    .Corners = {},
                    .SmoothingGroups = {},
                    .Bounds = model.Bounds,
                    .CornerTotal = 0,
                    .MaterialLibraryFile = model.MaterialLibraryFile};
    for (std::size_t group = 0; group < runs.size(); ++group) {
        const std::vector<RunCorner>& corners = runs[group];
        for (std::size_t i = 0; i + 2 < corners.size(); i += 3) {
            FaceRecord face;
            face.FirstCorner = static_cast<std::uint32_t>(copy.Corners.size());
            face.CornerCount = 3;
            face.Group = static_cast<std::uint32_t>(group);
            const Corner& a = corners[i].corner;
            const Corner& b = corners[i + 1].corner;
            const Corner& c = corners[i + 2].corner;
            face.HasTexCoords = a.TexCoord != 0 && b.TexCoord != 0 && c.TexCoord != 0;
            face.HasNormals = a.Normal != 0 && b.Normal != 0 && c.Normal != 0;
            copy.Corners.insert(copy.Corners.end(), {a, b, c});
            copy.FaceList.push_back(face);
            if (!model.SmoothingGroups.empty()) copy.SmoothingGroups.push_back(corners[i].smoothing);
        }
    }
    copy.CornerTotal = static_cast<std::int64_t>(copy.Corners.size());
    return copy;
}

}  // namespace

std::size_t CountTriangles(const SceneModel& model) {
    std::size_t triangles = 0;
    for (const FaceRecord& face : model.FaceList) {
        if (face.CornerCount >= 3) triangles += face.CornerCount - 2;
    }
    return triangles;
}

SimplifiedModel SimplifyModel(const SceneModel& model, std::size_t targetTriangles, unsigned threads) {
    SimplifiedModel result;
    result.trianglesBefore = CountTriangles(model);
    const std::vector<std::vector<std::uint32_t>> faces = FacesByRun(model);
    std::vector<std::vector<RunCorner>> runs(faces.size());
    OrderedBlocks workers(threads == 0 ? OrderedBlocks::HardwareThreads() : threads);
    const auto eachRun = [&](const auto& step) {
        workers.Run(
            runs.size(), [&](unsigned, std::size_t run, std::string&) { step(run); },
            [](std::size_t, std::string_view) {});
    };
    eachRun([&](std::size_t run) { runs[run] = RunTriangles(model, faces[run]); });
    // The locked borders keep more than their share, so what is left over is simplified again,
    // each time further, until the count is reached or nothing more gives way.
    std::size_t count = result.trianglesBefore;
    for (int pass = 0; pass < kPasses && count > targetTriangles; ++pass) {
        const double ratio = static_cast<double>(targetTriangles) / static_cast<double>(count);
        eachRun([&](std::size_t run) { runs[run] = SimplifyRun(model, runs[run], ratio); });
        std::size_t after = 0;
        for (const std::vector<RunCorner>& run : runs) after += run.size() / 3;
        if (after + after / 100 >= count) break;
        count = after;
    }
    result.model = WithTriangles(model, runs);
    result.trianglesAfter = result.model.FaceList.size();
    return result;
}

std::string ShortCount(std::size_t count) {
    if (count >= 999500) {
        std::string text;
        AppendNumber(text, static_cast<double>(count) / 1e6, 1);
        return text + " M";
    }
    if (count >= 1000) return IntegerText(static_cast<std::int64_t>((count + 500) / 1000)) + "k";
    return IntegerText(static_cast<std::int64_t>(count));
}

std::string SimplifiedNote(std::size_t before, std::size_t after) {
    return "preview: " + ShortCount(before) + " triangles shown as " + ShortCount(after);
}

}  // namespace kestrin
