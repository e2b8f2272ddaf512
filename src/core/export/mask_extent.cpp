/*
 * Finds the materials whose unclamped mask is used only inside its picture. Materials with such a
 * mask start as true, groups are tied to them by material name, and one pass over the faces turns
 * a flag to false at the first corner whose placed coordinate falls outside. A flag never goes
 * back to true.
 */
#include "core/export/mask_extent.h"

#include <cstddef>
#include <string_view>
#include <unordered_map>

namespace kestrin {
namespace {

// Texture coordinates a hair off the picture's edge, as exporters write 1 and 0, are on it.
constexpr float kEdgeTolerance = 1e-5f;

// A coordinate of 0.5 with scale 2 and offset 0.25 lands at 1.25, which is outside.
bool WithinPicture(float coordinate, float scale, float offset) {
    const float placed = coordinate * scale + offset;
    return placed >= -kEdgeTolerance && placed <= 1 + kEdgeTolerance;
}

bool Unclamped(const MaterialRecord& material) { return material.HasMask != 0 && material.MaskOptions.Clamp == 0; }

}  // namespace

std::vector<bool> MasksWithinTheirPicture(const SceneModel& model) {
    std::vector<bool> within(model.MaterialList.size(), false);
    std::unordered_map<std::string_view, std::size_t> materialOf;
    for (std::size_t m = 0; m < model.MaterialList.size(); ++m) {
        if (!Unclamped(model.MaterialList[m])) continue;
        within[m] = true;
        // Of several materials with one name, emplace keeps the first, and groups using that name
        // are tied to it.
        materialOf.emplace(model.MaterialList[m].Name, m);
    }
    if (materialOf.empty()) return within;
    // -1 marks a group whose material has no unclamped mask; its faces are skipped below.
    std::vector<std::ptrdiff_t> runMaterial(model.GroupList.size(), -1);
    for (std::size_t g = 0; g < model.GroupList.size(); ++g) {
        const auto found = materialOf.find(model.GroupList[g].MaterialName);
        if (found != materialOf.end()) runMaterial[g] = static_cast<std::ptrdiff_t>(found->second);
    }
    for (const FaceRecord& face : model.FaceList) {
        if (face.Group >= runMaterial.size() || runMaterial[face.Group] < 0 || face.HasTexCoords == 0) continue;
        const auto m = static_cast<std::size_t>(runMaterial[face.Group]);
        if (!within[m]) continue;
        const MapOptions& options = model.MaterialList[m].MaskOptions;
        for (const Corner& corner : model.CornersOf(face)) {
            // Corner indices count from 1, so one below 1 or past the list names no coordinate and
            // cannot change the result.
            if (corner.TexCoord < 1 || static_cast<std::size_t>(corner.TexCoord) > model.TexCoordList.size()) continue;
            const TexCoord& uv = model.TexCoordList[static_cast<std::size_t>(corner.TexCoord) - 1];
            if (!WithinPicture(uv.u, options.ScaleU, options.OffsetU) ||
                !WithinPicture(uv.v, options.ScaleV, options.OffsetV)) {
                within[m] = false;
                break;
            }
        }
    }
    return within;
}

}  // namespace kestrin
