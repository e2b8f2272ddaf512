// A model that another program still writes (an export, a download, a copy) changes between the
// reader's passes: it is refused, whole, with one message, on one thread and read in parts, and no
// pass writes beyond what the first one counted (the sanitizer build sees every write).
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/text/kestrin_error.h"
#include "obj_test_helpers.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

// Runs of faces under materials, with negative indices and normals: every list the passes fill.
std::string Figure(int faces) {
    std::string text = "mtllib model.mtl\nvn 0 0 1\nvt 0 0\n";
    for (int i = 0; i < faces; ++i) {
        if (i % 17 == 0) text += "g part" + test::Decimal(i) + "\nusemtl m" + test::Decimal(i % 3) + "\n";
        text += "v " + test::Decimal(i) + " 1 2\nv 0 " + test::Decimal(i) + " 1\nv 1 1 " + test::Decimal(i) + "\n";
        text += "f -3/1/1 -2/1/1 -1/1/1\n";
    }
    return text;
}

void Append(const std::string& path, const std::string& text) { test::WriteFile(path, test::ReadFile(path) + text); }

// Changes that each leave a file other than the one the first pass read.
struct Change {
    const char* name;
    std::function<void(const std::string& path)> apply;
};

std::vector<Change> Changes() {
    return {
        {"grown by more faces", [](const std::string& path) { Append(path, Figure(400)); }},
        {"grown by one face line", [](const std::string& path) { Append(path, "f 1 2 3\n"); }},
        {"grown by vertices", [](const std::string& path) { Append(path, "v 1 2 3\nvn 0 1 0\nvt 1 1\n"); }},
        {"cut short",
         [](const std::string& path) {
             ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(fs::file_size(path) / 2)), 0);
         }},
        {"emptied", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 0), 0); }},
        // Same size and, set back, the same time: only what the later pass counts tells.
        // Face lines are where every pass reads (vertex lines before a part's first face are not).
        {"a face line rewritten as a vertex, its time kept",
         [](const std::string& path) {
             const fs::file_time_type time = fs::last_write_time(path);
             std::string text = test::ReadFile(path);
             const std::size_t begin = text.rfind("\nf ") + 1;
             const std::size_t length = text.find('\n', begin) - begin;
             text.replace(begin, length, std::string("v 1 2 3").append(length - 7, ' '));
             test::WriteFile(path, text);
             fs::last_write_time(path, time);
         }},
        {"a usemtl line rewritten, its time kept",
         [](const std::string& path) {
             const fs::file_time_type time = fs::last_write_time(path);
             std::string text = test::ReadFile(path);
             const std::size_t at = text.rfind("usemtl m");
             text.replace(at, 9, "# xxxxxxx");
             test::WriteFile(path, text);
             fs::last_write_time(path, time);
         }},
    };
}

struct Reading {
    const char* name;
    unsigned threads;
    std::uint64_t partSize;
    std::vector<int> passes;  // the passes after the first
};

// clang-format off
const Reading kReadings[] = {
    {"one thread", 1, std::uint64_t{1} << 40, {3}},
    {"in parts on four threads", 4, 97, {2, 3}},
    {"in parts on two threads", 2, 61, {2, 3}},
};
// clang-format on

ObjReadOptions OptionsFor(const Reading& reading) {
    ObjReadOptions options;
    options.threads = reading.threads;
    options.threadsFromBytes = 0;
    options.partSize = reading.partSize;
    options.chunkSize = 64;
    return options;
}

TEST(ChangedFile, EveryChangeBetweenPassesIsRefusedAndReleasesTheModel) {
    test::TempDir dir;
    const std::string path = dir.File("model.obj");
    test::WriteFile(dir.File("model.mtl"), "newmtl m0\nKd 1 0 0\n");
    const std::string expected = path + " changed while it was read; try again when it is complete";
    for (const Reading& reading : kReadings) {
        for (const int pass : reading.passes) {
            for (const Change& change : Changes()) {
                SCOPED_TRACE(std::string(reading.name) + ", before pass " + test::Decimal(pass) + ", " + change.name);
                test::WriteFile(path, Figure(60));
                ObjReadOptions options = OptionsFor(reading);
                options.betweenPasses = [&](int next) {
                    if (next == pass) change.apply(path);
                };
                SceneModel model;
                MemoryLog log;
                try {
                    LoadObjFile(path, model, log, options);
                    ADD_FAILURE() << "loaded";
                } catch (const KestrinError& error) {
                    EXPECT_EQ(error.what(), expected);
                    EXPECT_EQ(error.Kind(), ErrorKind::Read);
                }
                EXPECT_TRUE(model.FaceList.empty());
                EXPECT_TRUE(model.VertexList.empty());
                EXPECT_TRUE(model.GroupList.empty());
            }
        }
    }
}

// The hook sees each later pass once; a file left alone loads as it does without one.
TEST(ChangedFile, AnUnchangedFileLoadsAsWithoutTheHook) {
    test::TempDir dir;
    const std::string path = dir.File("model.obj");
    test::WriteFile(path, Figure(60));
    test::WriteFile(dir.File("model.mtl"), "newmtl m0\nKd 1 0 0\n");
    for (const Reading& reading : kReadings) {
        SCOPED_TRACE(reading.name);
        SceneModel plain;
        MemoryLog plainLog;
        LoadObjFile(path, plain, plainLog, OptionsFor(reading));
        ObjReadOptions options = OptionsFor(reading);
        std::vector<int> seen;
        options.betweenPasses = [&](int pass) { seen.push_back(pass); };
        SceneModel hooked;
        MemoryLog hookedLog;
        LoadObjFile(path, hooked, hookedLog, options);
        EXPECT_EQ(seen, reading.passes);
        test::ExpectSameModel(hooked, plain);
        EXPECT_EQ(hookedLog.Texts(), plainLog.Texts());
        EXPECT_EQ(plain.FaceList.size(), 60u);
    }
}

}  // namespace
}  // namespace kestrin
