/*
 * Gets finished text onto disk so that a target's old content stays until the new one is complete.
 * The constructor decides once between writing a device in place and filling a temporary beside
 * the target. Text then passes from the buffer through Spill or WriteStraight into WriteOut, which
 * checks each write. Commit and CommitNoReplace both run Finish first and then rename, while
 * Discard, also run by the destructor, clears up whatever was not committed. The link helpers
 * settle beforehand whether a symbolic link may be replaced.
 */
#include "core/text/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/text/kestrin_error.h"
#include "core/text/no_replace_rename.h"
#include "core/text/stale_temporaries.h"

namespace kestrin {

namespace {

namespace fs = std::filesystem;

// Compares path text only, without touching the disk: "/a/b/c" against "/a" gives "b/c" and is
// within, "/x" gives "../x" and is not. The folder itself gives "." and counts as within.
bool Within(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// /dev/stdout and /dev/fd/N lead to the stream the user gave the command: written in place, as a
// device named directly is. A link elsewhere to a device is a stranger's.
bool SystemDeviceLink(const std::string& target) {
    std::error_code error;
    // Only the parent folder is resolved, not the last name, so /dev/fd/1 is judged by where
    // /dev/fd really lies, which on Linux is under /proc.
    const fs::path folder = fs::weakly_canonical(fs::absolute(target, error).parent_path(), error);
    if (error || !(Within(folder, "/dev") || Within(folder, "/proc"))) return false;
    struct stat file {};
    return ::stat(target.c_str(), &file) == 0 && !S_ISREG(file.st_mode) && !S_ISDIR(file.st_mode);
}

}  // namespace

OutputLink InspectOutputLink(const std::string& target) {
    OutputLink link;
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(target, error))) return link;
    link.isLink = true;
    const fs::path absolute = fs::absolute(target, error).lexically_normal();
    // The folder is resolved as the destination is below; otherwise a link higher up in the path
    // would make a neighbouring file look outside.
    fs::path folder = fs::weakly_canonical(absolute.parent_path(), error);
    if (error) folder = absolute.parent_path();
    // An absolute link text replaces the folder here.
    const fs::path named = absolute.parent_path() / fs::read_symlink(absolute, error);
    fs::path resolved = fs::weakly_canonical(named, error);
    if (error) {
        // A loop leads to no file at all.
        link.leadsTo = named.lexically_normal().string();
        // Counted as inside, so CheckOutputLink lets it pass and the rename can replace the link.
        link.inside = true;
        return link;
    }
    link.leadsTo = resolved.string();
    link.inside = Within(resolved, folder);
    return link;
}

void CheckOutputLink(const std::string& target) {
    const OutputLink link = InspectOutputLink(target);
    if (!link.isLink || link.inside || SystemDeviceLink(target)) return;
    throw KestrinError(ErrorKind::Write, target, 0,
                       "is a symbolic link to " + link.leadsTo +
                           ", out of its folder: neither that file nor the link is replaced (remove the link to "
                           "write the file here)");
}

OutputFile::OutputFile(std::string targetPath, std::size_t bufferSize)
    : TextOutput(bufferSize < 4096 ? 4096 : bufferSize), target_(std::move(targetPath)) {
    // A device or pipe named as output is written in place: renaming a temporary over it would
    // replace the device node itself.
    struct stat existing {};
    // lstat looks at the name itself; stat would report the file behind a link and hide the link.
    const bool exists = ::lstat(target_.c_str(), &existing) == 0;
    const bool link = exists && S_ISLNK(existing.st_mode);
    // A directory also takes this branch, and opening it for writing fails, so it ends in the
    // error below.
    if (link ? SystemDeviceLink(target_) : exists && !S_ISREG(existing.st_mode)) {
        fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ < 0) ThrowSystemError("Cannot create file", errno);
        direct_ = true;
        return;
    }
    // Any other link is replaced itself by the rename, never written through.
    if (link) CheckOutputLink(target_);
    OwnTemporary temporary = CreateOwnTemporary(target_);
    if (temporary.fd < 0) ThrowSystemError("Cannot create file", temporary.error);
    fd_ = temporary.fd;
    temporary_ = std::move(temporary.path);
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::ThrowSystemError(const char* what, int errorNumber) {
    throw KestrinError(ErrorKind::Write, target_, 0, std::string(what) + ": " + SystemReason(errorNumber));
}

