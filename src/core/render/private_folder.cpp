/*
 * Makes a temporary folder that lives as long as its object and clears away those left by
 * processes that are gone. The process id written into the name links the two: the constructor
 * puts it there, and the sweep reads it back through OwnerOf to learn whether the owner still
 * runs. The constructor sweeps before it creates its own folder.
 */
#include "core/render/private_folder.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"
#include "core/text/open_folder.h"

namespace kestrin {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsTemplateLetter(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The process id in "PREFIX-PID-XXXXXX"; 0 when name has not exactly that form.
pid_t OwnerOf(std::string_view name, std::string_view prefix) {
    // The prefix is compared first, which also ensures that name is long enough for the second
    // substr; past the end that would throw.
    if (name.substr(0, prefix.size()) != prefix || name.substr(prefix.size(), 1) != "-") return 0;
    name.remove_prefix(prefix.size() + 1);
    const std::size_t dash = name.find('-');
    // At most nine digits are taken, so the number fits a 32-bit pid_t. With the prefix
    // "kestrin-preview", "kestrin-preview-4711-aB3x9Z" gives 4711, while
    // "kestrin-preview-0471-aB3x9Z" gives 0.
    if (dash == std::string_view::npos || dash == 0 || dash > 9 || name.front() == '0') return 0;
    const std::string_view digits = name.substr(0, dash);
    const std::string_view letters = name.substr(dash + 1);
    if (!std::all_of(digits.begin(), digits.end(), IsDigit) || letters.size() != 6 ||
        !std::all_of(letters.begin(), letters.end(), IsTemplateLetter)) {
        return 0;
    }
    return static_cast<pid_t>(ParseInteger(digits).value);
}

// EPERM means it exists under another user.
bool ProcessExists(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

}  // namespace

std::string TemporaryFolder() {
    const char* base = std::getenv("TMPDIR");
    return (base != nullptr && *base != '\0') ? base : "/tmp";
}

PrivateFolder::PrivateFolder(std::string_view prefix, std::string_view purpose) {
    const std::string base = TemporaryFolder();
    SweepStalePrivateFolders(base, prefix);
    std::string pattern = base + "/" + std::string(prefix) + "-";
    AppendInteger(pattern, ::getpid());
    pattern += "-XXXXXX";
    // mkdtemp replaces the X's within pattern itself, so after success pattern is the folder's
    // real path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw KestrinError(ErrorKind::Write, pattern, 0,
                           "Cannot create a temporary folder for " + std::string(purpose) + ": " + SystemReason(errno));
    }
    path_ = pattern;
}

PrivateFolder::~PrivateFolder() {
    // The error code keeps remove_all from throwing on a file system error, which in a destructor
    // would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

int SweepStalePrivateFolders(const std::string& folder, std::string_view prefix) {
    const OpenFolder listing(folder);
    if (listing.Get() == nullptr) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(listing.Get())) {
        const pid_t owner = OwnerOf(entry->d_name, prefix);
        // If the id now belongs to another running process, the folder is kept until a sweep finds
        // that id unused.
        if (owner <= 0 || owner == ::getpid() || ProcessExists(owner)) continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat status {};
        // lstat looks at the entry itself, so a link to a folder is seen as a link and skipped.
        if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) continue;
        std::error_code ignored;
        if (std::filesystem::remove_all(path, ignored) > 0) ++removed;
    }
    return removed;
}

}  // namespace kestrin
