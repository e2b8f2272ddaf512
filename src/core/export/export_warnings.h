#pragma once

#include <cstdint>
#include <vector>

#include "core/export/export_view.h"
#include "core/text/progress_sink.h"
#include "core/textures/texture_check.h"

namespace kestrin {

struct DroppedFaces {
    std::uint64_t fewCorners = 0;  // fewer than three corners: nothing to write
    std::uint64_t noArea = 0;      // every triangle of the face lies on a line as written: POV-Ray drops it
};

class OrderedBlocks;

// Counted on the positions as the geometry include writes them (after the transform), in blocks of
// faces on the workers when there are any.
DroppedFaces CountDroppedFaces(const ExportView& view, OrderedBlocks& blocks);
DroppedFaces CountDroppedFaces(const ExportView& view);

// The texture check's findings that stop or spoil the render: a missing image, a map left out,
// an output name POV-Ray cannot open, a library searched only in part while an image is missing.
std::vector<Warning> TextureCheckWarnings(const TextureCheckResult& result);

}  // namespace kestrin
