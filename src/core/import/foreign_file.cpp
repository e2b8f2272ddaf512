#include "core/import/foreign_file.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/import/obj_line.h"
#include "core/text/fields.h"
#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"

namespace kestrin {

namespace {

// A magic that contains a NUL needs its length given in the table, since a view made from a plain
// literal would end at that NUL. The compressed flag adds the advice to unpack the file.
struct Signature {
    std::string_view magic;
    std::string_view what;
    bool compressed;
};

// Formats a user may pick by mistake, known by their first bytes. BMP needs more than its two
// letters and is checked on its own.
// clang-format off
constexpr std::array<Signature, 12> kSignatures = {{
    {"\x1f\x8b", "gzip-compressed", true},
    {"PK\x03\x04", "a ZIP archive", true},
    {"PK\x05\x06", "a ZIP archive", true},
    {{"\xfd" "7zXZ\0", 6}, "xz-compressed", true},
    {"7z\xbc\xaf\x27\x1c", "a 7-Zip archive", true},
    {"\x28\xb5\x2f\xfd", "zstd-compressed", true},
    {"\x89PNG\r\n\x1a\n", "a PNG image", false},
    {"\xff\xd8\xff", "a JPEG image", false},
    {{"II*\0", 4}, "a TIFF image", false},
    {{"MM\0*", 4}, "a TIFF image", false},
    {"GIF87a", "a GIF image", false},
    {"GIF89a", "a GIF image", false},
}};
// clang-format on

std::uint32_t LittleEndian32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// "BM", the reserved zeros and one of the header sizes Windows and OS/2 write.
bool IsBmp(std::string_view head) {
    // The size test comes first because the reads are unchecked: the header size takes up bytes 14
    // to 17, hence 18.
    if (head.size() < 18 || !head.starts_with("BM") || LittleEndian32(head, 6) != 0) return false;
    const std::uint32_t headerSize = LittleEndian32(head, 14);
    for (const std::uint32_t size : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u}) {
        if (headerSize == size) return true;
    }
    return false;
}

bool IsBzip2(std::string_view head) {
    return head.size() >= 10 && head.starts_with("BZh") && head[3] >= '1' && head[3] <= '9' &&
           head.substr(4, 6) == "1AY&SY";
}

// What an ELF file's type field (bytes 16 and 17, in the byte order byte 5 names) says it is.
// Most programs are built position-independent, and so typed as shared objects like the libraries.
std::string_view ElfKind(std::string_view head) {
    if (head.size() < 18) return "an ELF file (a program or a library)";
    const auto low = static_cast<unsigned char>(head[5] == 2 ? head[17] : head[16]);
    const auto high = static_cast<unsigned char>(head[5] == 2 ? head[16] : head[17]);
    switch (low | (high << 8)) {
        case 1: return "an ELF object file";
        case 2: return "an ELF executable";
        case 3: return "an ELF executable or shared library";
        case 4: return "an ELF core dump";
        default: return "an ELF file (a program or a library)";
    }
}

// UTF-16 text read as 8-bit text is every other byte NUL, with no line the readers know.
bool IsUtf16(std::string_view head) {
    if (head.starts_with("\xff\xfe") || head.starts_with("\xfe\xff")) return true;
    // Without a byte order mark, up to 256 pairs are examined and every one must have its zero on
    // the same side: "v" then NUL throughout is little-endian, NUL then "v" big-endian. Fewer than
    // two pairs prove nothing.
    const std::size_t pairs = std::min<std::size_t>(head.size(), 512) / 2;
    if (pairs < 2) return false;
    bool lowZero = true;
    bool highZero = true;
    for (std::size_t i = 0; i < pairs; ++i) {
        const char first = head[2 * i];
        const char second = head[2 * i + 1];
        lowZero = lowZero && first == 0 && second != 0;
        highZero = highZero && second == 0 && first != 0;
    }
    return lowZero || highZero;
}

// Codes below 32 that no text file holds: all but tab, line ends, form feed and code 26.
bool IsBinaryByte(char c) {
    // Where char is signed, bytes above 127 would be negative and pass as codes below 32; the cast
    // keeps accented letters and UTF-8 counted as text.
    const auto code = static_cast<unsigned char>(c);
    return code < 32 && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f' && code != 26;
}

// One byte in twenty of those: text, of any 8-bit code page or UTF-8, has none.
bool IsBinary(std::string_view head) {
    std::size_t count = 0;
    for (const char c : head) count += IsBinaryByte(c) ? 1 : 0;
    // In 100 bytes, five such codes are enough and four are not. An empty head would satisfy the
    // second test with 0 >= 0, so at least one is required.
    return count > 0 && count * 20 >= head.size();
}

template <typename Visit>
void ForEachRawLine(std::string_view text, Visit visit) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        if (visit(text.substr(start, end - start))) return;
        start = end + 1;
    }
}

