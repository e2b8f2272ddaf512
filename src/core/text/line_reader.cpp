#include "text/line_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>

#include "text/kestrin_error.h"

namespace kestrin {

namespace {

constexpr char kEndOfFileMark = 26;
// The UTF-8 byte order mark some editors put at the start of a text file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsLineStop(char c) { return c == '\n' || c == '\r' || c == kEndOfFileMark; }

// The first CR, LF or code 26 in [begin, end), sixteen bytes at a time where the processor can.
const char* FindLineStop(const char* begin, const char* end) {
    const char* p = begin;
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i endOfFile = _mm_set1_epi8(kEndOfFileMark);
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, lineFeed), _mm_cmpeq_epi8(bytes, carriageReturn)),
                                           _mm_cmpeq_epi8(bytes, endOfFile));
        const int mask = _mm_movemask_epi8(stops);
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && !IsLineStop(*p)) ++p;
    return p;
}

}  // namespace

LineReader::LineReader(std::string path, std::size_t chunkSize)
    : ownFile_(std::make_unique<TextFile>(std::move(path))), file_(ownFile_.get()),
      chunkSize_(chunkSize == 0 ? 1 : chunkSize) {
    chunk_.resize(std::max(chunkSize_, kByteOrderMark.size()));
}

LineReader::LineReader(const TextFile& file, std::size_t chunkSize)
    : file_(&file), chunkSize_(chunkSize == 0 ? 1 : chunkSize) {
    chunk_.resize(std::max(chunkSize_, kByteOrderMark.size()));
}

LineReader::~LineReader() = default;

void LineReader::ThrowSystemError(const char* what, int errorNumber) const {
    throw KestrinError(ErrorKind::Read, file_->Path(), lineNumber_, std::string(what) + ": " + SystemReason(errorNumber));
}

bool LineReader::FillChunk() {
    chunkOffset_ += chunkUsed_;
    chunkUsed_ = 0;
    position_ = 0;
    // The first chunk holds at least the length of a byte order mark, so that one is seen whole.
    const bool atFileStart = chunkOffset_ == 0;
    const std::size_t wanted = atFileStart ? chunk_.size() : chunkSize_;
    while (chunkUsed_ < wanted) {
        const ssize_t count =
            ::pread(file_->Fd(), chunk_.data() + chunkUsed_, wanted - chunkUsed_, static_cast<off_t>(readOffset_));
        if (count < 0) {
            if (errno == EINTR) continue;
            ThrowSystemError("Cannot read file", errno);
        }
        if (count == 0) break;
        chunkUsed_ += static_cast<std::size_t>(count);
        readOffset_ += static_cast<std::uint64_t>(count);
        if (!atFileStart || chunkUsed_ >= kByteOrderMark.size()) break;
    }
    // Skipped as no text: before the first keyword it would make that line unknown.
    if (atFileStart && std::string_view(chunk_.data(), chunkUsed_).starts_with(kByteOrderMark)) {
        position_ = kByteOrderMark.size();
    }
    return chunkUsed_ > 0;
}

bool LineReader::Next(std::string_view& line) {
    carry_.clear();
    bool haveText = false;  // something of this line has been seen, even an empty carry
    bool started = false;
    for (;;) {
        if (position_ >= chunkUsed_) {
            if (endOfFile_ || !FillChunk()) {
                endOfFile_ = true;
                if (!haveText) return false;
                ++lineNumber_;
                line = carry_;
                return true;
            }
            continue;  // a chunk of only a byte order mark holds nothing
        }
        if (skipLineFeed_) {
            skipLineFeed_ = false;
            if (chunk_[position_] == '\n') {
                ++position_;
                continue;
            }
        }
        if (!started) {
            lineStart_ = chunkOffset_ + position_;
            started = true;
        }
        const char* begin = chunk_.data() + position_;
        const std::size_t available = chunkUsed_ - position_;
        const char* limit = begin + available;
        const char* end = FindLineStop(begin, limit);
        if (end == limit) {
            carry_.append(begin, available);
            position_ = chunkUsed_;
            haveText = true;
            continue;
        }
        const char stop = *end;
        const std::size_t length = static_cast<std::size_t>(end - begin);
        position_ += length + 1;
        if (stop == kEndOfFileMark) {
            endOfFile_ = true;
            chunkUsed_ = 0;
            position_ = 0;
            if (!haveText && length == 0) return false;
        } else if (stop == '\r') {
            if (position_ < chunkUsed_) {
                if (chunk_[position_] == '\n') ++position_;
            } else {
                skipLineFeed_ = true;
            }
        }
        ++lineNumber_;
        if (carry_.empty() && !haveText) {
            line = std::string_view(begin, length);
        } else {
            carry_.append(begin, length);
            line = carry_;
        }
        return true;
    }
}

void LineReader::Rewind() { SeekTo(0, 0); }

void LineReader::SeekTo(std::uint64_t offset, std::uint64_t linesBefore) {
    readOffset_ = offset;
    chunkOffset_ = offset;
    chunkUsed_ = 0;
    position_ = 0;
    carry_.clear();
    skipLineFeed_ = false;
    endOfFile_ = false;
    lineNumber_ = linesBefore;
    lineStart_ = offset;
}

}  // namespace kestrin
