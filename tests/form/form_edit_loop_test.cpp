/*
 * Drives the form through a scripted platform, from load and edits to export, second export and
 * reload, and checks what each step keeps, replaces, asks about or refuses. Answers are queued in
 * platform_ before the click that uses them, and shown messages pile up in platform_.messages, so
 * tests clear that list before they count. Form settings live in form_ while files live in dir_,
 * which is how a test can replace the window and keep the outputs of the old one. Later tests
 * cover the recent models list, dropped files and the log sections that each Finish adds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

#include "form/tform1.h"
#include "form_fixture.h"
#include "support/model_compare.h"
#include "support/test_support.h"

namespace kestrin::test {
namespace {

namespace fs = std::filesystem;

// What an export of small.obj leaves in dir_. The order matters to ReadOutputs: two results are
// compared position by position.
const char* const kOutputs[] = {"small.pov", "small.inc", "small_mat.inc", "small.udo"};

class EditLoopTest : public FormTest {
protected:
    // Edits on every page that feeds the export: a material, the geometry, the camera, a light;
    // the transform, the computed normals and flat triangles are what an export puts into a model.
    void EditEverything() {
        // Index 1 is the second material, which is why the tests look at MaterialList[1]
        // afterwards. The track bar and the panel below act on the material picked here, so this
        // comes first.
        Form().ComboBox1.UserSelect(1);  // Cloth
        Form().TrackBar1.SetPosition(80);
        // The colour has to be queued before the click, because the click opens the dialog that
        // takes it.
        platform_.colorAnswers.push_back(0x2040C0u);
        Form().Panel1.Click();
        Form().Edit4.SetText("2.5");
        Form().Edit9.SetText("-1");
        Form().CheckBox13.Click();  // compute normals
        Form().Edit19.SetText("30");
        // The boxes of the Lights page are disabled until there is a light, so it is created
        // before Edit21 is set. With one light present, BitBtn2 can also be clicked directly,
        // without the queued Yes that the fixture's Finish adds for a model without lights.
        Form().BitBtn8.Click();  // a light
        Form().Edit21.SetText("3");
        // The material and light edits sit in the controls until the page is left. Without this
        // step a copy of the model taken next would lack them.
        ChangePageAndBack();
    }

    std::vector<std::string> ReadOutputs() const {
        std::vector<std::string> files;
        for (const char* name : kOutputs) files.push_back(ReadFile(dir_.File(name)));
        return files;
    }
};

TEST_F(EditLoopTest, FinishKeepsTheModelWithEveryEditAndASecondFinishWritesTheSameFiles) {
    // Each pass runs the whole loop once, because flat and smooth triangles are different changes
    // for an export to make to the geometry.
    for (const bool flat : {false, true}) {
        SCOPED_TRACE(flat ? "flat triangles" : "smooth triangles");
        // A new window forgets the options and the written files of the pass before. The outputs
        // are removed as well, since files left by the smooth pass could differ from the flat ones
        // and bring up a question.
        form_ = std::make_unique<TForm1>(platform_);
        for (const char* name : kOutputs) fs::remove(dir_.File(name));
        Load();
        EditEverything();
        if (flat) Form().RadioButton2.Click();
        // A copy by value, taken once the edits are stored, so later changes to the form's model
        // cannot reach it.
        const SceneModel before = Form().Model;
        // Keeps the comparison below from passing on a model that was never edited. No byte of the
        // chosen colour gives 0.5: 0x20 is 32/255 or about 0.125, 0x40 about 0.251 and 0xC0 about
        // 0.753.
        ASSERT_NE(before.MaterialList[1].Diffuse[0], 0.5f) << "the colour edit is stored";

        Form().BitBtn2.Click();
        // The closing log line is the sign of a finished export. It is asserted, as comparing
        // models and files after a stopped export would say little, and the messages printed with
        // it tell why it stopped.
        ASSERT_EQ(Form().RichEdit1.Lines().back().text, "Done. Thanks for using Kestrin.")
            << Describe(platform_.MessageTexts());
        EXPECT_TRUE(platform_.messages.empty()) << Describe(platform_.MessageTexts());
        // Transform, computed normals and triangle style must show up in the files but not here:
        // had they been written back, the next Finish would apply them twice.
        ExpectAsLoaded(Form().Model, before);
        EXPECT_EQ(Form().State(), WorkflowState::Ready);
        EXPECT_TRUE(Form().BitBtn2.Enabled());
        EXPECT_TRUE(Form().BitBtn3.Enabled());
        // The pages still show the edits, and what the next export reads is as it was.
        EXPECT_EQ(Form().ComboBox1.ItemIndex(), 1);
        EXPECT_EQ(Form().Panel1.Color(), 0x2040C0u);
        EXPECT_EQ(Form().TrackBar1.Position(), 80);
        EXPECT_EQ(Form().Edit4.Text(), "2.5");
        EXPECT_EQ(Form().Lights.LightCount(), 1);
        const std::vector<std::string> first = ReadOutputs();

        // The second replaces the files of the first without a question: this window wrote them.
        Form().BitBtn2.Click();
        // The list has not been cleared since the first Finish, which left it empty, so a text
        // found here comes from the second one.
        EXPECT_TRUE(platform_.MessageTexts().empty()) << Describe(platform_.MessageTexts());
        EXPECT_EQ(ReadOutputs(), first);
        ExpectAsLoaded(Form().Model, before);
        // The checks above let the pass go on when they fail, so a stray message is dropped here
        // instead of failing the next pass too.
        platform_.messages.clear();
    }
}

TEST_F(EditLoopTest, AFailedFinishLeavesTheModelAndItsEditsAsTheyWere) {
    Load();
    EditEverything();
    const SceneModel before = Form().Model;
    // The include name as the load filled it in, kept so that the last step can put it back.
    const std::string goodName = Form().Edit13.Text();
    // One unusable name for the geometry include per case. The first is an existing folder, the
    // second treats the regular file small.obj as a folder, and the third lies in a folder that
    // was never created.
    struct Case {
        const char* what;
        std::string geometryInclude;
    };
    // clang-format off
    const Case cases[] = {
        {"refused before writing: a folder", dir_.Path().string()},
        {"failing while writing: a file where a folder should be", dir_.File("small.obj/small.inc")},
        {"failing while writing: a folder that is not there", dir_.File("gone/small.inc")},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform_.messages.clear();
        Form().Edit13.SetText(c.geometryInclude);
        Form().BitBtn2.Click();
        // Asserted before messages[0] is read. Exactly one box is expected, whether the export is
        // refused early or breaks off halfway.
        ASSERT_EQ(platform_.messages.size(), 1u) << Describe(platform_.MessageTexts());
        EXPECT_EQ(platform_.messages[0].kind, MessageKind::Error);
        ExpectAsLoaded(Form().Model, before);
        // The window has to return to Ready, or the next case could not start its own Finish.
        EXPECT_EQ(Form().State(), WorkflowState::Ready);
        // This holds for the cases that fail while writing too: outputs already produced when the
        // bad name is reached must not stay behind.
        for (const char* name : kOutputs) EXPECT_FALSE(fs::exists(dir_.File(name))) << name;
    }
    // After three failures the same window, given its old name back, still exports, and its model
    // is still the edited one.
    Form().Edit13.SetText(goodName);
    Form().BitBtn2.Click();
    EXPECT_EQ(Form().RichEdit1.Lines().back().text, "Done. Thanks for using Kestrin.");
    ExpectAsLoaded(Form().Model, before);
}

TEST_F(EditLoopTest, LoadingAgainStartsOverWithTheFileAsItIs) {
    Load();
    // Copied before the edits, as the reference for what a fresh read of the same file gives.
    const std::vector<MaterialRecord> asRead = Form().Model.MaterialList;
    EditEverything();
    ASSERT_NE(Form().Model.MaterialList, asRead);
    Form().BitBtn2.Click();
    ASSERT_EQ(Form().RichEdit1.Lines().back().text, "Done. Thanks for using Kestrin.");
    // The same bytes under a second name: the materials should equal asRead, while the path and
    // the output names derived from it should change.
    WriteFile(dir_.File("other.obj"), ReadFile(ObjPath()));

    // No question: loading replaces the model.
    platform_.messages.clear();
    platform_.openAnswers.push_back(dir_.File("other.obj"));
    Form().BitBtn3.Click();
    EXPECT_TRUE(platform_.messages.empty()) << Describe(platform_.MessageTexts());
    ASSERT_EQ(Form().State(), WorkflowState::Ready);
    EXPECT_EQ(Form().Edit1.Text(), dir_.File("other.obj"));
    EXPECT_EQ(Form().Edit2.Text(), dir_.File("other.pov"));
    // EditEverything had picked index 1, so 0 shows that the selection was reset along with the
    // materials.
    EXPECT_EQ(Form().ComboBox1.ItemIndex(), 0);
    EXPECT_EQ(Form().Model.MaterialList, asRead) << "the materials as the library has them";
    // Index 1 is the second line of the log. Had the log been kept, a line from before this load
    // would stand there, so this also shows that loading starts a new one.
    EXPECT_EQ(Form().RichEdit1.Texts().at(1), "Opening object file " + dir_.File("other.obj"));
    // The window's options are the user's, not the model's: they stay.
    EXPECT_EQ(Form().Edit4.Text(), "2.5");
    EXPECT_EQ(Form().Lights.LightCount(), 1);
}

TEST(RecentModelsTest, NewestFirstEachFileOnceAtMostEight) {
    RecentModels recent;
    // Nine adds into eight places: model1 falls out, model9 is in front and model2 is at the back.
    for (int i = 1; i <= 9; ++i) recent.Add("/m/model" + std::to_string(i) + ".obj");
    ASSERT_EQ(recent.Items().size(), RecentModels::kCapacity);
    EXPECT_EQ(recent.Items().front(), "/m/model9.obj");
    EXPECT_EQ(recent.Items().back(), "/m/model2.obj") << "the oldest went";

    recent.Add("/m/./model5.obj");  // the same file, spelled otherwise
    // The path is compared after resolving the dot, so model5 moves to the front and the size
    // stays the same. The new spelling replaces the old one, which the count of zero below
    // confirms.
    EXPECT_EQ(recent.Items().size(), RecentModels::kCapacity);
    EXPECT_EQ(recent.Items().front(), "/m/./model5.obj");
    EXPECT_EQ(std::count(recent.Items().begin(), recent.Items().end(), "/m/model5.obj"), 0);

    // The result tells whether an entry was there, hence true and then false for the same path.
    EXPECT_TRUE(recent.Remove("/m/model9.obj"));
    EXPECT_FALSE(recent.Remove("/m/model9.obj"));

    // Eleven strings go in. The empty one and the second /a.obj are dropped, which leaves nine,
    // and the capacity of eight then cuts /i.obj. The given order is kept, with the first as the
    // newest.
    recent.Assign(
        {"/a.obj", "", "/b.obj", "/a.obj", "/c.obj", "/d.obj", "/e.obj", "/f.obj", "/g.obj", "/h.obj", "/i.obj"});
    EXPECT_EQ(recent.Items(), (std::vector<std::string>{"/a.obj", "/b.obj", "/c.obj", "/d.obj", "/e.obj", "/f.obj",
                                                        "/g.obj", "/h.obj"}));
}

using RecentFormTest = FormTest;

TEST_F(RecentFormTest, LoadsAreListedAndAModelThatWentIsTakenOff) {
    EXPECT_FALSE(Form().RecentButton.Enabled()) << "nothing to list";
    Load();
    EXPECT_EQ(Form().RecentModelList(), std::vector<std::string>{ObjPath()});
    EXPECT_TRUE(Form().RecentButton.Enabled());
    int changes = 0;
    // Set after the first load, so that load is not counted and the numbers below start from zero.
    Form().OnRecentModelsChanged = [&] { ++changes; };

    WriteFile(dir_.File("other.obj"), ReadFile(ObjPath()));
    Form().OpenRecentModel(dir_.File("other.obj"));  // not listed, but a model: it loads
    EXPECT_EQ(Form().RecentModelList(), (std::vector<std::string>{dir_.File("other.obj"), ObjPath()}));
    EXPECT_EQ(changes, 1);

    // Gone before the list is shown: it is not shown.
    fs::remove(dir_.File("other.obj"));
    // Asking for the list to show is not a plain read: it drops files that no longer exist and
    // reports the change, which takes the counter from 1 to 2.
    EXPECT_EQ(Form().RecentModelsToShow(), std::vector<std::string>{ObjPath()});
    EXPECT_EQ(changes, 2);

    // Gone after it was shown: chosen, it is told and taken off; the loaded model stays.
    Form().SetRecentModels({dir_.File("gone.obj"), ObjPath()});
    platform_.messages.clear();
    // This file never existed. Unlike RecentModelsToShow, which drops such entries silently,
    // choosing one gives an error that names it.
    Form().OpenRecentModel(dir_.File("gone.obj"));
    ASSERT_EQ(platform_.messages.size(), 1u);
    EXPECT_EQ(platform_.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(Contains(platform_.messages[0].text, dir_.File("gone.obj"))) << platform_.messages[0].text;
    EXPECT_EQ(Form().RecentModelList(), std::vector<std::string>{ObjPath()});
    EXPECT_EQ(Form().State(), WorkflowState::Ready);
    // The loaded model is still other.obj although its file was removed above, as the window does
    // not need the file once it has been read.
    EXPECT_EQ(Form().Edit1.Text(), dir_.File("other.obj"));
}

TEST(NameMatchesFilterTest, PatternsOfEverySecondPartCaseBlind) {
    // A filter is a row of pairs, a description and then its patterns split by semicolons. So
    // *.jpg in first place is a description and matches nothing, while a.png is accepted through
    // the second pair. A pattern covers the whole ending: *.obj.gz takes man.obj.gz but not
    // man.gz.
    const struct {
        const char* name;
        const char* filter;
        bool matches;
        // clang-format off
    } cases[] = {
        {"/m/man.obj", "Wavefront OBJ file|*.obj", true},
        {"C:\\Poser\\MAN.OBJ", "Wavefront OBJ file|*.obj", true},
        {"/m/man.obj.bak", "Wavefront OBJ file|*.obj", false},
        {"/m/obj", "Wavefront OBJ file|*.obj", false},
        {"/m/man.obj.gz", "Wavefront OBJ file|*.obj;*.obz;*.obj.gz", true},
        {"/m/man.gz", "Wavefront OBJ file|*.obj;*.obz;*.obj.gz", false},
        {"/m/scene.pzz", "Poser scene|*.pz3;*.pzz", true},
        {"/m/man.obj", "Poser scene|*.pz3;*.pzz", false},
        {"/m/a.png", "Pictures|*.jpg|All|*", true},
        {"/m/a.jpg", "Pictures|*.jpg|All|*.tga", true},
        {"/m/a.jpg", "*.jpg|Description", false},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(NameMatchesFilter(c.name, c.filter), c.matches) << c.name << " " << c.filter;
}

using DropTest = FormTest;

TEST_F(DropTest, OneObjFileLoadsAnythingElseIsTold) {
    WriteFile(dir_.File("scene.pz3"), "version { number 4 }\n");
    WriteFile(dir_.File("notes.txt"), "");
    WriteFile(dir_.File("UPPER.OBJ"), ReadFile(ObjPath()));
    WriteFile(dir_.File("packed.obz"), Gzip(ReadFile(ObjPath())));
    const struct {
        const char* what;
        std::vector<std::string> files;
        const char* told;  // in the box; empty when it loads
        // clang-format off
    } cases[] = {
        {"two files", {ObjPath(), dir_.File("UPPER.OBJ")}, "one model at a time"},
        {"a Poser scene", {dir_.File("scene.pz3")}, "is a Poser scene"},
        {"a text file", {dir_.File("notes.txt")}, "is not a Wavefront OBJ file"},
        {"an OBJ file", {ObjPath()}, ""},
        {"an OBJ file in capitals, over the loaded model", {dir_.File("UPPER.OBJ")}, ""},
        {"a compressed OBJ file", {dir_.File("packed.obz")}, ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Read anew for each case. The refused drops come first, while no model is loaded, so for
        // them this is the text the box started with.
        const std::string loadedBefore = Form().Edit1.Text();
        platform_.messages.clear();
        Form().DropFiles(c.files);
        if (*c.told == '\0') {
            EXPECT_TRUE(platform_.messages.empty()) << Describe(platform_.MessageTexts());
            EXPECT_EQ(Form().State(), WorkflowState::Ready);
            EXPECT_EQ(Form().Edit1.Text(), c.files[0]);
            EXPECT_EQ(Form().RecentModelList().front(), c.files[0]);
            continue;
        }
        ASSERT_EQ(platform_.messages.size(), 1u);
        EXPECT_TRUE(Contains(platform_.messages[0].text, c.told)) << platform_.messages[0].text;
        // With a single file the box must name it. For two files just the reason is checked.
        if (c.files.size() == 1) {
            EXPECT_TRUE(Contains(platform_.messages[0].text, c.files[0]));
        }
        EXPECT_EQ(Form().Edit1.Text(), loadedBefore) << "nothing loaded";
    }
}

// While a load or an export runs, a drop or a recent model waits for nothing: it is refused.
TEST_F(DropTest, NothingLoadsWhileTheExportRuns) {
    Load();
    WriteFile(dir_.File("other.obj"), ReadFile(ObjPath()));
    bool acted = false;
    // The platform calls this while the form waits for running work, possibly many times and in
    // other states. The flag lets the body run once, during Writing, and is set before the drop so
    // that a further call returns at once.
    platform_.whilePending = [&] {
        if (Form().State() != WorkflowState::Writing || acted) return;
        acted = true;
        EXPECT_FALSE(Form().CanLoad());
        EXPECT_FALSE(Form().BitBtn3.Enabled());
        EXPECT_FALSE(Form().RecentButton.Enabled());
        // Neither call may queue its file for later, which is why Edit1 is checked after the
        // export has ended.
        Form().DropFiles({dir_.File("other.obj")});
        Form().OpenRecentModel(dir_.File("other.obj"));
    };
    Finish();
    // Without this the test would pass if the hook never met the Writing state and no check inside
    // it ran.
    ASSERT_TRUE(acted);
    EXPECT_EQ(Form().Edit1.Text(), ObjPath());
    EXPECT_EQ(Form().RichEdit1.Lines().back().text, "Done. Thanks for using Kestrin.");
}

}  // namespace
}  // namespace kestrin::test

namespace kestrin::test {
namespace {

using OwnFilesTest = EditLoopTest;

// The files a Finish of this window wrote are replaced without a question while nobody else has
// touched them, and so is any file holding the bytes this Finish writes, whoever wrote it; a file
// that would change is asked about as always.
TEST_F(OwnFilesTest, OnlyFilesThatWouldChangeAreAskedAbout) {
    const struct {
        const char* what;
        // Runs between the two exports and changes files or the window, so it sees the outputs of
        // the first one.
        std::function<void()> meanwhile;
        std::vector<std::string> asked;  // the outputs asked about, in order
        // clang-format off
    } cases[] = {
        {"nobody touched them", [] {}, {}},
        {"another program rewrote one", [this] { WriteFile(dir_.File("small.inc"), "theirs"); }, {"small.inc"}},
        {"another file of the same bytes put in its place", [this] {
             // The rename puts a different file under the old name with equal content, so what
             // counts is the bytes and not which file it is.
             WriteFile(dir_.File("copy.inc"), ReadFile(dir_.File("small_mat.inc")));
             fs::rename(dir_.File("copy.inc"), dir_.File("small_mat.inc"));
         }, {}},
        {"one touched", [this] {
             const fs::path udo = dir_.File("small.udo");
             // Moves the time back an hour and leaves the content alone: a changed time by itself
             // is no reason to ask.
             fs::last_write_time(udo, fs::last_write_time(udo) - std::chrono::hours(1));
         }, {}},
        {"one touched and changed", [this] {
             const fs::path udo = dir_.File("small.udo");
             // One added space is enough for a question, since the file no longer holds what the
             // export would write.
             WriteFile(udo, ReadFile(udo) + " ");
         }, {"small.udo"}},
        {"a new window", [this] { form_ = std::make_unique<TForm1>(platform_); Load(); }, {}},
        {"a new window whose camera turns", [this] {
             form_ = std::make_unique<TForm1>(platform_);
             Load();
             // The new window has no record of the earlier export, so the contents decide. The
             // camera goes into small.pov and the other three files come out the same.
             Form().Edit18.SetText("10");
         }, {"small.pov"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with a window that has written nothing and a folder without outputs, so
        // the first Finish has nothing to replace.
        form_ = std::make_unique<TForm1>(platform_);
        for (const char* name : kOutputs) fs::remove(dir_.File(name));
        Load();
        Finish();
        c.meanwhile();
        platform_.messages.clear();
        // Yes to each question, so every file asked about is told.
        platform_.messageAnswers.assign(8, MessageResult::Yes);
        // With no lights, Finish queues one more Yes for the question about that, on top of the
        // eight, which are more than the four outputs can use up.
        Finish();
        std::vector<std::string> asked;
        for (const std::string& text : platform_.MessageTexts()) {
            // The question about missing lights lands in the same list and is skipped here.
            if (text.find("already exists") == std::string::npos) continue;
            // The path starts at character 5 and ends before " already". If that word is found at
            // 25, the length is 25 - 5 = 20. The folder is then cut off, so the name can be
            // compared with the table.
            asked.push_back(fs::path(text.substr(5, text.find(" already") - 5)).filename().string());
        }
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(Form().RichEdit1.Lines().back().text, "Done. Thanks for using Kestrin.");
        // Answers left over would otherwise be used up by the first Finish of the next case.
        platform_.messageAnswers.clear();
    }
}

// Each Finish tells its own export below a rule and the time, the texture list included.
TEST_F(OwnFilesTest, EachFinishHasItsOwnSectionOfTheLog) {
    Load();
    const std::string texture = Form().Model.MaterialList[1].TextureFile;
    // An empty name would match blank log lines and make the count below meaningless.
    ASSERT_FALSE(texture.empty());
    Finish();
    Finish();
    const std::vector<LoggedLine>& lines = Form().RichEdit1.Lines();
    std::vector<std::size_t> sections;
    int listed = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].text == texture) ++listed;
        // The second condition keeps lines[i + 1] inside the list when the log ends with a rule. A
        // rule that is not followed by the finish line is not counted either.
        if (lines[i].text != kSeparatorLine || i + 1 == lines.size()) continue;
        const std::string& next = lines[i + 1].text;
        if (next.rfind("Finish at ", 0) != 0) continue;
        sections.push_back(i);
        // Ten characters of text and eight of time make 18. The length is asserted first because
        // the positions 10 to 17 are read next: digits in pairs, with colons at 12 and 15.
        ASSERT_EQ(next.size(), std::string("Finish at 12:34:56").size()) << next;
        for (const std::size_t at : {10u, 11u, 13u, 14u, 16u, 17u}) EXPECT_TRUE(std::isdigit(next[at])) << next;
        EXPECT_EQ(next[12], ':');
        EXPECT_EQ(next[15], ':');
    }
    EXPECT_EQ(sections.size(), 2u);
    EXPECT_EQ(listed, 2) << "the second export lists the texture again";
}

using SceneDropTest = FormTest;

// A Poser scene dropped on a loaded model gives it the scene's camera and lights, as both Import...
// buttons do, in one step to undo; without a model the box says what to do first.
TEST_F(SceneDropTest, APoserSceneImportsItsCameraAndLightsIntoTheLoadedModel) {
    const std::string scene = dir_.File("both.pz3");
    // Two scene fixtures joined into one file, so that a single drop brings both a camera and
    // lights.
    WriteFile(scene, ReadFile(TestDataPath("form/camera.pz3")) + ReadFile(TestDataPath("form/lights.pz3")));
    Form().DropFiles({scene});
    ASSERT_EQ(platform_.messages.size(), 1u);
    EXPECT_TRUE(Contains(platform_.messages[0].text, "load a model first")) << platform_.messages[0].text;
    EXPECT_EQ(Form().Lights.LightCount(), 0);

    Load();
    platform_.messages.clear();
    // Read after the load, so the change seen below comes from the import and not from loading the
    // model.
    const std::string cameraX = Form().Edit15.Text();
    Form().DropFiles({scene});
    EXPECT_TRUE(platform_.messages.empty()) << Describe(platform_.MessageTexts());
    EXPECT_EQ(Form().Lights.LightCount(), 2);
    EXPECT_NE(Form().Edit15.Text(), cameraX);
    EXPECT_EQ(Form().Label48.Caption(), Form().CameraName);
    const std::vector<std::string> texts = Form().RichEdit1.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Camera imported from " + scene), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "2 lights imported from " + scene), texts.end());
    EXPECT_TRUE(Form().HasUnwrittenEdits());

    // A single undo has to take back camera and lights together. That nothing is left to undo
    // afterwards proves they were one step.
    Form().UndoClick();
    EXPECT_EQ(Form().Lights.LightCount(), 0);
    EXPECT_EQ(Form().Edit15.Text(), cameraX);
    EXPECT_FALSE(Form().CanUndo());

    // A scene with neither is told, and changes nothing.
    WriteFile(dir_.File("empty.pz3"), "version { number 4 }\n");
    Form().DropFiles({dir_.File("empty.pz3")});
    // The list was empty after the import and has not been cleared since, so this one message
    // belongs to the empty scene.
    ASSERT_EQ(platform_.messages.size(), 1u);
    EXPECT_TRUE(Contains(platform_.messages[0].text, "nothing imported")) << platform_.messages[0].text;
    EXPECT_FALSE(Form().CanUndo());
}

}  // namespace
}  // namespace kestrin::test
