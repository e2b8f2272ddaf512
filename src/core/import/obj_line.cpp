/*
 * Builds and throws the read error for a number no 32-bit float can hold, quoting its text.
 */
#include "core/import/obj_line.h"

#include <cmath>

#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"

namespace kestrin {

void RefuseFloat32(std::string_view field, const std::string& file, std::uint64_t line) {
    throw KestrinError(ErrorKind::Read, file, line,
                       "the number " + std::string(field) + " is too large for a 32-bit float");
}

}  // namespace kestrin
