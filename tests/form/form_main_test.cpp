/*
 * Drives a TForm1 through its public controls and checks the conversion workflow from idle,
 * through loading an OBJ file, to writing four output files. A scripted platform stands in for
 * dialogs, message boxes, beeps and message pumping: a test queues the answers first, clicks a
 * button, then reads the recorded requests and the window's state. ExpectIdle and ExpectReady pin
 * down the two resting states, so a test can end on one of them after a refusal, a failure or a
 * success. The last tests build their own platform and window to check closing during work and the
 * numeric locale, which is process-wide state that has to be put back afterwards.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "form/scripted_platform.h"
#include "form/tform1.h"
#include "form_fixture.h"
#include "support/test_support.h"

namespace kestrin::test {
namespace {

// Walks the pages in their control order and keeps the captions of the visible ones, so a
// comparison with a fixed list checks both which tabs show and in what order.
std::vector<std::string> VisibleTabs(const TForm1& form) {
    std::vector<std::string> tabs;
    for (const TTabSheet* page : form.PageControl1.Pages()) {
        if (page->TabVisible()) tabs.push_back(page->Caption());
    }
    return tabs;
}

// The two tabs that remain when no model is loaded. ExpectIdle compares the whole list, so an
// extra visible page fails it just as a missing one does.
const std::vector<std::string> kIdleTabs{"Main", "Help / About"};
// "Preview" and "Warnings" are left out on purpose: ExpectReady thereby also asserts that the
// small test model brings up neither of them.
const std::vector<std::string> kAllTabs{"Main",   "Output Files", "Materials", "Geometry",
                                        "Camera", "Lights",       "Moray",     "Help / About"};
// The preview's page comes last and shows only when there is a picture.
const std::vector<std::string> kPageOrder{"Main",   "Output Files", "Materials",    "Geometry", "Camera",
                                          "Lights", "Moray",        "Help / About", "Preview",  "Warnings"};

// Idle means a load is possible but an export is not: BitBtn3 starts the load and is enabled,
// while BitBtn2 starts the export and is disabled together with its step label. Tests call this
// after a cancelled or failed load to show that nothing half-loaded is left on display.
void ExpectIdle(const TForm1& form) {
    EXPECT_EQ(form.State(), WorkflowState::Idle);
    EXPECT_TRUE(form.BitBtn3.Enabled());
    EXPECT_FALSE(form.BitBtn2.Enabled());
    EXPECT_EQ(form.Label56.Caption(), "Ready for preprocess");
    EXPECT_TRUE(form.Label3.Enabled());
    EXPECT_FALSE(form.Label38.Enabled());
    EXPECT_EQ(VisibleTabs(form), kIdleTabs);
}

// Ready is the state with a model in memory. It is expected after a load, and equally after an
// export that succeeded, was declined or failed, because the model is kept for another try.
void ExpectReady(const TForm1& form) {
    EXPECT_EQ(form.State(), WorkflowState::Ready);
    EXPECT_TRUE(form.BitBtn3.Enabled()) << "another load starts over";
    EXPECT_TRUE(form.BitBtn2.Enabled());
    EXPECT_EQ(form.Label56.Caption(), "Ready for processing");
    EXPECT_TRUE(form.Label3.Enabled()) << "step 1 is not greyed while it can run";
    EXPECT_TRUE(form.Label38.Enabled());
    EXPECT_EQ(VisibleTabs(form), kAllTabs);
}

using MainPageTest = FormTest;

// Checks the window as constructed, before any click. Both the hidden and the visible pages are
// covered: ExpectIdle looks at the visible ones, and the order list below at the full set.
TEST_F(MainPageTest, StartsIdleOnTheMainPageWithTheDesignedTexts) {
    const TForm1& form = Form();
    ExpectIdle(form);
    EXPECT_EQ(form.PageControl1.ActivePage(), &form.TabSheet1);
    std::vector<std::string> order;
    // No visibility filter here, unlike VisibleTabs, so the order of pages that are hidden at the
    // start is checked as well.
    for (const TTabSheet* page : form.PageControl1.Pages()) order.push_back(page->Caption());
    EXPECT_EQ(order, kPageOrder);
    EXPECT_EQ(form.Label3.Caption(), "Step 1:  Select the input OBJ file:");
    EXPECT_EQ(form.Label39.Caption(), "No OBJ file loaded");
    EXPECT_EQ(form.Label38.Caption(), "Step 2: Change options and click finish:");
    EXPECT_FALSE(form.Edit1.Visible());
    EXPECT_TRUE(form.RichEdit1.Lines().empty());
    EXPECT_EQ(form.Label88.Caption(), "Maximum allowed number of lights is 100");
    EXPECT_FALSE(form.Label26.Caption().empty());
    // The label is compared with the value the form itself reads, so a new version number does not
    // break the test. The check before it rules out that both are merely empty.
    EXPECT_EQ(form.Label26.Caption(), form.ReadVersionString());
    EXPECT_EQ(form.LicenseCaption.Caption(), "License:");
    EXPECT_EQ(form.LicenseLabel.Caption(), "MIT License, Copyright (c) The Kestrin developers");
    EXPECT_EQ(form.Lights.LightCount(), 0);
    // Light numbers count from 1, so the current light is already 1 while the light count is still
    // 0.
    EXPECT_EQ(form.CurrentLight, 1);
    EXPECT_FALSE(form.MaterialShown);
}

// The captions are compared exactly, including double and trailing spaces such as in "Generate all
// polygons ", so tidying up a text in the form needs the same edit here.
TEST_F(MainPageTest, StartStateOfTheOptionPages) {
    const TForm1& form = Form();
    EXPECT_EQ(form.Label29.Caption(), "Choose the detail level for the output geometry in the  UDO file:");
    EXPECT_EQ(form.RadioButton3.Caption(), "Produce only a bounding box  for the entire geometry");
    EXPECT_EQ(form.RadioButton4.Caption(), "Generate all polygons ");
    EXPECT_TRUE(form.RadioButton4.Checked());
    EXPECT_TRUE(form.RadioButton1.Checked());
    EXPECT_FALSE(form.RadioButton2.Checked());
    EXPECT_EQ(form.GroupBox1.Caption(), "Bump Map ");
    EXPECT_EQ(form.Label21.Caption(), "Email: ");
    EXPECT_EQ(form.Label20.Caption(), "Web Page: ");

    // What the export reads from untouched pages is the designed defaults.
    const ExportSettings settings = form.CurrentExportSettings();
    // Scale and translation are held as the text of their boxes, not as parsed numbers, hence the
    // comparison with "1.0" rather than 1.0.
    EXPECT_EQ(settings.ScaleX, "1.0");
    EXPECT_EQ(settings.TranslateZ, "0.0");
    EXPECT_TRUE(settings.SmoothTriangles);
    EXPECT_FALSE(settings.UdoBoundingBoxOnly);
    EXPECT_FALSE(settings.MegaPovHeader || settings.AxisIcon || settings.Sky || settings.Ground);
    // Ties the defaults of the CameraSettings type to the start texts of the camera boxes:
    // changing one without the other fails here.
    EXPECT_EQ(settings.Camera, CameraSettings{});
}

// No answer is queued in openAnswers, which the scripted dialog treats as the user cancelling. The
// request is still recorded, so its filter and start name can be checked.
TEST_F(MainPageTest, CancellingTheOpenDialogChangesNothing) {
    Form().RichEdit1.AppendLine("earlier text");
    Form().BitBtn3.Click();
    ASSERT_EQ(platform_.fileDialogs.size(), 1u);
    EXPECT_EQ(platform_.fileDialogs[0].request.filter, "Wavefront OBJ file|*.obj;*.obz;*.obj.gz");
    EXPECT_EQ(platform_.fileDialogs[0].request.fileName, "");
    // A load that goes ahead clears the log, so the surviving line shows that cancelling returns
    // before that point.
    EXPECT_EQ(Form().RichEdit1.Texts(), std::vector<std::string>{"earlier text"});
    EXPECT_EQ(Form().Edit2.Text(), "");
    EXPECT_EQ(Form().Label39.Caption(), "No OBJ file loaded");
    ExpectIdle(Form());
}

// The dialog returns a path where no file exists. In contrast to a cancelled dialog the log is
// restarted, and its only line repeats the text of the message box.
TEST_F(MainPageTest, AMissingFileShowsTheErrorAndClaimsNoModel) {
    Form().RichEdit1.AppendLine("earlier text");
    const std::string missing = dir_.File("gone.obj");
    platform_.openAnswers.push_back(missing);
    Form().BitBtn3.Click();
    // The earlier text is gone; the log holds what the box says.
    ASSERT_EQ(Form().RichEdit1.Texts(), std::vector<std::string>{"Input OBJ file does not exist."});
    // The ASSERT on the texts has already established that there is exactly one line, so index 0
    // is valid here.
    EXPECT_EQ(Form().RichEdit1.Lines()[0].color, kInstructionRed);
    // Nothing was loaded, and neither the label nor the names say otherwise.
    EXPECT_EQ(Form().Edit1.Text(), "");
    // Edit1 holds the input name and Edit2 the scene name derived from it. Both have to stay
    // empty, since the names are only filled in for a file that was really loaded.
    EXPECT_EQ(Form().Edit2.Text(), "");
    EXPECT_EQ(Form().Label39.Caption(), "No OBJ file loaded");
    ASSERT_EQ(platform_.messages.size(), 1u);
    EXPECT_EQ(platform_.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(platform_.messages[0].text, "Input OBJ file does not exist.");
    EXPECT_EQ(platform_.messages[0].buttons, MessageButtons::Ok);
    ExpectIdle(Form());
}

// What a file manager's "Open with" does: step 1 without the dialog, then as after "Load...".
TEST_F(MainPageTest, AModelHandedToTheWindowLoadsWithoutTheDialog) {
    // LoadModelFile takes the path directly, so no dialog answer is queued, and the check that
    // follows confirms that no dialog was opened.
    Form().LoadModelFile(ObjPath());
    EXPECT_TRUE(platform_.fileDialogs.empty());
    EXPECT_TRUE(platform_.messages.empty()) << Describe(platform_.MessageTexts());
    EXPECT_EQ(Form().Edit1.Text(), ObjPath());
    EXPECT_EQ(Form().Edit2.Text(), dir_.File("small.pov"));
    ExpectReady(Form());
    // A file that is not there replaces nothing: the model and its names stay.
    Form().LoadModelFile(dir_.File("other.obj"));
    // The message list was empty before this second call and is not cleared in between, so one
    // entry means that exactly this call reported the error.
    EXPECT_EQ(platform_.MessageTexts(), std::vector<std::string>{"Input OBJ file does not exist."});
    EXPECT_EQ(Form().Edit1.Text(), ObjPath());
    EXPECT_EQ(Form().Edit2.Text(), dir_.File("small.pov"));
    EXPECT_EQ(Form().Label39.Caption(), "Loaded OBJ file: " + ObjPath());
    // The two materials of the first model are still listed, and its faces are still in memory:
    // the existence check runs before the old model is dropped.
    EXPECT_EQ(Form().ComboBox1.Items().size(), 2u);
    EXPECT_FALSE(Form().Model.FaceList.empty());
    ExpectReady(Form());
}

// The same call on a window without a model: with nothing to keep, the window stays idle instead
// of ready.
TEST_F(MainPageTest, AMissingModelHandedToTheWindowIsTheUsualError) {
    Form().LoadModelFile(dir_.File("gone.obj"));
    EXPECT_EQ(platform_.MessageTexts(), std::vector<std::string>{"Input OBJ file does not exist."});
    ExpectIdle(Form());
}

// DeriveOutputNames works on the string alone, so the paths need not exist and both slash styles
// can be tested on one system. The last extension after the last separator is removed and the four
// endings are appended: "/m/man.v2.obj" becomes "/m/man.v2", which gives "/m/man.v2_mat.inc". A
// ".gz" is taken off first, and an ".obj" under it goes too.
TEST(OutputNamesTest, ExtensionIsReplacedOrAppended) {
    struct Case {
        const char* obj;
        const char* pov;
        const char* inc;
        const char* mat;
        const char* udo;
    };
    // clang-format off
    const Case cases[] = {
        {"C:\\models\\man.obj", "C:\\models\\man.pov", "C:\\models\\man.inc", "C:\\models\\man_mat.inc",
         "C:\\models\\man.udo"},
        {"C:\\m\\man", "C:\\m\\man.pov", "C:\\m\\man.inc", "C:\\m\\man_mat.inc", "C:\\m\\man.udo"},
        {"/home/u/figure.OBJ", "/home/u/figure.pov", "/home/u/figure.inc", "/home/u/figure_mat.inc",
         "/home/u/figure.udo"},
        // Only the last extension goes, and a dot in a folder name is no extension.
        {"/m/man.v2.obj", "/m/man.v2.pov", "/m/man.v2.inc", "/m/man.v2_mat.inc", "/m/man.v2.udo"},
        {"/m.d/man", "/m.d/man.pov", "/m.d/man.inc", "/m.d/man_mat.inc", "/m.d/man.udo"},
        {"D:man", "D:man.pov", "D:man.inc", "D:man_mat.inc", "D:man.udo"},
        {"man.obj", "man.pov", "man.inc", "man_mat.inc", "man.udo"},
        // Poser's compressed model, and a gzip-compressed OBJ file whose ".gz" goes too.
        {"/m/man.obz", "/m/man.pov", "/m/man.inc", "/m/man_mat.inc", "/m/man.udo"},
        {"/m/man.obj.gz", "/m/man.pov", "/m/man.inc", "/m/man_mat.inc", "/m/man.udo"},
        {"C:\\m\\man.OBJ.GZ", "C:\\m\\man.pov", "C:\\m\\man.inc", "C:\\m\\man_mat.inc", "C:\\m\\man.udo"},
        {"/m/man.gz", "/m/man.pov", "/m/man.inc", "/m/man_mat.inc", "/m/man.udo"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const OutputFileNames names = DeriveOutputNames(c.obj);
        // The input name comes back exactly as given, with its extension and letter case, because
        // only the outputs are derived.
        EXPECT_EQ(names.obj, c.obj);
        EXPECT_EQ(names.pov, c.pov) << c.obj;
        EXPECT_EQ(names.geometryInclude, c.inc) << c.obj;
        EXPECT_EQ(names.materialInclude, c.mat) << c.obj;
        EXPECT_EQ(names.udo, c.udo) << c.obj;
    }
}

// The plain successful load, checked in the places it touches: the output names, the material list
// with its first entry selected and shown, the beep and the log.
TEST_F(MainPageTest, LoadShowsAllPagesAndListsTheMaterials) {
    Load();
    ExpectReady(Form());
    EXPECT_EQ(Form().Edit13.Text(), dir_.File("small.inc"));
    EXPECT_EQ(Form().Edit12.Text(), dir_.File("small_mat.inc"));
    EXPECT_EQ(Form().Edit11.Text(), dir_.File("small.udo"));
    EXPECT_EQ(Form().Label39.Caption(), "Loaded OBJ file: " + ObjPath());
    EXPECT_EQ(Form().ComboBox1.Items(), (std::vector<std::string>{"Skin", "Cloth"}));
    EXPECT_EQ(Form().ComboBox1.ItemIndex(), 0);
    EXPECT_TRUE(Form().MaterialShown);
    EXPECT_EQ(platform_.beeps, 1);
    // A lower bound only: the load has to pump messages while it works, but how often is left
    // open.
    EXPECT_GE(platform_.pendingMessageCalls, 1);
    // The path is announced in the second log line. Using at() turns a log that is too short into
    // an exception rather than an invalid read.
    EXPECT_EQ(Form().RichEdit1.Texts().at(1), "Opening object file " + ObjPath());
}

// Two questions can stand between "Finish" and the export, and their order matters: the one about
// missing lights comes first, and No to it ends the attempt without the other being asked.
TEST_F(MainPageTest, NoAnswerToTheNoLightsPromptStopsBeforeAnyOverwriteQuestion) {
    Load();
    // Putting a scene file in place makes the overwrite question due, so its absence after No
    // really shows that the attempt stopped early.
    WriteFile(Form().Edit2.Text(), "old scene");
    platform_.messageAnswers = {MessageResult::No};
    Form().BitBtn2.Click();
    ASSERT_EQ(platform_.MessageTexts(), std::vector<std::string>{"There are no lights. Continue?"});
    EXPECT_EQ(platform_.messages[0].kind, MessageKind::Confirmation);
    EXPECT_EQ(platform_.messages[0].buttons, MessageButtons::StudioLightsYesNo);
    EXPECT_EQ(ReadFile(Form().Edit2.Text()), "old scene");
    ExpectReady(Form());

    // Yes goes on to the overwrite question.
    platform_.messages.clear();
    // The answers are used up in order: Yes goes to the lights prompt and No to the overwrite
    // question, so this attempt writes nothing either.
    platform_.messageAnswers = {MessageResult::Yes, MessageResult::No};
    Form().BitBtn2.Click();
    EXPECT_EQ(platform_.MessageTexts(),
              (std::vector<std::string>{"There are no lights. Continue?",
                                        "File " + Form().Edit2.Text() + " already exists. Overwrite?"}));
}

// With every output in place and no light, "Finish" would ask about each; a setting the export
// refuses is told first, alone, and the log ends on the same text in red. A box it names is shown
// on its page, marked and focused.
TEST_F(MainPageTest, RefusedSettingsAreToldBeforeAnyQuestionAndEndTheLog) {
    // One way to make the settings unacceptable. The message is only part of the full text, and
    // most cases leave the box null because the fault lies in a name or a combination rather than
    // in one number box.
    struct Case {
        const char* what;
        // Runs after the load, when the output names are filled in, so a case can overwrite them
        // or copy one into another.
        std::function<void(TForm1&)> change;
        std::string message;
        // A pointer to member rather than to a box, because the table is built once while the
        // window is replaced for each case.
        TEdit TForm1::*box = nullptr;
    };
    // "Import..." of the scene with one button, then the scene's name in one output box.
    const auto importScene = [&](auto button, auto box) {
        // The button and the box are captured by copy: they are parameters of importScene, which
        // has returned long before the change is run.
        return [this, button, box](TForm1& f) {
            // The dialog answer has to be queued before the click, since the import asks for its
            // file at once.
            platform_.openAnswers.push_back(dir_.File("studio.pz3"));
            (f.*button).Click();
            (f.*box).SetText(dir_.File("studio.pz3"));
        };
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"output = input", [&](TForm1& f) { f.Edit2.SetText(ObjPath()); }, "would overwrite the OBJ file"},
        {"output = the MTL file", [&](TForm1& f) { f.Edit11.SetText(dir_.File("small.mtl")); },
         "would overwrite the MTL file"},
        {"output = an image a material names", [&](TForm1& f) { f.Edit12.SetText(dir_.File("maps/./cloth.png")); },
         "the material include file would overwrite the image " + dir_.File("maps/cloth.png")},
        {"output = the scene the camera came from", importScene(&TForm1::BitBtn4, &TForm1::Edit13),
         "the geometry include file would overwrite the Poser scene " + dir_.File("studio.pz3")},
        {"output = the scene the lights came from", importScene(&TForm1::BitBtn7, &TForm1::Edit2),
         "the scene file would overwrite the Poser scene " + dir_.File("studio.pz3")},
        {"two outputs of one name", [](TForm1& f) { f.Edit11.SetText(f.Edit2.Text()); }, "are the same file"},
        {"an empty name", [](TForm1& f) { f.Edit13.SetText(""); }, "no name given for the geometry include file"},
        {"both headers", [](TForm1& f) { f.CheckBox8.Click(); f.CheckBox12.Click(); }, "exclude each other"},
        {"a scale box beyond the float range", [](TForm1& f) { f.Edit5.SetText("1e39"); }, "Scale Geometry y", &TForm1::Edit5},
        {"a scale that overflows a position", [](TForm1& f) { f.Edit4.SetText("1e38"); f.Edit8.SetText("1e3"); },
         "leaves the range of a 32-bit number"},
        {"a camera box of 1e300", [](TForm1& f) { f.Edit15.SetText("1e300"); }, "Camera X Position 1e300 is beyond", &TForm1::Edit15},
        {"a camera box that is no number", [](TForm1& f) { f.Edit19.SetText("45 deg"); },
         "Camera Elevation \"45 deg\" is not a number", &TForm1::Edit19},
        {"the camera scale", [](TForm1& f) { f.Edit29.SetText("1e39"); }, "Camera Scale \"1e39\"", &TForm1::Edit29},
        {"a scale box that is no number", [](TForm1& f) { f.Edit4.SetText("abc"); },
         "Scale Geometry x \"abc\" is not a number", &TForm1::Edit4},
        {"an offset box with a number and more", [](TForm1& f) { f.Edit7.SetText("2 cm"); },
         "Translate Geometry z \"2 cm\" is not a number", &TForm1::Edit7},
        {"an empty offset box", [](TForm1& f) { f.Edit9.SetText(""); }, "Translate Geometry y \"\" is not a number", &TForm1::Edit9},
        {"an empty camera box", [](TForm1& f) { f.Edit16.SetText(""); }, "Camera Y Position \"\" is not a number", &TForm1::Edit16},
        {"a camera box of two commas", [](TForm1& f) { f.Edit17.SetText("1,5,2"); },
         "Camera Z Position \"1,5,2\" is not a number", &TForm1::Edit17},
    };
    // clang-format on
    const std::string scene = ReadFile(TestDataPath("poser/studio_scene.pz3"));
    // Placed beside the model so that the import cases can both read it and name it as an output.
    // Its text is kept to prove at the end that it was not changed.
    WriteFile(dir_.File("studio.pz3"), scene);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each case, so that boxes, marks and imported scenes from the previous
        // case cannot cause the refusal.
        form_ = std::make_unique<TForm1>(platform_);
        platform_.messages.clear();
        platform_.messageAnswers.clear();
        Load();
        // Taken before the change is applied, so these remain the derived names even when the case
        // then alters a name box.
        const std::vector<std::string> outputs{Form().Edit2.Text(), Form().Edit13.Text(), Form().Edit12.Text(),
                                               Form().Edit11.Text()};
        // With every output present and no light created, both kinds of question would be due.
        // That makes a single message meaningful, and "old" shows later whether a file was
        // written.
        for (const std::string& output : outputs) WriteFile(output, "old");
        c.change(Form());
        int focused = 0;
        // Counts focus requests, since the test has no real input focus to look at. The hook
        // refers to a variable of this loop pass and is therefore removed again below, before the
        // pass ends.
        if (c.box != nullptr) (Form().*c.box).FocusRequested = [&] { ++focused; };
        // Enough consent to carry an export through: Yes for the lights prompt and All for the
        // overwriting. If a refusal failed to happen, the outputs would be replaced and the
        // comparison with "old" would notice.
        platform_.messageAnswers = {MessageResult::Yes, MessageResult::All, MessageResult::Yes};
        Form().BitBtn2.Click();
        if (c.box != nullptr) {
            const TEdit& box = Form().*c.box;
            // The refused box is compared by address, so a different box holding the same text
            // does not pass.
            EXPECT_EQ(Form().RefusedBox(), &box);
            EXPECT_TRUE(box.Marked());
            EXPECT_EQ(focused, 1);
            // The page follows from the message: texts with "Camera" belong to boxes on TabSheet7
            // and the others with a box to TabSheet4. "Camera Scale" thus goes to the camera page,
            // while "Scale Geometry y" goes to the other.
            const bool camera = Contains(c.message, "Camera");
            EXPECT_EQ(Form().PageControl1.ActivePage(), camera ? &Form().TabSheet7 : &Form().TabSheet4);
            (Form().*c.box).FocusRequested = nullptr;
        } else {
            EXPECT_EQ(Form().RefusedBox(), nullptr);
        }
        // One message in total means that the error was shown and no question was asked, before or
        // after it.
        ASSERT_EQ(platform_.messages.size(), 1u) << Describe(platform_.MessageTexts());
        EXPECT_EQ(platform_.messages[0].kind, MessageKind::Error);
        EXPECT_TRUE(Contains(platform_.messages[0].text, c.message)) << platform_.messages[0].text;
        const LoggedLine& last = Form().RichEdit1.Lines().back();
        EXPECT_EQ(last.text, platform_.messages[0].text);
        EXPECT_EQ(last.color, kInstructionRed);
        for (const std::string& output : outputs) EXPECT_EQ(ReadFile(output), "old") << output;
        // The inputs named as outputs in the first cases must keep their content as well: the
        // model, the image and the scene are compared in every case.
        EXPECT_EQ(ReadFile(ObjPath()), ReadFile(TestDataPath("form/small.obj")));
        EXPECT_EQ(ReadFile(dir_.File("maps/cloth.png")), "not read: the export only looks for it");
        EXPECT_EQ(ReadFile(dir_.File("studio.pz3")), scene);
        ExpectReady(Form());
    }
}

// Values of the other pages reach the same refusal through their records.
TEST_F(MainPageTest, HugeLightAndMaterialValuesAreRefusedNamingThem) {
    Load();
    // Creates a light. This also removes the prompt about missing lights, so the refusal is the
    // only message to expect.
    Form().BitBtn8.Click();
    Form().Edit21.SetText("1e300");
    // Leaves the page and returns before the export, so the value is taken from the light's record
    // and not just from the box that was typed into.
    ChangePageAndBack();
    Form().BitBtn2.Click();
    ASSERT_EQ(platform_.messages.size(), 1u) << Describe(platform_.MessageTexts());
    EXPECT_TRUE(Contains(platform_.messages[0].text, "light 1")) << platform_.messages[0].text;
    EXPECT_TRUE(Contains(platform_.messages[0].text, "X Position is beyond the range")) << platform_.messages[0].text;
    // No output existed beforehand, so a missing scene file shows that the refusal came before any
    // writing.
    EXPECT_FALSE(std::filesystem::exists(Form().Edit2.Text()));
    // The light's page and box, as for a box that holds no number.
    EXPECT_EQ(Form().PageControl1.ActivePage(), &Form().TabSheet8);
    EXPECT_EQ(Form().RefusedBox(), &Form().Edit21);
    EXPECT_TRUE(Form().Edit21.Marked());

    // Brings the light back into range first. Otherwise it could be refused again and the material
    // value would not be reached.
    Form().Edit21.SetText("1");
    // An ASSERT because the following edits are meant for the material page; continuing on another
    // page would make the later checks misleading.
    ASSERT_TRUE(Form().PageControl1.UserSelectPage(Form().TabSheet3));
    Form().CheckBox3.SetChecked(true);
    // 1e39 is a valid double but lies above the largest 32-bit float, which is about 3.4e38.
    Form().Edit10.SetText("1e39");
    ChangePageAndBack();
    platform_.messages.clear();
    Form().BitBtn2.Click();
    ASSERT_EQ(platform_.messages.size(), 1u) << Describe(platform_.MessageTexts());
    EXPECT_TRUE(Contains(platform_.messages[0].text, "Bump size is beyond the range")) << platform_.messages[0].text;
    EXPECT_EQ(Form().RichEdit1.Lines().back().text, platform_.messages[0].text);
    EXPECT_EQ(Form().PageControl1.ActivePage(), &Form().TabSheet3);
    EXPECT_EQ(Form().RefusedBox(), &Form().Edit10);
    EXPECT_TRUE(Form().Edit10.Marked());
    ExpectReady(Form());
}

// One run of the overwrite dialogue: the answers given, how many questions they lead to, and
// whether the outputs are replaced.
struct OverwriteCase {
    const char* name;
    // Used in the order of the questions. No and All end the asking, so the list can be shorter
    // than the four outputs.
    std::vector<MessageResult> answers;
    int questions;  // overwrite questions asked
    // A single flag for all four files, because the export either replaces every output or leaves
    // every one alone.
    bool written;
};

// Combines the window fixture with a case parameter, so the body below runs once for each entry of
// the table with a new window.
class OverwriteTest : public FormTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(OverwriteTest, AsksForEachExistingOutputUntilNoOrAll) {
    const OverwriteCase& c = GetParam();
    Load();
    Form().BitBtn8.Click();  // one light, so only overwrite questions are asked
    // The order is part of the expectation: scene, geometry include, material include, UDO.
    // Question i is compared with entry i.
    std::vector<std::string> outputs{Form().Edit2.Text(), Form().Edit13.Text(), Form().Edit12.Text(),
                                     Form().Edit11.Text()};
    for (const std::string& output : outputs) WriteFile(output, "old");
    platform_.messageAnswers.assign(c.answers.begin(), c.answers.end());
    // The load has already beeped, so only the difference from here on can be credited to the
    // questions.
    const int beepsBefore = platform_.beeps;

    Form().BitBtn2.Click();

    // The count has to hold before the loop, which indexes the messages up to it.
    ASSERT_EQ(static_cast<int>(platform_.messages.size()), c.questions) << Describe(platform_.MessageTexts());
    for (int i = 0; i < c.questions; ++i) {
        EXPECT_EQ(platform_.messages[i].text, "File " + outputs[i] + " already exists. Overwrite?");
        EXPECT_EQ(platform_.messages[i].buttons, MessageButtons::YesNoAll);
    }
    // At least one beep per question. It is not an exact count because a completed export beeps
    // once more.
    EXPECT_GE(platform_.beeps - beepsBefore, c.questions);
    // Writing starts only after the last answer. With Yes, Yes, No the first two files were
    // approved, yet they still read "old" like the others.
    for (const std::string& output : outputs) EXPECT_EQ(ReadFile(output) != "old", c.written) << output;
    // Written or not, the model stays for another "Finish".
    ExpectReady(Form());
}

// Short forms that keep the table of answer sequences readable.
constexpr MessageResult kYes = MessageResult::Yes;
constexpr MessageResult kNo = MessageResult::No;
constexpr MessageResult kAll = MessageResult::All;

// Covers both ends and the middle: All on the first question asks once and writes, Yes then All
// asks twice and writes, and No on the fourth question still discards three approvals.
INSTANTIATE_TEST_SUITE_P(Answers, OverwriteTest,
                         ::testing::Values(OverwriteCase{"YesToEach", {kYes, kYes, kYes, kYes}, 4, true},
                                           OverwriteCase{"AllFirst", {kAll}, 1, true},
                                           OverwriteCase{"YesThenAll", {kYes, kAll}, 2, true},
                                           OverwriteCase{"NoFirst", {kNo}, 1, false},
                                           OverwriteCase{"YesYesThenNo", {kYes, kYes, kNo}, 3, false},
                                           OverwriteCase{"NoOnTheLast", {kYes, kYes, kYes, kNo}, 4, false}),
                         [](const ::testing::TestParamInfo<OverwriteCase>& param) {
                             // The case name becomes the test's suffix, so it has to be unique and
                             // made of letters and digits; spaces are not allowed by GoogleTest.
                             return std::string(param.param.name);
                         });

TEST_F(MainPageTest, OnlyExistingOutputsAreAskedAbout) {
    Load();
    Form().BitBtn8.Click();
    // Only the third output exists, so the export must skip the question for the two before it and
    // the one after it.
    WriteFile(Form().Edit12.Text(), "old");
    platform_.messageAnswers = {MessageResult::Yes};
    Form().BitBtn2.Click();
    EXPECT_EQ(platform_.MessageTexts(),
              std::vector<std::string>{"File " + dir_.File("small_mat.inc") + " already exists. Overwrite?"});
    EXPECT_EQ(Form().State(), WorkflowState::Ready);
}

// A link is replaced itself, never written through: the question says where it leads and that the
// file there stays; one that leads out of its folder is refused before any question.
TEST_F(MainPageTest, AnOutputThatIsALinkIsAskedAboutWithWhereItLeadsOrRefused) {
    Load();
    // A light avoids the prompt about missing lights, leaving the question about the link as the
    // only one.
    Form().BitBtn8.Click();
    std::filesystem::create_directories(dir_.Path() / "old");
    WriteFile(dir_.File("old/small_mat.inc"), "an earlier version");
    const std::string link = Form().Edit12.Text();
    // A relative target is resolved from the folder of the link, so this one leads to the file
    // just written under "old" and stays inside the output folder.
    std::filesystem::create_symlink("old/small_mat.inc", link);
    platform_.messageAnswers = {MessageResult::Yes};
    Form().BitBtn2.Click();
    // The message shows the resolved path. The expectation is resolved the same way, because the
    // temporary folder may itself lie behind a link.
    const std::string leadsTo = std::filesystem::weakly_canonical(dir_.File("old/small_mat.inc")).string();
    EXPECT_EQ(platform_.MessageTexts(),
              std::vector<std::string>{"File " + link + " is a symbolic link to " + leadsTo +
                                       ". Replace the link with the new file? (" + leadsTo + " stays as it is)"});
    EXPECT_EQ(ReadFile(dir_.File("old/small_mat.inc")), "an earlier version");
    // The name now belongs to a regular file: the link was replaced and its former target kept its
    // text, as the line before checks.
    EXPECT_FALSE(std::filesystem::is_symlink(link));

    // A second temporary folder, so the next link leads outside the folder of the outputs.
    TempDir elsewhere;
    WriteFile(elsewhere.File("private"), "the user's own");
    // The first export has written this file, and creating a link fails when the name is taken.
    std::filesystem::remove(Form().Edit13.Text());
    std::filesystem::create_symlink(elsewhere.File("private"), Form().Edit13.Text());
    platform_.messages.clear();
    // The other outputs exist from the first export, so questions would be due. All is queued to
    // show that consent does not get past the refusal, which is the only message.
    platform_.messageAnswers = {MessageResult::All};
    Form().BitBtn2.Click();
    ASSERT_EQ(platform_.messages.size(), 1u) << Describe(platform_.MessageTexts());
    EXPECT_EQ(platform_.messages[0].kind, MessageKind::Error);
    EXPECT_NE(platform_.messages[0].text.find(Form().Edit13.Text() + ": is a symbolic link to " +
                                              std::filesystem::weakly_canonical(elsewhere.File("private")).string() +
                                              ", out of its folder"),
              std::string::npos)
        << platform_.messages[0].text;
    EXPECT_EQ(ReadFile(elsewhere.File("private")), "the user's own");
    ExpectReady(Form());
}

// After a complete export the window has to be as it was after the load: the same names, materials
// and model, so a second export needs no new load.
TEST_F(MainPageTest, FinishStaysReadyWithTheModelAndTheLogEndsWithTheThanks) {
    Load();
    Finish();
    ExpectReady(Form());
    EXPECT_EQ(Form().ComboBox1.Items(), (std::vector<std::string>{"Skin", "Cloth"}));
    EXPECT_EQ(Form().Label39.Caption(), "Loaded OBJ file: " + ObjPath());
    EXPECT_EQ(Form().Edit1.Text(), ObjPath());
    EXPECT_EQ(Form().Edit2.Text(), dir_.File("small.pov"));
    EXPECT_EQ(Form().Edit13.Text(), dir_.File("small.inc"));
    ASSERT_FALSE(Form().RichEdit1.Lines().empty());
    EXPECT_EQ(Form().RichEdit1.Lines().back().text, "Done. Thanks for using Kestrin.");
    EXPECT_EQ(Form().Model.MaterialList.size(), 2u);
    // Checks only that the files exist under their derived names; their content is not looked at
    // here.
    for (const char* name : {"small.pov", "small.inc", "small_mat.inc", "small.udo"}) {
        EXPECT_TRUE(std::filesystem::exists(dir_.File(name))) << name;
    }
}

// The window lists the materials once the reader is done, and beeps only once the export has
// written its last line, with the model still loaded for the next "Finish".
TEST_F(MainPageTest, TheWindowActsOnTheModelOnlyAroundTheCalls) {
    std::vector<std::string> duringLoad;
    // Called whenever the window pumps messages, which gives the test a look at the form in the
    // middle of a load.
    platform_.whilePending = [&] {
        // The export pumps messages too, and by then the materials are listed, so samples are
        // taken only in the loading state.
        if (Form().State() != WorkflowState::Loading) return;
        duringLoad.push_back(std::to_string(Form().ComboBox1.Items().size()) + " listed, " +
                             (Form().MaterialShown ? "shown" : "none shown"));
    };
    Load();
    // Without at least one sample the loop after it would pass without checking anything.
    ASSERT_FALSE(duringLoad.empty());
    for (const std::string& seen : duringLoad) EXPECT_EQ(seen, "0 listed, none shown");
    EXPECT_EQ(Form().ComboBox1.Items(), (std::vector<std::string>{"Skin", "Cloth"}));

    Form().BitBtn8.Click();  // a light: no question, so the only beep is the last one
    std::vector<std::string> heard;
    // Records the last log line, the label and the model at the moment of the beep, when they
    // would be too late to see after the click returns.
    platform_.whileBeeping = [&] {
        heard.push_back(Form().RichEdit1.Lines().back().text + " | " + Form().Label39.Caption() + " | " +
                        (Form().Model.FaceList.empty() ? "released" : "loaded"));
    };
    Form().BitBtn2.Click();
    // Comparing the whole list also fixes the number of beeps at one. The text shows that the
    // final log line precedes the beep and that the faces are still loaded at that time.
    EXPECT_EQ(heard, (std::vector<std::string>{"Done. Thanks for using Kestrin. | Loaded OBJ file: " + ObjPath() +
                                               " | loaded"}))
        << Describe(platform_.MessageTexts());
}

// "Step 1:" reads greyed exactly while "Load..." cannot run: during a load and during a Finish.
TEST_F(MainPageTest, StepOneIsGreyedOnlyWhileLoadCannotRun) {
    std::vector<std::string> mismatches;
    platform_.whilePending = [&] {
        // Compares the two flags with each other instead of with a fixed value, so the rule holds
        // at every pump, whatever state the window is in. The state's number is noted for the
        // failure text.
        if (Form().Label3.Enabled() != Form().BitBtn3.Enabled())
            mismatches.push_back(std::to_string(static_cast<int>(Form().State())));
    };
    Load();
    EXPECT_TRUE(Form().Label3.Enabled());
    Form().BitBtn8.Click();
    Form().BitBtn2.Click();
    EXPECT_EQ(Form().State(), WorkflowState::Ready);
    EXPECT_TRUE(Form().Label3.Enabled());
    // Shows that the comparison above was really run, since an empty list of mismatches would
    // otherwise prove nothing.
    EXPECT_GE(platform_.pendingMessageCalls, 2);
    EXPECT_TRUE(mismatches.empty()) << Describe(mismatches);
}

// Users of a decimal-comma locale type commas; the files get points, and the same files as typed
// with points.
TEST_F(MainPageTest, DecimalCommasInNumberBoxesReadAsPoints) {
    // Runs one full conversion with the given texts and moves the four outputs into a folder of
    // their own.
    auto convert = [&](const std::string& folder, const char* scale, const char* position, const char* light) {
        // Starts from the designed defaults again, so the second run differs from the first only
        // in the texts typed.
        form_ = std::make_unique<TForm1>(platform_);
        platform_.messages.clear();
        Load();
        Form().Edit4.SetText(scale);
        Form().Edit8.SetText(position);
        Form().Edit15.SetText(position);
        Form().BitBtn8.Click();  // Create New
        Form().Edit22.SetText(light);
        Finish();
        EXPECT_EQ(Form().RichEdit1.Lines().back().text, "Done. Thanks for using Kestrin.")
            << Describe(platform_.MessageTexts());
        // Both runs write to the same paths and are moved only afterwards. Any path inside the
        // files is therefore equal, and the second run finds no existing outputs to ask about.
        std::filesystem::create_directory(dir_.File(folder));
        for (const char* name : {"small.pov", "small.inc", "small_mat.inc", "small.udo"}) {
            std::filesystem::rename(dir_.File(name), dir_.File(folder + "/" + name));
        }
    };
    // Each pair is the same number in two spellings, for example "2.5" and "2,5" for the scale.
    convert("points", "2.5", "-1.25", "3.5");
    convert("commas", "2,5", "-1,25", "3,5");
    for (const char* name : {"small.pov", "small.inc", "small_mat.inc", "small.udo"}) {
        EXPECT_EQ(ReadFile(dir_.File(std::string("commas/") + name)),
                  ReadFile(dir_.File(std::string("points/") + name)))
            << name;
    }
    // Equal files could both be wrong in the same way, so the typed -1.25 is also looked for in
    // the scene, with a point as its separator.
    EXPECT_TRUE(Contains(ReadFile(dir_.File("commas/small.pov")), "translate <-1.25,")) << "the camera as typed";
}

TEST_F(MainPageTest, FinishRefusesAnObjFileThatHasGoneAway) {
    Load();
    Form().BitBtn8.Click();
    // Removed after the load, so the model is still in memory. The export checks for the input
    // file all the same, and it writes nothing when the file is gone.
    std::filesystem::remove(ObjPath());
    Form().BitBtn2.Click();
    EXPECT_EQ(platform_.MessageTexts(), std::vector<std::string>{"Input OBJ file does not exist."});
    EXPECT_FALSE(std::filesystem::exists(Form().Edit2.Text()));
    ExpectReady(Form());
}

TEST_F(MainPageTest, AFailedLoadShowsTheErrorReleasesTheModelAndReturnsToIdle) {
    // Copied into the test folder under another name, so the error can be recognised as belonging
    // to this file.
    WriteFile(dir_.File("bad.obj"), ReadFile(TestDataPath("form/bad_face.obj")));
    platform_.openAnswers.push_back(dir_.File("bad.obj"));
    Form().BitBtn3.Click();
    ASSERT_EQ(platform_.messages.size(), 1u);
    EXPECT_EQ(platform_.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(Contains(platform_.messages[0].text, "bad.obj")) << platform_.messages[0].text;
    // The message has to lead the user to the spot, so both the file name and the number of the
    // faulty line are required.
    EXPECT_TRUE(Contains(platform_.messages[0].text, "line 6")) << platform_.messages[0].text;
    ExpectIdle(Form());
    // The parts read before the error must not remain: an idle window with leftover vertices or
    // materials would contradict its own labels.
    EXPECT_TRUE(Form().Model.FaceList.empty());
    EXPECT_TRUE(Form().Model.VertexList.empty());
    EXPECT_TRUE(Form().ComboBox1.Items().empty());
    EXPECT_FALSE(Form().MaterialShown);

    // A good file loads after it.
    Load();
    ExpectReady(Form());
}

// In contrast to a failed load, a failed export leaves the model alone, and the same window can
// finish once the name is put right.
TEST_F(MainPageTest, AFailedExportShowsTheErrorAndKeepsTheModelForAnotherTry) {
    Load();
    Form().BitBtn8.Click();
    // A copy, not a reference, so a change to the model during the failed export would show in the
    // comparison.
    const std::vector<Vec3f> vertices = Form().Model.VertexList;
    const std::string goodName = Form().Edit13.Text();
    Form().Edit13.SetText(dir_.Path().string());  // a folder cannot be written
    Form().BitBtn2.Click();
    ASSERT_EQ(platform_.messages.size(), 1u);
    EXPECT_EQ(platform_.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(Contains(platform_.messages[0].text, dir_.Path().string())) << platform_.messages[0].text;
    ExpectReady(Form());
    EXPECT_EQ(Form().Model.VertexList, vertices);
    EXPECT_EQ(Form().ComboBox1.Items().size(), 2u);
    EXPECT_EQ(Form().Edit1.Text(), ObjPath());

    Form().Edit13.SetText(goodName);
    // The same light and the same model, with no new load in between; only the output name was
    // restored.
    Form().BitBtn2.Click();
    ExpectReady(Form());
    EXPECT_EQ(Form().RichEdit1.Lines().back().text, "Done. Thanks for using Kestrin.");
}

// The window pumps messages while it works; a close that arrives then waits for the work to end.
class ClosingPlatform : public ScriptedPlatform {
public:
    // Null until the test has built the window, because the window needs the platform first.
    // Pumping before that point just skips the close.
    TForm1* form = nullptr;
    void ProcessPendingMessages() override {
        ScriptedPlatform::ProcessPendingMessages();
        // Clicks close on the first pump only; from then on the request is pending and later pumps
        // must not repeat it.
        if (form != nullptr && !form->CloseRequested()) {
            form->BitBtn1.Click();
            // The click returns in the middle of the load. Closing right here would take the
            // window away from code that is still using it.
            EXPECT_FALSE(form->Closed()) << "closed while the load was still running";
        }
    }
};

TEST(CloseTest, CloseDuringALoadTakesEffectWhenTheLoadReturns) {
    TempDir dir;
    for (const char* name : {"small.obj", "small.mtl"}) {
        WriteFile(dir.File(name), ReadFile(TestDataPath(std::string("form/") + name)));
    }
    ClosingPlatform platform;
    TForm1 form(platform);
    int closedCalls = 0;
    form.OnClosed = [&] { ++closedCalls; };
    // Connected after construction and before the click, so the close request arrives while the
    // load is pumping messages.
    platform.form = &form;
    platform.openAnswers.push_back(dir.File("small.obj"));
    form.BitBtn3.Click();
    EXPECT_TRUE(form.Closed());
    // The request is made once and must be reported once, although more pumps may follow it.
    EXPECT_EQ(closedCalls, 1);
    EXPECT_EQ(form.ComboBox1.Items().size(), 2u) << "the load ran to its end";
}

// With no work in progress there is nothing to wait for, so the window is closed as soon as the
// click returns.
TEST(CloseTest, CloseWhileIdleClosesAtOnce) {
    ScriptedPlatform platform;
    TForm1 form(platform);
    form.BitBtn1.Click();
    EXPECT_TRUE(form.Closed());
}

// The first locale of these whose decimal separator is a comma, or empty.
std::string CommaLocale() {
    // Copied into a string because setlocale may reuse its buffer, and the loop below calls it
    // again.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    std::string found;
    for (const char* name :
         {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "de_DE", "fr_FR"}) {
        // A locale that is not installed gives null and leaves the current one in place. The null
        // test therefore comes first, or the separator of an earlier candidate would be examined.
        if (std::setlocale(LC_NUMERIC, name) != nullptr && std::localeconv()->decimal_point[0] == ',') {
            found = name;
            break;
        }
    }
    // Trying a locale switches the whole process to it, so the previous one is put back whether or
    // not a match was found.
    std::setlocale(LC_NUMERIC, saved.c_str());
    return found;
}

// Restores the process's numeric locale whatever a test does to it.
class NumericLocaleGuard {
public:
    // Asking with a null name only reads the current locale; the copy keeps it valid through later
    // calls.
    NumericLocaleGuard() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {}
    // A destructor also runs when an ASSERT leaves the test early, so the following tests do not
    // inherit a changed locale.
    ~NumericLocaleGuard() { std::setlocale(LC_NUMERIC, saved_.c_str()); }

private:
    std::string saved_;
};

TEST(LocaleTest, TheWindowRunsInTheCLocaleAndRestoresTheUsersOnClose) {
    NumericLocaleGuard guard;
    // A locale that behaves much like "C" but has a different name, so the name alone tells
    // whether the window switched and whether it switched back.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C.UTF-8"), nullptr);
    ScriptedPlatform platform;
    TForm1 form(platform);
    // The constructor has already changed the locale, so numbers are read and written with a point
    // for as long as the window is open.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    form.BitBtn1.Click();
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C.UTF-8");
}

// One whole conversion with a light; the four outputs' texts by name.
std::vector<std::string> ConvertSmallModel(const std::string& folder) {
    for (const char* name : {"small.obj", "small.mtl"}) {
        WriteFile(folder + "/" + name, ReadFile(TestDataPath(std::string("form/") + name)));
    }
    // The window is built inside this function, so it takes over the locale that the caller has
    // set just before the call.
    ScriptedPlatform platform;
    TForm1 form(platform);
    platform.openAnswers.push_back(folder + "/small.obj");
    form.BitBtn3.Click();
    // Adds the light whose position is typed next; it also keeps the export from asking about
    // missing lights.
    form.BitBtn8.Click();
    form.Edit21.SetText("1.25");
    form.Edit4.SetText("2.5");
    // Opening the lights page and going back makes the typed position pass through a page change
    // before the export, as it does when a user clicks through the tabs.
    form.PageControl1.UserSelectPage(form.TabSheet8);
    form.PageControl1.UserSelectPage(form.TabSheet1);
    form.BitBtn2.Click();
    // Closing is what restores the caller's locale, which the caller then checks.
    form.BitBtn1.Click();
    std::vector<std::string> texts;
    for (const char* name : {"small.pov", "small.inc", "small_mat.inc", "small.udo"}) {
        texts.push_back(ReadFile(folder + "/" + name));
    }
    return texts;
}

TEST(LocaleTest, ACommaLocaleChangesNothingInTheOutput) {
    const std::string comma = CommaLocale();
    // Which locales exist depends on the machine, so the test is skipped rather than failed when
    // none has a decimal comma.
    if (comma.empty()) GTEST_SKIP() << "no locale with a decimal comma is installed (see locale -a)";
    NumericLocaleGuard guard;
    // Separate folders keep the second conversion from meeting the first one's outputs, at the
    // cost of different paths inside the files.
    TempDir inC;
    TempDir inComma;
    std::setlocale(LC_NUMERIC, "C");
    const std::vector<std::string> expected = ConvertSmallModel(inC.Path().string());
    // Set before the window is created, as a user's environment would have it; this is the only
    // intended difference between the two runs.
    std::setlocale(LC_NUMERIC, comma.c_str());
    const std::vector<std::string> actual = ConvertSmallModel(inComma.Path().string());
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), comma.c_str()) << "restored on close";
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The folder names differ; compare with them taken out.
        std::string a = actual[i];
        // Copies, because the folder names are cut out of them while the originals are still
        // needed for the last check.
        std::string e = expected[i];
        // Removes each occurrence in turn. Every pass shortens the text by the folder's length, so
        // the loop ends once the path is no longer found.
        for (std::size_t at; (at = a.find(inComma.Path().string())) != std::string::npos;) {
            a.erase(at, inComma.Path().string().size());
        }
        for (std::size_t at; (at = e.find(inC.Path().string())) != std::string::npos;) {
            e.erase(at, inC.Path().string().size());
        }
        EXPECT_EQ(a, e) << i;
    }
    // The first text is the scene file. The light position has to appear there as 1.25, with a
    // point, although the process was started in a locale with commas.
    EXPECT_TRUE(Contains(actual[0], "1.25")) << actual[0];
}

}  // namespace
}  // namespace kestrin::test
