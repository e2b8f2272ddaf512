/*
 * Reduces a frame's model to its material names, group names and vertex count, then holds that
 * against the first frame's: differing materials end in a throw, the other differences come back
 * as text. The bounds side is separate: boxes are joined two at a time, and the final box becomes
 * a model of bare vertices.
 */
#include "core/animation/clip_shape.h"

#include <algorithm>

#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"

namespace kestrin {

namespace {

// An empty list reads "none", so the brackets in the messages are never left blank.
std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? std::string("none") : text;
}

}  // namespace

FrameShape ShapeOf(const SceneModel& model) {
    FrameShape shape;
    for (const MaterialRecord& material : model.MaterialList) shape.materials.push_back(material.Name);
    for (const GroupRecord& group : model.GroupList) shape.groups.push_back(group.Name);
    shape.vertices = model.VertexList.size();
    return shape;
}

std::vector<std::string> CompareFrame(const FrameShape& first, const std::string& firstModel, const FrameShape& frame,
                                      const std::string& frameModel) {
    // Names are compared in order, so "a, b" against "b, a" throws too; nothing else about a
    // material is looked at.
    if (frame.materials != first.materials) {
        throw KestrinError(ErrorKind::Usage, frameModel, 0,
                           "this frame has other materials (" + Listed(frame.materials) + ") than " + firstModel +
                               " (" + Listed(first.materials) +
                               "); the frames of an animation share one material include");
    }
    std::vector<std::string> said;
    if (frame.groups != first.groups) {
        said.push_back(frameModel + ": other groups (" + Listed(frame.groups) + ") than " + firstModel + " (" +
                       Listed(first.groups) + ")");
    }
    if (frame.vertices != first.vertices) {
        said.push_back(frameModel + ": " + IntegerText(static_cast<std::int64_t>(frame.vertices)) + " vertices where " +
                       firstModel + " has " + IntegerText(static_cast<std::int64_t>(first.vertices)));
    }
    return said;
}

// Each axis is joined on its own: x from 0 to 2 and x from 1 to 5 give 0 to 5.
ModelBounds UnionBounds(const ModelBounds& a, const ModelBounds& b) {
    ModelBounds box;
    box.MinCorner = {std::min(a.MinCorner.x, b.MinCorner.x), std::min(a.MinCorner.y, b.MinCorner.y),
                     std::min(a.MinCorner.z, b.MinCorner.z)};
    box.MaxCorner = {std::max(a.MaxCorner.x, b.MaxCorner.x), std::max(a.MaxCorner.y, b.MaxCorner.y),
                     std::max(a.MaxCorner.z, b.MaxCorner.z)};
    return box;
}

SceneModel BoxModel(const ModelBounds& box) {
    SceneModel model;
    model.CreateModelLists();
    // Bits 0, 1 and 2 of corner pick the maximum on x, y and z: corner 5 (binary 101) takes the
    // maximum x, minimum y and maximum z.
    for (int corner = 0; corner < 8; ++corner) {
        model.VertexList.push_back({(corner & 1) ? box.MaxCorner.x : box.MinCorner.x,
                                    (corner & 2) ? box.MaxCorner.y : box.MinCorner.y,
                                    (corner & 4) ? box.MaxCorner.z : box.MinCorner.z});
    }
    return model;
}

}  // namespace kestrin
