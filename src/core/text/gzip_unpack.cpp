/*
 * Streams gzip data from one file descriptor to another through two fixed buffers, so memory use
 * does not grow with the file. Run alternates between UnpackMember, which inflates one member, and
 * AnotherMemberFollows, which looks at the bytes left over to tell a further member from padding
 * or foreign data. Both draw on the same input window, begin_ to end_, which ReadMore refills.
 * Output goes out as it is made, before a member's checksum is known, so after an exception the
 * target may hold part of the text.
 */
#include "text/gzip_unpack.h"

#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "text/kestrin_error.h"
#include "text/numbers.h"

namespace kestrin {

namespace {

// Both chunk sizes must fit zlib's uInt counters, to which UnpackMember casts them.
constexpr std::size_t kInputChunk = std::size_t{256} << 10;
constexpr std::size_t kOutputChunk = std::size_t{256} << 10;
// Window bits that make inflate read the gzip wrapper and check its CRC and length.
constexpr int kGzipWindowBits = 16 + MAX_WBITS;

std::string AtByte(std::string text, std::uint64_t offset) {
    text += " at byte ";
    AppendInteger(text, static_cast<std::int64_t>(offset));
    return text;
}

class Unpacker {
public:
    Unpacker(int source, int target, const std::string& path, std::uint64_t limit, std::string_view targetName)
        : source_(source), target_(target), path_(path), limit_(limit), targetName_(targetName),
          input_(kInputChunk), output_(kOutputChunk) {
        if (inflateInit2(&stream_, kGzipWindowBits) != Z_OK) throw std::bad_alloc();
    }
    ~Unpacker() { inflateEnd(&stream_); }
    // A copied z_stream would share zlib's internal state, and both destructors would free it.
    Unpacker(const Unpacker&) = delete;
    Unpacker& operator=(const Unpacker&) = delete;

    std::uint64_t Run() {
        do {
            UnpackMember();
        } while (AnotherMemberFollows());
        return written_;
    }

private:
    std::uint64_t Offset() const { return consumed_ + begin_; }
    std::size_t Available() const { return end_ - begin_; }

    // Moves what is left to the front and reads behind it; false at the end of the file.
    bool ReadMore() {
        // Moving the rest to the front leaves Offset() unchanged, since consumed_ grows by what
        // begin_ loses. Callers come with at most one unread byte, so there is room to read; a
        // full buffer would ask for 0 bytes and look like the end of the file.
        if (begin_ > 0) {
            std::memmove(input_.data(), input_.data() + begin_, Available());
            consumed_ += begin_;
            end_ -= begin_;
            begin_ = 0;
        }
        for (;;) {
            const ssize_t count = ::read(source_, input_.data() + end_, input_.size() - end_);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) Fail("Cannot read file: " + SystemReason(errno));
            end_ += static_cast<std::size_t>(count);
            return count > 0;
        }
    }

    void UnpackMember() {
        if (inflateReset(&stream_) != Z_OK) throw std::bad_alloc();
        for (;;) {
            // Z_STREAM_END comes only after the member's trailer, so input that runs out earlier
            // means a cut file; an empty file fails here too, at byte 0.
            if (Available() == 0 && !ReadMore()) {
                Fail(AtByte("the gzip-compressed data ends early", Offset()) + ": the file is cut short");
            }
            stream_.next_in = input_.data() + begin_;
            stream_.avail_in = static_cast<uInt>(Available());
            stream_.next_out = output_.data();
            stream_.avail_out = static_cast<uInt>(output_.size());
            const int result = inflate(&stream_, Z_NO_FLUSH);
            // inflate stops right behind a member's end, so what it left unread may already be the
            // next member.
            begin_ = end_ - stream_.avail_in;
            // Written before the result is looked at, because the call that returns Z_STREAM_END
            // can also deliver the last bytes.
            Write(output_.size() - stream_.avail_out);
            switch (result) {
                case Z_STREAM_END:
                    return;
                case Z_OK:
                case Z_BUF_ERROR:  // no progress without more input
                    break;
                case Z_MEM_ERROR:
                    throw std::bad_alloc();
                case Z_NEED_DICT:
                    Fail(AtByte("the gzip-compressed data needs a preset dictionary", Offset()));
                default:
                    Fail(AtByte(std::string("the gzip-compressed data is corrupt (") +
                                    (stream_.msg != nullptr ? stream_.msg : "bad data") + ")",
                                Offset()));
            }
        }
    }

