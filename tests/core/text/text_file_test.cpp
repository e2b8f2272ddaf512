// Input files whose content is gzip-compressed are read as their unpacked text; bad compressed
// data is refused naming the file and the byte.
#include "core/text/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/text/kestrin_error.h"
#include "core/text/line_reader.h"
#include "core/text/stop_request.h"
#include "support/expect_error.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

using namespace std::string_literals;
using test::Gzip;

// Every byte the file's descriptor holds, read as a reader does.
std::string Content(const TextFile& file) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        // pread takes its own offset and leaves the descriptor's position alone. The bytes
        // gathered so far are the next offset, so a short read simply continues where it ended.
        const ssize_t count = ::pread(file.Fd(), buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
        // 0 is the end and a negative count an error; both end the loop, so a failed read shows up
        // as missing text in the comparison.
        if (count <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
}

// OBJ-like lines of varied numbers: they compress to several read chunks.
std::string VertexLines(int count, std::uint32_t seed) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        // The unsigned product wraps at 32 bits, which is well defined, so one seed gives the same
        // text on every run and the byte offsets derived from it stay put.
        seed = seed * 1103515245u + 12345u;
        text += "v " + std::to_string(seed % 100000) + " " + std::to_string((seed >> 8) % 977) + " 0." +
                std::to_string(seed >> 16) + "\n";
    }
    return text;
}

// The lines a reader from offset gives, each ended by a line feed.
std::string LinesFrom(const TextFile& file, std::uint64_t offset) {
    LineReader reader(file, offset, ~0ull, 1000);
    std::string text;
    std::string_view line;
    while (reader.Next(line)) text.append(line).append("\n");
    return text;
}

std::string ToLineFeeds(const std::string& text) { return text.empty() || text.ends_with('\n') ? text : text + "\n"; }

TEST(TextFileTest, CompressedContentReadsAsTheUnpackedText) {
    const std::string small = "v 0 0 0\nv 1 0 0\nf 1 2 1\n";
    const std::string large = VertexLines(60000, 7);
    // As the gzip tool writes it: the file's name, and here a comment and an extra field too.
    const auto withHeaderFields = [](std::string packed) {
        packed[3] = '\x1c';  // FEXTRA, FNAME, FCOMMENT
        return packed.substr(0, 10) + std::string("\x04\0ab\0\0", 6) + std::string("figure.obj\0", 11) +
               std::string("made by hand\0", 13) + packed.substr(10);
    };
    // Ends where the unpacking's output buffers do, so the last of it comes with no input left.
    const std::string wholeChunks = VertexLines(60000, 3).substr(0, std::size_t{512} << 10);
    const struct {
        const char* name;
        std::string bytes;
        std::string text;
        // clang-format off
    } cases[] = {
        {"one member", Gzip(small), small},
        {"stored, not compressed", Gzip(small, 0), small},
        {"best compression", Gzip(large, 9), large},
        {"members one after another, one of them empty", Gzip(small) + Gzip("") + Gzip("g body\n"), small + "g body\n"},
        {"members larger than the read chunks", Gzip(large) + Gzip(small) + Gzip(large, 1), large + small + large},
        {"zero padding after the last member", Gzip(small) + std::string(3000, '\0'), small},
        {"no text at all", Gzip(""), ""},
        {"a name, a comment and an extra field in the header", withHeaderFields(Gzip(small)), small},
        {"a text of whole output buffers", Gzip(wholeChunks), wholeChunks},
    };
    // clang-format on
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("figure.obz");
        test::WriteFile(path, c.bytes);
        const TextFile file(path);
        EXPECT_TRUE(file.Unpacked());
        EXPECT_EQ(file.Path(), path);
        EXPECT_TRUE(Content(file) == c.text);
        // Read by lines while it unpacks, by two readers at once, one from the middle on.
        TextFileOptions options;
        options.inBackground = true;
        TextFile growing(path, options);
        EXPECT_TRUE(growing.Unpacked());
        const std::uint64_t middle = c.text.size() / 2;
        std::string firstHalf;
        std::string secondHalf;
        std::thread other([&] { secondHalf = LinesFrom(growing, LineReader::NextLineStart(growing, middle, ~0ull)); });
        firstHalf = LinesFrom(growing, 0);
        other.join();
        EXPECT_TRUE(firstHalf == ToLineFeeds(c.text));
        EXPECT_TRUE(firstHalf.ends_with(secondHalf));
        EXPECT_EQ(growing.WaitForText(c.text.size()), true);
        EXPECT_EQ(growing.WaitForText(c.text.size() + 1), false);
        growing.FinishUnpacking();
        EXPECT_FALSE(growing.StillUnpacking());
        EXPECT_TRUE(Content(growing) == c.text);
    }
}

