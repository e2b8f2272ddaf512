#include "export/export_warnings.h"

#include <array>
#include <vector>
#include <span>
#include <string_view>

#include "export/povray_text.h"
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

// What the render and the preview, which give POV-Ray the image's folder, make of it.
std::string LibraryNote(const PovrayImageName& name) {
    if (name.libraryFolder.empty()) return {};
    if (PovrayTakesLibraryPath(name.libraryFolder)) {
        return "; --render and Preview give POV-Ray the folder " + name.libraryFolder + " (+L), so their pictures have it";
    }
    return "; its folder " + name.libraryFolder + " cannot be given to POV-Ray" +
           (PovrayCanOpenName(name.libraryFolder) ? " (its name holds both quote marks)"
                                                  : " (its name holds characters above code 127)") +
           ", so --render and Preview lack it too";
}

}  // namespace

DroppedFaces CountDroppedFaces(const SceneModel& model) {
    DroppedFaces dropped;
    const std::size_t vertexCount = model.VertexList.size();
    const std::size_t cornerCount = model.Corners.size();
    std::vector<std::array<double, 3>> points;
    for (const FaceRecord& face : model.FaceList) {
        if (face.CornerCount < 3) {
            ++dropped.fewCorners;
            continue;
        }
        // A face the writer refuses is its error to tell.
        if (face.FirstCorner > cornerCount || face.CornerCount > cornerCount - face.FirstCorner) continue;
        points.clear();
        bool inRange = true;
        for (const Corner& corner : model.CornersOf(face)) {
            if (corner.Vertex < 1 || static_cast<std::size_t>(corner.Vertex) > vertexCount) {
                inRange = false;
                break;
            }
            points.push_back(ReadBack(model.VertexList[static_cast<std::size_t>(corner.Vertex) - 1]));
        }
        if (!inRange) continue;
        bool area = false;
        for (std::size_t j = 2; j < points.size() && !area; ++j) area = HasArea(points[0], points[j - 1], points[j]);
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
                                                                       name.path + effect + LibraryNote(name)});
                }
            }
        }
    }
    for (const std::string& text : result.warnings) warnings.push_back({WarningKind::UnopenableName, text});
    return warnings;
}

}  // namespace kestrin
