// The line reader against a plain reading of the same bytes held in memory, with a chunk size
// taken from the input so that every kind of line end falls on a chunk edge somewhere.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/text/kestrin_error.h"
#include "core/text/line_reader.h"
#include "fuzz_files.h"

namespace {

// CR, CR LF and LF each end a line; code 26 ends the file; text after the last line end is a line;
// a UTF-8 byte order mark at the start is no text.
std::vector<std::string> ExpectedLines(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::string> lines;
    std::string current;
    bool started = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == 26) break;
        if (c == '\n' || c == '\r') {
            lines.push_back(current);
            current.clear();
            started = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            continue;
        }
        current += c;
        started = true;
    }
    if (started) lines.push_back(current);
    return lines;
}

void ReadAndCompare(kestrin::LineReader& reader, const std::vector<std::string>& expected) {
    std::string_view line;
    std::size_t count = 0;
    while (reader.Next(line)) {
        if (count >= expected.size() || line != expected[count]) std::abort();
        ++count;
        if (reader.LineNumber() != count) std::abort();
    }
    if (count != expected.size()) std::abort();
    // Past the end it stays at the end.
    if (reader.Next(line)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = kestrin::fuzz::AsText(data, size);
    // Compressed text is unpacked before it is read in lines; its own fuzzer covers that.
    if (input.starts_with("\x1F\x8B")) return 0;
    const std::string path = kestrin::fuzz::WriteScratchFile("lines.txt", input);
    const std::vector<std::string> expected = ExpectedLines(input);
    kestrin::LineReader reader(path, kestrin::fuzz::SmallChunkSize(input));
    ReadAndCompare(reader, expected);
    reader.Rewind();
    ReadAndCompare(reader, expected);
    return 0;
}
