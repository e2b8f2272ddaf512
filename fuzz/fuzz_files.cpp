/*
 * Keeps one temporary folder for the whole process and writes inputs into it by name. The first
 * use of ScratchFolder creates it, also when that comes through WriteScratchFile, so no setup call
 * is needed. Failing to create the folder or to open or write a file aborts the run.
 */
#include "fuzz_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kestrin::fuzz {

namespace {

// Removed when the process ends normally; a crash leaves it for the post-mortem.
class Scratch {
public:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrin-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

const std::string& ScratchFolder() {
    static const Scratch scratch;
    return scratch.Path();
}

std::string WriteScratchFile(std::string_view name, std::string_view bytes) {
    std::string path = ScratchFolder() + "/" + std::string(name);
    // Truncating matters because names are reused: a shorter input must not keep the tail of a
    // longer one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    std::size_t done = 0;
    // One write may take only part: after 4 of 10 bytes, the next starts at offset 4 with 6 left.
    while (done < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (count <= 0) std::abort();
        done += static_cast<std::size_t>(count);
    }
    ::close(fd);
    return path;
}

}  // namespace kestrin::fuzz
