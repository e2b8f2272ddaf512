// Undo and redo over the user's changes on the pages, and the question before unwritten changes go.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "form_fixture.h"
#include "support/model_compare.h"
#include "support/test_support.h"

namespace kestrin::test {
namespace {

namespace fs = std::filesystem;

// What the pages hold, once the Materials and Lights pages are stored: enough to tell any edit.
struct PagesSeen {
    // The 27 edit boxes in the order Seen lists them, then three label captions, so a failure at
    // index 27 to 29 is a label. Edit1, the path of the loaded model, is not among them.
    std::vector<std::string> texts;
    // Check boxes at 0 to 14, the four option buttons at 15 to 18, and RadioButton7 at 19 only
    // while a light exists. Adding the first light therefore changes the length as well as the
    // values.
    std::vector<bool> checks;
    // Five sliders, then the chosen index of both combo boxes, then TrackBar5 while a light
    // exists: 7 entries without lights, 8 with them.
    std::vector<int> positions;
    std::vector<std::uint32_t> colors;
    // The items of ComboBox2 followed by the texture folders, in one run with nothing marking
    // where one ends and the other begins.
    std::vector<std::string> lists;
    std::vector<MaterialRecord> materials;
    std::vector<LightRecord> lights;
    // Compares member by member in order of declaration, which needs both record types to have an
    // equality of their own. It also gives the tests their != between two snapshots.
    friend bool operator==(const PagesSeen&, const PagesSeen&) = default;
};

// Part by part, so a failure says which page differs.
void ExpectSame(const PagesSeen& a, const PagesSeen& b) {
    EXPECT_EQ(a.texts, b.texts);
    EXPECT_EQ(a.checks, b.checks);
    EXPECT_EQ(a.positions, b.positions);
    EXPECT_EQ(a.colors, b.colors);
    EXPECT_EQ(a.lists, b.lists);
    // The records are compared inside EXPECT_TRUE, so a failure prints the short label and not two
    // whole lists of records.
    EXPECT_TRUE(a.materials == b.materials) << "the materials";
    EXPECT_TRUE(a.lights == b.lights) << "the lights";
}

// Adds the snapshot that these tests compare before an edit, after it, after undo and after redo.
// Anything Seen leaves out could be lost by an undo without a test noticing, so a new control that
// can be edited belongs in Seen as well.
class UndoTest : public FormTest {
protected:
    PagesSeen Seen() {
        // Leaving the page and coming back makes the window store what the Materials and Lights
        // pages show. Without it the records read below could lag behind the controls. It also
        // means each snapshot changes pages, so a page change must neither add a step nor drop the
        // redo, or the tests themselves would disturb the history.
        ChangePageAndBack();
        TForm1& form = Form();
        PagesSeen seen;
        for (const TEdit* box :
             {&form.Edit2,  &form.Edit13, &form.Edit12, &form.Edit11, &form.Edit4,  &form.Edit5,  &form.Edit6,
              &form.Edit7,  &form.Edit8,  &form.Edit9,  &form.Edit10, &form.Edit14, &form.Edit15, &form.Edit16,
              &form.Edit17, &form.Edit18, &form.Edit19, &form.Edit20, &form.Edit29, &form.Edit21, &form.Edit22,
              &form.Edit23, &form.Edit24, &form.Edit25, &form.Edit26, &form.Edit27, &form.Edit28}) {
            seen.texts.push_back(box->Text());
        }
        seen.texts.push_back(form.Label27.Caption());
        seen.texts.push_back(form.Label28.Caption());
        seen.texts.push_back(form.Label48.Caption());
        for (const TCheckBox* box :
             {&form.CheckBox1, &form.CheckBox2, &form.CheckBox3, &form.CheckBox4, &form.CheckBox5, &form.CheckBox6,
              &form.CheckBox7, &form.CheckBox8, &form.CheckBox9, &form.CheckBox10, &form.CheckBox11, &form.CheckBox12,
              &form.CheckBox13, &form.CheckBox14, &form.SkipUdoCheckBox}) {
            seen.checks.push_back(box->Checked());
        }
        for (const TRadioButton* button :
             {&form.RadioButton1, &form.RadioButton2, &form.RadioButton3, &form.RadioButton4}) {
            seen.checks.push_back(button->Checked());
        }
        for (const TTrackBar* bar :
             {&form.TrackBar1, &form.TrackBar2, &form.TrackBar3, &form.TrackBar4, &form.TrackBar6}) {
            seen.positions.push_back(bar->Position());
        }
        // The selection counts as state too: an undo has to bring back the material that was shown
        // and not just its values.
        seen.positions.push_back(form.ComboBox1.ItemIndex());
        seen.positions.push_back(form.ComboBox2.ItemIndex());
        for (const TPanel* panel : {&form.Panel1, &form.Panel3}) seen.colors.push_back(panel->Color());
        // The Lights page's buttons mean nothing while it shows no light.
        if (form.Lights.LightCount() > 0) {
            seen.checks.push_back(form.RadioButton7.Checked());
            seen.positions.push_back(form.TrackBar5.Position());
            seen.colors.push_back(form.Panel2.Color());
        }
        seen.lists = form.ComboBox2.Items();
        seen.lists.insert(seen.lists.end(), form.TextureFolders().begin(), form.TextureFolders().end());
        // Copied, not referenced, so later edits leave an earlier snapshot as it was.
        seen.materials = form.Model.MaterialList;
        // Lights are numbered from 1 to LightCount inclusive, and with no lights the loop adds
        // nothing.
        for (int number = 1; number <= form.Lights.LightCount(); ++number) {
            seen.lights.push_back(form.Lights.Light(number));
        }
        return seen;
    }

