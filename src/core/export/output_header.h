#pragma once

#include <string_view>

#include "core/text/text_output.h"

namespace kestrin {

// The file name part of a path (after the last "/"), for #include lines and the UDO's IncludeFile.
std::string_view FileNamePart(std::string_view path);

// The output header lines, and the MegaPOV lines.
void WriteOutputHeader(TextOutput& out, std::string_view commentPrefix);
void WriteMegaPovHeader(TextOutput& out);
// "#version 3.7;" and "global_settings { assumed_gamma 1.0 }".
void WritePov37Header(TextOutput& out);

}  // namespace kestrin
