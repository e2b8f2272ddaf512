/*
 * Gives positions as the geometry include's text holds them and tests whether three points span a
 * triangle.
 */
#include "export/face_fan.h"

#include <string_view>

#include "text/numbers.h"

namespace kestrin {

// Formats each component and parses it back, so x = 0.0000004 becomes 0.
std::array<double, 3> WrittenPosition(const Vec3f& position) {
    // The geometry include's pattern, "0.######".
    constexpr int kDecimals = 6;
    std::array<double, 3> value{};
    const float components[3] = {position.x, position.y, position.z};
    char text[kMaxNumberText];
    for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t length = FormatNumber(static_cast<double>(components[k]), kDecimals, text);
        value[k] = ParseNumber(std::string_view(text, length)).value;
    }
    return value;
}

// Cross product of the edges from p2, compared with exactly zero: (0,0,0), (1,0,0), (2,0,0) gives
// three zeros, hence no area.
bool HasArea(const std::array<double, 3>& p1, const std::array<double, 3>& p2, const std::array<double, 3>& p3) {
    const double ax = p1[0] - p2[0], ay = p1[1] - p2[1], az = p1[2] - p2[2];
    const double bx = p3[0] - p2[0], by = p3[1] - p2[1], bz = p3[2] - p2[2];
    return ay * bz - az * by != 0 || az * bx - ax * bz != 0 || ax * by - ay * bx != 0;
}

}  // namespace kestrin