    void AddLight() { Form().BitBtn8.Click(); }
};

// Runs each row through the same cycle: load, optional setup, snapshot, edit, snapshot, undo,
// redo. A new kind of edit needs only a new row.
TEST_F(UndoTest, EveryKindOfEditIsUndoneAndRedoneWhole) {
    using Step = std::function<void()>;
    const struct {
        const char* what;
        // Brings the window to where the edit is possible, such as a light to delete. It may be
        // nullptr, which makes an empty function that must be tested before it is called.
        Step setup;
        // The change under test, which has to be undone by a single undo even when it makes
        // several calls. Typing "2" and then "2.5", or sliding to 40 and then 45, counts as one
        // step.
        Step edit;
        // clang-format off
    } cases[] = {
        {"a Geometry box typed into", nullptr, [this] { Form().Edit4.SetText("2"); Form().Edit4.SetText("2.5"); }},
        {"an output name", nullptr, [this] { Form().Edit2.SetText(dir_.File("other.pov")); }},
        {"a check box", nullptr, [this] { Form().CheckBox5.Click(); }},
        {"MegaPOV, which switches two boxes off", nullptr, [this] { Form().CheckBox8.Click(); }},
        {"an option button", nullptr, [this] { Form().RadioButton2.Click(); }},
        {"the Moray detail", nullptr, [this] { Form().RadioButton3.Click(); }},
        {"a material colour", nullptr, [this] { platform_.colorAnswers.push_back(0x123456u); Form().Panel3.Click(); }},
        {"a slider", nullptr, [this] { Form().TrackBar2.SetPosition(40); Form().TrackBar2.SetPosition(45); }},
        {"a texture map taken off", [this] { Form().ComboBox1.UserSelect(1); }, [this] { Form().CheckBox1.Click(); }},
        {"a texture map chosen", [this] { Form().CheckBox1.Click(); }, [this] { platform_.openAnswers.push_back(dir_.File("maps/cloth.png")); Form().BitBtn6.Click(); }},
        {"a material edited, then another shown", nullptr, [this] { Form().CheckBox7.Click(); Form().ComboBox1.UserSelect(1); }},
        {"the orthographic camera", nullptr, [this] { Form().CheckBox9.Click(); }},
        {"a camera box", nullptr, [this] { Form().Edit19.SetText("30"); }},
        {"a camera import", nullptr, [this] { platform_.openAnswers.push_back(TestDataPath("form/camera.pz3")); Form().BitBtn4.Click(); }},
        {"a light added", nullptr, [this] { AddLight(); }},
        {"a light deleted", [this] { AddLight(); AddLight(); }, [this] { Form().DeleteLightButton.Click(); }},
        {"the last light deleted", [this] { AddLight(); }, [this] { Form().DeleteLightButton.Click(); }},
        {"a light box typed into", [this] { AddLight(); }, [this] { Form().Edit22.SetText("-5"); }},
        {"a light's colour", [this] { AddLight(); }, [this] { platform_.colorAnswers.push_back(0x00FF00u); Form().Panel2.Click(); }},
        {"a light's type", [this] { AddLight(); }, [this] { Form().RadioButton8.Click(); }},
        {"a lights import", [this] { AddLight(); }, [this] { platform_.openAnswers.push_back(TestDataPath("form/lights.pz3")); Form().BitBtn7.Click(); }},
        {"Frame the model", nullptr, [this] { Form().FrameModelButton.Click(); }},
        {"Add studio lights", nullptr, [this] { Form().StudioLightsButton.Click(); }},
        {"a texture folder", nullptr, [this] { platform_.folderAnswers.push_back(dir_.File("maps")); Form().TextureFolderAddButton.Click(); }},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each row, so no history carries over. The platform stays the same, so
        // answers that a row queues and does not use up would reach the next one.
        form_ = std::make_unique<TForm1>(platform_);
        Load();
        if (c.setup) c.setup();
        const PagesSeen before = Seen();
        // Read after setup and before the edit, because setup may leave steps of its own: adding a
        // light does, showing another material does not.
        const bool couldUndo = Form().CanUndo();
        const bool unwritten = Form().HasUnwrittenEdits();
        c.edit();
        EXPECT_TRUE(Form().CanUndo());
        const PagesSeen after = Seen();
        // Guards the row itself: if the edit changed nothing that Seen records, the undo and redo
        // comparisons below would pass without proving anything.
        ASSERT_NE(after, before) << "the edit changes something";

        // Taken before the undo, since the redo must bring back this state along with the
        // contents.
        const bool unwrittenAfter = Form().HasUnwrittenEdits();
        Form().UndoClick();
        // One undo must restore everything. Had the slider's two moves been two steps, this would
        // find 45 turned back to 40 and fail.
        ExpectSame(Seen(), before);
        // Catches a surplus step that changes nothing visible. It can do so only in rows whose
        // setup left no step, as the answer is true either way in the others.
        EXPECT_EQ(Form().CanUndo(), couldUndo) << "one step";
        EXPECT_EQ(Form().HasUnwrittenEdits(), unwritten);
        ASSERT_TRUE(Form().CanRedo());
        Form().RedoClick();
        ExpectSame(Seen(), after);
        EXPECT_FALSE(Form().CanRedo());
        EXPECT_EQ(Form().HasUnwrittenEdits(), unwrittenAfter);
        // The count belongs to the shared platform, so it covers the rows run so far: a box nobody
        // answered fails its own row and the ones after it.
        EXPECT_TRUE(platform_.unansweredBoxes == 0) << Describe(platform_.MessageTexts());
    }
}

// Three edits make three steps: one undo returns to the state after two of them, and two more
// return to the loaded state.
TEST_F(UndoTest, StepsGoBackInOrderAndANewEditForgetsTheRedo) {
    Load();
    const PagesSeen loaded = Seen();
    Form().Edit4.SetText("2");
    Form().CheckBox4.Click();
    const PagesSeen both = Seen();
    Form().Edit5.SetText("3");
    Form().UndoClick();
    EXPECT_EQ(Seen(), both);
    Form().UndoClick();
    Form().UndoClick();
    EXPECT_EQ(Seen(), loaded);
    EXPECT_FALSE(Form().CanUndo());
    Form().UndoClick();  // nothing left: nothing happens
    EXPECT_EQ(Seen(), loaded);

    Form().RedoClick();
    EXPECT_EQ(Form().Edit4.Text(), "2");
    // Only the first of three steps has been redone here, so the check box and Edit5 still wait to
    // be redone. This edit drops both, and the box stays unchecked.
    Form().Edit6.SetText("4");
    EXPECT_FALSE(Form().CanRedo());
    EXPECT_FALSE(Form().CheckBox4.Checked());
}

// Changes to one box merge into one step, and a merged step that ends at its starting text is
// removed. Going to "12" and back to "1.0" must leave neither a step nor an unwritten change.
TEST_F(UndoTest, TypingBackToTheTextBeforeLeavesNoStep) {
    Load();
    Form().Edit4.SetText("12");
    Form().Edit4.SetText("1.0");
    EXPECT_FALSE(Form().CanUndo());
    EXPECT_FALSE(Form().HasUnwrittenEdits());
}

TEST_F(UndoTest, ShowingAnotherMaterialOrPageIsNoEdit) {
    Load();
    Form().ComboBox1.UserSelect(1);
    ChangePageAndBack();
    Form().ComboBox1.UserSelect(0);
    EXPECT_FALSE(Form().CanUndo());
    EXPECT_FALSE(Form().HasUnwrittenEdits());
}

// The model a load brings has no steps back into the one before; nor has a window without a model.
TEST_F(UndoTest, ALoadStartsWithoutStepsAndIdleHasNone) {
    // No model is loaded yet, so the click may change the box but must not be recorded.
    Form().CheckBox5.Click();
    EXPECT_FALSE(Form().CanUndo());
    Load();
    Form().CheckBox5.Click();
    ASSERT_TRUE(Form().CanUndo());
    int told = 0;
    // Set only after the first load and edit, so the count shows that the second load announced
    // the loss of the steps.
    Form().OnUndoChanged = [&] { ++told; };
    // The click above is unwritten, so the next load asks before it replaces the model.
    platform_.messageAnswers.push_back(MessageResult::Discard);
    Load();
    EXPECT_FALSE(Form().CanUndo());
    EXPECT_GT(told, 0);
}

// A Finish writes the edits: nothing is unwritten after it, and an undo after it is a change again.
TEST_F(UndoTest, AFinishWritesTheEditsAndAnUndoAfterItIsUnwritten) {
    Load();
    Form().Edit4.SetText("2");
    EXPECT_TRUE(Form().HasUnwrittenEdits());
    Finish();
    EXPECT_FALSE(Form().HasUnwrittenEdits());
    Form().UndoClick();
    EXPECT_TRUE(Form().HasUnwrittenEdits());
    Form().RedoClick();
    EXPECT_FALSE(Form().HasUnwrittenEdits());
}

class DiscardTest : public UndoTest {
protected:
    // Each way a model goes: it is replaced by other.obj, or the window closes.
    struct Way {
        const char* what;
        // Takes the fixture as an argument, so the actions capture nothing and one table serves
        // each test.
        std::function<void(DiscardTest&)> act;
        bool closes;
    };
    std::vector<Way> Ways() const {
        // clang-format off
        return {
            {"Load...", [](DiscardTest& t) { t.platform_.openAnswers = {t.dir_.File("other.obj")}; t.Form().BitBtn3.Click(); }, false},
            {"Recent", [](DiscardTest& t) { t.Form().OpenRecentModel(t.dir_.File("other.obj")); }, false},
            {"a drop", [](DiscardTest& t) { t.Form().DropFiles({t.dir_.File("other.obj")}); }, false},
            {"Close", [](DiscardTest& t) { t.Form().BitBtn1.Click(); }, true},
        };
        // clang-format on
    }
    // A copy of the same model under another name: it loads as well as the first, and only the
    // path in Edit1 tells them apart.
    void SetUp() override { WriteFile(dir_.File("other.obj"), ReadFile(ObjPath())); }
    // Starts each round as a first run: new window, no queued answers, no output. Leftover files
    // would make a later Finish ask about overwriting them, since a new window did not write them,
    // and would spoil the check that only Save writes. Removing a file that is not there is no
    // error. The dialogs are cleared after Load, so only later ones are counted.
    void Fresh() {
        form_ = std::make_unique<TForm1>(platform_);
        platform_.messages.clear();
        platform_.messageAnswers.clear();
        platform_.openAnswers.clear();
        for (const char* name : {"small.pov", "small.inc", "small_mat.inc", "small.udo"}) fs::remove(dir_.File(name));
        Load();
        platform_.fileDialogs.clear();
    }
    // One test for all the ways: closing leaves Edit1 as it was, and the others leave the window
    // open with the new path.
    bool Replaced() { return Form().Closed() || Form().Edit1.Text() == dir_.File("other.obj"); }
};

TEST_F(DiscardTest, WithoutEditsNothingAsks) {
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.what);
        Fresh();
        // Shown and left, and an edit undone: still nothing to lose.
        Form().ComboBox1.UserSelect(1);
        Form().CheckBox4.Click();
        Form().UndoClick();
        way.act(*this);
        EXPECT_TRUE(platform_.messages.empty()) << Describe(platform_.MessageTexts());
        EXPECT_TRUE(Replaced());
    }
}

