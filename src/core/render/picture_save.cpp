/*
 * Copies a file in 64 KiB blocks through a descriptor that closes itself into an OutputFile, which
 * is finished and then committed once the source reaches its end.
 */
#include "core/render/picture_save.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "core/text/kestrin_error.h"
#include "core/text/output_file.h"

namespace kestrin {

namespace {

// Closes the picture however the copy ends.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~ReadOnlyFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

void SavePicture(const std::string& picture, const std::string& target) {
    const ReadOnlyFile in(picture);
    // Checked before the output is created, and before another call can change the errno that open
    // left.
    if (in.Get() < 0) throw KestrinError(ErrorKind::Read, picture, 0, "Cannot open file: " + SystemReason(errno));
    OutputFile out(target);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t count = ::read(in.Get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throw KestrinError(ErrorKind::Read, picture, 0, "Cannot read file: " + SystemReason(errno));
        if (count == 0) break;
        // A read may return fewer bytes than the buffer holds, so only count bytes are passed on.
        out.Text(std::string_view(buffer, static_cast<std::size_t>(count)));
    }
    out.Finish();
    out.Commit();
}

}  // namespace kestrin