    // Members are read until the file ends; zero padding may end it.
    bool AnotherMemberFollows() {
        // A read may end between the two magic bytes, so both are gathered before they are judged.
        while (Available() < 2 && ReadMore()) {
        }
        if (Available() == 0) return false;
        // Once padding starts, only zeros may follow up to the end of the file; even a valid
        // member after it is refused.
        if (input_[begin_] == 0) {
            do {
                for (; begin_ < end_; ++begin_) {
                    if (input_[begin_] != 0) Fail(AtByte("data follows the gzip-compressed text", Offset()));
                }
            } while (ReadMore());
            return false;
        }
        if (Available() < 2 || input_[begin_] != 0x1f || input_[begin_ + 1] != 0x8b) {
            Fail(AtByte("data follows the gzip-compressed text", Offset()));
        }
        return true;
    }

    void Write(std::size_t size) {
        // written_ never exceeds limit_, so the subtraction cannot wrap, as a sum might. With a
        // limit of 100 and 90 written, 10 more bytes pass and 11 fail before any of them is
        // written.
        if (size > limit_ - written_) {
            constexpr std::uint64_t kMegabyte = 1024 * 1024;
            // The default limit reads as "4096 MB"; one that is no whole number of megabytes is
            // told in bytes.
            const bool inMegabytes = limit_ % kMegabyte == 0;
            std::string text = "the file unpacks to more than ";
            AppendInteger(text, static_cast<std::int64_t>(inMegabytes ? limit_ / kMegabyte : limit_));
            text += inMegabytes ? " MB" : " bytes";
            text += ", more than a compressed model or scene is read to; unpack it first if it is meant to be so large";
            Fail(text);
        }
        const unsigned char* bytes = output_.data();
        std::size_t left = size;
        while (left > 0) {
            const ssize_t count = ::write(target_, bytes, left);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) {
                Fail("Cannot unpack the file into " + std::string(targetName_) + ": " + SystemReason(errno));
            }
            // write may take only part of the bytes; the loop goes on with the rest.
            bytes += count;
            left -= static_cast<std::size_t>(count);
        }
        written_ += size;
    }

    // Since this never returns, the preset dictionary case above needs no break.
    [[noreturn]] void Fail(const std::string& message) const {
        throw KestrinError(ErrorKind::Read, path_, 0, message);
    }

    int source_;
    int target_;
    // Held by reference, like the view targetName_: the caller's strings must outlive the
    // Unpacker.
    const std::string& path_;
    std::uint64_t limit_;
    std::string_view targetName_;
    // Zeroed because inflateInit2 reads the allocator fields, where null selects zlib's own.
    z_stream stream_{};
    std::vector<unsigned char> input_;
    std::vector<unsigned char> output_;
    std::size_t begin_ = 0;        // next unread byte of input_
    std::size_t end_ = 0;          // end of the bytes read into input_
    std::uint64_t consumed_ = 0;   // file offset of input_[0]
    std::uint64_t written_ = 0;
};

}  // namespace

bool StartsWithGzipMagic(std::string_view head) { return head.starts_with("\x1f\x8b"); }

std::uint64_t UnpackGzip(int source, int target, const std::string& path, std::uint64_t limit,
                         std::string_view targetName) {
    return Unpacker(source, target, path, limit, targetName).Run();
}

}  // namespace kestrin
