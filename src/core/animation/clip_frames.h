#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

// Poser names the frames of an exported animation NAME_0001.obj, NAME_0002.obj, ...; our own frame
// includes and POV-Ray's pictures carry the frame's place in the clip in four digits.
inline constexpr int kFrameDigits = 4;

struct ClipFrame {
    std::string model;
    std::uint64_t number = 0;  // the last number of its base name; 0 when it has none
    bool numbered = false;
};

// The frames in clip order: by the last number in each base name, as numbers (walk_9 before
// walk_10), then by name.
std::vector<ClipFrame> OrderClipFrames(const std::vector<std::string>& models);

// One line per gap in the numbering ("frames 4 to 6 are missing between walk_3.obj and walk_7.obj"),
// and one for frames without a number.
std::vector<std::string> FrameGaps(const std::vector<ClipFrame>& frames);

// The clip's name from its first frame's file: the base name without its extension, the frame number
// and the separator before it ("walk_0001.obj" gives "walk"); "clip" when nothing is left.
std::string ClipStem(std::string_view firstModel);

// The geometry include of the frame at place (1 for the first): STEM_0001.inc.
std::string FrameIncludeName(std::string_view stem, std::size_t place);

// The frame's place in kFrameDigits digits, as the frame includes carry it.
std::string FrameDigits(std::size_t place);

// "; 3 frames unchanged, left as they were" after the notice of a written clip; empty for none.
std::string UnchangedFramesNote(std::size_t unchanged);

}  // namespace kestrin
