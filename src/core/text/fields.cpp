/*
 * Cuts and cleans short pieces of text: delimited fields, the words of a scene line, names and
 * file extensions. TrimControls is the base of TabsToSpaces and SanitizeIdentifier and, like
 * ExtractField, returns a view into its argument, whose characters must outlive the result. No
 * input is refused: a missing field or extension comes back empty.
 */
#include "core/text/fields.h"

#include "core/text/ascii.h"

#include <algorithm>

namespace kestrin {

namespace {

// The cast matters where char is signed: bytes from 128 up, as in UTF-8 text, would be negative
// there and be trimmed as blanks.
bool IsControlOrBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Separators of Poser scene words; code 0 counts as one so a stray NUL cannot hide the rest of a line.
bool IsWordSeparator(char c) { return static_cast<unsigned char>(c) <= 32; }

bool IsIdentifierBreaker(char c) {
    switch (c) {
        case '~':
        case '`':
        case '!':
        case '@':
        case '#':
        case '$':
        case '%':
        case '^':
        case '&':
        case '*':
        case '(':
        case ')':
        case '-':
        case '=':
        case '+':
        case '<':
        case '>':
        case '?':
        case '|':
        case ':':
        case ';':
        case '"':
        case '/':
        case '\\':
        case '.':
        case ',':
        case ' ':
        case '\t': return true;
        default: return false;
    }
}

}  // namespace

std::string_view ExtractField(std::string_view text, char delimiter, int n) {
    if (n <= 0) return {};
    std::size_t start = 0;
    for (int field = 1; field < n; ++field) {
        const std::size_t next = text.find(delimiter, start);
        if (next == std::string_view::npos) return {};
        // At most text.size(), which substr still accepts: field 2 of "a," is empty, just like a
        // field past the last one.
        start = next + 1;
    }
    const std::size_t end = text.find(delimiter, start);
    return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

std::string_view TrimControls(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsControlOrBlank(text[begin])) ++begin;
    while (end > begin && IsControlOrBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

void TabsToSpaces(std::string& text) {
    const std::string_view trimmed = TrimControls(text);
    const std::size_t begin = static_cast<std::size_t>(trimmed.data() - text.data());
    // The tail goes first, since begin + trimmed.size() counts from the untrimmed front.
    text.erase(begin + trimmed.size());
    text.erase(0, begin);
    std::replace(text.begin(), text.end(), '\t', ' ');
}

std::vector<std::string> SplitWords(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    const std::size_t size = line.size();
    auto skipSeparators = [&] {
        while (i < size && IsWordSeparator(line[i])) ++i;
    };
    skipSeparators();
    while (i < size) {
        std::string word;
        if (line[i] == '"') {
            ++i;
            while (i < size) {
                if (line[i] == '"') {
                    // A doubled quote inside quotes stands for one: "a ""b""" becomes a "b".
                    // Without a closing quote the word runs to the end of the line.
                    if (i + 1 < size && line[i + 1] == '"') {
                        word.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                word.push_back(line[i++]);
            }
        } else {
            // Empty when a comma stands here, so a,,b gives a, an empty word and b.
            const std::size_t start = i;
            while (i < size && !IsWordSeparator(line[i]) && line[i] != ',') ++i;
            word.assign(line.substr(start, i - start));
        }
        words.push_back(std::move(word));
        skipSeparators();
        if (i < size && line[i] == ',') {
            ++i;
            // A comma that ends the line still separates: the word after it is empty.
            if (i == size) words.emplace_back();
            skipSeparators();
        }
    }
    return words;
}

std::string SanitizeIdentifier(std::string_view text) {
    // Trimming first keeps blanks at the ends from turning into "_": " Wood (dark) " becomes
    // Wood__dark_. Different names can end up the same, as a.b and a-b do.
    std::string result(TrimControls(text));
    for (char& c : result) {
        if (IsIdentifierBreaker(c)) c = '_';
    }
    return result;
}

std::string ImageTypeKeyword(std::string_view fileName) {
    // Points before the last backslash or colon belong to folders: maps.old\wood has no extension.
    const std::size_t folderEnd = fileName.find_last_of("\\:");
    const std::string_view name = folderEnd == std::string_view::npos ? fileName : fileName.substr(folderEnd + 1);
    const std::size_t point = name.rfind('.');
    if (point == std::string_view::npos) return {};
    std::string extension(name.substr(point + 1));
    for (char& c : extension) c = ToLowerAscii(c);
    if (extension == "jpg") return "jpeg";
    if (extension == "tif") return "tiff";
    return extension;
}

std::string Bounded(std::string_view text, std::size_t capacity) {
    return std::string(text.substr(0, std::min(text.size(), capacity)));
}

}  // namespace kestrin
