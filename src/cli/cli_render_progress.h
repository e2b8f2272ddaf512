#pragma once

#include <chrono>
#include <string>

#include "core/render/povray_process.h"
#include "core/render/render_progress_text.h"

namespace kestrin::cli {

// How a render's progress reaches the user: not at all (-q), as one line that a terminal overwrites,
// or as plain lines for a log or a pipe (and for several models at once, whose lines would overwrite
// each other's).
enum class RenderProgressShown { Nothing, StatusLine, PlainLines };

// POV-Ray's progress on standard error, each line naming the scene: "man.pov: rendering 42 % (3 s)".
class RenderProgressReport {
public:
    RenderProgressReport(RenderProgressShown shown, std::string sceneName);
    ~RenderProgressReport();  // a status line is cleared, so the outcome's line takes its place
    RenderProgressReport(const RenderProgressReport&) = delete;
    RenderProgressReport& operator=(const RenderProgressReport&) = delete;

    // What PovrayProcess::Wait calls; nothing when nothing is shown.
    PovrayProcess::ProgressObserver Observer();

private:
    void Tell(const RenderProgress& progress);

    RenderProgressShown shown_;
    std::string sceneName_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    ProgressLines lines_;
    std::string lastShown_;
};

}  // namespace kestrin::cli
