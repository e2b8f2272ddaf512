// The progress log of a load: its lines, their colours and the points where the window may breathe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/kestrin_error.h"
#include "obj_test_helpers.h"

namespace kestrin::test {
namespace {

// Loads small OBJ files through LoadObjFile and compares what the reader wrote into a MemoryLog:
// the text, order and colour of its lines, and how often it let pending window messages run. One
// test spells out the full log of a bundled sample; the others take slices or filtered lines from
// files written inline with LoadInline. The expected lists are positional, so adding, dropping or
// moving a log line in the reader shifts them. The pending-message totals are sums over the fixed
// steps of a load plus one per group line or progress line.
const std::string kSeparator(kSeparatorLine);
const std::string kBlank(kBlankLine);

// Pairs each text with the progress colour, so that an expected log can be written as plain
// strings and only the lines in another colour need to be added by hand.
std::vector<LoggedLine> Blue(const std::vector<std::string>& texts) {
    std::vector<LoggedLine> lines;
    for (const auto& text : texts) lines.push_back({text, kProgressBlue});
    return lines;
}

TEST(ObjReaderLog, SampleLoadWritesTheWholeLogInItsColours) {
    const std::string path = TestDataPath("obj/sample.obj");
    SceneModel model;
    MemoryLog log;
    LoadObjFile(path, model, log);

    // The list has to be complete and in order, since it is compared with the whole log. The
    // material is numbered from 1 here because it comes from a library that was found; names taken
    // from the OBJ file itself start at 0.
    std::vector<LoggedLine> expected = Blue({
        kSeparator,
        "Opening object file " + path,
        "Scanning for vertices, normals and texture coordinates",
        "Number of vertices........... 8",
        "Number of normals............ 8",
        "Number of texture vertices .. 0",
        kSeparator,
        kBlank,
        "Reading material properties from file sample.mtl",
        "New Material [1]: skin",
        "1 materials loaded",
        kSeparator,
        kBlank,
        "Reading polygons...",
        "Reading group cube_skin_1",
        "1 groups loaded",
        "Number of polygons...6",
        kSeparator,
    });
    // The closing hint and the blank lines around it are the only red lines of the log.
    expected.push_back({kBlank, kInstructionRed});
    expected.push_back({"Select/change options above and then press finish to complete conversion", kInstructionRed});
    expected.push_back({kBlank, kInstructionRed});
    EXPECT_EQ(log.Lines(), expected);
    // The red of the closing lines must not stick: whatever is logged after the load is blue
    // again.
    EXPECT_EQ(log.Color(), kProgressBlue);
    // After the opening lines, the library name, pass 2, the one group line and pass 3.
    EXPECT_EQ(log.PendingMessageCalls(), 5);
}

TEST(ObjReaderLog, ClearsTheLogOfTheLoadBefore) {
    MemoryLog log;
    // A line that is in the log before the load starts. The separator has to be the first line
    // afterwards, so appending to the old log would fail the test.
    log.AppendLine("left from the last conversion");
    SceneModel model;
    LoadObjFile(TestDataPath("obj/sample.obj"), model, log);
    EXPECT_EQ(log.Lines().front().text, kSeparator);
    EXPECT_FALSE(log.HasLineIgnoringCase("left from the last conversion"));
}

TEST(ObjReaderLog, WithoutLibraryWarnsAndNumbersUsemtlMaterialsFromZero) {
    LoadedObj loaded;
    LoadInline(loaded,
               "mtllib absent.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
               "usemtl skin\nf 1 2 3\nusemtl hair\nf 1 2 3\nusemtl skin\nf 1 2 3\n");
    const auto texts = loaded.log.Texts();
    // The first eight lines are the separator, two opening lines, three counts, a separator and a
    // blank line. The slice from 8 up to 17 is therefore the nine lines of the material pass.
    const std::vector<std::string> pass2(texts.begin() + 8, texts.begin() + 17);
    EXPECT_EQ(pass2,
              (std::vector<std::string>{
                  "Reading material properties from file absent.mtl",
                  "Warning: the material library \"absent.mtl\" was not found; tried " + loaded.dir.File("absent.mtl"),
                  "Warnig! No material file found. ",
                  "Extracting materials from object file...",
                  "New Material [0]: skin",
                  "New Material [1]: hair",
                  "2 materials loaded",
                  kSeparator,
                  kBlank,
              }));
    // The second "usemtl skin" adds nothing: a name already taken from the OBJ file is not entered
    // again, and the order is that of first use.
    EXPECT_EQ(MaterialNames(loaded.model), (std::vector<std::string>{"skin", "hair"}));
}

// Every run's material exists after pass 2, so no run names an undeclared material.
TEST(ObjReaderLog, MaterialsNamedOnlyByRunsAreAddedAfterThePassNumberingOn) {
    // Numbers run on from the material pass, starting at 1 with a library and at 0 without. In the
    // first case the library gives skin 1 and eyes 2; the faces before any usemtl line then need
    // Default, which becomes 3, and hair becomes 4. Default is entered once even when both such
    // faces and a later usemtl line ask for it, whereas a name declared twice in the library keeps
    // both entries.
    struct Case {
        const char* name;
        const char* obj;
        const char* mtl;
        std::vector<std::string> lines;
    };
    // clang-format off
    const Case cases[] = {
        {"library lacks hair, faces before usemtl",
         "v 0 0 0\nf 1 1 1\nusemtl skin\nf 1 1 1\nusemtl hair\nf 1 1 1\n",
         "newmtl skin\nnewmtl eyes\n",
         {"New Material [1]: skin", "New Material [2]: eyes", "New Material [3]: Default", "New Material [4]: hair"}},
        {"no library, faces before usemtl",
         "v 0 0 0\nf 1 1 1\nusemtl skin\nf 1 1 1\n",
         "",
         {"New Material [0]: skin", "New Material [1]: Default"}},
        {"no library, no usemtl at all",
         "v 0 0 0\nf 1 1 1\nf 1 1 1\n",
         "",
         {"New Material [0]: Default"}},
        {"library declares Default itself",
         "v 0 0 0\nf 1 1 1\n",
         "newmtl Default\n",
         {"New Material [1]: Default"}},
        {"no library, faces before usemtl, Default named later",
         "v 0 0 0\nf 1 1 1\nusemtl skin\nf 1 1 1\nusemtl Default\nf 1 1 1\nusemtl skin\n",
         "",
         {"New Material [0]: skin", "New Material [1]: Default"}},
        {"library lacks Default, which is also named later",
         "v 0 0 0\nf 1 1 1\nusemtl hair\nf 1 1 1\nusemtl Default\nf 1 1 1\nusemtl hair\n",
         "newmtl skin\nnewmtl skin\n",
         {"New Material [1]: skin", "New Material [2]: skin", "New Material [3]: Default", "New Material [4]: hair"}},
        {"usemtl without a name names Default",
         "v 0 0 0\nusemtl\nf 1 1 1\nusemtl   \nf 1 1 1\n",
         "",
         {"New Material [0]: Default"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedObj loaded;
        LoadInline(loaded, c.obj, c.mtl);
        EXPECT_EQ(MaterialLogLines(loaded.log), c.lines);
        EXPECT_EQ(loaded.model.MaterialList.size(), c.lines.size());
        // The count includes the materials that only runs name, so the first case reports 4 and
        // not the 2 of its library.
        std::string countLine = Decimal(static_cast<std::int64_t>(c.lines.size())) + " materials loaded";
        EXPECT_TRUE(loaded.log.HasLineIgnoringCase(countLine));
        for (const auto& group : loaded.model.GroupList) EXPECT_TRUE(loaded.model.MaterialExists(group.MaterialName));
    }
}

TEST(ObjReaderLog, VertexProgressLineOncePerNewMultipleOf5000) {
    std::string obj;
    for (int i = 0; i < 10000; ++i) obj += "v 1 2 3\n";
    // The vertex count stays at 10000 during these three lines. A check that only asked whether
    // the count is a multiple of 5000 would report 10000 again for each of them.
    obj += "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\n";
    LoadedObj loaded;
    LoadInline(loaded, obj);
    std::vector<std::string> progress;
    for (const auto& text : loaded.log.Texts()) {
        if (text.find("vertices loaded") != std::string::npos) progress.push_back(text);
    }
    EXPECT_EQ(progress, (std::vector<std::string>{"5000 vertices loaded...", "10000 vertices loaded..."}));
    // The five fixed points of a load without groups and one per progress line.
    EXPECT_EQ(loaded.log.PendingMessageCalls(), 4 + 2);
}

TEST(ObjReaderLog, NoProgressLineBelow5000Vertices) {
    std::string obj;
    // One vertex short of the first multiple, so the file ends without a progress line.
    for (int i = 0; i < 4999; ++i) obj += "v 1 2 3\n";
    LoadedObj loaded;
    LoadInline(loaded, obj);
    for (const auto& text : loaded.log.Texts()) EXPECT_EQ(text.find("vertices loaded"), std::string::npos);
}

TEST(ObjReaderLog, EveryRunLineLetsTheWindowBreathe) {
    LoadedObj loaded;
    // Three runs in one file tell a call per group line from a single call per load, which the
    // sample with its one group cannot do.
    LoadInline(loaded, "v 0 0 0\nf 1 1 1\nusemtl a\nf 1 1 1\nusemtl b\nf 1 1 1\n");
    // Opening, library name, pass 2, three "Reading group " lines (the implicit run has one), pass 3.
    EXPECT_EQ(loaded.log.PendingMessageCalls(), 3 + 3 + 1);
}

}  // namespace
}  // namespace kestrin::test
