#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/text/gzip_unpack.h"

namespace kestrin {

// Only a compressed file is unpacked: the options say how.
using TextFileOptions = UnpackOptions;

// An input text file opened for reading: the file itself, or, when its content is gzip-compressed
// (Poser's .obz and .pzz, a .obj.gz), its text unpacked once into an unnamed temporary file that
// goes when the object does. Readers read Fd() as a plain file with pread, so several may share
// it; their messages name Path(), the file as the user gave it, with the lines of the unpacked text.
// Failures throw KestrinError (ErrorKind::Read) naming the file: one that cannot be opened or
// read, a device, pipe or folder ("is a named pipe (FIFO), not a file"), corrupt or truncated
// compressed data, and a file named as compressed that is empty.
//
// With options.inBackground the text is unpacked on a thread of its own: the constructor returns
// once it has begun, readers wait for the bytes they read (WaitForText; LineReader does), and
// FinishUnpacking tells how the unpacking ended. Its failure is then the file's: it comes before
// anything a reader found in the part unpacked before it.
class TextFile {
public:
    explicit TextFile(std::string path, const TextFileOptions& options = {});
    ~TextFile();
    TextFile(TextFile&& other) noexcept;
    TextFile& operator=(TextFile&& other) noexcept;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    int Fd() const { return fd_; }
    const std::string& Path() const { return path_; }
    // The content was gzip-compressed; Fd() holds it unpacked (or, unpacking, the part done).
    bool Unpacked() const { return unpacked_; }

    // Waits until the text holds end bytes or is complete; false when it ends before end (or its
    // unpacking failed: FinishUnpacking says how). At once for a file read whole.
    bool WaitForText(std::uint64_t end) const;
    // Still unpacking in the background, after the bytes waited for.
    bool StillUnpacking() const { return background_ != nullptr; }
    // Waits for the unpacking to end; throws what it failed with, as the constructor would have
    // (every time it is called). Nothing to wait for when the file was read whole.
    void FinishUnpacking();

private:
    struct Background;

    void Close();

    std::string path_;
    int fd_ = -1;
    bool unpacked_ = false;
    UnpackBudget* budget_ = nullptr;  // holds held_ bytes of it while open
    std::uint64_t held_ = 0;
    std::unique_ptr<Background> background_;  // while unpacking, or after it failed
};

// What path names when it is there but no regular file (links followed): "a folder", "a character
// device", "a block device", "a named pipe (FIFO)", "a socket"; empty otherwise. Asked without
// opening it: opening a named pipe waits for a writer.
std::string NonFileKind(const std::string& path);

// A regular file there, through any link; false for an empty name or a name that cannot be looked at.
bool FileExists(const std::string& path);

// A name Poser or gzip gives a compressed file: ".obz", ".pzz" or ".gz", in any case.
bool HasCompressedName(std::string_view path);

// path without a last ".gz" (in any case): "figure.obj.gz" is named for "figure.obj".
std::string_view WithoutGzipSuffix(std::string_view path);

}  // namespace kestrin
