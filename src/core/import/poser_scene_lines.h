#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/line_reader.h"

namespace kestrin {

// One line of a Poser scene file as both scene readers look at it: trimmed, tabs to blanks, upper
// case, split into words. Reuses its buffers from line to line.
class PoserLine {
public:
    void Prepare(std::string_view raw);

    std::string_view Keyword() const { return Word(1); }
    // Word n (from 1), trimmed; empty when the line has fewer words.
    std::string_view Word(std::size_t n) const;
    std::size_t WordCount() const { return words_.size(); }
    const std::vector<std::string>& Words() const { return words_; }

private:
    std::string text_;
    std::vector<std::string> words_;
};

// False when raw cannot hold keyword (upper case, no quotes) as a word: such a word is a run of the
// line's own characters in any letter case. Lets the readers skip most lines of a scene, whose bulk
// is figures, without splitting them.
bool MayHoldWord(std::string_view raw, std::string_view keyword);

// Counts the "{" and "}" words of a block: from its keyword's own line ("light 1 {"), then the
// lines after it. The block ends after the line at which both counts are equal, so a missing "}"
// runs to the end of the file; blank lines are no line of the block, so one before its "{" (or
// the empty line CR CR LF line ends make) does not end it. Counting instead of recursing keeps deep
// nesting cheap.
class BlockCounter {
public:
    // The keyword's line; true when it holds the whole block ("light 1 { }").
    bool Start(const PoserLine& keywordLine);
    // A line after it; true when this line closes the block.
    bool Count(const PoserLine& line);

private:
    void Add(const PoserLine& line);

    std::uint64_t open_ = 0;
    std::uint64_t close_ = 0;
};

// The number at the start of word, as everywhere else its longest leading number; a value beyond
// the 64-bit range refuses the file (KestrinError naming the file and the reader's current line).
double ReadSceneNumber(std::string_view word, const LineReader& reader);

[[noreturn]] void ThrowSceneError(const LineReader& reader, const std::string& message);

}  // namespace kestrin
