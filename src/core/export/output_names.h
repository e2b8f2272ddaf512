#pragma once

#include <string>
#include <string_view>

#include "export/export_settings.h"

namespace kestrin {

// The four output names "Load..." proposes for an OBJ file: the same path with ".pov", ".inc",
// "_mat.inc" and ".udo" in place of its extension (a name without one gets them appended). The
// extension starts at the last "." after the last folder separator ("/", "\\" or a drive ":"); a
// compressed model's ".gz" goes with it ("figure.obj.gz" and "figure.obz" give "figure.pov").
OutputFileNames DeriveOutputNames(std::string_view objFileName);

// The path without its extension, as DeriveOutputNames uses it.
std::string WithoutExtension(std::string_view path);

}  // namespace kestrin
