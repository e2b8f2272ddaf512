// Bad input through the window: the user sees one error box naming the file (and the line), nothing
// is written, and the window stays usable: a failed load returns to Idle and a good file loads after
// it; a failed export keeps the model so "Finish" works once the cause is fixed.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/text/numbers.h"
#include "form_fixture.h"
#include "support/model_compare.h"

namespace kestrin::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Drives one window per test through the fixture's scripted platform: a test queues the answer for
// a dialog, presses a button, then reads the recorded messages. The helpers clear those messages
// first, so a box left by an earlier step is not counted with the new ones.
class BadInputFormTest : public FormTest {
protected:
    // The one error box of the last action.
    std::string OnlyError() {
        // An EXPECT, not an ASSERT, because ASSERT cannot be used in a function that returns a
        // value. The test therefore goes on after a miss, and the next line must guard the index
        // below it.
        EXPECT_EQ(platform_.messages.size(), 1u) << Describe(platform_.MessageTexts());
        if (platform_.messages.empty()) return {};
        EXPECT_EQ(platform_.messages[0].kind, MessageKind::Error);
        return platform_.messages[0].text;
    }

    // "Load..." of a file written with bytes; the one error box it shows.
    std::string LoadFailing(const std::string& path, const std::string& bytes) {
        platform_.messages.clear();
        // The file must be on disk and its path queued before the click, since the click opens the
        // dialog and reads the file in one go.
        WriteFile(path, bytes);
        platform_.openAnswers.push_back(path);
        Form().BitBtn3.Click();
        return OnlyError();
    }

    // Run last in a test, on the same window that has just refused a file. The two items are the
    // materials of the good model, so a leftover or doubled list would show up here.
    void ExpectLoadsTheGoodFileAfter() {
        platform_.messages.clear();
        Load();
        EXPECT_EQ(Form().ComboBox1.Items().size(), 2u);
    }

    // Outputs that exist before "Finish" are confirmed with "All".
    void FinishOverwritingAll() {
        // Assigning the whole queue also drops answers that an earlier "Finish" did not use up.
        // Yes is for the question asked when the scene has no lights; with lights that question
        // does not come, so Yes is taken off and All is the first answer.
        platform_.messageAnswers = {MessageResult::Yes, MessageResult::All};
        if (Form().Lights.LightCount() != 0) platform_.messageAnswers.pop_front();
        Form().BitBtn2.Click();
    }
};

