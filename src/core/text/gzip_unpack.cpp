#include "core/text/gzip_unpack.h"

#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>
#ifdef KESTRIN_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <type_traits>

#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"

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

std::string InMegabytes(std::uint64_t bytes) {
    constexpr std::uint64_t kMegabyte = 1024 * 1024;
    const bool whole = bytes % kMegabyte == 0;
    std::string text;
    AppendInteger(text, static_cast<std::int64_t>(whole ? bytes / kMegabyte : bytes));
    return text + (whole ? " MB" : " bytes");
}

// Pages of its own, given back to the system when it goes: a large model's peak memory comes after
// the unpacking, and buffers freed into another thread's pool would still count there.
class PageBuffer {
public:
    explicit PageBuffer(std::size_t size) : size_(size) {
        void* pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED) throw std::bad_alloc();
        data_ = static_cast<unsigned char*>(pages);
    }
    ~PageBuffer() { ::munmap(data_, size_); }
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    unsigned char* data() { return data_; }
    std::size_t size() const { return size_; }
    unsigned char& operator[](std::size_t i) { return data_[i]; }

private:
    unsigned char* data_;
    std::size_t size_;
};

// Writes the unpacked chunks into the target on a thread of its own, so that copying them into the
// file system overlaps inflating the next ones (the copy costs about a quarter of isa-l's inflate).
// Where no thread can be started, the chunks are written as they are handed.
class ChunkWriter {
public:
    ChunkWriter(int target, const std::function<void(std::uint64_t)>& written)
        : target_(target),
          written_(written),
          buffers_{PageBuffer(kOutputChunk), PageBuffer(kOutputChunk), PageBuffer(kOutputChunk),
                   PageBuffer(kOutputChunk)} {
        try {
            thread_ = std::jthread([this] { Work(); });
        } catch (const std::system_error&) {
        }
    }
    ~ChunkWriter() { Stop(); }
    ChunkWriter(const ChunkWriter&) = delete;
    ChunkWriter& operator=(const ChunkWriter&) = delete;

    // The buffer the next chunk is unpacked into; waits while every buffer is still to be written.
    unsigned char* Free() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return handed_ - done_ < kBuffers; });
        return buffers_[handed_ % kBuffers].data();
    }

    // The buffer Free gave, holding size bytes, to be written after those handed before.
    void Hand(std::size_t size) {
        if (!thread_.joinable()) {
            WriteOut(buffers_[handed_ % kBuffers].data(), size);
            ++handed_;
            ++done_;
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            sizes_[handed_ % kBuffers] = size;
            ++handed_;
        }
        changed_.notify_all();
    }

    // Once every chunk handed is written: the errno of the first write that failed, else 0.
    int Finish() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return done_ == handed_; });
        return failure_;
    }

    // The errno of a write that failed already, else 0; no waiting.
    int Failure() {
        const std::lock_guard lock(mutex_);
        return failure_;
    }

private:
    static constexpr std::size_t kBuffers = 4;

    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stop_ || done_ < handed_; });
            if (done_ == handed_) return;  // stopped with nothing left to write
            const std::size_t slot = done_ % kBuffers;
            const bool skip = failure_ != 0;
            lock.unlock();
            // After a failure nothing more is written: the text is refused anyway.
            if (!skip) WriteOut(buffers_[slot].data(), sizes_[slot]);
            lock.lock();
            ++done_;
            changed_.notify_all();
        }
    }

    void WriteOut(const unsigned char* bytes, std::size_t left) {
        while (left > 0) {
            const ssize_t count = ::write(target_, bytes, left);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) {
                const int error = errno;
                const std::lock_guard lock(mutex_);
                if (failure_ == 0) failure_ = error;
                return;
            }
            bytes += count;
            left -= static_cast<std::size_t>(count);
            total_ += static_cast<std::uint64_t>(count);
        }
        if (written_) written_(total_);
    }

    void Stop() {
        if (!thread_.joinable()) return;
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    int target_;
    const std::function<void(std::uint64_t)>& written_;
    std::array<PageBuffer, kBuffers> buffers_;
    std::array<std::size_t, kBuffers> sizes_{};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t handed_ = 0;   // chunks handed to be written
    std::size_t done_ = 0;     // of those, written (or skipped after a failure)
    std::uint64_t total_ = 0;  // bytes written; only the writing thread touches it
    int failure_ = 0;
    bool stop_ = false;
    std::jthread thread_;  // last: started once the rest is set up
};