// Content decides: a plain file is read as it is whatever its name, a gzip one whatever its name.
TEST(TextFileTest, ContentDecidesNotTheName) {
    test::TempDir dir;
    const std::string text = "v 0 0 0\n";
    // Names that promise compression must not cause an attempt to unpack plain text.
    for (const char* name : {"plain.obj", "renamed.obz", "renamed.pzz", "renamed.obj.gz"}) {
        test::WriteFile(dir.File(name), text);
        const TextFile file(dir.File(name));
        EXPECT_FALSE(file.Unpacked()) << name;
        EXPECT_EQ(Content(file), text) << name;
    }
    for (const char* name : {"packed.obj", "packed.pz3", "packed"}) {
        test::WriteFile(dir.File(name), Gzip(text));
        const TextFile file(dir.File(name));
        EXPECT_TRUE(file.Unpacked()) << name;
        EXPECT_EQ(Content(file), text) << name;
    }
    // An empty file is an empty text, unless its name says it is compressed.
    test::WriteFile(dir.File("empty.obj"), "");
    // The unnamed TextFile lives until the end of the full expression, so its descriptor is still
    // open while Content reads it.
    EXPECT_EQ(Content(TextFile(dir.File("empty.obj"))), "");
}

TEST(TextFileTest, BadCompressedDataIsRefusedNamingTheFileAndTheByte) {
    const std::string text = VertexLines(20000, 3);
    const std::string packed = Gzip(text);
    const std::string header = "\x1f\x8b\x08\0\0\0\0\0\0\x03"s;
    const auto changed = [&](std::size_t fromEnd) {
        std::string bytes = packed;
        bytes[bytes.size() - fromEnd] ^= 1;
        return bytes;
    };
    const std::string size = std::to_string(packed.size());
    // The byte where zlib notices: the check sum is read before it is compared.
    const std::string checkSumEnd = std::to_string(packed.size() - 4);
    const struct {
        const char* name;
        std::string fileName;
        std::string bytes;
        std::string message;
        // clang-format off
    } cases[] = {
        {"the magic alone", "a.obz", "\x1f\x8b"s, "the gzip-compressed data ends early at byte 2: the file is cut short"},
        {"cut in the header", "a.obz", header.substr(0, 7), "the gzip-compressed data ends early at byte 7: the file is cut short"},
        {"cut in the data", "a.obz", packed.substr(0, 5000),
         "the gzip-compressed data ends early at byte 5000: the file is cut short"},
        {"cut in the trailer", "a.obz", packed.substr(0, packed.size() - 1),
         "the gzip-compressed data ends early at byte " + std::to_string(packed.size() - 1) + ": the file is cut short"},
        {"a second member cut short", "a.obz", packed + packed.substr(0, 100),
         "the gzip-compressed data ends early at byte " + std::to_string(packed.size() + 100) + ": the file is cut short"},
        {"a wrong check sum", "a.obz", changed(8), "the gzip-compressed data is corrupt (incorrect data check) at byte " + checkSumEnd},
        {"a wrong length", "a.obz", changed(1), "the gzip-compressed data is corrupt (incorrect length check) at byte " + size},
        {"an unknown method", "a.obz", "\x1f\x8b\x07"s + header.substr(3) + "xyz",
         "the gzip-compressed data is corrupt (unknown compression method) at byte 4"},
        {"a reserved block type", "a.obz", header + "\x07\x00\x00"s,
         "the gzip-compressed data is corrupt (invalid block type) at byte 11"},
        {"other data after the last member", "a.obz", packed + "trailing words",
         "data follows the gzip-compressed text at byte " + size},
        {"data after zero padding", "a.obz", packed + "\0\0x"s,
         "data follows the gzip-compressed text at byte " + std::to_string(packed.size() + 2)},
        {"an empty .obz", "empty.obz", "", "the file is empty: no gzip-compressed data"},
        {"an empty .pzz", "empty.PZZ", "", "the file is empty: no gzip-compressed data"},
        {"an empty .obj.gz", "empty.obj.gz", "", "the file is empty: no gzip-compressed data"},
    };
    // clang-format on
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.fileName);
        test::WriteFile(path, c.bytes);
        const KestrinError error = test::ExpectError(ErrorKind::Read, [&] { const TextFile file(path); });
        EXPECT_EQ(error.File(), path);
        EXPECT_EQ(error.Line(), 0u);
        EXPECT_EQ(error.Message(), c.message);
        // Unpacked while it is read, the file fails with the same error, each time it is asked.
        TextFileOptions options;
        options.inBackground = true;
        const KestrinError late = test::ExpectError(ErrorKind::Read, [&] {
            TextFile file(path, options);
            EXPECT_FALSE(file.WaitForText(~0ull));
            try {
                file.FinishUnpacking();
            } catch (const KestrinError&) {
            }
            file.FinishUnpacking();
        });
        EXPECT_EQ(late.what(), std::string(error.what()));
        std::filesystem::remove(path);
    }
}

