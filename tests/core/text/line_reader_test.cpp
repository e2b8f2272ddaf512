/*
 * Checks how LineReader splits a file into lines and numbers them, whatever the size of the chunks
 * it reads. One table of byte strings and expected lines drives two tests: a plain read through
 * ReadAll, and a read in parts, where each part has its own reader over one shared TextFile. The
 * other tests go back in a file with Rewind and SeekTo, or check the error for a path that cannot
 * be read. Next hands out a view, so a line that is kept for later is first copied into a string.
 */
#include "core/text/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/text/kestrin_error.h"
#include "support/expect_error.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

std::vector<std::string> ReadAll(const std::string& path, std::size_t chunkSize) {
    LineReader reader(path, chunkSize);
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.Next(line)) {
        lines.emplace_back(line);
        // Line numbers count from 1: after the push the size is the number of the line just read,
        // so a reader that skips or repeats a number fails at that line and not only at the end.
        EXPECT_EQ(reader.LineNumber(), lines.size());
    }
    return lines;
}

using Lines = std::vector<std::string>;

struct LineEndCase {
    std::string bytes;
    Lines expected;
};

// Built once, on the first call, so the reference stays valid for both tests that use it. Byte 26
// ends the text: "one", 26, "two" gives only "one", and a line end just before it adds no empty
// line. The literal after the last mark is split because a hex escape would take the letter b as a
// further digit. The row with a NUL passes its length, 11, since a string built from the pointer
// alone would stop at "nul".
const std::vector<LineEndCase>& LineEndCases() {
    // clang-format off
    static const std::vector<LineEndCase> cases = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},          // LF then a lone CR: two line ends
        {"a\r\r\nb", {"a", "", "b"}},
        {"last line", {"last line"}},
        {"", {}},
        {"\n", {""}},
        {"\r\n", {""}},
        {"one\x1a" "two\n", {"one"}},
        {"\x1a" "two\n", {}},
        {"x\n\x1a", {"x"}},
        {std::string("nul\0inside\n", 11), {std::string("nul\0inside", 10)}},
        {"mixed\r\nends\nhere\rnow", {"mixed", "ends", "here", "now"}},
        {std::string(5000, 'q') + "\r\nshort", {std::string(5000, 'q'), "short"}},
        // A UTF-8 byte order mark is skipped at the start of the file only, and only whole.
        {"\xEF\xBB\xBFv 1\r\nx", {"v 1", "x"}},
        {"\xEF\xBB\xBF", {}},
        {"\xEF\xBB\xBF\n", {""}},
        {"\xEF\xBB\xBF\x1a", {}},
        {"\xEF\xBB\xBF\xEF\xBB\xBFx", {"\xEF\xBB\xBFx"}},
        {"\xEF\xBB", {"\xEF\xBB"}},
        {"\xEF\xBBx\n", {"\xEF\xBBx"}},
        {"a\n\xEF\xBB\xBF" "b", {"a", "\xEF\xBB\xBF" "b"}},
    };
    // clang-format on
    return cases;
}

TEST(LineReaderTest, LineEndsAtEveryChunkSize) {
    const std::vector<LineEndCase>& cases = LineEndCases();
    test::TempDir dir;
    const std::string path = dir.File("lines.txt");
    // Chunks of one byte part every CR from its LF and cut the three-byte mark twice. Chunks of
    // 650 bytes make the line of 5000 run over several of them, so a line must be joined across
    // reads.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{650},
                                    LineReader::kDefaultChunkSize}) {
        for (const auto& row : cases) {
            test::WriteFile(path, row.bytes);
            EXPECT_EQ(ReadAll(path, chunk), row.expected) << "chunk " << chunk << ", bytes " << row.bytes;
        }
    }
}

// A file cut anywhere, each part reading the lines that start in it and the parts after code 26
// left out, gives the lines of one reading, numbered on from the parts before.
TEST(LineReaderTest, PartsCutAnywhereReadAsOne) {
    test::TempDir dir;
    const std::string path = dir.File("parts.txt");
    for (const LineEndCase& row : LineEndCases()) {
        test::WriteFile(path, row.bytes);
        const TextFile file(path);
        const std::uint64_t size = row.bytes.size();
        // size / 2 + 1 cuts the file into two parts at most, and size + 1 leaves it whole.
        std::vector<std::uint64_t> partSizes = {size / 2 + 1, size + 1};
        // The cap of 40 keeps the row of 5007 bytes from being read in 5007 different ways.
        for (std::uint64_t partSize = 1; partSize <= std::min<std::uint64_t>(size, 40); ++partSize) {
            partSizes.push_back(partSize);
        }
        for (const std::uint64_t partSize : partSizes) {
            for (const std::size_t chunk : {std::size_t{1}, std::size_t{4}, LineReader::kDefaultChunkSize}) {
                Lines lines;
                // Each part's reader counts from its own start, so the lines of the parts before
                // are added to get the number in the whole file.
                std::uint64_t linesBefore = 0;
                // The upper bound is at least 1, so an empty file still gets one part and is shown
                // to give no lines.
                for (std::uint64_t from = 0; from < std::max<std::uint64_t>(row.bytes.size(), 1); from += partSize) {
                    // The last part reads on to the end, as the OBJ reader's does.
                    const std::uint64_t stop =
                        from + partSize >= size ? std::numeric_limits<std::uint64_t>::max() : from + partSize;
                    // NextLineStart moves the cut on to a line start, so a line belongs to the
                    // part in which it begins. With "a\r\nb\r\n" in parts of 4, the first part
                    // reads both lines, as b starts at 3, and the second finds no line of its own.
                    LineReader reader(file, LineReader::NextLineStart(file, from, stop), stop, chunk);
                    std::string_view line;
                    while (reader.Next(line)) {
                        lines.emplace_back(line);
                        EXPECT_EQ(linesBefore + reader.LineNumber(), lines.size());
                    }
                    // Once Next has returned false, LineNumber still holds the number of lines
                    // this part gave.
                    linesBefore += reader.LineNumber();
                    // Later parts cannot know that byte 26 came before them, so the loop has to
                    // stop here. Going on would bring in "two" from the row "one", 26, "two".
                    if (reader.EndMarkSeen()) break;
                }
                EXPECT_EQ(lines, row.expected)
                    << "parts of " << partSize << ", chunk " << chunk << ", bytes " << row.bytes;
            }
        }
    }
}

