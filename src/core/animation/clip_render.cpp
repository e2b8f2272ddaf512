/*
 * Decides which frames of a clip need rendering, fills in the request for each, and divides the
 * cores among POV-Ray processes. FramesToRender tests each place through PictureIsCurrent. That
 * test and FrameRequest both take the file from PictureName, so the picture checked is the one a
 * render replaces.
 */
#include "core/animation/clip_render.h"

#include <algorithm>
#include <filesystem>

#include "core/animation/clip_frames.h"
#include "core/animation/clip_ini.h"

namespace kestrin {

namespace fs = std::filesystem;

// The stem is read from the member because the parameter has been moved from by then; sceneFile_
// must therefore stay declared before stem_.
ClipRender::ClipRender(std::string folder, std::string sceneFile, std::size_t frameCount)
    : folder_(std::move(folder)),
      sceneFile_(std::move(sceneFile)),
      stem_(fs::path(sceneFile_).stem().string()),
      frameCount_(frameCount) {}

std::string ClipRender::PictureName(std::size_t place) const { return FramePictureName(stem_, place, frameCount_); }

RenderRequest ClipRender::FrameRequest(const RenderRequest& base, std::size_t place, unsigned threads) const {
    RenderRequest request = base;
    request.folder = folder_;
    request.sceneFile = sceneFile_;
    request.imageFile = PictureName(place);
    request.frame = place;
    request.threads = threads;
    request.replaceImage = true;
    return request;
}

bool ClipRender::PictureIsCurrent(std::size_t place, const std::vector<std::string>& sharedInputs) const {
    std::error_code error;
    const fs::file_time_type picture = fs::last_write_time(fs::path(folder_) / PictureName(place), error);
    if (error) return false;
    std::vector<std::string> inputs = sharedInputs;
    inputs.push_back(sceneFile_);
    inputs.push_back(FrameIncludeName(stem_, place));
    for (const std::string& input : inputs) {
        std::error_code inputError;
        // An absolute input replaces the folder in this join, so shared inputs may lie outside it.
        const fs::file_time_type written = fs::last_write_time(fs::path(folder_) / input, inputError);
        // Equal times count as current. An input whose time cannot be read forces a render.
        if (inputError || written > picture) return false;
    }
    return true;
}

std::vector<std::size_t> ClipRender::FramesToRender(const std::vector<std::string>& sharedInputs) const {
    std::vector<std::size_t> frames;
    for (std::size_t place = 1; place <= frameCount_; ++place) {
        if (!PictureIsCurrent(place, sharedInputs)) frames.push_back(place);
    }
    return frames;
}

RenderSpread SpreadRenders(std::size_t frames, unsigned cores, unsigned threadsPerFrame) {
    RenderSpread spread;
    cores = std::max(1u, cores);
    // clamp needs its upper bound to be at least 1, which the line before ensures even for 0
    // cores.
    threadsPerFrame = std::clamp(threadsPerFrame, 1u, cores);
    const std::size_t most = std::max<std::size_t>(1, frames);
    // With 10 frames, 8 cores and 3 threads wanted, 8 / 3 gives 2 processes, which then get 4
    // threads each. With only 2 frames on 16 cores, each gets 8.
    spread.processes = static_cast<unsigned>(std::min<std::size_t>(most, cores / threadsPerFrame));
    spread.processes = std::max(1u, spread.processes);
    spread.threadsEach = std::max(1u, cores / spread.processes);
    return spread;
}

}  // namespace kestrin
