#pragma once

#include <string>

#include "core/render/povray_process.h"
#include "core/render/povray_runner.h"
#include "core/render/private_folder.h"

namespace kestrin {

inline constexpr int kPreviewWidth = 320;
inline constexpr int kPreviewHeight = 240;

// The render of a written scene, the same for the window's preview and the command line's
// --render: POV-Ray runs in the scene file's folder and gets the scene's bare name, so it finds
// the includes and the copied images beside it; the picture is the scene's name with ".png".
RenderRequest PreviewRequest(const std::string& sceneFile, int width = kPreviewWidth, int height = kPreviewHeight);
// The same with the command line's quick preview as the picture: the scene's name with "-preview.png".
RenderRequest QuickPreviewRequest(const std::string& sceneFile, int width = kPreviewWidth, int height = kPreviewHeight);

// Starts it in the background; the window polls the process from its timer. False when POV-Ray
// could not be run (PreviewOutcomeOf says why).
bool StartPreview(PovrayProcess& process, const std::string& povrayExecutable, const std::string& sceneFile,
                  int width = kPreviewWidth, int height = kPreviewHeight);
bool StartPreview(PovrayProcess& process, const std::string& povrayExecutable, const RenderRequest& request);

struct PreviewOutcome {
    bool succeeded = false;
    bool cancelled = false;
    bool pictureInTheWay = false;  // rendered, but a file that appeared meanwhile was kept
    std::string imagePath;         // the picture's full path; it exists only when succeeded
    // Why there is no picture: POV-Ray's error with the file and line it names
    // ("File 'man.pov' line 4: Parse Error: ..."), or why it could not run or how it ended.
    std::string error;
    std::string output;       // what POV-Ray printed
    PovrayError povrayError;  // the file and line POV-Ray named, when it named them
};

// A finished process as both callers report it.
PreviewOutcome PreviewOutcomeOf(const PovrayProcess& process);

// StartPreview and wait for the end, for the command line.
PreviewOutcome RenderPreview(const std::string& povrayExecutable, const std::string& sceneFile,
                             int width = kPreviewWidth, int height = kPreviewHeight);
// The same for a request of the caller's; once stop asks, POV-Ray is stopped and the outcome is cancelled.
PreviewOutcome RenderPreview(const std::string& povrayExecutable, const RenderRequest& request,
                             const StopRequest* stop = nullptr,
                             const PovrayProcess::ProgressObserver& onProgress = PovrayProcess::ProgressObserver());

}  // namespace kestrin
