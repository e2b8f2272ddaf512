#include "core/text/no_replace_rename.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace kestrin {
namespace {

bool Unsupported(int errorNumber) {
    return errorNumber == EINVAL || errorNumber == ENOSYS || errorNumber == ENOTSUP || errorNumber == EOPNOTSUPP;
}

}  // namespace

int RenameNoReplace(const std::string& from, const std::string& to, NoReplaceMethod method) {
    if (method == NoReplaceMethod::Best) {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
        if (!Unsupported(errno)) return errno;
        method = NoReplaceMethod::Link;
    }
    if (method == NoReplaceMethod::Link) {
        // link() refuses an existing name as renameat2 does; the temporary then goes.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return 0;
        }
        // EPERM: a file system without hard links (FAT).
        if (errno != EPERM && !Unsupported(errno)) return errno;
    }
    // Neither step exists here: the check and the rename are apart, as good as it gets.
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace kestrin