class Unpacker {
public:
    Unpacker(int source, int target, const std::string& path, const UnpackOptions& options, std::string_view targetName)
        : source_(source),
          path_(path),
          options_(options),
          limit_(options.unpackLimit),
          targetName_(targetName),
          input_(kInputChunk),
          writer_(target, options.written) {
        if (inflateInit2(&stream_, kGzipWindowBits) != Z_OK) throw std::bad_alloc();
#ifdef KESTRIN_HAVE_ISAL
        fast_ = new (fastPages_.data()) inflate_state{};
        isal_inflate_init(fast_);
#endif
    }
    ~Unpacker() {
        inflateEnd(&stream_);
        if (options_.budget != nullptr && !done_) options_.budget->Give(written_);
    }
    Unpacker(const Unpacker&) = delete;
    Unpacker& operator=(const Unpacker&) = delete;

    // A write that failed came before whatever stopped the unpacking later: it is told first.
    std::uint64_t Run() {
        try {
            const std::uint64_t size = Unpack();
            if (const int error = writer_.Finish(); error != 0) FailWriting(error);
            return size;
        } catch (...) {
            if (const int error = writer_.Finish(); error != 0) FailWriting(error);
            throw;
        }
    }

private:
    std::uint64_t Unpack() {
#ifdef KESTRIN_HAVE_ISAL
        // isa-l inflates in less than half zlib's time. Where it finds the data wrong, zlib reads the
        // file again without writing, to tell what is wrong and where in its own words.
        const off_t start = ::lseek(source_, 0, SEEK_CUR);
        if (start >= 0 && RunFast()) return Done();
        Rewind(start);
#endif
        do {
            UnpackMember();
        } while (AnotherMemberFollows());
#ifdef KESTRIN_HAVE_ISAL
        Fail(AtByte("the gzip-compressed data is corrupt", Offset()));
#endif
        return Done();
    }

    std::uint64_t Done() {
        JudgeHead();
        done_ = true;
        return written_;
    }

#ifdef KESTRIN_HAVE_ISAL
    // False where the data is wrong; what else fails throws as with zlib.
    bool RunFast() {
        do {
            if (!UnpackMemberFast()) return false;
        } while (AnotherMemberFollows());
        return true;
    }

    bool UnpackMemberFast() {
        inflate_state& state = *fast_;
        isal_inflate_reset(&state);
        state.crc_flag = ISAL_GZIP;  // the header, and the trailer's CRC and length checked
        for (;;) {
            state.next_in = input_.data() + begin_;
            state.avail_in = static_cast<std::uint32_t>(Available());
            state.next_out = Output();
            state.avail_out = static_cast<std::uint32_t>(kOutputChunk);
            const int result = isal_inflate(&state);
            const bool moved = end_ - state.avail_in != begin_ || state.avail_out != kOutputChunk;
            begin_ = end_ - state.avail_in;
            Write(kOutputChunk - state.avail_out);
            if (result != ISAL_DECOMP_OK && result != ISAL_END_INPUT && result != ISAL_OUT_OVERFLOW) return false;
            if (state.block_state == ISAL_BLOCK_FINISH) return true;
            // A full output may hold back output for which no more input is needed.
            if (state.avail_out != 0 && (Available() == 0 || !moved) && !ReadMore()) return false;
        }
    }