// Four ways with three answers each make twelve rounds, each from a fresh window.
TEST_F(DiscardTest, EachWayAsksAndTheAnswerDecides) {
    for (const Way& way : Ways()) {
        for (const MessageResult answer : {MessageResult::Cancel, MessageResult::Discard, MessageResult::Save}) {
            SCOPED_TRACE(std::string(way.what) + (answer == MessageResult::Cancel    ? ", Cancel"
                                                  : answer == MessageResult::Discard ? ", Discard"
                                                                                     : ", Save"));
            Fresh();
            // A colour not yet stored into the material: the question counts it as well.
            ASSERT_TRUE(Form().PageControl1.UserSelectPage(Form().TabSheet3));
            platform_.colorAnswers.push_back(0x2040C0u);
            Form().Panel1.Click();
            // Save is "Finish", which asks about the missing lights.
            platform_.messageAnswers = {answer, MessageResult::Yes};
            way.act(*this);
            ASSERT_FALSE(platform_.messages.empty());
            EXPECT_EQ(platform_.messages[0].text, "Discard the changes to small.obj?");
            EXPECT_EQ(platform_.messages[0].buttons, MessageButtons::SaveDiscardCancel);
            if (answer == MessageResult::Cancel) {
                EXPECT_FALSE(Replaced());
                EXPECT_EQ(platform_.fileDialogs.size(), 0u) << "asked before the dialog";
                EXPECT_EQ(Form().Panel1.Color(), 0x2040C0u);
                EXPECT_TRUE(Form().HasUnwrittenEdits());
            } else {
                EXPECT_TRUE(Replaced());
            }
            // Holds both ways: Save must write the file, while Cancel and Discard must leave none
            // behind.
            EXPECT_EQ(fs::exists(dir_.File("small_mat.inc")), answer == MessageResult::Save);
            if (answer == MessageResult::Save) {
                // The byte 0xC0 of the chosen colour is 192, and 192 / 255 = 0.752941, so finding
                // this text shows that the pending colour was stored before the export.
                EXPECT_TRUE(Contains(ReadFile(dir_.File("small_mat.inc")), "0.752941")) << "the colour is written";
            }
            platform_.fileDialogs.clear();
        }
    }
}

