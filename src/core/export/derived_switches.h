#pragma once

#include "core/export/export_settings.h"

namespace kestrin {

// The switches no box or option sets, derived from those that are set: one rule for the window and
// the command line. With mesh2 and the POV-Ray 3.7 header both off the files are the older default
// output, byte for byte: the camera scale with two decimals and no image guards; MegaPOV reads no
// image guard either, nor the MTL keys and transparency masks of the newer output.
void DeriveOutputSwitches(ExportSettings& settings);

}  // namespace kestrin
