// A file read in parts, on any number of threads, gives the model, the log, the warnings and the
// error of one reading from start to end. Small parts cut the lines of small files everywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/kestrin_error.h"
#include "figure_generator.h"
#include "obj_test_helpers.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

// Checks that cutting a file into parts cannot be seen in the result. Read performs one load and
// gathers its outcome in a Reading; ExpectSameAsWhole makes a reference reading with one thread
// and this largest possible part size, then repeats the load for each pair of part size and thread
// count and compares. Because a mistake shared by both readings would go unnoticed, the tests with
// known errors first check the reference against the expected message. The inputs range from files
// of a few lines, cut at each offset, to generated figures and directories of OBJ files.
constexpr std::uint64_t kWhole = std::numeric_limits<std::uint64_t>::max();

// The outcome of one load. The error is empty when no KestrinError was thrown; after a failure the
// model and log keep what was filled in up to then, and that is compared as well.
struct Reading {
    SceneModel model;
    MemoryLog log;
    std::string error;
};

void Read(const std::string& obj, unsigned threads, std::uint64_t partSize, std::size_t chunkSize, Reading& reading) {
    ObjReadOptions options;
    options.threads = threads;
    // A threshold of zero bytes lets even files of a few lines be read on several threads.
    options.threadsFromBytes = 0;
    options.partSize = partSize;
    options.chunkSize = chunkSize;
    try {
        // The model and log belong to the caller, so they outlive an exception. Only KestrinError
        // counts as a result; any other exception leaves this function and fails the test.
        LoadObjFile(obj, reading.model, reading.log, options);
    } catch (const KestrinError& error) {
        reading.error = error.what();
    }
}

// Reads obj in parts of each size on each thread count and compares with one reading of the whole.
void ExpectSameAsWhole(const std::string& obj, const std::vector<std::uint64_t>& partSizes,
                       const std::vector<unsigned>& threadCounts, std::size_t chunkSize, const std::string& label) {
    Reading whole;
    // The reference uses the default chunk size whatever chunkSize the caller passes, so the
    // comparison also covers lines that are split between two chunks.
    Read(obj, 1, kWhole, LineReader::kDefaultChunkSize, whole);
    for (const std::uint64_t partSize : partSizes) {
        for (const unsigned threads : threadCounts) {
            SCOPED_TRACE(label + ", parts of " + test::Decimal(static_cast<std::int64_t>(partSize)) + " bytes, " +
                         test::Decimal(threads) + " threads");
            Reading parts;
            Read(obj, threads, partSize, chunkSize, parts);
            EXPECT_EQ(parts.error, whole.error);
            // Compared with colours and in order: lines may not appear in the order in which
            // threads happen to finish.
            EXPECT_EQ(test::ColoredLines(parts.log), test::ColoredLines(whole.log));
            EXPECT_EQ(parts.log.Warnings(), whole.log.Warnings());
            // The number of calls must not depend on the number of parts or threads either.
            EXPECT_EQ(parts.log.PendingMessageCalls(), whole.log.PendingMessageCalls());
            test::ExpectSameModel(parts.model, whole.model);
            EXPECT_EQ(parts.model.MaterialLibraryFile, whole.model.MaterialLibraryFile);
            // Stops at the first combination that differs. Otherwise one fault would be reported
            // again for hundreds of part sizes. HasFailure covers the whole running test, so
            // callers can use it to stop their own loops too.
            if (testing::Test::HasFailure()) return;
        }
    }
}

// Counts from 1, as a part of zero bytes would never advance, and includes the largest size: 3
// gives 1, 2, 3.
std::vector<std::uint64_t> EverySizeUpTo(std::uint64_t largest) {
    std::vector<std::uint64_t> sizes;
    for (std::uint64_t size = 1; size <= largest; ++size) sizes.push_back(size);
    return sizes;
}

