#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/progress_sink.h"

namespace kestrin {

// Who reads a summary: the command line's words are its options, the window's the names of its
// controls.
enum class Audience { CommandLine, Window };

// The one step that fixes a notice in the window, where there is one.
enum class WarningAction { None, CopyTextures, AddTextureFolder };

// A group of warnings of one cause (and one folder, for images), told in at most two lines.
struct WarningNotice {
    WarningKind kind;
    std::string text;
    std::size_t count = 1;  // the warnings it stands for
    bool spoils = true;     // the files as written fail or lack something: --strict fails the model
    WarningAction action = WarningAction::None;
    friend bool operator==(const WarningNotice&, const WarningNotice&) = default;
};

// What leaves the files as written short of the picture: all but an image the render and the preview
// find in its library, faces POV-Ray would drop from the picture anyway, and what an animation's
// frames tell of their numbers and shapes.
bool SpoilsTheFiles(WarningKind kind);

// The warnings grouped by cause and, for images, by folder, in the order of the first of each.
std::vector<WarningNotice> SummarizeWarnings(std::span<const Warning> warnings, Audience audience);

// What --strict fails a model on, "2 images missing, 1 map left out"; empty when nothing spoils.
std::string SpoiledCauses(std::span<const WarningNotice> notices);

// A long folder as its last three parts, ".../Runtime/textures/Vicky": a notice names it to be
// recognised, the log in full.
std::string ShortFolder(std::string_view folder);

}  // namespace kestrin