TEST(TextFileTest, UnpackingStopsAtTheLimit) {
    test::TempDir dir;
    const std::string path = dir.File("bomb.obz");
    TextFileOptions options;
    options.unpackLimit = 300000;
    test::WriteFile(path, Gzip(std::string(300000, 'v')));
    EXPECT_EQ(Content(TextFile(path, options)).size(), 300000u) << "the limit itself is allowed";
    // Members add up: each alone is below the limit.
    test::WriteFile(path, Gzip(std::string(200000, 'v')) + Gzip(std::string(100001, 'v')));
    const KestrinError limitError = test::ExpectError(ErrorKind::Read, [&] { const TextFile file(path, options); });
    EXPECT_EQ(limitError.File(), path);
    EXPECT_EQ(limitError.Message(),
              "the file unpacks to more than 300000 bytes, more than a compressed model or scene is read to; "
              "unpack it first if it is meant to be so large");
    options.unpackLimit = std::uint64_t{1} << 20;
    test::WriteFile(path, Gzip(std::string((1 << 20) + 1, 'v')));
    EXPECT_THROW(
        {
            try {
                const TextFile file(path, options);
            } catch (const KestrinError& error) {
                EXPECT_NE(error.Message().find("more than 1 MB,"), std::string::npos) << error.Message();
                throw;
            }
        },
        KestrinError);
}

// The first bytes decide: a text whose head is refused is not unpacked further, so a bomb of zeros
// ends at its first chunk, long before the limit; the head judged is the first 64 KiB, or the
// whole of a shorter text.
TEST(TextFileTest, TheUnpackedHeadIsJudgedBeforeTheRest) {
    test::TempDir dir;
    const std::string path = dir.File("zeros.obz");
    test::WriteFile(path, Gzip(std::string(std::size_t{8} << 20, '\0'), 9));
    TextFileOptions options;
    options.unpackLimit = std::uint64_t{1} << 20;
    std::vector<std::size_t> heads;
    options.checkUnpackedHead = [&](std::string_view head) {
        heads.push_back(head.size());
        throw KestrinError(ErrorKind::Read, path, 0, "refused at its head");
    };
    const KestrinError error = test::ExpectError(ErrorKind::Read, [&] { const TextFile file(path, options); });
    EXPECT_EQ(error.Message(), "refused at its head");
    EXPECT_EQ(heads, std::vector<std::size_t>{kJudgedHeadSize});

    heads.clear();
    options.checkUnpackedHead = [&](std::string_view head) { heads.push_back(head.size()); };
    test::WriteFile(path, Gzip("v 1 2 3\n") + Gzip("f 1 1 1\n"));
    EXPECT_EQ(Content(TextFile(path, options)), "v 1 2 3\nf 1 1 1\n");
    EXPECT_EQ(heads, std::vector<std::size_t>{16});
}

// Asks the run to stop from its second question on, as a Ctrl-C during the unpacking would.
class StopAfterFirstQuestion : public StopRequest {
public:
    int StopSignal() const override { return asked_++ == 0 ? 0 : 2; }

private:
    mutable int asked_ = 0;
};