// The cases run one after another on the same window, so each load after the first also shows that
// the failure before it left the window usable.
TEST_F(BadInputFormTest, FailedLoadsNameFileAndLineAndReturnToIdle) {
    struct Case {
        const char* name;
        std::string obj;
        std::string line;  // the line the box names
        std::string phrase;
    };
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // clang-format off
    const Case cases[] = {
        {"binary bytes before a face", "\0\xff\xfe\x01\n\x02\x03\nf 1 2 3\n"s, "line 3", "vertex index 1"},
        {"a number beyond the float range", triangle + "v 1e39 0 0\n", "line 4", "1e39"},
        {"index 0", triangle + "f 0 1 2\n", "line 4", "vertex index 0"},
        {"index beyond 32 bits", triangle + "f 1 2 4294967297\n", "line 4", "4294967297"},
        {"hugely negative index", triangle + "f 1 2 -99999999999\n", "line 4", "-99999999999"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.File("bad.obj");
        const std::string text = LoadFailing(path, c.obj);
        // The full path is looked for, not just the file name, so the user can tell which of
        // several files of that name is meant.
        EXPECT_TRUE(Contains(text, path)) << text;
        EXPECT_TRUE(Contains(text, c.line)) << text;
        EXPECT_TRUE(Contains(text, c.phrase)) << text;
        EXPECT_EQ(Form().State(), WorkflowState::Idle);
        EXPECT_TRUE(Form().BitBtn3.Enabled());
        EXPECT_FALSE(Form().BitBtn2.Enabled());
        // The three good vertices were read before the bad line, so an empty list shows that a
        // partly read model does not reach the form.
        EXPECT_TRUE(Form().Model.VertexList.empty());
        EXPECT_TRUE(Form().ComboBox1.Items().empty());
        EXPECT_FALSE(fs::exists(dir_.File("bad.pov")));
    }
    ExpectLoadsTheGoodFileAfter();
}

TEST_F(BadInputFormTest, MaterialLibraryThatIsAFolderIsNamedAndTheWindowRecovers) {
    const std::string path = dir_.File("lib.obj");
    WriteFile(path, "mtllib maps\nv 0 0 0\nusemtl skin\nf 1 1 1\n");
    // The folder takes the very name the mtllib line asks for, so the path exists but cannot be
    // read as a file. The OBJ itself is sound, its face using vertex 1 three times, which leaves
    // the library as the cause of the error.
    fs::create_directory(dir_.File("maps"));
    platform_.openAnswers.push_back(path);
    Form().BitBtn3.Click();
    const std::string text = OnlyError();
    EXPECT_TRUE(Contains(text, dir_.File("maps"))) << text;
    EXPECT_TRUE(Contains(text, "folder")) << text;
    EXPECT_EQ(Form().State(), WorkflowState::Idle);
    ExpectLoadsTheGoodFileAfter();
}

// A failed load over a loaded model replaces nothing: the model, its names, its materials and its
// pages stay, and "Finish" writes them as before.
TEST_F(BadInputFormTest, AFailedLoadKeepsTheModelLoadedBefore) {
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // Three ways to fail at different depths: a face naming vertex 9 of three, bytes that are no
    // text at all, and a gzip stream cut to 20 bytes, past its 10-byte header but before its end.
    // The literal "\x7f" stands apart from "ELF" because E is a hex digit and would be taken into
    // the escape.
    const struct {
        const char* name;
        std::string obj;
        // clang-format off
    } cases[] = {
        {"a bad line", triangle + "f 1 2 9\n"},
        {"binary content", "\x7f" "ELF\x02\x01\x01"s + std::string(64, '\0')},
        {"a compressed file cut short", Gzip(triangle + "f 1 2 3\n").substr(0, 20)},
    };
    // clang-format on
    Load();
    // A copy, not a reference: a reference would follow the form's model and compare it with
    // itself.
    const SceneModel model = Form().Model;
    // Asks the form anew at each call, so the names before and after a failed load can be compared
    // as plain lists.
    const auto shownNames = [&] {
        const OutputFileNames shown = Form().CurrentOutputFileNames();
        return std::vector<std::string>{shown.obj, shown.pov, shown.geometryInclude, shown.materialInclude, shown.udo};
    };
    const std::vector<std::string> names = shownNames();
    const std::vector<std::string> materials = Form().ComboBox1.Items();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.File("other.obj");
        EXPECT_TRUE(Contains(LoadFailing(path, c.obj), path));
        EXPECT_EQ(Form().State(), WorkflowState::Ready);
        EXPECT_TRUE(Form().BitBtn2.Enabled());
        EXPECT_TRUE(Form().TabSheet2.TabVisible());
        ExpectSameModel(Form().Model, model);
        EXPECT_EQ(shownNames(), names);
        EXPECT_EQ(Form().ComboBox1.Items(), materials);
        // The caption still names the first file, although the path of other.obj was the last one
        // chosen.
        EXPECT_EQ(Form().Label39.Caption(), "Loaded OBJ file: " + ObjPath());
    }
    // The output names must come from the model still loaded, small.obj, and not from the file
    // refused last.
    Finish();
    EXPECT_TRUE(fs::exists(dir_.File("small.pov")));
    EXPECT_FALSE(fs::exists(dir_.File("other.pov")));
}

// An empty OBJ file is an empty model, not an error: it loads, and "Finish" writes the four files.
TEST_F(BadInputFormTest, EmptyObjFileLoadsAndFinishes) {
    const std::string path = dir_.File("empty.obj");
    WriteFile(path, "");
    platform_.openAnswers.push_back(path);
    Form().BitBtn3.Click();
    EXPECT_TRUE(platform_.messages.empty()) << Describe(platform_.MessageTexts());
    // Ready, not Idle, is what tells an empty model from a failed load. It is an ASSERT because
    // "Finish" has nothing to work on otherwise.
    ASSERT_EQ(Form().State(), WorkflowState::Ready);
    Finish();
    EXPECT_EQ(Form().State(), WorkflowState::Ready);
    for (const char* name : {"empty.pov", "empty.inc", "empty_mat.inc", "empty.udo"}) {
        EXPECT_TRUE(fs::exists(dir_.File(name))) << name;
    }
    ExpectLoadsTheGoodFileAfter();
}

