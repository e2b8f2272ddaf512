/*
 * Takes a file's stamp from its open descriptor; a reader keeps one from before reading, and
 * RefuseIfChanged compares it with a fresh one and throws on a difference in any field.
 */
#include "core/text/file_stamp.h"

#include <sys/stat.h>

#include "core/text/kestrin_error.h"

namespace kestrin {

FileStamp StampOf(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return {};
    FileStamp stamp;
    stamp.regular = S_ISREG(status.st_mode);
    // Without a regular file's size, the times still take part in the comparison.
    stamp.size = stamp.regular ? static_cast<std::uint64_t>(status.st_size) : 0;
    stamp.seconds = status.st_mtim.tv_sec;
    stamp.nanoseconds = status.st_mtim.tv_nsec;
    return stamp;
}

void ThrowChangedWhileRead(const std::string& path) {
    throw KestrinError::AfterName(ErrorKind::Read, path, "changed while it was read; try again when it is complete");
}

void RefuseIfChanged(int fd, const FileStamp& before, const std::string& path) {
    if (!(StampOf(fd) == before)) ThrowChangedWhileRead(path);
}

}  // namespace kestrin
