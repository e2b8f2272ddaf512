// Whole files: chunk edges, line ends and the real-world corpus.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"
#include "obj_test_helpers.h"
#include "support/expect_error.h"

namespace kestrin::test {
namespace {

void LoadWithChunk(const std::string& path, std::size_t chunkSize, SceneModel& model, MemoryLog& log) {
    ObjReadOptions options;
    options.chunkSize = chunkSize;
    LoadObjFile(path, model, log, options);
}

void ExpectTinyChunksGiveTheSameModelAndLog(const std::string& path) {
    SCOPED_TRACE(path);
    SceneModel expected;
    MemoryLog expectedLog;
    LoadObjFile(path, expected, expectedLog);
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{650}}) {
        SceneModel model;
        MemoryLog log;
        LoadWithChunk(path, chunk, model, log);
        ExpectSameModel(model, expected);
        EXPECT_EQ(log.Lines(), expectedLog.Lines());
    }
}

// Lines cross chunk edges everywhere, in the OBJ file and in its library.
TEST(ObjReaderFiles, TinyChunksGiveTheSameModelAndLog) {
    const std::string paths[] = {
        TestDataPath("obj/sample.obj"),
        CorpusPath("mixed_ends/mixed.obj"),  // CR LF and LF mixed, textures
        CorpusPath("crlf_library_after_group/cube.obj"),
    };
    for (const auto& path : paths) ExpectTinyChunksGiveTheSameModelAndLog(path);
}

TEST(ObjReaderFiles, TinyChunksGiveTheSameModelAndLogForRealWorldFiles) {
    KESTRIN_REQUIRE_REALWORLD();
    ExpectTinyChunksGiveTheSameModelAndLog(RealWorldPath("prometheus/s16prometheus_MLfix.obj"));
    ExpectTinyChunksGiveTheSameModelAndLog(RealWorldPath("neverball-post/post.obj"));
}

TEST(ObjReaderFiles, EveryLineEndGivesTheSameModel) {
    const std::string lines[] = {"mtllib model.mtl", "v 1 2 3", "v 4 5 6",     "vt 0.5 0.5",
                                 "vn 0 0 1",         "g part",  "usemtl skin", "f 1/1/1 2/1/1 1/1/1",
                                 "f 2 1 2"};
    const std::string mtl[] = {"newmtl skin", "Kd 0.1 0.2 0.3", "map_Kd skin.png"};
    auto join = [](const auto& list, std::string_view end) {
        std::string text;
        for (const auto& line : list) text += line + std::string(end);
        return text;
    };
    LoadedObj reference;
    LoadInline(reference, join(lines, "\n"), join(mtl, "\n"));
    ASSERT_EQ(reference.model.FaceList.size(), 2u);
    ASSERT_EQ(reference.model.MaterialList.size(), 1u);
    EXPECT_EQ(reference.model.MaterialList[0].TextureFile, "skin.png");

    struct Case {
        const char* name;
        std::string obj;
        std::string mtl;
    };
    // clang-format off
    const Case cases[] = {
        {"CR LF", join(lines, "\r\n"), join(mtl, "\r\n")},
        {"CR", join(lines, "\r"), join(mtl, "\r")},
        {"no end on the last line", join(lines, "\n").substr(0, join(lines, "\n").size() - 1), join(mtl, "\r")},
        {"code 26 ends the file", join(lines, "\n") + "\x1A" + "v 9 9 9\nf 3 3 3\n", join(mtl, "\n") + "\x1A" + "newmtl x\n"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t chunk : {std::size_t{3}, LineReader::kDefaultChunkSize}) {
            LoadedObj loaded;
            ObjReadOptions options;
            options.chunkSize = chunk;
            LoadInline(loaded, c.obj, c.mtl, "model.mtl", options);
            ExpectSameModel(loaded.model, reference.model);
        }
    }
}

// Columns of a row of the corpus's table of expected counts.
struct ExpectedCounts {
    std::string dir;
    std::string objFile;
    std::int64_t vertices = 0;
    std::int64_t normals = 0;
    std::int64_t texCoords = 0;
    std::int64_t faces = 0;
    std::int64_t groups = 0;
    std::int64_t materials = 0;
    std::int64_t corners = 0;
    std::string loadError;
};

std::vector<std::string> SplitTabs(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        fields.emplace_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return fields;
}

std::vector<ExpectedCounts> ReadExpectedCounts(const std::string& table) {
    const std::string text = ReadFile(table);
    std::vector<ExpectedCounts> rows;
    std::size_t start = 0;
    bool header = true;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        const auto fields = SplitTabs(line);
        if (header) {
            EXPECT_EQ(fields.at(0), "dir");
            EXPECT_EQ(fields.at(8), "corners_total");
            header = false;
            continue;
        }
        if (fields.size() < 9) {
            ADD_FAILURE() << "short row: " << line;
            continue;
        }
        auto number = [&](std::size_t column) { return ParseInteger(fields[column]).value; };
        rows.push_back({fields[0], fields[1], number(2), number(3), number(4), number(5), number(6), number(7),
                        number(8), fields.size() > 9 ? fields[9] : std::string{}});
    }
    return rows;
}

// Every file of a corpus folder loads with the counts its table gives, or fails as it says.
void ExpectTheCountsOf(const std::string& folder) {
    const auto rows = ReadExpectedCounts(folder + "/EXPECTED.tsv");
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows) {
        const std::string path = folder + "/" + row.dir + "/" + row.objFile;
        SCOPED_TRACE(path);
        SceneModel model;
        MemoryLog log;
        if (!row.loadError.empty()) {
            const KestrinError error = test::ExpectError(ErrorKind::Read, [&] { LoadObjFile(path, model, log); });
            EXPECT_NE(std::string(error.what()).find(row.loadError), std::string::npos) << error.what();
            continue;
        }
        ASSERT_NO_THROW(LoadObjFile(path, model, log));
        EXPECT_EQ(static_cast<std::int64_t>(model.VertexList.size()), row.vertices);
        EXPECT_EQ(static_cast<std::int64_t>(model.NormalList.size()), row.normals);
        EXPECT_EQ(static_cast<std::int64_t>(model.TexCoordList.size()), row.texCoords);
        EXPECT_EQ(static_cast<std::int64_t>(model.FaceList.size()), row.faces);
        EXPECT_EQ(static_cast<std::int64_t>(model.GroupList.size()), row.groups);
        EXPECT_EQ(static_cast<std::int64_t>(model.MaterialList.size()), row.materials);
        EXPECT_EQ(model.CornerTotal, row.corners);
        // Every corner names an element, and every run a declared material.
        for (const auto& corner : model.Corners) {
            EXPECT_GE(corner.Vertex, 1);
            EXPECT_LE(corner.Vertex, static_cast<std::int64_t>(model.VertexList.size()));
            EXPECT_LE(corner.TexCoord, static_cast<std::int64_t>(model.TexCoordList.size()));
            EXPECT_LE(corner.Normal, static_cast<std::int64_t>(model.NormalList.size()));
        }
        for (const auto& group : model.GroupList) EXPECT_TRUE(model.MaterialExists(group.MaterialName)) << group.Name;
    }
}

TEST(ObjReaderFiles, TeamCorpusGivesTheExpectedCounts) { ExpectTheCountsOf(TestDataPath("corpus")); }

TEST(ObjReaderFiles, RealWorldFilesGiveTheExpectedCounts) {
    KESTRIN_REQUIRE_REALWORLD();
    ExpectTheCountsOf(RealWorldPath("").substr(0, RealWorldPath("").size() - 1));
}

}  // namespace
}  // namespace kestrin::test
