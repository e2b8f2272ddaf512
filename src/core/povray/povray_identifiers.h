#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrin {

// The one gate every identifier we write passes through. A name POV-Ray accepts stays exactly as it
// is; otherwise the letters beyond ASCII are spelled in ASCII (ToPlainAscii), every other character
// outside A-Z, a-z, 0-9 and "_" becomes "_", and a name that is empty, begins with a digit or is a
// POV-Ray reserved word gets "_" in front.
std::string PovIdentifier(std::string_view name);

// PovIdentifier, and "_" in front of a name that the scene's standard includes (or our axis icon)
// declare after the model, since they would replace it.
std::string PovObjectIdentifier(std::string_view name);

bool IsPovReservedWord(std::string_view name);
bool IsPovIncludeIdentifier(std::string_view name);

// The OBJ file name without folder ("/" alone separates them) and without its last extension (with
// a compressed file's ".gz").
std::string_view ObjFileStem(std::string_view objFileName);

// POV-Ray 3.7 stops at an identifier of 256 characters with "String too long".
inline constexpr std::size_t kMaxPovIdentifierLength = 255;

}  // namespace kestrin
