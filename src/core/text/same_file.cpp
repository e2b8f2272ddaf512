/*
 * Decides whether two names mean one file, even before that file exists. FileIdentity takes device
 * and inode where stat() succeeds and otherwise falls back on ComparablePath, which follows
 * dangling links before it normalizes the path.
 */
#include "core/text/same_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace kestrin {

namespace fs = std::filesystem;

namespace {

// A name that is a link to nothing yet (an output to be) stands for where it leads.
fs::path DanglingLinkTarget(const fs::path& path) {
    fs::path at = path;
    std::error_code error;
    // The hop limit ends a cycle of links, which would otherwise loop forever.
    for (int hop = 0; hop < 40 && fs::is_symlink(fs::symlink_status(at, error)); ++hop) {
        const fs::path target = fs::read_symlink(at, error);
        if (error) break;
        // A relative target counts from the link's own folder: /a/out leading to ../b/x becomes
        // /a/../b/x.
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    return at;
}

}  // namespace

fs::path ComparablePath(const std::string& name) {
    std::error_code error;
    const fs::path given = DanglingLinkTarget(fs::path(name));
    fs::path path = fs::weakly_canonical(given, error);
    if (error) path = fs::absolute(given, error).lexically_normal();
    return path;
}

FileIdentity::FileIdentity(const std::string& name) {
    struct stat status {};
    exists_ = !name.empty() && ::stat(name.c_str(), &status) == 0;
    if (exists_) {
        device_ = status.st_dev;
        inode_ = status.st_ino;
    } else {
        path_ = ComparablePath(name);
    }
}

bool FileIdentity::SameAs(const FileIdentity& other) const {
    // A name with a file and one without never match, as they hold different kinds of identity.
    if (exists_ != other.exists_) return false;
    if (exists_) return device_ == other.device_ && inode_ == other.inode_;
    return path_ == other.path_;
}

bool SameFile(const std::string& a, const std::string& b) { return FileIdentity(a).SameAs(FileIdentity(b)); }

}  // namespace kestrin
