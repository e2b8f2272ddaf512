#pragma once

// How a face of n corners becomes triangles: a fan from its first corner, (0, 1, 2), (0, 2, 3), ...
// (0, n-2, n-1). The geometry include's two forms, the normals computed for the export and the
// count of faces POV-Ray drops all walk this one fan, so they agree on every triangle.

#include <array>
#include <cstddef>
#include <string_view>

#include "core/model/scene_model.h"
#include "core/text/numbers.h"

namespace kestrin {

struct FanTriangle {
    std::array<std::size_t, 3> corner;  // positions in the face's corner list
    bool first;                         // the face's first triangle
};

// The triangles of a face, in order; none below three corners. Each triangle shares its first
// corner and the edge from its first to its third corner with the one after it.
class FaceFan {
public:
    class Iterator {
    public:
        explicit Iterator(std::size_t j) : j_(j) {}
        FanTriangle operator*() const { return {{0, j_, j_ + 1}, j_ == 1}; }
        Iterator& operator++() {
            ++j_;
            return *this;
        }
        // Spelled out rather than defaulted: the writers' loops then compile as a counted loop does.
        bool operator!=(const Iterator& other) const { return j_ != other.j_; }
        bool operator==(const Iterator& other) const { return j_ == other.j_; }

    private:
        std::size_t j_;
    };

    explicit FaceFan(std::size_t cornerCount) : end_(cornerCount < 3 ? 1 : cornerCount - 1) {}

    Iterator begin() const { return Iterator(1); }
    Iterator end() const { return Iterator(end_); }
    std::size_t size() const { return end_ - 1; }

private:
    std::size_t end_;
};

// A position as POV-Ray reads it back from the geometry include's kRealPattern. Inline: it runs for
// every corner of every face, twice.
inline std::array<double, 3> WrittenPosition(const Vec3f& position) {
    std::array<double, 3> value{};
    const float components[3] = {position.x, position.y, position.z};
    char text[kMaxNumberText];
    for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t length = FormatNumber(static_cast<double>(components[k]), DecimalsOf(kRealPattern), text);
        value[k] = ParseNumber(std::string_view(text, length)).value;
    }
    return value;
}

// True when the triangle spans an area: POV-Ray drops the others.
inline bool HasArea(const std::array<double, 3>& p1, const std::array<double, 3>& p2, const std::array<double, 3>& p3) {
    const double ax = p1[0] - p2[0], ay = p1[1] - p2[1], az = p1[2] - p2[2];
    const double bx = p3[0] - p2[0], by = p3[1] - p2[1], bz = p3[2] - p2[2];
    return ay * bz - az * by != 0 || az * bx - ax * bz != 0 || ax * by - ay * bx != 0;
}

// True when some triangle of the fan over a face's corners has area as written; pointOf(c) gives the
// written position of corner c, asked for each corner at most once and only as far as needed.
template <typename PointOf>
bool FanHasArea(std::size_t cornerCount, const PointOf& pointOf) {
    if (cornerCount < 3) return false;
    const std::array<double, 3> first = pointOf(std::size_t{0});
    std::array<double, 3> previous = pointOf(std::size_t{1});
    for (const FanTriangle& triangle : FaceFan(cornerCount)) {
        const std::array<double, 3> current = pointOf(triangle.corner[2]);
        if (HasArea(first, previous, current)) return true;
        previous = current;
    }
    return false;
}

}  // namespace kestrin
