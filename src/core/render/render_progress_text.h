#pragma once

#include <string>

#include "core/render/povray_process.h"

namespace kestrin {

// What POV-Ray is doing, for a person: "starting POV-Ray...", "parsing...", "rendering 42 %",
// "rendered", each with the time since the render began: "rendering 42 % (12 s)", "(2 min 5 s)".
std::string RenderProgressText(const RenderProgress& progress, double elapsedSeconds);

// When a log that cannot overwrite its last line gets a new one: at each new phase, and while
// rendering at every quarter, so a long render says it is alive and a batch's log stays short.
class ProgressLines {
public:
    // True when progress is worth a line of its own; remembers it.
    bool Due(const RenderProgress& progress);

private:
    RenderProgress::Phase phase_ = RenderProgress::Phase::NotStarted;
    int quarter_ = -1;
};

}  // namespace kestrin
