/*
 * Builds the request for rendering a written scene and hands it to a PovrayProcess, which the
 * caller either polls itself or has RenderPreview wait for. The overloads that take a scene file
 * make a PreviewRequest and then do the same as those that take a request. PreviewOutcomeOf copies
 * the result out of the process.
 */
#include "core/render/preview_render.h"

#include <filesystem>
#include <system_error>

namespace kestrin {

namespace fs = std::filesystem;

RenderRequest PreviewRequest(const std::string& sceneFile, int width, int height) {
    std::error_code ignored;
    // Made absolute first, because a bare "man.pov" has no parent folder. Run from /work,
    // "out/../man.pov" gives the folder /work, the scene man.pov and the picture man.png.
    const fs::path scene = fs::absolute(fs::path(sceneFile), ignored).lexically_normal();
    RenderRequest request;
    request.folder = scene.parent_path().string();
    request.sceneFile = scene.filename().string();
    request.imageFile = scene.stem().string() + ".png";
    request.width = width;
    request.height = height;
    return request;
}

RenderRequest QuickPreviewRequest(const std::string& sceneFile, int width, int height) {
    RenderRequest request = PreviewRequest(sceneFile, width, height);
    // man.pov gives man-preview.png, so the quick preview does not take the name of the full
    // picture, man.png.
    request.imageFile = std::filesystem::path(request.sceneFile).stem().string() + "-preview.png";
    return request;
}

bool StartPreview(PovrayProcess& process, const std::string& povrayExecutable, const std::string& sceneFile, int width,
                  int height) {
    return process.Start(povrayExecutable, PreviewRequest(sceneFile, width, height));
}

bool StartPreview(PovrayProcess& process, const std::string& povrayExecutable, const RenderRequest& request) {
    return process.Start(povrayExecutable, request);
}

PreviewOutcome PreviewOutcomeOf(const PovrayProcess& process) {
    PreviewOutcome outcome;
    outcome.succeeded = process.Succeeded();
    outcome.cancelled = process.Cancelled();
    outcome.pictureInTheWay = process.PictureInTheWay();
    outcome.imagePath = process.ImagePath();
    if (!outcome.succeeded) {
        outcome.error = process.ErrorText();
        outcome.povrayError = process.Error();
    }
    outcome.output = process.Output();
    return outcome;
}

PreviewOutcome RenderPreview(const std::string& povrayExecutable, const std::string& sceneFile, int width, int height) {
    return RenderPreview(povrayExecutable, PreviewRequest(sceneFile, width, height));
}

PreviewOutcome RenderPreview(const std::string& povrayExecutable, const RenderRequest& request, const StopRequest* stop,
                             const PovrayProcess::ProgressObserver& onProgress) {
    PovrayProcess process;
    // After a failed Start there is nothing to wait for; the outcome is still read from the
    // process, which then says why.
    if (process.Start(povrayExecutable, request)) process.Wait(stop, onProgress);
    return PreviewOutcomeOf(process);
}

}  // namespace kestrin