TEST(LineReaderTest, RewindStartsAnotherPass) {
    test::TempDir dir;
    const std::string path = dir.File("passes.txt");
    test::WriteFile(path, "first\r\nsecond\r\n");
    LineReader reader(path, 4);
    std::string_view line;
    ASSERT_TRUE(reader.Next(line));
    ASSERT_TRUE(reader.Next(line));
    // Reading to the end first makes Rewind clear the end state as well as the position. With
    // chunks of 4 bytes, the start of the file has also left the current chunk by now.
    EXPECT_FALSE(reader.Next(line));
    reader.Rewind();
    ASSERT_TRUE(reader.Next(line));
    EXPECT_EQ(line, "first");
    EXPECT_EQ(reader.LineNumber(), 1u);
}

// The mark is skipped again by every pass that starts at the beginning, and the first line starts
// after it.
TEST(LineReaderTest, ByteOrderMarkIsSkippedOnEveryPass) {
    test::TempDir dir;
    const std::string path = dir.File("marked.txt");
    test::WriteFile(path,
                    "\xEF\xBB\xBF"
                    "first\nsecond\n");
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{4}, LineReader::kDefaultChunkSize}) {
        SCOPED_TRACE(chunk);
        LineReader reader(path, chunk);
        std::string_view line;
        // The second pass shows that Rewind goes back to the mark and skips it again, giving the
        // same offsets as the first.
        for (int pass = 0; pass < 2; ++pass) {
            ASSERT_TRUE(reader.Next(line));
            EXPECT_EQ(line, "first");
            // Offsets count from the start of the file, mark included: 3 bytes of mark, then 6 of
            // "first\n" put the second line at 9.
            EXPECT_EQ(reader.LineStartOffset(), 3u);
            ASSERT_TRUE(reader.Next(line));
            EXPECT_EQ(reader.LineStartOffset(), 9u);
            reader.Rewind();
        }
        // The second argument is the number of lines before the offset, so the next line read gets
        // that number plus one.
        reader.SeekTo(3, 0);
        ASSERT_TRUE(reader.Next(line));
        EXPECT_EQ(line, "first");
        reader.SeekTo(9, 1);
        ASSERT_TRUE(reader.Next(line));
        EXPECT_EQ(line, "second");
        EXPECT_EQ(reader.LineNumber(), 2u);
    }
}

TEST(LineReaderTest, SeekingToALineStartReadsOnFromThere) {
    test::TempDir dir;
    const std::string path = dir.File("seek.txt");
    test::WriteFile(path, "first\r\nsecond\rthird\n\r\nfifth line\r\nlast");
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{6}, LineReader::kDefaultChunkSize}) {
        struct Seen {
            std::uint64_t offset;
            std::uint64_t number;
            std::string text;
        };
        std::vector<Seen> seen;
        LineReader reader(path, chunk);
        std::string_view line;
        while (reader.Next(line)) seen.push_back({reader.LineStartOffset(), reader.LineNumber(), std::string(line)});
        ASSERT_EQ(seen.size(), 6u);
        for (const Seen& start : seen) {
            // For "third" this is SeekTo(14, 2), after which the line read must be number 3 and
            // four lines must be left. The reader stands at the end of the file before each seek,
            // so every one of them goes backwards.
            reader.SeekTo(start.offset, start.number - 1);
            std::vector<std::string> rest;
            while (reader.Next(line)) {
                if (rest.empty()) {
                    EXPECT_EQ(reader.LineNumber(), start.number) << "chunk " << chunk;
                }
                rest.emplace_back(line);
            }
            ASSERT_FALSE(rest.empty());
            EXPECT_EQ(rest.front(), start.text) << "chunk " << chunk << ", offset " << start.offset;
            EXPECT_EQ(rest.back(), "last");
            EXPECT_EQ(rest.size(), seen.size() - (start.number - 1));
        }
    }
}

TEST(LineReaderTest, FailuresNameTheFileAndReason) {
    test::TempDir dir;
    const std::string missing = dir.File("missing.obj");
    // The lambda does nothing but construct the reader, so a missing file has to be reported there
    // and not at the first Next.
    const KestrinError error = test::ExpectError(ErrorKind::Read, [&] { LineReader reader(missing); });
    EXPECT_EQ(error.File(), missing);
    EXPECT_NE(std::string(error.what()).find("No such file"), std::string::npos) << error.what();
    // A folder opens on Linux; it is refused before it is read.
    const KestrinError folderError = test::ExpectError(ErrorKind::Read, [&] {
        // Both the construction and the first Next are inside the lambda, so the test accepts the
        // error from either.
        LineReader reader(dir.Path().string());
        std::string_view line;
        reader.Next(line);
    });
    EXPECT_EQ(std::string(folderError.what()), dir.Path().string() + ": is a folder, not a file");
}

}  // namespace
}  // namespace kestrin
