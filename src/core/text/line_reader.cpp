#include "text/line_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "text/kestrin_error.h"

namespace kestrin {

namespace {

constexpr char kEndOfFileMark = 26;

bool IsLineStop(char c) { return c == '\n' || c == '\r' || c == kEndOfFileMark; }

// The first CR, LF or code 26 in [begin, end). Eight bytes at a time: a word with no byte below 27
// cannot hold one, and text lines seldom hold any such byte but their end (tabs are the exception).
const char* FindLineStop(const char* begin, const char* end) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    const char* p = begin;
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if (((word - kOnes * 27) & ~word & kHighBits) != 0) {
            for (int i = 0; i < 8; ++i) {
                if (IsLineStop(p[i])) return p + i;
            }
        }
        p += 8;
    }
    while (p < end && !IsLineStop(*p)) ++p;
    return p;
}

}  // namespace

LineReader::LineReader(std::string path, std::size_t chunkSize)
    : path_(std::move(path)), chunkSize_(chunkSize == 0 ? 1 : chunkSize) {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) ThrowSystemError("Cannot open file", errno);
    chunk_.resize(chunkSize_);
}

LineReader::~LineReader() {
    if (fd_ >= 0) ::close(fd_);
}

void LineReader::ThrowSystemError(const char* what, int errorNumber) const {
    throw KestrinError(ErrorKind::Read, path_, lineNumber_, std::string(what) + ": " + SystemReason(errorNumber));
}

bool LineReader::FillChunk() {
    for (;;) {
        const ssize_t count = ::read(fd_, chunk_.data(), chunkSize_);
        if (count < 0) {
            if (errno == EINTR) continue;
            ThrowSystemError("Cannot read file", errno);
        }
        chunkUsed_ = static_cast<std::size_t>(count);
        position_ = 0;
        return count > 0;
    }
}

bool LineReader::Next(std::string_view& line) {
    carry_.clear();
    bool haveText = false;  // something of this line has been seen, even an empty carry
    for (;;) {
        if (position_ >= chunkUsed_) {
            if (endOfFile_ || !FillChunk()) {
                endOfFile_ = true;
                if (!haveText) return false;
                ++lineNumber_;
                line = carry_;
                return true;
            }
        }
        if (skipLineFeed_) {
            skipLineFeed_ = false;
            if (chunk_[position_] == '\n') {
                ++position_;
                continue;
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

void LineReader::Rewind() {
    if (::lseek(fd_, 0, SEEK_SET) < 0) ThrowSystemError("Cannot read file", errno);
    chunkUsed_ = 0;
    position_ = 0;
    carry_.clear();
    skipLineFeed_ = false;
    endOfFile_ = false;
    lineNumber_ = 0;
}

}  // namespace kestrin
