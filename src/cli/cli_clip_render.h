#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "core/text/stop_request.h"

namespace kestrin::cli {

// What the render of a written clip needs.
struct ClipRenderJob {
    std::string folder;     // where the clip's files are; POV-Ray runs there
    std::string sceneFile;  // within folder
    std::size_t frameCount = 0;
    const CliOptions& options;
    std::vector<std::string> libraryPaths;  // the folders of images found elsewhere than beside the scene
    const StopRequest& stop;
    std::vector<std::string> sharedInputs = {};  // within folder: what every frame is rendered from besides its include
    std::vector<std::string> hosts = {};         // --hosts: the logins that render the frames
    std::vector<std::string> imagesRead = {};    // the images the scene reads, for the hosts
};

// Renders the frames whose picture is missing or out of date, several POV-Ray processes at once, each
// picture put in place only when complete ("frame 37/240" as each ends); then, with --video, the
// video. The exit code.
int RenderClip(const ClipRenderJob& job);

// A line on standard error.
void SayLine(const std::string& text);

}  // namespace kestrin::cli
