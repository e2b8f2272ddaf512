#include "export/export_warnings.h"

#include <array>
#include <span>
#include <string_view>

#include "export/geometry_runs.h"
#include "text/numbers.h"

namespace kestrin {
namespace {

// As POV-Ray reads the position back from the geometry include's six decimals.
std::array<double, 3> ReadBack(const Vec3f& position) {
    std::array<double, 3> value{};
    const float components[3] = {position.x, position.y, position.z};
    char text[kMaxNumberText];
    for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t length = FormatNumber(static_cast<double>(components[k]), 6, text);
        value[k] = ParseNumber(std::string_view(text, length)).value;
    }
    return value;
}

bool HasArea(const std::array<double, 3>& p1, const std::array<double, 3>& p2, const std::array<double, 3>& p3) {
    const double ax = p1[0] - p2[0], ay = p1[1] - p2[1], az = p1[2] - p2[2];
    const double bx = p3[0] - p2[0], by = p3[1] - p2[1], bz = p3[2] - p2[2];
    return ay * bz - az * by != 0 || az * bx - ax * bz != 0 || ax * by - ay * bx != 0;
}

}  // namespace

DroppedFaces CountDroppedFaces(const SceneModel& model, const ExportSettings& settings,
                               const ExportIdentifiers& names, const std::string& fileName) {
    DroppedFaces dropped;
    const GeometryRuns runs(model, settings, names, fileName);
    for (std::uint32_t f = 0; f < model.FaceList.size(); ++f) {
        const FaceRecord& face = model.FaceList[f];
        if (face.CornerCount < 3) {
            ++dropped.fewCorners;
            continue;
        }
        const std::span<const Corner> corners = runs.CornersOf(f);
        const auto& positions = model.VertexList;
        const auto first = ReadBack(positions[runs.VertexOf(corners[0], f, 0)]);
        auto previous = ReadBack(positions[runs.VertexOf(corners[1], f, 1)]);
        bool area = false;
        for (std::size_t j = 2; j < corners.size() && !area; ++j) {
            const auto current = ReadBack(positions[runs.VertexOf(corners[j], f, j)]);
            area = HasArea(first, previous, current);
            previous = current;
        }
        if (!area) ++dropped.noArea;
    }
    return dropped;
}

std::vector<Warning> TextureCheckWarnings(const TextureCheckResult& result) {
    std::vector<Warning> warnings;
    const std::string effect = result.guardedMaps ? " (the material is rendered in its colour)"
                                                  : " (POV-Ray will stop at it)";
    for (const TextureCheckImage& image : result.images) {
        if (!image.used) {
            // A switched-on map left out: its warnings say why.
            for (const std::string& text : image.warnings) warnings.push_back({WarningKind::MapLeftOut, text});
        } else if (!image.Found() && !image.Ready()) {
            warnings.push_back({WarningKind::MissingImage, "missing image " + image.storedName + effect});
        } else if (!image.Found()) {
            for (const PovrayImageName& name : image.povrayNames) {
                if (!name.present) warnings.push_back({WarningKind::MissingImage, "missing image " + name.path + effect});
            }
        } else {
            for (const PovrayImageName& name : image.povrayNames) {
                if (!name.present) {
                    warnings.push_back({WarningKind::MissingImage, "image " + image.storedName + " is in " +
                                                                       image.foundPath + ", but POV-Ray looks for " +
                                                                       name.path + effect});
                }
            }
        }
    }
    for (const std::string& text : result.warnings) warnings.push_back({WarningKind::UnopenableName, text});
    return warnings;
}

}  // namespace kestrin
