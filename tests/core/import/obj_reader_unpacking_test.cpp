// A compressed model is read in parts while it unpacks: the model, the log and the error are those
// of the text unpacked whole before it is read (one thread), for good and bad text and bad data.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/text/kestrin_error.h"
#include "core/text/stop_request.h"
#include "figure_generator.h"
#include "obj_test_helpers.h"

namespace kestrin {
namespace {

struct Reading {
    SceneModel model;
    MemoryLog log;
    std::string error;
    std::uint64_t line = 0;
};

// One thread unpacks the whole text before it reads any of it.
void Read(const std::string& path, unsigned threads, std::uint64_t partSize, Reading& reading) {
    ObjReadOptions options;
    options.threads = threads;
    options.threadsFromBytes = 0;
    options.partSize = partSize;
    try {
        LoadObjFile(path, reading.model, reading.log, options);
    } catch (const KestrinError& error) {
        reading.error = error.what();
        reading.line = error.Line();
    }
}

// packed read in parts while it unpacks against packed unpacked first.
void ExpectSameAsUnpackedFirst(const std::string& packed, const std::string& label) {
    test::TempDir dir;
    const std::string path = dir.File("figure.obj.gz");
    test::WriteFile(path, packed);
    Reading first;
    Read(path, 1, std::uint64_t{1} << 20, first);
    for (const std::uint64_t partSize : {std::uint64_t{4093}, std::uint64_t{65536}, std::uint64_t{300000}}) {
        for (const unsigned threads : {2u, 8u}) {
            SCOPED_TRACE(label + ", parts of " + test::Decimal(static_cast<std::int64_t>(partSize)) + " bytes, " +
                         test::Decimal(threads) + " threads");
            Reading parts;
            Read(path, threads, partSize, parts);
            EXPECT_EQ(parts.error, first.error);
            EXPECT_EQ(parts.line, first.line);
            EXPECT_EQ(test::ColoredLines(parts.log), test::ColoredLines(first.log));
            EXPECT_EQ(parts.log.Warnings(), first.log.Warnings());
            test::ExpectSameModel(parts.model, first.model);
            if (testing::Test::HasFailure()) return;
        }
    }
}

// The last line that starts with find, replaced by by.
std::string WithLastLine(std::string text, const std::string& find, const std::string& by) {
    const std::size_t from = text.rfind(find);
    const std::size_t to = text.find('\n', from + 1);
    text.replace(from, to - from, by);
    return text;
}

// The unpacked text is 1.4 MB, several times the unpacking's chunks and the parts.
std::string FigureText() {
    test::TempDir dir;
    const std::string path = dir.File("figure.obj");
    tools::WriteFigure(path, 10000);
    return test::ReadFile(path);
}

TEST(ObjReaderUnpacking, TextReadAsItUnpacksIsTheTextUnpackedFirst) {
    const std::string text = FigureText();
    ASSERT_GT(text.size(), std::size_t{1} << 20);
    const std::size_t middle = text.find('\n', text.size() / 2) + 1;
    // Exactly four of the unpacking's 256 KiB chunks, the last line ending on the last byte.
    std::string fourChunks = text.substr(0, text.rfind('\n', std::size_t{1} << 20) + 1);
    fourChunks += std::string((std::size_t{1} << 20) - fourChunks.size() - 1, '#') + "\n";
    const struct {
        const char* label;
        std::string text;
        // clang-format off
    } cases[] = {
        {"the figure", text},
        {"a text of four whole chunks", fourChunks},
        {"a bad index near the end", WithLastLine(text, "\nf ", "\nf 1 2 99999999")},
        {"a bad number near the end", WithLastLine(text, "\nvt ", "\nvt 0 1e39")},
        {"a bad number near the start", WithLastLine(text.substr(0, 5000), "\nv ", "\nv 0 x 1") + text.substr(5000)},
        {"code 26 in the middle", text.substr(0, middle) + "\x1a" + text.substr(middle)},
        {"CR line ends", [&] { std::string cr = text; for (char& c : cr) if (c == '\n') c = '\r'; return cr; }()},
    };
    // clang-format on
    for (const auto& c : cases) {
        ExpectSameAsUnpackedFirst(test::Gzip(c.text), c.label);
        ExpectSameAsUnpackedFirst(test::Gzip(c.text.substr(0, 300001)) + test::Gzip(c.text.substr(300001), 1),
                                  std::string(c.label) + " in two members");
    }
}

// Bad data late in the file is the error even where the text unpacked before it is bad too, as
// when the whole text was unpacked first.
TEST(ObjReaderUnpacking, BadDataIsTheErrorWhateverTheTextBeforeIt) {
    const std::string text = FigureText();
    const std::string badEarly = WithLastLine(text.substr(0, 5000), "\nv ", "\nv 0 x 1") + text.substr(5000);
    for (const std::string& content : {text, badEarly}) {
        const std::string packed = test::Gzip(content);
        std::string corrupt = packed;
        corrupt[corrupt.size() * 4 / 5] ^= 0x5a;
        std::string wrongSum = packed;
        wrongSum[wrongSum.size() - 7] ^= 0x01;
        const struct {
            const char* label;
            std::string bytes;
            const char* message;
            // clang-format off
        } cases[] = {
            {"cut short", packed.substr(0, packed.size() * 3 / 4), "the file is cut short"},
            {"cut in the trailer", packed.substr(0, packed.size() - 3), "the file is cut short"},
            {"corrupt late", corrupt, "corrupt"},
            {"a wrong check sum", wrongSum, "incorrect data check"},
            {"data after the last member", packed + "junk", "data follows the gzip-compressed text"},
        };
        // clang-format on
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (content == text ? "" : ", bad text first"));
            test::TempDir dir;
            const std::string path = dir.File("figure.obj.gz");
            test::WriteFile(path, c.bytes);
            Reading reading;
            Read(path, 8, 4096, reading);
            EXPECT_NE(reading.error.find(c.message), std::string::npos) << reading.error;
            EXPECT_EQ(reading.line, 0u);
            EXPECT_TRUE(reading.model.FaceList.empty());
            ExpectSameAsUnpackedFirst(c.bytes, c.label);
        }
    }
}

