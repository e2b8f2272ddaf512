#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/model/scene_model.h"

namespace kestrin::test {

// One face of corners at the end of the model's corner list, in run `run`, with the flags the OBJ
// reader sets: texture coordinates (normals) only when every corner has one.
inline void AddFace(SceneModel& model, std::uint32_t run, std::span<const Corner> corners) {
    FaceRecord face;
    face.FirstCorner = static_cast<std::uint32_t>(model.Corners.size());
    face.CornerCount = static_cast<std::uint32_t>(corners.size());
    face.Group = run;
    bool allTexCoords = !corners.empty();
    bool allNormals = !corners.empty();
    for (const Corner& corner : corners) {
        allTexCoords = allTexCoords && corner.TexCoord != 0;
        allNormals = allNormals && corner.Normal != 0;
    }
    face.HasTexCoords = allTexCoords ? 1 : 0;
    face.HasNormals = allNormals ? 1 : 0;
    model.Corners.insert(model.Corners.end(), corners.begin(), corners.end());
    model.FaceList.push_back(face);
    model.CornerTotal += face.CornerCount;
}

inline void AddFace(SceneModel& model, std::uint32_t run, std::initializer_list<Corner> corners) {
    AddFace(model, run, std::span<const Corner>(corners.begin(), corners.size()));
}

// A face no reader makes, for the writers' own defences: its flags from the first corner alone, so a
// later corner can lack the index its face's flag promises.
inline void AddFaceFlaggedByFirstCorner(SceneModel& model, std::uint32_t run, std::span<const Corner> corners) {
    AddFace(model, run, corners);
    FaceRecord& face = model.FaceList.back();
    face.HasTexCoords = !corners.empty() && corners[0].TexCoord != 0 ? 1 : 0;
    face.HasNormals = !corners.empty() && corners[0].Normal != 0 ? 1 : 0;
}

// A material "m" whose texture map is on and names file, of the image type given.
inline MaterialRecord Textured(std::string file, std::string type = "jpeg") {
    MaterialRecord material;
    material.Name = "m";
    material.HasTexture = 1;
    material.TextureFile = std::move(file);
    material.TextureType = std::move(type);
    return material;
}

// A model built run by run and face by face, as the reader would have made it.
struct ModelBuilder {
    SceneModel model;

    std::uint32_t Run(std::string name, std::string material) {
        model.GroupList.push_back({std::move(name), std::move(material)});
        return static_cast<std::uint32_t>(model.GroupList.size() - 1);
    }
    void Face(std::uint32_t run, std::initializer_list<Corner> corners) { AddFace(model, run, corners); }
    void Face(std::uint32_t run, const std::vector<Corner>& corners) { AddFace(model, run, corners); }
    void FaceFlaggedByFirstCorner(std::uint32_t run, const std::vector<Corner>& corners) {
        AddFaceFlaggedByFirstCorner(model, run, corners);
    }
};

}  // namespace kestrin::test
