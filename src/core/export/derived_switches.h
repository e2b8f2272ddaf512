#pragma once

#include "core/export/export_settings.h"

namespace kestrin {

// The switches no box or option sets, derived from those that are set: one rule for the window and
// the command line. With mesh2 and the POV-Ray 3.7 header both off the files are the older default
// output, byte for byte: the camera scale with two decimals, no image guards, a black background,
// the ground at y = 0 and flat faces where only a smoothing group would make them smooth; MegaPOV
// reads no image guard either, nor the MTL keys and transparency masks of the newer output.
// classic (the command line's --classic) keeps the older surroundings and one mesh2 per run
// whatever the header switches.
// POV-Ray parses a mesh of some hundreds of triangles fastest per triangle (its working set stays in
// the cache); smaller blocks write more vertices twice where they meet.
inline constexpr unsigned kDefaultMesh2BlockTriangles = 500;
void DeriveOutputSwitches(ExportSettings& settings, bool classic = false);

}  // namespace kestrin