// Binary data cut short before its first 64 KiB: what is wrong with the data is told, not what the
// part unpacked before it looks like.
TEST(ObjReaderUnpacking, DataCutShortInTheJudgedHeadIsTheError) {
    std::string binary(100000, '\0');
    std::uint32_t state = 12345;
    for (char& c : binary) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    const std::string packed = test::Gzip(binary);
    for (const unsigned threads : {1u, 8u}) {
        test::TempDir dir;
        const std::string path = dir.File("figure.obz");
        test::WriteFile(path, packed.substr(0, 20000));
        Reading reading;
        Read(path, threads, 4096, reading);
        EXPECT_NE(reading.error.find("the file is cut short"), std::string::npos) << reading.error;
    }
}

// Asked from the unpacking's thread: stops once the text is partly read.
class StopAfterQuestions : public StopRequest {
public:
    explicit StopAfterQuestions(int questions) : left_(questions) {}
    int StopSignal() const override { return left_.fetch_sub(1) > 0 ? 0 : 15; }

private:
    mutable std::atomic<int> left_;
};

// A stop while the parts are read ends the load with the stop, the threads ended and the shared
// budget given back.
TEST(ObjReaderUnpacking, AStopWhileThePartsAreReadEndsTheLoad) {
    test::TempDir dir;
    const std::string path = dir.File("figure.obz");
    test::WriteFile(path, test::Gzip(FigureText()));
    UnpackBudget budget(std::uint64_t{1} << 30);
    for (const int questions : {0, 1, 3}) {
        StopAfterQuestions stop(questions);
        ObjReadOptions options;
        options.threads = 4;
        options.threadsFromBytes = 0;
        options.partSize = 4096;
        options.text.stop = &stop;
        options.text.budget = &budget;
        SceneModel model;
        MemoryLog log;
        int signalNumber = 0;
        try {
            LoadObjFile(path, model, log, options);
        } catch (const RunStopped& stopped) {
            signalNumber = stopped.signalNumber;
        }
        EXPECT_EQ(signalNumber, 15) << questions;
        EXPECT_TRUE(model.FaceList.empty());
        EXPECT_TRUE(budget.Take(budget.Total()));
        budget.Give(budget.Total());
    }
}

}  // namespace
}  // namespace kestrin
