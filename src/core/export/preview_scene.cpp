#include "core/export/preview_scene.h"

#include <filesystem>
#include <utility>

#include "core/export/export_driver.h"
#include "core/simplify/preview_simplifier.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

// The scene, geometry and material includes in folder under their own file names, so that POV-Ray's
// messages name the files the user knows; under names of ours where two of those are one name
// (outputs in different folders). The Moray file is not written.
OutputFileNames NamesIn(const std::string& folder, const OutputFileNames& names) {
    const fs::path pov = fs::path(names.pov).filename();
    const fs::path geometry = fs::path(names.geometryInclude).filename();
    const fs::path material = fs::path(names.materialInclude).filename();
    const bool distinct = pov != geometry && pov != material && geometry != material;
    const fs::path place = folder;
    return {names.obj, (place / (distinct ? pov : "preview.pov")).string(),
            (place / (distinct ? geometry : "preview.inc")).string(),
            (place / (distinct ? material : "preview_mat.inc")).string(), (place / "preview.udo").string()};
}

}  // namespace

PreviewScene PreparePreviewScene(const RenderRequest& exact, const OutputFileNames& names, const SceneModel& model,
                                 const ExportPlan& plan, const LightTable& lights,
                                 const std::vector<MaterialRecord>* materials, unsigned threads) {
    PreviewScene preview;
    preview.request = exact;
    if (CountTriangles(model) <= kSimplifyAboveTriangles) return preview;
    SimplifiedModel simplified = SimplifyModel(model, kPreviewTriangles, threads);
    if (materials != nullptr) simplified.model.MaterialList = *materials;
    preview.folder = std::make_unique<PrivateFolder>("kestrin-preview-scene", "the preview's simplified scene");
    const OutputFileNames copy = NamesIn(preview.folder->Path(), names);
    PlannedExport planned;
    planned.plan = plan;
    planned.plan.SkipUdo = true;
    planned.plan.CopyTextures = false;
    ExportOptions options;
    options.threads = threads;
    MemoryLog log;
    WritePlannedExport(copy, simplified.model, std::move(planned), lights, log, options);

    RenderRequest& request = preview.request;
    request.imageFolder = exact.imageFolder.empty() ? exact.folder : exact.imageFolder;
    request.folder = preview.folder->Path();
    request.sceneFile = fs::path(copy.pov).filename().string();
    request.sceneIncludes = {copy.geometryInclude, copy.materialInclude};
    // The images the written scene's render finds from its own folder.
    request.libraryPaths.insert(request.libraryPaths.begin(), exact.folder);
    preview.note = SimplifiedNote(simplified.trianglesBefore, simplified.trianglesAfter);
    return preview;
}

}  // namespace kestrin
