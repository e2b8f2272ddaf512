#include "core/povray/povray_identifiers.h"

#include <algorithm>

#include "core/text/plain_ascii.h"
#include "core/text/text_file.h"

namespace kestrin {
namespace {

// Measured with POV-Ray 3.7: each of these refuses a #declare of that name.
constexpr std::string_view kReservedWords[] = {
#include "core/povray/povray_reserved_words.inc"
};

// Declared or defined as macros by colors.inc, skies.inc, textures.inc and finish.inc.
constexpr std::string_view kIncludeIdentifiers[] = {
#include "core/povray/povray_include_identifiers.inc"
};

static_assert(std::ranges::is_sorted(kReservedWords));
static_assert(std::ranges::is_sorted(kIncludeIdentifiers));

// The scene declares its axis icon under this name after the geometry include.
constexpr std::string_view kAxisIconName = "axiso";

bool IsIdentifierChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool NeedsLeadingUnderscore(std::string_view name) {
    return name.empty() || IsDigit(name.front()) || IsPovReservedWord(name);
}

}  // namespace

bool IsPovReservedWord(std::string_view name) { return std::ranges::binary_search(kReservedWords, name); }

bool IsPovIncludeIdentifier(std::string_view name) { return std::ranges::binary_search(kIncludeIdentifiers, name); }

std::string PovIdentifier(std::string_view name) {
    std::string result;
    result.reserve(name.size() + 1);
    // POV-Ray 3.7 reads no letter beyond ASCII: "Müller" is declared as Mueller, not M__ller.
    for (char c : ToPlainAscii(name)) {
        result.push_back(IsIdentifierChar(c) ? c : '_');
    }
    if (NeedsLeadingUnderscore(result)) {
        result.insert(result.begin(), '_');
    }
    return result;
}

std::string PovObjectIdentifier(std::string_view name) {
    std::string result = PovIdentifier(name);
    if (result == kAxisIconName || IsPovIncludeIdentifier(result)) {
        result.insert(result.begin(), '_');
    }
    return result;
}

std::string_view ObjFileStem(std::string_view objFileName) {
    objFileName = WithoutGzipSuffix(objFileName);
    // "/" alone separates folders here, as everywhere else: a "\" is part of the name.
    const std::size_t separator = objFileName.rfind('/');
    std::string_view name = separator == std::string_view::npos ? objFileName : objFileName.substr(separator + 1);
    const std::size_t point = name.rfind('.');
    if (point != std::string_view::npos) {
        name = name.substr(0, point);
    }
    return name;
}

}  // namespace kestrin
