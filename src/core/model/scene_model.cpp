#include "core/model/scene_model.h"

namespace kestrin {

void SceneModel::CreateModelLists() {
    // Swapping with empty vectors gives the memory back; clear() would keep a figure's capacity.
    std::vector<Vec3f>().swap(VertexList);
    std::vector<Vec3f>().swap(NormalList);
    std::vector<TexCoord>().swap(TexCoordList);
    std::vector<MaterialRecord>().swap(MaterialList);
    std::vector<FaceRecord>().swap(FaceList);
    std::vector<GroupRecord>().swap(GroupList);
    std::vector<Corner>().swap(Corners);
    std::vector<std::uint32_t>().swap(SmoothingGroups);
    Bounds = ModelBounds{};
    CornerTotal = 0;
}

bool SceneModel::MaterialExists(std::string_view name) const {
    for (const auto& material : MaterialList) {
        if (material.Name == name) return true;
    }
    return false;
}

}  // namespace kestrin
