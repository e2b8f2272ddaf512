/*
 * Words a render's progress as one line of text and decides when the next line is due.
 * RenderProgressText depends on its arguments alone, while ProgressLines remembers the phase and
 * quarter it last let through.
 */
#include "core/render/render_progress_text.h"

#include <cmath>
#include <cstdint>

#include "core/text/numbers.h"

namespace kestrin {

namespace {

void AppendElapsed(std::string& text, double seconds) {
    // Negative, infinite and NaN times count as 0, since converting such a value as NaN to an
    // integer is undefined. 125.9 seconds gives " (2 min 5 s)".
    const auto whole = static_cast<std::int64_t>(std::isfinite(seconds) && seconds > 0 ? seconds : 0);
    text += " (";
    if (whole >= 60) {
        AppendInteger(text, whole / 60);
        text += " min ";
    }
    AppendInteger(text, whole % 60);
    text += " s)";
}

// Whole percents, rounded down: 100 % only once every pixel is done.
std::int64_t Percent(const RenderProgress& progress) {
    return static_cast<std::int64_t>(std::floor(progress.Fraction() * 100.0));
}

}  // namespace

std::string RenderProgressText(const RenderProgress& progress, double elapsedSeconds) {
    std::string text;
    switch (progress.phase) {
        case RenderProgress::Phase::Parsing: text = "parsing..."; break;
        case RenderProgress::Phase::Rendering:
            text = "rendering ";
            AppendInteger(text, Percent(progress));
            text += " %";
            break;
        case RenderProgress::Phase::Finished: text = "rendered"; break;
        default: text = "starting POV-Ray..."; break;
    }
    AppendElapsed(text, elapsedSeconds);
    return text;
}

bool ProgressLines::Due(const RenderProgress& progress) {
    const bool rendering = progress.phase == RenderProgress::Phase::Rendering;
    // 0 to 24 % is quarter 0, 25 to 49 % quarter 1, and 100 % quarter 4. Outside rendering -1
    // stands in, so only a change of phase makes a line due there.
    const int quarter = rendering ? static_cast<int>(Percent(progress) / 25) : -1;
    if (progress.phase == phase_ && quarter == quarter_) return false;
    phase_ = progress.phase;
    quarter_ = quarter;
    return true;
}

}  // namespace kestrin