void OutputFile::Spill() {
    WriteOut(Buffer().data(), Buffer().size());
    // Cleared only after the write, since BytesWritten() adds the buffer's size to written_.
    Buffer().clear();
}

void OutputFile::WriteStraight(std::string_view text) { WriteOut(text.data(), text.size()); }

void OutputFile::WriteOut(const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        std::size_t count = size - done;
        // With a limit of 100 and 90 bytes written, a piece of 20 fails whole; none of it reaches
        // the file.
        if (written_ + count > failAfter_) {
            // A simulated full disk for the error path.
            ThrowSystemError("Cannot write file", ENOSPC);
        }
        // write may take fewer bytes than asked, so the loop goes on from done.
        const ssize_t result = ::write(fd_, data + done, count);
        if (result < 0) {
            if (errno == EINTR) continue;
            ThrowSystemError("Cannot write file", errno);
        }
        // Without this a write that takes nothing would repeat forever.
        if (result == 0) ThrowSystemError("Cannot write file", ENOSPC);
        done += static_cast<std::size_t>(result);
        written_ += static_cast<std::uint64_t>(result);
    }
}

void OutputFile::Finish() {
    if (finished_) return;
    Spill();
    struct stat written {};
    // Taken while the file is open; a rename keeps device and inode, so Withdraw() can compare
    // them later.
    if (::fstat(fd_, &written) == 0) {
        device_ = written.st_dev;
        inode_ = written.st_ino;
    }
    // The lock belongs to the open file, so a duplicate keeps it after the close checks the writing.
    if (!direct_) lockFd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    const int fd = fd_;
    // Forgotten before the close, so that Discard() cannot close the same number again if the
    // close reports an error.
    fd_ = -1;
    if (::close(fd) != 0) ThrowSystemError("Cannot write file", errno);
    finished_ = true;
}

void OutputFile::Commit() {
    Finish();
    if (!direct_ && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        ThrowSystemError("Cannot replace file", errno);
    }
    // From here Discard() does nothing; after a failed rename it still removes the temporary.
    committed_ = true;
    ReleaseLock();
}

void OutputFile::CommitNoReplace() {
    Finish();
    if (!direct_) {
        const int error = RenameNoReplace(temporary_, target_);
        if (error == EEXIST) {
            throw KestrinError(ErrorKind::Write, target_, 0,
                               "another program created this file while it was written; it is kept (use --force "
                               "to overwrite it)");
        }
        if (error != 0) ThrowSystemError("Cannot create file", error);
        // Stays false for a device written in place, so Withdraw() never unlinks one.
        placedNew_ = true;
    }
    committed_ = true;
    ReleaseLock();
}

void OutputFile::Withdraw() noexcept {
    if (!placedNew_) return;
    struct stat there {};
    // A file that another program has since put under this name has another identity and is left
    // alone.
    if (::lstat(target_.c_str(), &there) == 0 && there.st_dev == device_ && there.st_ino == inode_) {
        ::unlink(target_.c_str());
    }
    placedNew_ = false;
}

void OutputFile::Discard() noexcept {
    if (committed_) return;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // Empty for a target written in place, which is therefore only closed.
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    // Comes after the unlink, so the temporary stays locked as long as its name exists.
    ReleaseLock();
}

void OutputFile::ReleaseLock() noexcept {
    if (lockFd_ < 0) return;
    ::close(lockFd_);
    lockFd_ = -1;
}

}  // namespace kestrin
