#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text/text_output.h"

namespace kestrin {

// Where an output name that is a symbolic link leads. A link is never written through: the new
// file takes the link's own place, so nothing outside the folder that holds the link changes.
struct OutputLink {
    bool isLink = false;
    bool inside = false;  // it leads into the link's own folder or below it (or nowhere: a loop)
    std::string leadsTo;  // the absolute path it leads to, links in it resolved as far as they exist
};
OutputLink InspectOutputLink(const std::string& target);

// Throws KestrinError (ErrorKind::Write, naming target and where it leads) for an output name that
// is a symbolic link leading out of its folder: the user may have meant that file, and it is not
// replaced by a link's removal without a word either. A system link to a device (/dev/stdout) passes.
void CheckOutputLink(const std::string& target);

// A text output built in a large buffer and written to a temporary file beside its target. Every
// write's count and the close are checked (KestrinError, ErrorKind::Write, naming the target file and
// the reason). Nothing replaces the target until Commit(); a file dropped without Commit() removes its
// temporary, so a failed export leaves earlier files intact.
// The temporary is ".NAME.kestrin-XXXXXX", locked until it is committed or removed (see
// stale_temporaries.h). A target that exists and is no regular file (a device, a pipe) is written
// in place; a symbolic link is replaced itself, or refused as CheckOutputLink says.
class OutputFile : public TextOutput {
public:
    static constexpr std::size_t kDefaultBufferSize = std::size_t{1} << 20;

    explicit OutputFile(std::string targetPath, std::size_t bufferSize = kDefaultBufferSize);
    ~OutputFile() override;

    // For tests of the error path: the write that would pass this many bytes fails like a full disk.
    void FailAfterBytes(std::uint64_t byteCount) { failAfter_ = byteCount; }

    // Flushes and closes the temporary file; throws on any failure.
    void Finish();
    // Renames the finished temporary over the target.
    void Commit();
    // The same, but a file that has appeared under the target's name meanwhile is kept: throws
    // KestrinError naming it (ErrorKind::Write), and the temporary stays for Discard().
    void CommitNoReplace();
    // Takes back what CommitNoReplace() put in place, when the file there is still this one: the
    // outputs of one export go in all or none.
    void Withdraw() noexcept;
    // Removes the temporary (also done by the destructor when not committed).
    void Discard() noexcept;

    const std::string& TargetPath() const { return target_; }
    const std::string& TemporaryPath() const { return temporary_; }
    std::uint64_t BytesWritten() const { return written_ + Buffer().size(); }

private:
    void Spill() override;
    void WriteStraight(std::string_view text) override;
    void WriteOut(const char* data, std::size_t size);
    [[noreturn]] void ThrowSystemError(const char* what, int errorNumber);
    void ReleaseLock() noexcept;

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    int lockFd_ = -1;  // holds the temporary's lock after the writing end is closed
    std::uint64_t written_ = 0;
    std::uint64_t failAfter_ = UINT64_MAX;
    bool finished_ = false;
    bool committed_ = false;
    bool direct_ = false;     // a device or pipe, written in place
    bool placedNew_ = false;  // committed onto a free name, so Withdraw() may remove it
    dev_t device_ = 0;        // the temporary's identity, to know it again under the target's name
    ino_t inode_ = 0;
};

}  // namespace kestrin
