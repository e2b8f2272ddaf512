#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrin {

// The most a compressed file may unpack to. Text compresses too well (an OBJ file 10 to 20 times,
// a repeated line a thousand times) for a ratio to tell a bomb from a model, so the limit is a size:
// four times the 2,000,000-face figure's 1 GB of output, far above any Poser model or scene.
inline constexpr std::uint64_t kDefaultUnpackLimit = std::uint64_t{4} << 30;

// The two bytes every gzip member starts with.
bool StartsWithGzipMagic(std::string_view head);

// Unpacks the gzip data of source (read from its current offset) into target: every member of a
// concatenation in turn; zero bytes after the last member (padding) are skipped. Returns the
// number of bytes written. Corrupt or truncated data, anything else after the last member, more
// than limit bytes and a failing write (told with targetName) throw KestrinError (ErrorKind::Read)
// naming path and, where it applies, the byte offset in the compressed file. A failed allocation
// throws std::bad_alloc.
std::uint64_t UnpackGzip(int source, int target, const std::string& path, std::uint64_t limit,
                         std::string_view targetName);

}  // namespace kestrin
