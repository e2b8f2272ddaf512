/*
 * Orders model files into a clip by the last run of digits in each base name, and builds the names
 * and message texts that go with that order. OrderClipFrames puts the numbered frames first, and
 * FrameGaps depends on that order because it compares neighbours only. ClipStem turns the first
 * frame's file into the stem that FrameIncludeName joins with a place. Paths are only taken apart
 * as text; no file is opened here.
 */
#include "core/animation/clip_frames.h"

#include <algorithm>
#include <filesystem>

#include "core/text/numbers.h"

namespace kestrin {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string BaseName(std::string_view model) { return std::filesystem::path(model).stem().string(); }

// Where the last run of digits of the name begins and ends; both npos when there is none.
std::pair<std::size_t, std::size_t> LastNumber(std::string_view name) {
    // Both scans run backwards, so letters after the number are skipped: "walk_12b" gives 5 and 7,
    // the half-open range of "12".
    std::size_t end = name.size();
    while (end > 0 && !IsDigit(name[end - 1])) --end;
    if (end == 0) return {std::string_view::npos, std::string_view::npos};
    std::size_t begin = end;
    while (begin > 0 && IsDigit(name[begin - 1])) --begin;
    return {begin, end};
}

std::string FileName(const std::string& model) { return std::filesystem::path(model).filename().string(); }

}  // namespace

std::vector<ClipFrame> OrderClipFrames(const std::vector<std::string>& models) {
    std::vector<ClipFrame> frames;
    for (const std::string& model : models) {
        ClipFrame frame{model};
        const std::string base = BaseName(model);
        const auto [begin, end] = LastNumber(base);
        if (begin != std::string_view::npos) {
            // A number too long for 64 bits is held at the largest: such a frame sorts last.
            frame.number =
                static_cast<std::uint64_t>(ParseInteger(std::string_view(base).substr(begin, end - begin)).value);
            frame.numbered = true;
        }
        frames.push_back(std::move(frame));
    }
    std::stable_sort(frames.begin(), frames.end(), [](const ClipFrame& a, const ClipFrame& b) {
        // Frames without a number hold 0, so this test has to come before the numbers are
        // compared; otherwise they would mix with a real frame 0.
        if (a.numbered != b.numbered) return a.numbered;
        if (a.number != b.number) return a.number < b.number;
        return a.model < b.model;
    });
    return frames;
}

std::vector<std::string> FrameGaps(const std::vector<ClipFrame>& frames) {
    std::vector<std::string> gaps;
    std::size_t unnumbered = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (!frames[i].numbered) {
            ++unnumbered;
            continue;
        }
        // Numbers 3 and 7 give first 4 and last 6, while 3 and 4, or 3 twice, leave no gap. The
        // first frame has no neighbour before it, so a clip that starts at 5 reports nothing
        // missing.
        if (i == 0 || !frames[i - 1].numbered || frames[i].number <= frames[i - 1].number + 1) continue;
        const std::uint64_t first = frames[i - 1].number + 1;
        const std::uint64_t last = frames[i].number - 1;
        const std::string which = first == last ? "frame " + CountText(first) + " is"
                                                : "frames " + CountText(first) + " to " + CountText(last) + " are";
        gaps.push_back(which + " missing between " + FileName(frames[i - 1].model) + " and " +
                       FileName(frames[i].model));
    }
    // A pass of its own keeps the repeated numbers after all the gaps in the list. Three files
    // with one number give two lines, one for each neighbouring pair.
    for (std::size_t i = 1; i < frames.size(); ++i) {
        if (frames[i].numbered && frames[i].number == frames[i - 1].number && frames[i - 1].numbered) {
            gaps.push_back("frame " + CountText(frames[i].number) +
                           " is given twice: " + FileName(frames[i - 1].model) + " and " + FileName(frames[i].model));
        }
    }
    if (unnumbered > 0) {
        gaps.push_back(CountText(unnumbered) + (unnumbered == 1 ? " frame has" : " frames have") +
                       " no number in its name and comes last");
    }
    return gaps;
}

std::string ClipStem(std::string_view firstModel) {
    std::string base = BaseName(firstModel);
    const auto [begin, end] = LastNumber(base);
    // Only digits that end the name are a frame number here: "run2_final" stays whole, although
    // its 2 still orders it in OrderClipFrames. A name such as "_01" loses everything and becomes
    // "clip".
    if (begin != std::string_view::npos && end == base.size()) {
        base.erase(begin);
        while (!base.empty() && (base.back() == '_' || base.back() == '-' || base.back() == '.' || base.back() == ' '))
            base.pop_back();
    }
    return base.empty() ? std::string("clip") : base;
}

std::string FrameDigits(std::size_t place) {
    std::string digits = CountText(place);
    // Place 12 gives "0012", while 12345 keeps its five digits. The test also keeps the unsigned
    // subtraction from wrapping on such long numbers.
    if (digits.size() < kFrameDigits) digits.insert(0, kFrameDigits - digits.size(), '0');
    return digits;
}

std::string UnchangedFramesNote(std::size_t unchanged) {
    if (unchanged == 0) return {};
    return "; " + CountText(unchanged) + (unchanged == 1 ? " frame" : " frames") + " unchanged, left as they were";
}

std::string FrameIncludeName(std::string_view stem, std::size_t place) {
    return std::string(stem) + "_" + FrameDigits(place) + ".inc";
}

}  // namespace kestrin
