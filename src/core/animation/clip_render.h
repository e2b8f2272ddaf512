#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/povray/render_quality.h"
#include "core/render/povray_runner.h"

namespace kestrin {

// How the frames of a clip are rendered: the frame list and the render of one frame, so the frames can
// go to any runner of POV-Ray (this machine's processes, or others).
class ClipRender {
public:
    // sceneFile is the clip's scene in folder; its name without .pov is the pictures' stem.
    ClipRender(std::string folder, std::string sceneFile, std::size_t frameCount);

    std::size_t FrameCount() const { return frameCount_; }
    // The picture of the frame at place (1 for the first), as POV-Ray names it in an animation.
    std::string PictureName(std::size_t place) const;
    // The render of that frame alone, writing its picture in place only once it is complete.
    RenderRequest FrameRequest(const RenderRequest& base, std::size_t place, unsigned threads) const;
    // The frames whose picture is missing or older than one of the files it is rendered from (the
    // scene, the clip's shared inputs such as its material include, and the frame's include, which
    // the export leaves untouched when their bytes do not change), in order: a run after an
    // interrupt renders only what is left. Names within the folder.
    std::vector<std::size_t> FramesToRender(const std::vector<std::string>& sharedInputs) const;
    // Whether the frame's picture is there and newer than all it is rendered from.
    bool PictureIsCurrent(std::size_t place, const std::vector<std::string>& sharedInputs) const;
    const std::string& Folder() const { return folder_; }
    const std::string& SceneFile() const { return sceneFile_; }
    const std::string& Stem() const { return stem_; }

private:
    std::string folder_;
    std::string sceneFile_;
    std::string stem_;
    std::size_t frameCount_;
};

// How many POV-Ray processes and how many render threads each, for frames on cores: POV-Ray leaves
// cores idle while it parses and writes, so several renders of a few threads keep the machine busier
// than one with all of them.
struct RenderSpread {
    unsigned processes = 1;
    unsigned threadsEach = 1;
};
inline constexpr unsigned kThreadsPerFrame = 2;
RenderSpread SpreadRenders(std::size_t frames, unsigned cores, unsigned threadsPerFrame = kThreadsPerFrame);

}  // namespace kestrin