// Save that does not write (Finish refused, or its question answered No) loses nothing either.
TEST_F(DiscardTest, ASaveThatWritesNothingKeepsTheModel) {
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.what);
        Fresh();
        Form().Edit4.SetText("2");
        platform_.messageAnswers = {MessageResult::Save, MessageResult::No};
        way.act(*this);
        // Exactly the discard question and the one Finish asks, which is answered No. A third
        // message would mean that the action went on after the save had failed.
        EXPECT_EQ(platform_.MessageTexts().size(), 2u) << Describe(platform_.MessageTexts());
        EXPECT_FALSE(Replaced());
        EXPECT_EQ(Form().Edit4.Text(), "2");
    }
}

// A load that fails keeps the model with its unwritten edits, its pages and the question.
TEST_F(DiscardTest, AFailedLoadKeepsTheEditsAndThePage) {
    Fresh();
    ASSERT_TRUE(Form().PageControl1.UserSelectPage(Form().TabSheet4));
    Form().Edit4.SetText("2");
    // The face names vertices 2 and 9 where the file has one, so reading fails after the user has
    // already agreed to discard.
    WriteFile(dir_.File("bad.obj"), "v 0 0 0\nf 1 2 9\n");
    platform_.messageAnswers = {MessageResult::Discard};
    Form().DropFiles({dir_.File("bad.obj")});
    ASSERT_EQ(platform_.messages.size(), 2u) << Describe(platform_.MessageTexts());
    EXPECT_EQ(platform_.messages[1].kind, MessageKind::Error);
    EXPECT_EQ(Form().State(), WorkflowState::Ready);
    EXPECT_EQ(Form().Edit1.Text(), ObjPath());
    EXPECT_EQ(Form().Label39.Caption(), "Loaded OBJ file: " + ObjPath());
    EXPECT_EQ(Form().Edit4.Text(), "2");
    // Another page than the one a load shows was chosen above, so a load that switches pages
    // before it has succeeded would be noticed here.
    EXPECT_EQ(Form().PageControl1.ActivePage(), &Form().TabSheet4);
    EXPECT_TRUE(Form().HasUnwrittenEdits());
    EXPECT_TRUE(Form().CanUndo());
}

