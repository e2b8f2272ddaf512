/*
 * Turns file names into the text that scenes, include lines and options take, and judges which
 * names and image types can be used. Some functions spell a name as a scene string, as a path
 * relative to the scene or as an option word; others test a name, folder or image map, with the
 * larger tests built from the smaller ones. The functions share no state, and IncludeFileName
 * alone looks at the file system.
 */
#include "core/povray/povray_text.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

namespace kestrin {
namespace {

// Counts characters as written, so an escaped one takes two; the enclosing quotes are not counted.
constexpr std::size_t kMaxLiteral = 255;

bool NeedsEscape(char c) { return c == '"' || c == '\\'; }

// A plain literal opens the file it spells unless it holds a character it would read otherwise.
bool PlainLiteralOpens(std::string_view fileName) {
    return fileName.size() <= kMaxLiteral && std::none_of(fileName.begin(), fileName.end(), NeedsEscape);
}

}  // namespace

std::string PovFileNameString(std::string_view fileName) {
    if (PlainLiteralOpens(fileName)) {
        std::string text = "\"";
        text += fileName;
        text += '"';
        return text;
    }
    std::string text = "concat(\"";
    std::size_t literal = 0;  // characters written into the current literal
    for (char c : fileName) {
        const std::size_t width = NeedsEscape(c) ? 2 : 1;
        // Tested before writing, so a backslash and the character it escapes stay in one literal:
        // with 254 used, a quote needs 2, which makes 256, and it opens the next literal.
        if (literal + width > kMaxLiteral) {
            text += "\",\"";
            literal = 0;
        }
        if (width == 2) text += '\\';
        text += c;
        literal += width;
    }
    text += "\")";
    return text;
}

namespace {

namespace fs = std::filesystem;

// Absolute, with the links of the part that exists resolved.
fs::path Resolved(const fs::path& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error).lexically_normal();
    if (error) return path.lexically_normal();
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    return error ? absolute : resolved;
}

}  // namespace

std::string IncludeFileName(std::string_view sceneFile, std::string_view includeFile) {
    const fs::path include{std::string(includeFile)};
    const fs::path sceneFolder = Resolved(fs::path(std::string(sceneFile)).parent_path());
    // The folder alone is resolved and the file name added back as given, so an include file that
    // is itself a link keeps its own name.
    const fs::path includeFolder = Resolved(include.parent_path());
    if (sceneFolder == includeFolder) return include.filename().string();
    const fs::path target = includeFolder / include.filename();
    const fs::path relative = target.lexically_relative(sceneFolder);
    // The relative path is empty when the two folders have no common root; the whole path is used
    // then.
    return relative.empty() ? target.string() : relative.string();
}

std::optional<std::string> PovrayOptionName(std::string_view name) {
    constexpr std::string_view kBare = "._-+/,%:@~^!(){}&|<>*?`$\\";
    const bool bare = !name.empty() && std::all_of(name.begin(), name.end(), [&](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               kBare.find(c) != std::string_view::npos;
    });
    if (bare) return std::string(name);
    const bool doubleQuote = name.find('"') != std::string_view::npos;
    // Nothing is escaped inside the quotes, so a name holding both kinds cannot be written.
    if (doubleQuote && name.find('\'') != std::string_view::npos) return std::nullopt;
    const char quote = doubleQuote ? '\'' : '"';
    std::string text(1, quote);
    text += name;
    text += quote;
    return text;
}

bool PovrayTakesLibraryPath(std::string_view folder) {
    // The empty folder needs its own test: PovrayOptionName would return a pair of quotes for it.
    return !folder.empty() && PovrayCanOpenName(folder) && PovrayOptionName(folder).has_value();
}

void AppendPovCommentText(std::string& out, std::string_view text) {
    for (char c : text) out.push_back(c == '\r' || c == '\n' ? ' ' : c);
}

bool PovrayCanOpenName(std::string_view fileName) {
    // Where char is signed, bytes above 127 are negative and would pass the comparison without the
    // cast.
    return std::none_of(fileName.begin(), fileName.end(),
                        [](char c) { return c == '\0' || static_cast<unsigned char>(c) > 127; });
}

bool PovrayReadsImageType(std::string_view typeKeyword) {
    // "iff" is a keyword, but POV-Ray 3.7 rejected every IFF file tried; "sys" is no format here.
    static constexpr std::array<std::string_view, 10> kReadable{"gif",  "tga",  "ppm", "pgm", "png",
                                                                "jpeg", "tiff", "bmp", "exr", "hdr"};
    return std::find(kReadable.begin(), kReadable.end(), typeKeyword) != kReadable.end();
}

std::string_view PovrayImageBaseName(std::string_view storedName, ImageFolders folders) {
    const std::size_t separator = storedName.find_last_of(folders == ImageFolders::Drop ? "\\:/" : "\\:");
    const std::size_t point = storedName.rfind('.');
    // A point before the separator belongs to a folder: "maps.v2\wood" has them at 4 and 7, so
    // nothing is cut and "wood" remains.
    if (point != std::string_view::npos && (separator == std::string_view::npos || point > separator)) {
        storedName = storedName.substr(0, point);
    }
    return separator == std::string_view::npos ? storedName : storedName.substr(separator + 1);
}

ImageMapProblem PovrayImageMapProblem(std::string_view storedName, std::string_view typeKeyword, ImageFolders folders) {
    const std::string_view baseName = PovrayImageBaseName(storedName, folders);
    // "." and ".." name folders: POV-Ray would open the folder beside the scene.
    if (baseName.empty() || baseName == "." || baseName == "..") return ImageMapProblem::NoName;
    // An empty type passes, and the first problem found is the one reported.
    if (!typeKeyword.empty() && !PovrayReadsImageType(typeKeyword)) return ImageMapProblem::UnreadableType;
    if (!PovrayCanOpenName(baseName)) return ImageMapProblem::UnopenableName;
    return ImageMapProblem::None;
}

}  // namespace kestrin
