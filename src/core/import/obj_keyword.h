#pragma once

#include <cstdint>
#include <string_view>

#include "core/import/obj_line.h"

namespace kestrin {

enum class ObjKeyword {
    kOther,
    kVertex,
    kNormal,
    kTexCoord,
    kMaterialLibrary,
    kUseMaterial,
    kGroup,
    kFace,
    kSmoothing
};

// Face and vertex lines are nearly all of a file, so the first letter decides most lines.
inline ObjKeyword ClassifyObjKeyword(std::string_view keyword) {
    if (keyword.empty()) return ObjKeyword::kOther;
    switch (keyword[0]) {
        case 'v':
        case 'V':
            if (keyword.size() == 1) return ObjKeyword::kVertex;
            if (KeywordIs(keyword, "VN")) return ObjKeyword::kNormal;
            if (KeywordIs(keyword, "VT")) return ObjKeyword::kTexCoord;
            return ObjKeyword::kOther;
        case 'f':
        case 'F':
            if (keyword.size() == 1 || KeywordIs(keyword, "FO")) return ObjKeyword::kFace;
            return ObjKeyword::kOther;
        case 'g':
        case 'G': return keyword.size() == 1 ? ObjKeyword::kGroup : ObjKeyword::kOther;
        case 's':
        case 'S': return keyword.size() == 1 ? ObjKeyword::kSmoothing : ObjKeyword::kOther;
        case 'u':
        case 'U': return KeywordIs(keyword, "USEMTL") ? ObjKeyword::kUseMaterial : ObjKeyword::kOther;
        case 'm':
        case 'M': return KeywordIs(keyword, "MTLLIB") ? ObjKeyword::kMaterialLibrary : ObjKeyword::kOther;
        default: return ObjKeyword::kOther;
    }
}

// The smoothing group an "s" line opens, from the text after its keyword: "off", 0 and anything
// that is no positive number turn smoothing off. A number beyond 32 bits is held at the largest.
inline std::uint32_t SmoothingGroupOf(std::string_view rest) {
    const std::string_view text = TrimControls(rest);
    const ParsedInteger parsed = ParseInteger(text);
    if (parsed.length == 0 || parsed.value <= 0) return 0;
    if (parsed.outOfRange || parsed.value > std::int64_t{0xFFFFFFFF}) return 0xFFFFFFFF;
    return static_cast<std::uint32_t>(parsed.value);
}

// Elements of each kind read before a line: a negative index counts back from them.
struct IndexCounts {
    std::int64_t vertices = 0;
    std::int64_t texCoords = 0;
    std::int64_t normals = 0;

    IndexCounts& operator+=(const IndexCounts& more) {
        vertices += more.vertices;
        texCoords += more.texCoords;
        normals += more.normals;
        return *this;
    }
    friend IndexCounts operator+(IndexCounts a, const IndexCounts& b) { return a += b; }
};

}  // namespace kestrin
