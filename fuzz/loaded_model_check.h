/*
 * Turns broken promises of the OBJ loader into crashes a fuzzer can see: a failed check calls
 * std::abort, which also works in builds without assertions. LoadsOrRefusesCleanly does the load
 * and judges a refusal. It does not run CheckLoadedModel, which is meant for the model of a load
 * that returned true.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include <string>

#include "core/import/obj_reader.h"
#include "core/model/scene_model.h"
#include "core/text/kestrin_error.h"

namespace kestrin::fuzz {

inline bool Finite(const kestrin::Vec3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// What the export relies on: indices inside their lists, runs that exist, no infinity or NaN.
inline void CheckLoadedModel(const kestrin::SceneModel& model) {
    for (const auto& v : model.VertexList) {
        if (!Finite(v)) std::abort();
    }
    for (const auto& n : model.NormalList) {
        if (!Finite(n)) std::abort();
    }
    for (const auto& t : model.TexCoordList) {
        if (!std::isfinite(t.u) || !std::isfinite(t.v)) std::abort();
    }
    // List indices count from 1 and 0 means absent, so for a list of 4 the index 4 passes while 5
    // and -1 fail. The sign is tested before the cast to an unsigned size.
    const auto inside = [](std::int32_t index, std::size_t size, bool zeroAllowed) {
        if (index == 0) return zeroAllowed;
        return index > 0 && static_cast<std::size_t>(index) <= size;
    };
    std::int64_t corners = 0;
    for (const auto& face : model.FaceList) {
        if (face.Group >= model.GroupList.size()) std::abort();
        // Has to come before CornersOf hands out the run: with 10 corners, a face that starts at 8
        // and has 3 gives 11 and aborts.
        if (face.FirstCorner + face.CornerCount > model.Corners.size()) std::abort();
        for (const auto& corner : model.CornersOf(face)) {
            if (!inside(corner.Vertex, model.VertexList.size(), false)) std::abort();
            if (!inside(corner.TexCoord, model.TexCoordList.size(), true)) std::abort();
            if (!inside(corner.Normal, model.NormalList.size(), true)) std::abort();
            if (face.HasTexCoords && corner.TexCoord == 0) std::abort();
            if (face.HasNormals && corner.Normal == 0) std::abort();
        }
        corners += face.CornerCount;
    }
    // Faces of 3, 3 and 4 corners need a CornerTotal of 10.
    if (corners != model.CornerTotal) std::abort();
    // A group per face, or none at all.
    if (!model.SmoothingGroups.empty() && model.SmoothingGroups.size() != model.FaceList.size()) std::abort();
    for (const auto& group : model.GroupList) {
        if (!model.MaterialExists(group.MaterialName)) std::abort();
    }
    for (const auto& material : model.MaterialList) {
        for (const kestrin::Rgb* color : {&material.Ambient, &material.Diffuse, &material.Specular}) {
            for (float c : *color) {
                if (!std::isfinite(c)) std::abort();
            }
        }
        if (!std::isfinite(material.Roughness)) std::abort();
    }
}

// Loads path into model; true when it loaded. A refused load must name a file and leave no
// half-built model behind.
inline bool LoadsOrRefusesCleanly(const std::string& path, const kestrin::ObjReadOptions& options,
                                  kestrin::SceneModel& model) {
    kestrin::MemoryLog log;
    try {
        kestrin::LoadObjFile(path, model, log, options);
    } catch (const kestrin::KestrinError& error) {
        // Only a KestrinError counts as a refusal; an exception of another type leaves this
        // function uncaught.
        if (error.File().empty()) std::abort();
        if (!model.VertexList.empty() || !model.FaceList.empty() || !model.MaterialList.empty()) std::abort();
        return false;
    }
    return true;
}

}  // namespace kestrin::fuzz
