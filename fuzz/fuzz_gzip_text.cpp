// The unpacking of gzip-compressed input files. The first byte chooses: even, the rest is a file
// as it lies on disk (anything may happen but a crash, an error that names no file, or an
// unpacked text beyond the limit); odd, the rest is a text, packed here into one to three members
// that must unpack to it exactly, and then cut inside its last member, which must be refused.
#include <zlib.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/text/kestrin_error.h"
#include "core/text/text_file.h"
#include "fuzz_files.h"

namespace {

constexpr std::uint64_t kLimit = std::uint64_t{1} << 24;

std::string Gzip(std::string_view text, int level) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
    std::string packed(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}

std::string Content(const kestrin::TextFile& file) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::pread(file.Fd(), buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
        if (count < 0) std::abort();
        if (count == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

// Throws KestrinError, or returns the unpacked text.
std::string Open(const std::string& path) {
    kestrin::TextFileOptions options;
    options.unpackLimit = kLimit;
    const kestrin::TextFile file(path, options);
    return Content(file);
}

// As Open, unpacked on its own thread while its first half is waited for.
std::string OpenInTheBackground(const std::string& path) {
    kestrin::TextFileOptions options;
    options.unpackLimit = kLimit;
    options.inBackground = true;
    kestrin::TextFile file(path, options);
    file.WaitForText(kLimit / 2);
    file.FinishUnpacking();
    return Content(file);
}

// The text, or the error's words.
std::string Outcome(const std::function<std::string()>& open) {
    try {
        return "text: " + open();
    } catch (const kestrin::KestrinError& error) {
        return std::string("error: ") + error.what();
    }
}

void FileAsItLies(std::string_view bytes) {
    const std::string path = kestrin::fuzz::WriteScratchFile("model.obz", bytes);
    try {
        const std::string text = Open(path);
        if (text.size() > kLimit) std::abort();
        if (!kestrin::StartsWithGzipMagic(bytes) && text != bytes) std::abort();
    } catch (const kestrin::KestrinError& error) {
        if (error.File() != path || error.Line() != 0) std::abort();
    }
    if (Outcome([&] { return Open(path); }) != Outcome([&] { return OpenInTheBackground(path); })) std::abort();
}

void PackedText(std::string_view input) {
    if (input.size() < 3) return;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(input[i]); };
    const int members = 1 + byte(0) % 3;
    const int level = byte(1) % 10;
    const std::size_t cutSeed = byte(2);
    const std::string_view text = input.substr(3);
    std::string packed;
    std::size_t lastStart = 0;
    for (int m = 0; m < members; ++m) {
        const std::size_t from = text.size() * static_cast<std::size_t>(m) / static_cast<std::size_t>(members);
        const std::size_t to = text.size() * static_cast<std::size_t>(m + 1) / static_cast<std::size_t>(members);
        lastStart = packed.size();
        packed += Gzip(text.substr(from, to - from), level);
    }
    const std::string path = kestrin::fuzz::WriteScratchFile("model.obz", packed);
    if (Open(path) != text) std::abort();
    // Cut after the magic of the last member (one byte of it alone is no gzip file) and before its end.
    const std::size_t lastSize = packed.size() - lastStart;
    const std::size_t cut = lastStart + 2 + cutSeed % (lastSize - 2);
    kestrin::fuzz::WriteScratchFile("model.obz", std::string_view(packed).substr(0, cut));
    try {
        Open(path);
    } catch (const kestrin::KestrinError& error) {
        if (error.File() != path) std::abort();
        return;
    }
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = kestrin::fuzz::AsText(data, size);
    if (input.empty()) return 0;
    if (static_cast<unsigned char>(input[0]) % 2 == 0) {
        FileAsItLies(input.substr(1));
    } else {
        PackedText(input.substr(1));
    }
    return 0;
}