// Visits each line, without its outer blanks and control codes, until visit returns true.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
    ForEachRawLine(text, [&](std::string_view line) { return visit(TrimControls(line)); });
}

bool HasNoBinaryByte(std::string_view line) {
    for (const char c : line) {
        if (IsBinaryByte(c)) return false;
    }
    return true;
}

bool IsObjKeyword(std::string_view keyword) {
    for (const std::string_view known :
         {"V", "VT", "VN", "VP", "F", "FO", "L", "P", "G", "O", "S", "USEMTL", "MTLLIB"}) {
        if (KeywordIs(keyword, known)) return true;
    }
    return false;
}

bool HasObjLine(std::string_view head) {
    bool found = false;
    ForEachLine(head, [&](std::string_view line) {
        // Short keywords such as "v" turn up by chance in binary data, so the whole line must be
        // free of binary codes before its keyword counts.
        found = HasNoBinaryByte(line) && IsObjKeyword(SplitKeyword(line).keyword);
        return found;
    });
    return found;
}

// No exporter writes a NUL byte, least of all in a file's header lines; a program or a data file
// has them at once. Its later bytes may hold a line that reads like an OBJ line by chance.
constexpr int kFirstLines = 16;
constexpr int kObjLinesLookedAt = 64;

bool HasNulInFirstLines(std::string_view head) {
    bool found = false;
    int seen = 0;
    ForEachRawLine(head, [&](std::string_view line) {
        found = line.find('\0') != std::string_view::npos;
        return found || ++seen == kFirstLines;
    });
    return found;
}

// An OBJ line among the first lines, with no binary byte even at its ends and something after its
// keyword: a letter between NUL bytes, or alone on a line of a font's tables, is no line of a model.
bool HasCleanObjLine(std::string_view head) {
    bool found = false;
    int seen = 0;
    ForEachRawLine(head, [&](std::string_view line) {
        const KeywordLine words = SplitKeyword(TrimControls(line));
        found = HasNoBinaryByte(line) && IsObjKeyword(words.keyword) && !TrimControls(words.rest).empty();
        return found || ++seen == kObjLinesLookedAt;
    });
    return found;
}

bool HasPoserLine(std::string_view head) {
    bool found = false;
    ForEachLine(head, [&](std::string_view line) {
        found = line == "{" || line == "}";
        return found;
    });
    return found;
}

// Every Poser file starts with its outer "{" and the version block.
bool IsPoserFile(std::string_view head) {
    int seen = 0;
    bool poser = false;
    ForEachLine(head, [&](std::string_view line) {
        if (line.empty()) return false;
        ++seen;
        // Returning true stops the walk with poser still false, so a first non-empty line other
        // than "{" settles it. Otherwise the next non-empty line decides by its keyword.
        if (seen == 1) return line != "{";
        poser = KeywordIs(SplitKeyword(line).keyword, "VERSION");
        return true;
    });
    return poser;
}