    // Back to where the compressed data began, to read it again without writing.
    void Rewind(off_t start) {
        if (start < 0 || ::lseek(source_, start, SEEK_SET) != start) Fail("Cannot read file: " + SystemReason(errno));
        begin_ = end_ = 0;
        consumed_ = 0;
        rereading_ = true;
    }
#endif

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
            if (Available() == 0 && !ReadMore()) {
                Fail(AtByte("the gzip-compressed data ends early", Offset()) + ": the file is cut short");
            }
            stream_.next_in = input_.data() + begin_;
            stream_.avail_in = static_cast<uInt>(Available());
            stream_.next_out = Output();
            stream_.avail_out = static_cast<uInt>(kOutputChunk);
            const int result = inflate(&stream_, Z_NO_FLUSH);
            begin_ = end_ - stream_.avail_in;
            Write(kOutputChunk - stream_.avail_out);
            switch (result) {
                case Z_STREAM_END: return;
                case Z_OK:
                case Z_BUF_ERROR:  // no progress without more input
                    break;
                case Z_MEM_ERROR: throw std::bad_alloc();
                case Z_NEED_DICT: Fail(AtByte("the gzip-compressed data needs a preset dictionary", Offset()));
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

    // Once, when the head is complete or the text ends before it is.
    void JudgeHead() {
        if (judged_) return;
        judged_ = true;
        if (options_.checkUnpackedHead) options_.checkUnpackedHead(head_);
        head_ = std::string();
    }

    // Where the next chunk is unpacked; the same buffer again until a chunk is handed to the writer.
    unsigned char* Output() {
        if (output_ == nullptr) output_ = writer_.Free();
        return output_;
    }

    void KeepHead(std::size_t size) {
        if (judged_ || !options_.checkUnpackedHead) return;
        head_.append(reinterpret_cast<const char*>(output_), std::min(size, kJudgedHeadSize - head_.size()));
        if (head_.size() == kJudgedHeadSize) JudgeHead();
    }

    void Write(std::size_t size) {
        if (options_.stop != nullptr) {
            if (const int signalNumber = options_.stop->StopSignal(); signalNumber != 0) throw RunStopped{signalNumber};
        }
        if (rereading_) return;
        if (size > limit_ - written_) {
            Fail("the file unpacks to more than " + InMegabytes(limit_) +
                 ", more than a compressed model or scene is read to; unpack it first if it is meant to be so large");
        }
        if (options_.budget != nullptr && !options_.budget->Take(size)) {
            Fail("the compressed files read at the same time unpack to more than " +
                 InMegabytes(options_.budget->Total()) + " together; read this one alone");
        }
        // An earlier chunk that could not be written ends the unpacking, as it would have at once.
        if (const int error = writer_.Failure(); error != 0) FailWriting(error);
        written_ += size;
        KeepHead(size);
        if (size == 0) return;
        writer_.Hand(size);
        output_ = nullptr;
    }

    [[noreturn]] void FailWriting(int error) const {
        Fail("Cannot unpack the file into " + std::string(targetName_) + ": " + SystemReason(error));
    }

    [[noreturn]] void Fail(const std::string& message) const { throw KestrinError(ErrorKind::Read, path_, 0, message); }

    int source_;
    const std::string& path_;
    const UnpackOptions& options_;
    std::uint64_t limit_;
    std::string_view targetName_;
    z_stream stream_{};
#ifdef KESTRIN_HAVE_ISAL
    static_assert(std::is_trivially_destructible_v<inflate_state>);
    PageBuffer fastPages_{sizeof(inflate_state)};
    inflate_state* fast_ = nullptr;  // in fastPages_; nothing to destroy
#endif
    bool rereading_ = false;  // for what is wrong with the data: nothing is written
    PageBuffer input_;
    ChunkWriter writer_;
    unsigned char* output_ = nullptr;  // from writer_, not yet handed back
    std::size_t begin_ = 0;            // next unread byte of input_
    std::size_t end_ = 0;              // end of the bytes read into input_
    std::uint64_t consumed_ = 0;       // file offset of input_[0]
    std::uint64_t written_ = 0;        // and taken from the budget
    std::string head_;
    bool judged_ = false;
    bool done_ = false;
};

}  // namespace

bool StartsWithGzipMagic(std::string_view head) { return head.starts_with("\x1f\x8b"); }

bool UnpackBudget::Take(std::uint64_t bytes) {
    std::uint64_t used = used_.load(std::memory_order_relaxed);
    do {
        if (bytes > total_ - used) return false;
    } while (!used_.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    return true;
}

std::uint64_t UnpackGzip(int source, int target, const std::string& path, const UnpackOptions& options,
                         std::string_view targetName) {
    return Unpacker(source, target, path, options, targetName).Run();
}

}  // namespace kestrin
