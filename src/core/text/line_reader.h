#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/text_file.h"

namespace kestrin {

// Reads an 8-bit text file line by line in large chunks. CR, CR LF and LF alone each end a line;
// code 26 ends the file; a UTF-8 byte order mark at its start is skipped. A line may cross a chunk
// edge; the chunk size is a parameter for tests. A gzip-compressed file is read unpacked (TextFile).
// Failures to open or read throw KestrinError (ErrorKind::Read) naming the file and the reason.
class LineReader {
public:
    static constexpr std::size_t kDefaultChunkSize = std::size_t{1} << 20;

    explicit LineReader(std::string path, std::size_t chunkSize = kDefaultChunkSize);
    // Reads file, which must outlive the reader; other readers may read it at the same time.
    explicit LineReader(const TextFile& file, std::size_t chunkSize = kDefaultChunkSize);
    // The lines of file that start at or after begin (a line start) and before stop, read whole
    // even where they run past stop; line numbers count from begin.
    LineReader(const TextFile& file, std::uint64_t begin, std::uint64_t stop,
               std::size_t chunkSize = kDefaultChunkSize);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The first offset in [from, limit) where a line starts, else the file's end or limit, whichever
    // comes first: a file cut at these offsets is read, part after part, as the same lines as in one go.
    static std::uint64_t NextLineStart(const TextFile& file, std::uint64_t from, std::uint64_t limit);

    // The next line without its line end; false at the end of the file. The view stays valid
    // until the next call.
    bool Next(std::string_view& line);

    // Back to the first line, for the next pass over the file.
    void Rewind();

    // Byte offset in the file where the line last returned by Next began.
    std::uint64_t LineStartOffset() const { return lineStart_; }
    // On to the line that begins at offset (a LineStartOffset), with linesBefore lines before it.
    void SeekTo(std::uint64_t offset, std::uint64_t linesBefore);

    // Number of the line last returned by Next, from 1.
    std::uint64_t LineNumber() const { return lineNumber_; }
    const std::string& Path() const { return file_->Path(); }
    // True once code 26 ended the reading: nothing after it is text.
    bool EndMarkSeen() const { return endMark_; }

private:
    bool FillChunk();
    [[noreturn]] void ThrowSystemError(const char* what, int errorNumber) const;

    std::unique_ptr<TextFile> ownFile_;  // when opened by name
    const TextFile* file_;
    std::size_t chunkSize_;
    std::uint64_t begin_ = 0;
    std::uint64_t stop_;
    std::uint64_t readOffset_ = 0;  // where the next chunk is read from
    std::vector<char> chunk_;
    std::size_t chunkUsed_ = 0;
    std::size_t position_ = 0;
    std::string carry_;          // a line that crosses a chunk edge
    bool skipLineFeed_ = false;  // the last chunk ended on CR
    bool endOfFile_ = false;
    bool endMark_ = false;
    std::uint64_t lineNumber_ = 0;
    std::uint64_t chunkOffset_ = 0;  // file offset of chunk_[0]
    std::uint64_t lineStart_ = 0;
    std::size_t textStart_ = 0;  // after a byte order mark
};

}  // namespace kestrin
