/*
 * Splits scene lines into upper-case words and finds where a brace block ends, for the camera and
 * light readers. They screen a raw line with MayHoldWord, prepare a PoserLine from it and pass
 * that to BlockCounter. Number errors leave through ThrowSceneError with the reader's current
 * line.
 */
#include "core/import/poser_scene_lines.h"

#include <algorithm>

#include "core/text/ascii.h"
#include "core/text/fields.h"
#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"

namespace kestrin {

void PoserLine::Prepare(std::string_view raw) {
    text_ = ToUpperAscii(raw);
    TabsToSpaces(text_);
    words_ = SplitWords(text_);
}

// The view points into words_, so it is good only until the next Prepare.
std::string_view PoserLine::Word(std::size_t n) const {
    if (n == 0 || n > words_.size()) return {};
    return TrimControls(words_[n - 1]);
}

bool MayHoldWord(std::string_view raw, std::string_view keyword) {
    const auto sameLetter = [](char a, char b) { return a == b || (a >= 'a' && a <= 'z' && a - 'a' + 'A' == b); };
    return std::search(raw.begin(), raw.end(), keyword.begin(), keyword.end(), sameLetter) != raw.end();
}

void BlockCounter::Add(const PoserLine& line) {
    for (std::size_t n = 1; n <= line.WordCount(); ++n) {
        const std::string_view word = line.Word(n);
        if (word == "{") ++open_;
        if (word == "}") ++close_;
    }
}

bool BlockCounter::Start(const PoserLine& keywordLine) {
    Add(keywordLine);
    // Without the test for an opening brace, a bare "light 1" would have 0 of each and count as a
    // finished block.
    return open_ > 0 && open_ == close_;
}

bool BlockCounter::Count(const PoserLine& line) {
    if (line.Keyword().empty()) return false;
    Add(line);
    return open_ == close_;
}

void ThrowSceneError(const LineReader& reader, const std::string& message) {
    throw KestrinError(ErrorKind::Read, reader.Path(), reader.LineNumber(), message);
}

double ReadSceneNumber(std::string_view word, const LineReader& reader) {
    const ParsedNumber parsed = ParseNumber(word);
    if (parsed.outOfRange) {
        ThrowSceneError(reader, "the number " + std::string(word) + " is too large to be read");
    }
    return parsed.value;
}

}  // namespace kestrin
