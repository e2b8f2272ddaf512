#include "import/obj_line.h"

#include <cmath>

#include "text/kestrin_error.h"
#include "text/numbers.h"

namespace kestrin {

float CheckedFloat32(const ParsedNumber& parsed, std::string_view field, const std::string& file, std::uint64_t line) {
    const float value = ToFloat32(parsed.value);
    if (parsed.outOfRange || !std::isfinite(value)) {
        throw KestrinError(ErrorKind::Read, file, line,
                           "the number " + std::string(field) + " is too large for a 32-bit float");
    }
    return value;
}

}  // namespace kestrin