// Good and bad files, each with its three line ends: every line crosses a part edge at some size.
TEST(ObjReaderParts, SmallFilesCutAtEveryOffset) {
    const struct {
        const char* label;
        std::string obj;
        std::string mtl;
        const char* error;  // in the message of one reading; empty when the file loads
        // clang-format off
    } cases[] = {
        {"runs, groups and materials",
         "mtllib first.mtl\ng body\nv 1 2 3\nv 4 5 6\nvt 0.5 0.5\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\n"
         "usemtl skin\nv 7 8 9\nf 1 2 3 4\ng\ng head\nusemtl\tred eye\nf -1 -2 -3\nmtllib model.mtl\nv 0 0 1\n",
         "newmtl skin\nKd 1 0 0\n", ""},
        {"faces before the first usemtl line, no library", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\ng arm\nf 3 2 1\nusemtl a\nf 1 2 3\nusemtl b\nf 1 2 3\nusemtl a\nf 2 3 1\n", "", ""},
        {"smoothing groups on and off across runs", "v 0 0 0\nv 1 0 0\nv 0 1 0\ns 1\nf 1 2 3\ng a\ns off\nf 1 2 3\nusemtl b\ns 2\nf 1 2 3\nf 1 2 3\ns 0\nf 3 2 1\n", "", ""},
        {"no line end after the last line", "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3", "", ""},
        {"an index to a vertex further down", "f 1 2 3\nv 0 0 0\nv 1 0 0\nv 0 1 0\n", "", ""},
        {"padded face lines", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf  1   2  3\nf 1 2 3 \nf\t1\t\t2 3\nf\nfo 3 2 1\n", "", ""},
        {"a byte order mark and code 26", "\xEF\xBB\xBFv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n\x1a" "f 1 2 9\nv 1e39 0 0\n", "", ""},
        {"code 26 twice: the reading ends at the first", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n\x1a\nv 2 0 0\nf 1 2 4\n\x1a\nv 3 0 0\n", "", ""},
        {"code 26 with no line end before it", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\x1a\nf 7 7 7\n", "", ""},
        {"a vertex index beyond the end", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 4\nf 1 2 5\n", "", "line 5"},
        {"a negative index before the first vertex", "v 0 0 0\nf -1 -1 -1\nv 1 0 0\nf -1 -2 -3\n", "", "only 2 come before"},
        {"index 0", "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\nusemtl b\nf 0 1 2\n", "", "indices count from 1"},
        {"a texture vertex index and normals that name nothing: left out, told once per kind",
         "v 0 0 0\nvt 0 0\nf 1/1 1/1 1/2\nvn 0 0 1\nf 1//1 1//3 1//-5\nf 1/3/1 1/1/1 1/1/2\n", "", ""},
        {"a number beyond the float range", "v 0 0 0\nv 1 0 0\nvn 0 0 1e39\nf 1 2 3\n", "", "too large for a 32-bit float"},
        {"a bad number after a bad index: the first pass fails first",
         "v 0 0 0\nf 1 2 9\nv 1 0 0\nvt 1e40 0\n", "", "line 4"},
    };
    // clang-format on
    test::TempDir dir;
    const std::string obj = dir.File("model.obj");
    for (const auto& c : cases) {
        for (const char* end : {"\n", "\r", "\r\n"}) {
            std::string text;
            for (const char ch : c.obj) {
                if (ch == '\n') text += end;
                else text += ch;
            }
            test::WriteFile(obj, text);
            // The cases share one directory, so a library left by the case before would be found
            // by a case that should have none. Removing a file that does not exist is no error.
            fs::remove(dir.File("first.mtl"));
            fs::remove(dir.File("model.mtl"));
            if (!c.mtl.empty()) test::WriteFile(dir.File("model.mtl"), c.mtl);
            // For "\r" the character at index 1 is the terminating zero, which tells it from
            // "\r\n".
            const std::string label = std::string(c.label) + (end[0] == '\n' ? ", LF" : end[1] ? ", CR LF" : ", CR");
            Reading whole;
            Read(obj, 1, kWhole, LineReader::kDefaultChunkSize, whole);
            // Checks the reference itself before it serves as the measure for the other readings.
            if (*c.error == '\0') {
                EXPECT_EQ(whole.error, "") << label;
            } else {
                EXPECT_NE(whole.error.find(c.error), std::string::npos) << label << ": " << whole.error;
            }
            // Sizes run from one byte per part to one byte more than the file, so an edge falls at
            // each offset and the uncut file is covered too. Chunks of 3 bytes split most lines a
            // second time, independently of the parts.
            ExpectSameAsWhole(obj, EverySizeUpTo(text.size() + 1), {1, 3}, 3, label);
            // A few small sizes suffice for the other thread counts; they give many parts, so that
            // eight threads have work to share.
            ExpectSameAsWhole(obj, {1, 2, 5, 13}, {2, 8}, 3, label);
            if (testing::Test::HasFailure()) return;
        }
    }
}

// The generated figure has 120 runs and a report line every 5000 vertices; the corpus and the
// bundled figure have the line ends, groups and libraries exporters write.
TEST(ObjReaderParts, FiguresAndCorpusAtAnyThreadCount) {
    test::TempDir dir;
    const std::string figure = dir.File("figure.obj");
    tools::WriteFigure(figure, 30000);
    ExpectSameAsWhole(figure, {65536, 1000003}, {1, 2, 3, 8}, LineReader::kDefaultChunkSize, "figure");
    // Much smaller parts put many more edges into the same figure, tried on one thread count only.
    ExpectSameAsWhole(figure, {4096}, {3}, LineReader::kDefaultChunkSize, "figure");

    std::vector<std::string> files = {std::string(KESTRIN_SAMPLES) + "/figure.obj"};
    for (const auto& entry : fs::recursive_directory_iterator(test::CorpusPath(""))) {
        if (entry.path().extension() == ".obj") files.push_back(entry.path().string());
    }
    for (const std::string& file : files) {
        const std::uint64_t size = fs::file_size(file);
        // Small files get fixed sizes of a few bytes upwards. For larger ones the first size gives
        // at most 97 parts: 65536 bytes divided by 97 is 675, plus 1 is 676, which makes 97 parts,
        // the last one shorter.
        const std::vector<std::uint64_t> partSizes =
            size < 65536 ? std::vector<std::uint64_t>{7, 64, 1024} : std::vector<std::uint64_t>{size / 97 + 1, 8192};
        ExpectSameAsWhole(file, partSizes, {2, 3, 8}, 5, fs::path(file).filename().string());
    }
}

// Smoothing groups open and close across the parts' edges: each face keeps the group of the last
// "s" line before it, whichever part read that line.
TEST(ObjReaderParts, SmoothingGroupsAtAnyThreadCount) {
    test::TempDir dir;
    const std::string plain = dir.File("plain.obj");
    tools::WriteFigure(plain, 30000);
    const std::string text = test::ReadFile(plain);
    std::string grouped;
    std::size_t runs = 0;
    std::size_t faces = 0;
    for (std::size_t start = 0; start < text.size();) {
        // If the last line has no line end, find returns npos and the minimum picks the last byte
        // instead. The next start is then the size of the text, which ends the loop.
        const std::size_t end = std::min(text.find('\n', start), text.size() - 1);
        const std::string_view line(text.data() + start, end + 1 - start);
        // Puts a smoothing line before each usemtl line: runs 1 and 2 get "s 1" and "s 2", run 3
        // gets "s off", run 4 gets "s 4".
        if (line.starts_with("usemtl")) grouped += ++runs % 3 == 0 ? "s off\n" : "s " + test::Decimal(runs) + "\n";
        // Also switches the group in the middle of a run. As 997 is odd, its multiples alternate:
        // face 997 gets "s 7", face 1994 gets "s 0".
        if (line.starts_with("f ") && ++faces % 997 == 0) grouped += faces % 2 == 0 ? "s 0\n" : "s 7\n";
        grouped += line;
        start = end + 1;
    }
    const std::string figure = dir.File("grouped.obj");
    test::WriteFile(figure, grouped);
    Reading whole;
    Read(figure, 1, kWhole, LineReader::kDefaultChunkSize, whole);
    ASSERT_EQ(whole.error, "");
    // One entry per face shows that the groups really were read; comparing two readings that both
    // dropped them would prove nothing.
    ASSERT_EQ(whole.model.SmoothingGroups.size(), whole.model.FaceList.size());
    ExpectSameAsWhole(figure, {65536, 1000003}, {1, 2, 3, 8}, LineReader::kDefaultChunkSize, "grouped figure");
}

// A bad index and a bad number deep in a large figure fail in a worker's part; the message names
// the line one reading names.
TEST(ObjReaderParts, AnErrorFarIntoALargeFileNamesItsLine) {
    test::TempDir dir;
    const std::string figure = dir.File("figure.obj");
    tools::WriteFigure(figure, 20000);
    std::string text = test::ReadFile(figure);
    const struct {
        const char* label;
        // The leading \n ties the match to the start of a line. It is part of what gets replaced,
        // so the replacement has to begin with \n as well.
        const char* find;  // the last line that starts so is replaced
        const char* by;
        const char* message;
        // clang-format off
    } cases[] = {
        {"bad index", "\nf ", "\nf 1 2 99999999", "names no vertex"},
        {"bad number", "\nvt ", "\nvt 0 1e39", "too large for a 32-bit float"},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Starts from the unchanged text each time, so the file holds one error per case.
        std::string changed = text;
        const std::size_t from = changed.rfind(c.find);
        ASSERT_NE(from, std::string::npos) << c.label;
        // The search starts behind the matched \n; from the match itself it would find that same
        // \n and replace nothing.
        const std::size_t to = changed.find('\n', from + 1);
        changed.replace(from, to - from, c.by);
        test::WriteFile(figure, changed);
        Reading whole;
        Read(figure, 1, kWhole, LineReader::kDefaultChunkSize, whole);
        EXPECT_NE(whole.error.find(c.message), std::string::npos) << c.label << ": " << whole.error;
        // The compared message includes the line number, so a part that starts deep in the file
        // must count the lines before it.
        ExpectSameAsWhole(figure, {5000, 77777}, {2, 8}, LineReader::kDefaultChunkSize, c.label);
    }
}

TEST(ObjReaderParts, RealWorldCorpusAtAnyThreadCount) {
    // Has to stand before the walk, since recursive_directory_iterator throws when its directory
    // does not exist.
    KESTRIN_REQUIRE_REALWORLD();
    for (const auto& entry : fs::recursive_directory_iterator(test::RealWorldPath(""))) {
        if (entry.path().extension() != ".obj") continue;
        const std::uint64_t size = fs::file_size(entry.path());
        // A file under 37 bytes would give a part size of 0, which is raised to 1.
        ExpectSameAsWhole(entry.path().string(), {std::max<std::uint64_t>(size / 37, 1), 4096}, {2, 8},
                          LineReader::kDefaultChunkSize, entry.path().filename().string());
    }
}

}  // namespace
}  // namespace kestrin