TEST(TextFileTest, AStopRequestEndsTheUnpacking) {
    test::TempDir dir;
    const std::string path = dir.File("figure.obz");
    test::WriteFile(path, Gzip(VertexLines(100000, 7)));
    StopAfterFirstQuestion stop;
    TextFileOptions options;
    options.stop = &stop;
    UnpackBudget budget(std::uint64_t{1} << 30);
    options.budget = &budget;
    int signalNumber = 0;
    try {
        const TextFile file(path, options);
    } catch (const RunStopped& stopped) {
        signalNumber = stopped.signalNumber;
    }
    EXPECT_EQ(signalNumber, 2);
    EXPECT_TRUE(budget.Take(budget.Total())) << "the stopped unpacking gave its share back";
}

// A file closed while it unpacks ends the unpacking at once, and gives its share back, as one
// closed unpacked; one finished holds its share until it is closed.
TEST(TextFileTest, ClosingEndsTheUnpackingInTheBackground) {
    test::TempDir dir;
    const std::string path = dir.File("figure.obz");
    const std::string text = VertexLines(200000, 5);
    test::WriteFile(path, Gzip(text, 1));
    UnpackBudget budget(std::uint64_t{1} << 30);
    TextFileOptions options;
    options.inBackground = true;
    options.budget = &budget;
    for (int i = 0; i < 20; ++i) {
        const TextFile file(path, options);
        // Closed while it unpacks, or once it is unpacked but not finished.
        if (i % 3 == 0) {
            EXPECT_TRUE(file.WaitForText(100000));
        } else if (i % 3 == 1) {
            EXPECT_FALSE(file.WaitForText(~0ull));
        }
    }
    EXPECT_TRUE(budget.Take(budget.Total())) << "every closed file gave its share back";
    budget.Give(budget.Total());
    {
        TextFile file(path, options);
        file.FinishUnpacking();
        const TextFile moved(std::move(file));
        EXPECT_FALSE(budget.Take(budget.Total() - text.size() + 1));
        EXPECT_EQ(Content(moved), text);
    }
    EXPECT_TRUE(budget.Take(budget.Total()));
}

// The files unpacked at the same time share one budget: what one holds, another cannot take, and
// each share comes back when its file is closed or fails.
TEST(TextFileTest, FilesUnpackedAtOnceShareOneBudget) {
    test::TempDir dir;
    const std::string path = dir.File("figure.obz");
    const std::string text = VertexLines(20000, 3);
    test::WriteFile(path, Gzip(text));
    UnpackBudget budget(text.size() * 3 / 2);
    TextFileOptions options;
    options.budget = &budget;
    {
        TextFile first(path, options);
        const auto expectRefused = [&] {
            const KestrinError error =
                test::ExpectError(ErrorKind::Read, [&] { const TextFile second(path, options); });
            EXPECT_EQ(error.File(), path);
            EXPECT_NE(error.Message().find("the compressed files read at the same time unpack to more than "),
                      std::string::npos)
                << error.Message();
        };
        expectRefused();
        // The share goes with the file.
        const TextFile moved(std::move(first));
        expectRefused();
        EXPECT_EQ(Content(moved), text);
    }
    const TextFile again(path, options);
    const TextFile plain(path);  // without a budget: its own limit alone
    EXPECT_FALSE(budget.Take(text.size()));
    EXPECT_TRUE(budget.Take(text.size() / 2));
}

// Readers of one file read it independently, as a reader split across threads would.
TEST(TextFileTest, ReadersShareOneUnpackedFile) {
    test::TempDir dir;
    const std::string path = dir.File("lines.obj.gz");
    // Four lines with three kinds of ending, LF, CR LF and a lone CR, and a last line with none.
    test::WriteFile(path, Gzip("one\ntwo\r\nthree\rfour"));
    const TextFile file(path);
    LineReader first(file, 3);
    LineReader second(file, 2);
    std::string_view line;
    ASSERT_TRUE(first.Next(line));
    EXPECT_EQ(line, "one");
    ASSERT_TRUE(second.Next(line));
    ASSERT_TRUE(second.Next(line));
    EXPECT_EQ(line, "two");
    // The offset belongs to the line just returned: "two" starts at byte 4, after "one" and its
    // LF.
    const std::uint64_t offset = second.LineStartOffset();
    ASSERT_TRUE(first.Next(line));
    EXPECT_EQ(line, "two");
    ASSERT_TRUE(first.Next(line));
    EXPECT_EQ(line, "three");
    // The second argument is the number of lines before the offset, so the line read next is
    // number 2.
    second.SeekTo(offset, 1);
    ASSERT_TRUE(second.Next(line));
    EXPECT_EQ(line, "two");
    EXPECT_EQ(second.LineNumber(), 2u);
    EXPECT_EQ(second.Path(), path);
    // The seek of the second reader must not move this one, which goes on after "three".
    ASSERT_TRUE(first.Next(line));
    EXPECT_EQ(line, "four");
    EXPECT_FALSE(first.Next(line));
}