// RefuseForeignFile inserts text right after the opening words "the file is ", so a change to them
// must be made there as well.
std::string Refusal(std::string_view what, ExpectedText expected, std::string_view hint = {}) {
    std::string text = "the file is ";
    text += what;
    text += expected == ExpectedText::kObjModel ? ", not a Wavefront OBJ model" : ", not a Poser scene";
    if (!hint.empty()) {
        text += ": ";
        text += hint;
    }
    return text;
}

std::string DescribeSignature(std::string_view head, ExpectedText expected) {
    for (const Signature& signature : kSignatures) {
        if (!head.starts_with(signature.magic)) continue;
        if (!signature.compressed) return Refusal(signature.what, expected);
        return Refusal(signature.what, expected, "unpack it first");
    }
    if (IsBzip2(head)) return Refusal("bzip2-compressed", expected, "unpack it first");
    if (head.starts_with("\x7f"
                         "ELF"))
        return Refusal(ElfKind(head), expected);
    if (IsBmp(head)) return Refusal("a BMP image", expected);
    return {};
}

}  // namespace

std::string DescribeForeignContent(std::string_view head, ExpectedText expected) {
    if (std::string text = DescribeSignature(head, expected); !text.empty()) return text;
    if (IsUtf16(head)) return Refusal("UTF-16 text", expected, "save it as 8-bit text (UTF-8)");
    std::string_view text = head;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (expected == ExpectedText::kObjModel) {
        if (IsPoserFile(text)) {
            return Refusal("a Poser scene file", expected, "a scene gives the camera and the lights, not the model");
        }
        if ((IsBinary(text) && !HasObjLine(text)) || (HasNulInFirstLines(text) && !HasCleanObjLine(text))) {
            return Refusal("binary data with no OBJ line", expected);
        }
    } else if ((IsBinary(text) || HasNulInFirstLines(text)) && !HasPoserLine(text)) {
        return Refusal("binary data with no Poser line", expected);
    }
    return {};
}

namespace {

void RefuseForeignHead(std::string_view head, bool unpacked, const std::string& path, ExpectedText expected) {
    std::string what = DescribeForeignContent(head, expected);
    if (what.empty()) return;
    // "the file is X" becomes "the file is gzip-compressed; unpacked, it is X".
    constexpr std::string_view kStart = "the file is ";
    if (unpacked && what.starts_with(kStart)) what.insert(kStart.size(), "gzip-compressed; unpacked, it is ");
    throw KestrinError(ErrorKind::Read, path, 0, what);
}

}  // namespace

void RefuseForeignFile(const TextFile& file, ExpectedText expected) {
    file.WaitForText(kForeignHeadSize);
    std::string head(kForeignHeadSize, '\0');
    std::size_t used = 0;
    while (used < head.size()) {
        const ssize_t count = ::pread(file.Fd(), head.data() + used, head.size() - used, static_cast<off_t>(used));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        used += static_cast<std::size_t>(count);
    }
    head.resize(used);
    RefuseForeignHead(head, file.Unpacked(), file.Path(), expected);
}

TextFileOptions JudgingUnpackedHead(TextFileOptions options, const std::string& path, ExpectedText expected) {
    options.checkUnpackedHead = [path, expected](std::string_view head) {
        RefuseForeignHead(head, true, path, expected);
    };
    return options;
}

void ThrowOutOfMemory(const std::string& path) {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    constexpr std::uintmax_t kMegabyte = 1024 * 1024;
    std::string text = "not enough memory to read " + path + " (";
    // Rounded up, so a file of one byte counts as 1 MB. On failure file_size returns the largest
    // value, which would wrap in this sum, so 0 is written instead.
    AppendInteger(text, static_cast<std::int64_t>(error ? 0 : (bytes + kMegabyte - 1) / kMegabyte));
    text += " MB)";
    throw KestrinError(ErrorKind::Read, path, 0, text);
}

}  // namespace kestrin
