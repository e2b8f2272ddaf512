/*
 * Gives the tests their files and folders: a temporary folder that lives as long as its object,
 * whole-file reading and writing, snapshots of a folder as a map from relative path to content,
 * and the paths of the test data. Files are handled as raw bytes, so line endings and compressed
 * data come through unchanged. Failures to set up, read or write are thrown as std::runtime_error,
 * which ends the test at that point instead of letting it go on with wrong data.
 */
#include "support/test_support.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kestrin::test {

TempDir::TempDir() {
    // mkdtemp replaces the six X in place with a unique ending, so it needs a writable buffer, and
    // pattern then holds the real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrin-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error code remove_all reports a failed removal there instead of throwing out of a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string Gzip(std::string_view text, int level) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    constexpr int kGzipWindowBits = 16 + MAX_WBITS;
    if (deflateInit2(&stream, level, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // deflateBound gives the largest size the result can have, so a single deflate call with
    // Z_FINISH is enough.
    std::string packed(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    const int result = deflate(&stream, Z_FINISH);
    // total_out is read before the stream is ended, and the stream is ended before the throw, so
    // its memory is freed either way.
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
    return packed;
}

void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state, so this check catches a missing folder as
    // well.
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    // For an empty file this sets the fail bit on text, but text.str() is still the right empty
    // string.
    text << in.rdbuf();
    return text.str();
}

// The map sorts by path, so two snapshots compare equal whatever order the file system lists
// entries in. Empty folders leave no trace.
std::map<std::string, std::string> FolderFiles(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_directory()) continue;
        files[std::filesystem::relative(entry.path(), folder).string()] = ReadFile(entry.path().string());
    }
    return files;
}

std::map<std::string, std::string> FolderEntries(const std::filesystem::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        // Links are tested first because is_regular_file follows them. A link is recorded by its
        // target text, so a dangling one is kept too.
        if (entry.is_symlink()) {
            entries[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            entries[name] = ReadFile(entry.path().string());
        }
    }
    return entries;
}

// model is a name without extension. A given obj replaces only that one name; the others still
// follow from model.
OutputFileNames OutputNamesIn(const std::filesystem::path& folder, std::string_view model, std::string_view obj) {
    OutputFileNames names = DeriveOutputNames((folder / (std::string(model) + ".obj")).string());
    if (!obj.empty()) names.obj = std::string(obj);
    return names;
}

// Expects bare LF line ends: a CR LF already in text would come out as CR CR LF.
std::string Crlf(std::string_view text) {
    std::string result;
    for (char c : text) {
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}

// "a\r\nb" gives "a" and "b<no CR LF>", so a missing last line end shows up in a comparison. A
// file that ends in CR LF gets no empty last line, and a lone LF stays inside its line.
std::vector<std::string> CrlfLines(const std::string& file) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < file.size()) {
        const std::size_t end = file.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(file.substr(start) + "<no CR LF>");
            break;
        }
        lines.push_back(file.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string TestDataPath(std::string_view relative) {
    return std::string(KESTRIN_TEST_DATA) + "/" + std::string(relative);
}

std::string RealWorldPath(std::string_view relative) {
    return std::string(KESTRIN_REALWORLD_DATA) + "/" + std::string(relative);
}

std::string CorpusPath(std::string_view relative) {
    return std::string(KESTRIN_TEST_DATA) + "/corpus/" + std::string(relative);
}

bool RealWorldAvailable() {
    // With the error code, a file system error counts as not available instead of throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(RealWorldPath("EXPECTED.tsv"), error);
}

}  // namespace kestrin::test
