#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrin::fuzz {

// A folder of this process's own below the temporary folder, made at first use and reused by every
// run: the readers take file names, and making a folder per input would cost more than the read.
const std::string& ScratchFolder();

// Replaces the file name in the scratch folder by bytes and returns its path.
std::string WriteScratchFile(std::string_view name, std::string_view bytes);

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A read chunk size taken from the input's first byte, so that lines cross chunk edges at every
// offset; the byte is still part of the text. Small inputs get 1 to 64 bytes; larger ones a size
// that keeps the number of reads near a thousand, so big seeds do not slow the run to a crawl.
inline std::size_t SmallChunkSize(std::string_view text) {
    if (text.empty()) return 1;
    const std::size_t small = static_cast<std::size_t>(static_cast<unsigned char>(text[0]) % 64) + 1;
    return small * (1 + text.size() / 4096);
}

// The OBJ fuzzer's input holds the OBJ text, this line, and the MTL text.
inline constexpr std::string_view kMtlSeparator = "\n=====MTL=====\n";

}  // namespace kestrin::fuzz
