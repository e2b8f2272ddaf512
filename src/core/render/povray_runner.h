#pragma once

#include <optional>
#include <string>

namespace kestrin {

struct RenderRequest {
    std::string folder;      // POV-Ray runs here: it finds the includes and images beside the scene
    std::string sceneFile;   // name within folder
    std::string imageFile;   // PNG to write, name within folder
    int width = 320;
    int height = 240;
};

struct RenderResult {
    bool started = false;  // the program could be run at all
    int exitCode = -1;
    std::string output;    // what POV-Ray printed, standard output and error together
    bool Succeeded() const { return started && exitCode == 0; }
};

// POV-Ray from the build setting, else from PATH; nothing when neither has it.
std::optional<std::string> FindPovray();

// Renders without a display, with arguments passed as such (never through a shell); file names
// travel inside POV-Ray's "+I" and "+O" options, so one that begins with "-" is no option.
RenderResult RenderScene(const std::string& povrayExecutable, const RenderRequest& request);

// The first line of POV-Ray's output that reports an error, with the line it names; empty if none.
std::string PovrayErrorSummary(const std::string& output);

}  // namespace kestrin
