#include "core/text/line_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>

#include "core/text/kestrin_error.h"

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
        const __m128i stops =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, lineFeed), _mm_cmpeq_epi8(bytes, carriageReturn)),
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
    : ownFile_(std::make_unique<TextFile>(std::move(path))),
      file_(ownFile_.get()),
      chunkSize_(chunkSize == 0 ? 1 : chunkSize),
      stop_(std::numeric_limits<std::uint64_t>::max()) {
    chunk_.resize(std::max(chunkSize_, kByteOrderMark.size()));
}

LineReader::LineReader(const TextFile& file, std::size_t chunkSize)
    : file_(&file), chunkSize_(chunkSize == 0 ? 1 : chunkSize), stop_(std::numeric_limits<std::uint64_t>::max()) {
    chunk_.resize(std::max(chunkSize_, kByteOrderMark.size()));
}

LineReader::LineReader(const TextFile& file, std::uint64_t begin, std::uint64_t stop, std::size_t chunkSize)
    : file_(&file), chunkSize_(chunkSize == 0 ? 1 : chunkSize), begin_(begin), stop_(stop) {
    chunk_.resize(std::max(chunkSize_, kByteOrderMark.size()));
    SeekTo(begin, 0);
}

LineReader::~LineReader() = default;

std::uint64_t LineReader::NextLineStart(const TextFile& file, std::uint64_t from, std::uint64_t limit) {
    if (from == 0) return 0;
    // The line end that comes first at or after from - 1 decides; after a CR, a LF is part of it.
    char bytes[4096];
    std::uint64_t offset = from - 1;
    bool afterCarriageReturn = false;
    while (offset < limit) {
        file.WaitForText(offset + sizeof bytes);
        const ssize_t count = ::pread(file.Fd(), bytes, sizeof bytes, static_cast<off_t>(offset));
        if (count < 0) {
            if (errno == EINTR) continue;
            throw KestrinError(ErrorKind::Read, file.Path(), 0, "Cannot read file: " + SystemReason(errno));
        }
        // Nothing starts after the end of the file.
        if (count == 0) return std::min(offset, limit);
        for (ssize_t i = 0; i < count; ++i) {
            const std::uint64_t at = offset + static_cast<std::uint64_t>(i);
            if (afterCarriageReturn) return std::min(bytes[i] == '\n' ? at + 1 : at, limit);
            if (bytes[i] == '\n') return std::min(at + 1, limit);
            afterCarriageReturn = bytes[i] == '\r';
        }
        offset += static_cast<std::uint64_t>(count);
    }
    return limit;
}

void LineReader::ThrowSystemError(const char* what, int errorNumber) const {
    throw KestrinError(ErrorKind::Read, file_->Path(), lineNumber_,
                       std::string(what) + ": " + SystemReason(errorNumber));
}

bool LineReader::FillChunk() {
    chunkOffset_ += chunkUsed_;
    chunkUsed_ = 0;
    position_ = 0;
    // The first chunk holds at least the length of a byte order mark, so that one is seen whole.
    const bool atFileStart = chunkOffset_ == 0;
    std::size_t wanted = atFileStart ? chunk_.size() : chunkSize_;
    // Near the stop only the rest of the last line is needed: a little past it is read.
    constexpr std::uint64_t kPastStop = 4096;
    if (chunkOffset_ < stop_) {
        const std::uint64_t left = stop_ - chunkOffset_;
        if (left < wanted && wanted - left > kPastStop) wanted = static_cast<std::size_t>(left + kPastStop);
    }
    // A text still being unpacked is read only where it is complete.
    file_->WaitForText(readOffset_ + wanted);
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
        position_ = textStart_ = kByteOrderMark.size();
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
            // The first line starts with the file, byte order mark or not.
            if (lineStart_ >= stop_ && lineStart_ != textStart_) {
                endOfFile_ = true;
                return false;
            }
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
            endMark_ = true;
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

void LineReader::Rewind() { SeekTo(begin_, 0); }

void LineReader::SeekTo(std::uint64_t offset, std::uint64_t linesBefore) {
    readOffset_ = offset;
    chunkOffset_ = offset;
    chunkUsed_ = 0;
    position_ = 0;
    carry_.clear();
    skipLineFeed_ = false;
    endOfFile_ = false;
    endMark_ = false;
    lineNumber_ = linesBefore;
    lineStart_ = offset;
}

}  // namespace kestrin