// The unpacked text has no name: nothing appears in the temporary folder, and a temporary folder
// that cannot hold it leaves the text in memory.
TEST(TextFileTest, UnpackedTextLeavesNothingInTheTemporaryFolder) {
    test::TempDir dir;
    const std::string path = dir.File("figure.obz");
    test::WriteFile(path, Gzip("v 1 2 3\n"));
    const char* before = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer from getenv. An empty optional stands for a
    // variable that was not set, which differs from one set to nothing.
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    const std::filesystem::path temporary = dir.Path() / "temporary";
    std::filesystem::create_directory(temporary);
    // The first folder can take the unpacked text; the second is never created, so the text has to
    // be kept elsewhere.
    for (const std::filesystem::path& folder : {temporary, dir.Path() / "missing"}) {
        SCOPED_TRACE(folder.string());
        ::setenv("TMPDIR", folder.c_str(), 1);
        {
            const TextFile file(path);
            EXPECT_EQ(Content(file), "v 1 2 3\n");
            // Looked at while the file is still open, as a named temporary removed only on close
            // would pass the check after the scope.
            EXPECT_TRUE(std::filesystem::is_empty(temporary));
        }
        EXPECT_TRUE(std::filesystem::is_empty(temporary));
    }
    // The environment belongs to the whole process, so later tests would otherwise unpack into a
    // folder that is gone.
    if (saved) {
        ::setenv("TMPDIR", saved->c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "missing"));
}

// A device or a pipe given as a file is named as what it is, at once: opening a named pipe with
// no writer must not wait for one, and /dev/zero must not be read without end.
TEST(TextFileTest, DevicesAndPipesAreNamedAsSuch) {
    test::TempDir dir;
    const std::string pipe = dir.File("model.obj");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string kind;
        // clang-format off
    } cases[] = {
        {"/dev/zero", "a character device"},
        {"/dev/null", "a character device"},
        {pipe, "a named pipe (FIFO)"},
        {dir.Path().string(), "a folder"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(NonFileKind(c.path), c.kind);
        const KestrinError error = test::ExpectError(ErrorKind::Read, [&] { TextFile file(c.path); });
        EXPECT_EQ(std::string(error.what()), c.path + ": is " + c.kind + ", not a file");
    }
    EXPECT_EQ(NonFileKind(dir.File("missing.obj")), "");
    test::WriteFile(dir.File("plain.obj"), "v 0 0 0\n");
    EXPECT_EQ(NonFileKind(dir.File("plain.obj")), "");
}

TEST(TextFileTest, CompressedNames) {
    // Only the end of the path counts, in either case, and the dot is part of it: "gz" is not
    // compressed, ".gz" is and leaves an empty name. A name in .obz or .pzz is compressed but has
    // no .gz to take off, so it comes back unchanged.
    const struct {
        const char* path;
        bool compressed;
        const char* withoutGzip;
        // clang-format off
    } cases[] = {
        {"figure.obz", true, "figure.obz"},   {"scene.PZZ", true, "scene.PZZ"},  {"figure.obj.gz", true, "figure.obj"},
        {"dir.gz/figure.OBJ.GZ", true, "dir.gz/figure.OBJ"}, {"figure.obj", false, "figure.obj"},
        {"figure.gzip", false, "figure.gzip"}, {"gz", false, "gz"},           {".gz", true, ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(HasCompressedName(c.path), c.compressed) << c.path;
        EXPECT_EQ(WithoutGzipSuffix(c.path), c.withoutGzip) << c.path;
    }
}

}  // namespace
}  // namespace kestrin
