#include "cli/cli_render_progress.h"

#include <unistd.h>

#include <utility>

namespace kestrin::cli {

namespace {

// One write a line, so the lines of models rendered at once never mix within a line.
void WriteError(const std::string& text) {
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
}

}  // namespace

RenderProgressReport::RenderProgressReport(RenderProgressShown shown, std::string sceneName)
    : shown_(shown), sceneName_(std::move(sceneName)) {}

RenderProgressReport::~RenderProgressReport() {
    if (shown_ == RenderProgressShown::StatusLine && !lastShown_.empty()) WriteError("\r\x1b[K");
}

PovrayProcess::ProgressObserver RenderProgressReport::Observer() {
    if (shown_ == RenderProgressShown::Nothing) return {};
    return [this](const RenderProgress& progress) { Tell(progress); };
}

void RenderProgressReport::Tell(const RenderProgress& progress) {
    // The end is told by the outcome's own line: rendered, or why not.
    if (progress.phase == RenderProgress::Phase::Finished) return;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const std::string text = sceneName_ + ": " + RenderProgressText(progress, elapsed);
    if (shown_ == RenderProgressShown::PlainLines) {
        if (lines_.Due(progress)) WriteError(text + "\n");
        return;
    }
    if (text == lastShown_) return;
    // A terminal of 80 columns keeps it on one line.
    WriteError("\r\x1b[K" + text.substr(0, 79));
    lastShown_ = text;
}

}  // namespace kestrin::cli
