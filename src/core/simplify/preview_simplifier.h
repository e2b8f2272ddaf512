#pragma once

#include <cstddef>
#include <string>

#include "core/model/scene_model.h"

namespace kestrin {

// Above this many triangles POV-Ray's parse of the geometry outweighs its fixed start, so a preview
// renders a simplified copy: measured with POV-Ray 3.7 at 320x240, a 200k-face figure (360k
// triangles) parses in about as long as POV-Ray takes to start and stop.
inline constexpr std::size_t kSimplifyAboveTriangles = 300000;
// What the simplified copy holds at most, locked borders allowing.
inline constexpr std::size_t kPreviewTriangles = 200000;

// The triangles the export writes of the model: each face of three or more corners as a fan.
std::size_t CountTriangles(const SceneModel& model);

struct SimplifiedModel {
    SceneModel model;
    std::size_t trianglesBefore = 0;
    std::size_t trianglesAfter = 0;
};

// A copy of model with about targetTriangles triangles, for a preview only: each run is simplified
// on its own with its open borders locked, so the edges between materials and the holes stay where
// they are and neighbouring runs still meet; corners that share a position but not a texture vertex
// or a normal (a UV seam, a crease) or lie in two smoothing groups stay a seam, and each face keeps
// its smoothing group. Every kept corner is one of the model's, so the
// lists of positions, normals and texture vertices are the model's own. Runs are simplified on
// `threads` threads (0: all cores). Faces whose vertex lies outside the model are left out.
SimplifiedModel SimplifyModel(const SceneModel& model, std::size_t targetTriangles, unsigned threads = 0);

// "preview: 3.6 M triangles shown as 198k", as the preview tells it.
std::string SimplifiedNote(std::size_t before, std::size_t after);
// A count the way that note writes it: 950, 198k, 3.6 M.
std::string ShortCount(std::size_t count);

}  // namespace kestrin
