#pragma once

#include <cstdint>
#include <string>

namespace kestrin {

// The size and modification time of an open file: a file that another program still writes (an
// export, a download, a copy) changes them between two looks.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    bool regular = false;  // a pipe or device has no size to go by

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of descriptor fd; an empty stamp when fstat fails.
FileStamp StampOf(int fd);

// The KestrinError (ErrorKind::Read) for a file that changed while it was read: what was read may
// mix its old and new text.
[[noreturn]] void ThrowChangedWhileRead(const std::string& path);

// Throws as above when fd's stamp is no longer before.
void RefuseIfChanged(int fd, const FileStamp& before, const std::string& path);

}  // namespace kestrin