// The log and its warnings are the loaded model's: a failed load adds its error, and the next
// Finish reports nothing of the file that failed.
TEST_F(DiscardTest, AFailedLoadKeepsTheLogAndItsWarnings) {
    Fresh();
    // A copy, because the log grows during the drop and is compared with its earlier self.
    const std::vector<LoggedLine> before = Form().RichEdit1.Lines();
    const std::vector<Warning> warnings = Form().RichEdit1.Warnings();
    // Names a material library that does not exist as well as a vertex out of range, so the failed
    // read has a warning of its own that could leak into the kept log.
    WriteFile(dir_.File("bad.obj"), "mtllib nowhere.mtl\nv 0 0 0\nusemtl a\nf 1 1 9\n");
    Form().DropFiles({dir_.File("bad.obj")});
    // Nothing was edited, so no discard question comes first and the error is the only message.
    ASSERT_EQ(platform_.messages.size(), 1u) << Describe(platform_.MessageTexts());
    EXPECT_EQ(Form().RichEdit1.Warnings(), warnings);
    const std::vector<LoggedLine>& lines = Form().RichEdit1.Lines();
    ASSERT_EQ(lines.size(), before.size() + 1);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), lines.begin()));
    EXPECT_EQ(lines.back().text, platform_.messages[0].text);
    EXPECT_EQ(lines.back().color, kInstructionRed);
    // Leaves only what Finish itself says for the loop below.
    platform_.messages.clear();
    Finish();
    for (const std::string& text : platform_.MessageTexts()) EXPECT_FALSE(Contains(text, "nowhere.mtl")) << text;
}

}  // namespace
}  // namespace kestrin::test
