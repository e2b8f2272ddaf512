/*
 * Compares two files by content, reading both in step. SameBytes first compares the sizes, which
 * spares reading files that cannot match, then goes through blocks of 1 MiB until one differs or
 * both files end. ReadOnlyFile owns each descriptor and hides short reads, so equal files yield
 * blocks of equal length.
 */
#include "core/text/same_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kestrin {

namespace {

// Closes its descriptor however the comparison ends.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& name) : fd_(::open(name.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~ReadOnlyFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // The size of a regular file; -1 for anything else.
    off_t RegularSize() const {
        struct stat status {};
        if (fd_ < 0 || ::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
        return status.st_size;
    }
    // Fills buffer up to size bytes, short only at the end; -1 on an error.
    ssize_t Fill(char* buffer, std::size_t size) const {
        // read() may return fewer bytes than asked before the end, so the loop goes on until the
        // buffer is full or read() gives 0.
        std::size_t got = 0;
        while (got < size) {
            const ssize_t count = ::read(fd_, buffer + got, size - got);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) return -1;
            if (count == 0) break;
            got += static_cast<std::size_t>(count);
        }
        return static_cast<ssize_t>(got);
    }

private:
    int fd_;
};

}  // namespace

bool SameBytes(const std::string& a, const std::string& b) {
    const ReadOnlyFile first(a);
    const ReadOnlyFile second(b);
    const off_t size = first.RegularSize();
    // A failed open surfaces here as -1, so no read is tried on a bad descriptor.
    if (size < 0 || second.RegularSize() != size) return false;
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    std::vector<char> left(kBlock), right(kBlock);
    for (;;) {
        const ssize_t count = first.Fill(left.data(), kBlock);
        // An error in the second file gives -1, which never equals a count that passed the first
        // test.
        if (count < 0 || second.Fill(right.data(), kBlock) != count) return false;
        // Both files ended together: with 1 MiB + 5 bytes the counts run 1048576, 5, 0.
        if (count == 0) return true;
        if (std::memcmp(left.data(), right.data(), static_cast<std::size_t>(count)) != 0) return false;
    }
}

}  // namespace kestrin
