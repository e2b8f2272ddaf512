/*
 * Answers whether given texts are already in a log, ignoring ASCII case, and keeps the lines of
 * the in-memory log. The base class asks line by line, while MemoryLog hands its lines to
 * LinesAmong, which looks them up in a hash map of lower-cased texts.
 */
#include "core/text/progress_sink.h"

#include "core/text/ascii.h"
#include "core/text/fields.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace kestrin {

std::vector<bool> ProgressSink::HasLinesIgnoringCase(std::span<const std::string_view> texts) const {
    std::vector<bool> found;
    found.reserve(texts.size());
    for (const std::string_view text : texts) found.push_back(HasLineIgnoringCase(text));
    return found;
}

std::vector<bool> LinesAmong(std::span<const LoggedLine> lines, std::span<const std::string_view> texts) {
    const auto lower = [](std::string_view text) { return ToLowerAscii(text); };
    // Each text once, lower-cased, marked when a line equals it.
    std::unordered_map<std::string, bool> wanted;
    wanted.reserve(texts.size());
    // A text repeated in another case finds its key taken, so both spellings share one mark.
    for (const std::string_view text : texts) wanted.emplace(lower(text), false);
    for (const LoggedLine& line : lines) {
        if (const auto at = wanted.find(lower(line.text)); at != wanted.end()) at->second = true;
    }
    std::vector<bool> found;
    found.reserve(texts.size());
    // The lookup cannot miss, since each text was entered under this same key; results keep the
    // order and duplicates of texts.
    for (const std::string_view text : texts) found.push_back(wanted.find(lower(text))->second);
    return found;
}

// The current colour and the warnings stay.
void MemoryLog::Clear() { lines_.clear(); }

// The line keeps the colour set at this moment; a later SetColor affects only lines appended after
// it.
void MemoryLog::AppendLine(std::string_view line) { lines_.push_back({std::string(line), color_}); }

bool MemoryLog::HasLineIgnoringCase(std::string_view text) const {
    for (const auto& line : lines_) {
        if (EqualsIgnoringAsciiCase(line.text, text)) return true;
    }
    return false;
}

std::vector<bool> MemoryLog::HasLinesIgnoringCase(std::span<const std::string_view> texts) const {
    return LinesAmong(lines_, texts);
}

std::vector<std::string> MemoryLog::Texts() const {
    std::vector<std::string> texts;
    texts.reserve(lines_.size());
    for (const auto& line : lines_) texts.push_back(line.text);
    return texts;
}

}  // namespace kestrin
