#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/model/scene_model.h"

namespace kestrin {

// What the frames of one clip must share: one material include serves them all, so their materials
// must be the same; groups and vertex counts may differ (a prop appears), which is said.
struct FrameShape {
    std::vector<std::string> materials;  // in the model's order
    std::vector<std::string> groups;
    std::size_t vertices = 0;
};

FrameShape ShapeOf(const SceneModel& model);

// What differs in frame from the first frame, one line each for the log ("walk_0007.obj: 1,204
// vertices where walk_0001.obj has 1,200"). Other materials throw KestrinError naming the frame.
std::vector<std::string> CompareFrame(const FrameShape& first, const std::string& firstModel, const FrameShape& frame,
                                      const std::string& frameModel);

// The smallest box holding both.
ModelBounds UnionBounds(const ModelBounds& a, const ModelBounds& b);

// A model of the box's eight corners: the scene set-up frames and lights it as it would a model
// reaching into every corner, so one camera holds every frame.
SceneModel BoxModel(const ModelBounds& box);

}  // namespace kestrin
