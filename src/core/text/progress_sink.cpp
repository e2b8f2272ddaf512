/*
 * Keeps a log in memory, each line stored with the colour current when it was appended, and
 * compares text with only ASCII letters folded, so bytes of UTF-8 characters must match exactly.
 */
#include "text/progress_sink.h"

namespace kestrin {

namespace {
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

void MemoryLog::Clear() { lines_.clear(); }

// The colour is copied into the entry, so a later SetColor() affects only later lines; Clear()
// does not reset it.
void MemoryLog::AppendLine(std::string_view line) { lines_.push_back({std::string(line), color_}); }

bool MemoryLog::HasLineIgnoringCase(std::string_view text) const {
    for (const auto& line : lines_) {
        if (EqualsIgnoringAsciiCase(line.text, text)) return true;
    }
    return false;
}

std::vector<std::string> MemoryLog::Texts() const {
    std::vector<std::string> texts;
    texts.reserve(lines_.size());
    for (const auto& line : lines_) texts.push_back(line.text);
    return texts;
}

}  // namespace kestrin