// Each case loads the good model, spoils one output name, expects "Finish" to fail, then restores
// the names and expects it to succeed. On Linux /dev/full opens like a file but refuses each write
// for lack of space, which gives a full disk without filling one.
TEST_F(BadInputFormTest, FailedExportsNameTheFileWriteNothingAndFinishWorksAfter) {
    struct Case {
        const char* name;
        std::function<void(TForm1&, const TempDir&)> change;
        // A function rather than a string, because the expected path lies in the temporary folder,
        // which is known only when the test runs.
        std::function<std::string(const TempDir&)> named;
    };
    // clang-format off
    const Case cases[] = {
        {"output folder does not exist",
         [](TForm1& form, const TempDir& dir) { form.Edit2.SetText(dir.File("missing/small.pov")); },
         [](const TempDir& dir) { return dir.File("missing/small.pov"); }},
        {"output folder below a plain file",
         [](TForm1& form, const TempDir& dir) {
             WriteFile(dir.File("plain.txt"), "a plain file");
             form.Edit13.SetText(dir.File("plain.txt/small.inc"));
         },
         [](const TempDir& dir) { return dir.File("plain.txt/small.inc"); }},
        {"full disk", [](TForm1& form, const TempDir&) { form.Edit11.SetText("/dev/full"); },
         [](const TempDir&) { return "/dev/full"s; }},
        {"two outputs with the same name",
         [](TForm1& form, const TempDir&) { form.Edit11.SetText(form.Edit2.Text()); },
         [](const TempDir& dir) { return dir.File("small.pov"); }},
        {"an output that is the input", [](TForm1& form, const TempDir&) { form.Edit13.SetText(form.Edit1.Text()); },
         [](const TempDir& dir) { return dir.File("small.obj"); }},
    };
    // clang-format on
    const std::string objBytes = ReadFile(ObjPath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform_.messages.clear();
        Load();
        // Must be read before the change, as these are the names put back for the second try.
        const OutputFileNames good = Form().CurrentOutputFileNames();
        c.change(Form(), dir_);
        platform_.messages.clear();
        FinishOverwritingAll();
        const std::string text = platform_.messages.empty() ? "" : platform_.messages.back().text;
        EXPECT_EQ(platform_.messages.back().kind, MessageKind::Error) << Describe(platform_.MessageTexts());
        EXPECT_TRUE(Contains(text, c.named(dir_))) << text;
        EXPECT_EQ(Form().State(), WorkflowState::Ready);
        EXPECT_TRUE(Form().BitBtn2.Enabled());
        EXPECT_FALSE(Form().Model.VertexList.empty()) << "the model is kept for another try";
        // All four proper names are checked, though a case spoils just one: an output with a good
        // name must not be left behind when another one fails.
        for (const std::string& output : {good.pov, good.geometryInclude, good.materialInclude, good.udo}) {
            EXPECT_FALSE(fs::exists(output)) << output;
        }
        EXPECT_EQ(ReadFile(ObjPath()), objBytes);

        // The user puts the names right and presses "Finish" again.
        Form().Edit2.SetText(good.pov);
        Form().Edit13.SetText(good.geometryInclude);
        Form().Edit12.SetText(good.materialInclude);
        Form().Edit11.SetText(good.udo);
        platform_.messages.clear();
        FinishOverwritingAll();
        EXPECT_EQ(Form().State(), WorkflowState::Ready) << Describe(platform_.MessageTexts());
        for (const std::string& output : {good.pov, good.geometryInclude, good.materialInclude, good.udo}) {
            EXPECT_TRUE(fs::exists(output)) << output;
            // Removed so that the next case again starts without outputs; otherwise its check that
            // nothing was written would find these files.
            fs::remove(output);
        }
    }
}

TEST_F(BadInputFormTest, PoserLightImportsThatOverflowOrFail) {
    std::string crowd;
    // Builds 10000 lights named L1 to L10000, more than the window holds. The surplus is dropped
    // without a message, and both the scene and its list end at exactly the capacity.
    for (int i = 1; i <= 10000; ++i) {
        crowd += "light L";
        AppendInteger(crowd, i);
        crowd += "\n{\nname L\nlightOn 1\n}\n";
    }
    WriteFile(dir_.File("crowd.pz3"), crowd);
    platform_.openAnswers.push_back(dir_.File("crowd.pz3"));
    Form().BitBtn7.Click();
    EXPECT_TRUE(platform_.messages.empty()) << Describe(platform_.MessageTexts());
    EXPECT_EQ(Form().Lights.LightCount(), kLightCapacity);
    EXPECT_EQ(Form().ComboBox2.Items().size(), static_cast<std::size_t>(kLightCapacity));

    WriteFile(dir_.File("huge.pz3"), "light A\n{\nchannels\n{\nkdRed COLOR\n{\nkeys\n{\nk 0 1e39\n}\n}\n}\n}\n");
    platform_.openAnswers.push_back(dir_.File("huge.pz3"));
    Form().BitBtn7.Click();
    const std::string text = OnlyError();
    EXPECT_TRUE(Contains(text, dir_.File("huge.pz3"))) << text;
    EXPECT_TRUE(Contains(text, "line 9")) << text;
    // The file holds one light, so a count of 1 or 0 would mean the import had replaced or cleared
    // the lights before it failed.
    EXPECT_EQ(Form().Lights.LightCount(), kLightCapacity) << "a failed import keeps the lights";
    ExpectLoadsTheGoodFileAfter();
}

}  // namespace
}  // namespace kestrin::test
