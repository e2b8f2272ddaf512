/*
 * Clicks the controls that choose output files, links and export options, then checks what the
 * form did with them. The scripted platform_ stands between form and desktop: a test fills in its
 * answers and paths before a click, and reads the recorded dialogs, shell opens and messages
 * afterwards. Option tests instead set controls and compare the struct from
 * CurrentExportSettings(), or run Load() and Finish() and look at the written files. Tests that
 * loop over cases reuse one form and one platform, so they clear the recorded lists before each
 * case.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "form/tform1.h"
#include "form_fixture.h"

namespace kestrin::test {
namespace {

using OutputPagesTest = FormTest;

// Pointers to members pair each button with the edit it must fill, so one body covers the four
// rows. Each button is clicked twice: first with a name chosen, then with the dialog cancelled.
TEST_F(OutputPagesTest, BrowseProposesTheCurrentNameAndWritesBackTheChosenPath) {
    struct Case {
        TButton TForm1::*button;
        TEdit TForm1::*edit;
        const char* filter;
        const char* extension;
    };
    // clang-format off
    const Case cases[] = {
        {&TForm1::Button4, &TForm1::Edit2, "POV files|*.pov", "pov"},
        {&TForm1::Button7, &TForm1::Edit13, "POV include files|*.inc", "inc"},
        {&TForm1::Button6, &TForm1::Edit12, "POV include files|*.inc", "inc"},
        {&TForm1::Button5, &TForm1::Edit11, "Moray UDO files|*.udo", "udo"},
    };
    // clang-format on
    Load();
    for (const Case& c : cases) {
        platform_.fileDialogs.clear();
        TEdit& edit = Form().*c.edit;
        // Copied before the click, because edit is a reference and the first click replaces its
        // text.
        const std::string proposed = edit.Text();
        // One answer for each click. The first has no extension, so the default one must be added:
        // the "pov" row ends with "/out/typed.pov". The empty optional is a cancelled dialog and
        // must leave that text alone.
        platform_.saveAnswers = {"/out/typed", std::nullopt};
        (Form().*c.button).Click();
        ASSERT_EQ(platform_.fileDialogs.size(), 1u);
        // Not to be used after the second click, which records another dialog and may move the
        // entries.
        const ScriptedPlatform::FileDialogCall& call = platform_.fileDialogs[0];
        EXPECT_TRUE(call.save);
        EXPECT_EQ(call.request.filter, c.filter);
        EXPECT_EQ(call.request.defaultExtension, c.extension);
        EXPECT_EQ(call.request.fileName, proposed);
        EXPECT_EQ(edit.Text(), std::string("/out/typed.") + c.extension);
        (Form().*c.button).Click();  // cancelled
        EXPECT_EQ(edit.Text(), std::string("/out/typed.") + c.extension);
    }
    // The list is cleared at the start of each row, so this counts the last row's two clicks: the
    // cancelled one opened a dialog too.
    EXPECT_EQ(platform_.fileDialogs.size(), 2u);
}

// Loading the model in dir_ gives the edit a full path built from the model's name: small becomes
// small_mat.inc in the same folder.
TEST_F(OutputPagesTest, TheMaterialIncludeBrowseProposesTheDerivedName) {
    Load();
    Form().Button6.Click();
    EXPECT_EQ(platform_.fileDialogs.back().request.fileName, dir_.File("small_mat.inc"));
}

TEST_F(OutputPagesTest, TheLinksHandTheirTargetsToTheDesktop) {
    // The manual is looked up from the program's path, so both this path and the file must be in
    // place before Label24 is clicked; otherwise the click ends in an error box.
    platform_.executablePath = dir_.File("kestrin");
    WriteFile(dir_.File("kestrinhelp.htm"), "<html></html>");
    Form().Label22.Click();
    Form().Label23.Click();
    Form().Label24.Click();
    ASSERT_EQ(platform_.shellOpens.size(), 3u);
    // With an empty caption the comparisons below would still pass while the link pointed nowhere.
    EXPECT_FALSE(Form().Label22.Caption().empty());
    EXPECT_EQ(platform_.shellOpens[0], Form().Label22.Caption());
    EXPECT_EQ(platform_.shellOpens[1], "mailto:" + Form().Label23.Caption()) << "nothing added";
    EXPECT_EQ(platform_.shellOpens[2], dir_.File("kestrinhelp.htm"));
    EXPECT_TRUE(platform_.messages.empty()) << Describe(platform_.MessageTexts());
}

// A link that opens nothing says so, naming what it tried to open, in a box and in the log.
TEST_F(OutputPagesTest, ALinkThatCannotOpenSaysWhatFailed) {
    platform_.executablePath = dir_.File("kestrin");
    const std::string help = dir_.File("kestrinhelp.htm");
    struct Case {
        const char* what;
        bool helpThere;
        bool desktopOpens;
        TLabel TForm1::*link;
        // A function, because two kinds of target are captions that have to be read from the form
        // when the case is checked.
        std::function<std::string(const TForm1&)> target;
        const char* reason;
        // Differs from desktopOpens: a missing manual is refused before the desktop is asked, so
        // that row expects no shell open even though the desktop would work.
        bool handed;  // given to the desktop at all
    };
    // clang-format off
    const Case cases[] = {
        {"missing manual", false, true, &TForm1::Label24, [&](const TForm1&) { return help; },
         "the file does not exist", false},
        {"manual without an opener", true, false, &TForm1::Label24, [&](const TForm1&) { return help; },
         "no program to open it", true},
        {"web page without a browser", true, false, &TForm1::Label22,
         [](const TForm1& f) { return f.Label22.Caption(); }, "no program to open it", true},
        {"mail without a mail program", true, false, &TForm1::Label23,
         [](const TForm1& f) { return "mailto:" + f.Label23.Caption(); }, "no program to open it", true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the manual a previous row may have written. Removing a file that is not there is
        // no error, so the first row passes through as well.
        std::filesystem::remove(help);
        if (c.helpThere) WriteFile(help, "<html></html>");
        platform_.shellOpenWorks = c.desktopOpens;
        platform_.messages.clear();
        platform_.shellOpens.clear();
        (Form().*c.link).Click();
        EXPECT_EQ(platform_.shellOpens.size(), c.handed ? 1u : 0u);
        ASSERT_EQ(platform_.messages.size(), 1u);
        EXPECT_EQ(platform_.messages[0].kind, MessageKind::Error);
        const std::string& text = platform_.messages[0].text;
        EXPECT_TRUE(Contains(text, "Cannot open " + c.target(Form()))) << text;
        EXPECT_TRUE(Contains(text, c.reason)) << text;
        // The failure is the last line logged, in the instruction colour.
        EXPECT_EQ(Form().RichEdit1.Lines().back().color, kInstructionRed);
    }
}

// Beside the program in a build tree, in share/doc/kestrin once installed.
TEST_F(OutputPagesTest, TheManualIsFoundBesideTheProgramOrWhereItIsInstalled) {
    const std::string beside = dir_.File("bin/kestrinhelp.htm");
    // Seen from bin/kestrin this is one folder up and then down into share/doc/kestrin. The
    // program file itself is never created; its path is enough for the search.
    const std::string installed = dir_.File("share/doc/kestrin/kestrinhelp.htm");
    const struct {
        const char* name;
        std::vector<std::string> present;
        // Serves two checks: the path handed to the desktop when a file is present, or the path
        // the error box must name when none is.
        std::string opened;
        // clang-format off
    } cases[] = {
        {"build tree", {beside}, beside},
        {"installed", {installed}, installed},
        {"both: the one beside wins", {beside, installed}, beside},
        {"neither: beside, named in the error", {}, beside},
    };
    // clang-format on
    platform_.executablePath = dir_.File("bin/kestrin");
    for (const auto& c : cases) {
        // Both folders go, so a manual from the row before cannot satisfy this one. That is also
        // why the parent folder is made again before each write.
        std::filesystem::remove_all(dir_.Path() / "bin");
        std::filesystem::remove_all(dir_.Path() / "share");
        for (const std::string& file : c.present) {
            std::filesystem::create_directories(std::filesystem::path(file).parent_path());
            WriteFile(file, "<html></html>");
        }
        platform_.shellOpens.clear();
        platform_.messages.clear();
        Form().Label24.Click();
        if (c.present.empty()) {
            EXPECT_TRUE(platform_.shellOpens.empty()) << c.name;
            ASSERT_EQ(platform_.messages.size(), 1u) << c.name;
            EXPECT_TRUE(Contains(platform_.messages[0].text, c.opened)) << platform_.messages[0].text;
        } else {
            ASSERT_EQ(platform_.shellOpens.size(), 1u) << c.name;
            EXPECT_EQ(platform_.shellOpens.back(), c.opened) << c.name;
        }
    }
}

// Needs no Load(): the settings are read straight from the controls. The six numbers differ, so
// two swapped edits would show. Note the order of the edits: Edit8, Edit9 and Edit7 feed
// TranslateX, TranslateY and TranslateZ.
TEST_F(OutputPagesTest, TheExportReadsEveryOptionFromItsControl) {
    Form().Edit4.SetText("2");
    Form().Edit5.SetText("3");
    Form().Edit6.SetText("4");
    Form().Edit8.SetText("5");
    Form().Edit9.SetText("6");
    Form().Edit7.SetText("7");
    Form().CheckBox4.Click();
    Form().CheckBox5.Click();
    Form().RadioButton2.Click();
    Form().RadioButton3.Click();
    Form().CheckBox8.Click();
    Form().Edit29.SetText("80");
    Form().Edit20.SetText("12");
    EXPECT_FALSE(Form().RadioButton1.Checked());
    EXPECT_FALSE(Form().RadioButton4.Checked());
    const ExportSettings settings = Form().CurrentExportSettings();
    // Comparing whole lists shows the six values together on a mismatch. The extra parentheses
    // keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<std::string>{settings.ScaleX, settings.ScaleY, settings.ScaleZ, settings.TranslateX,
                                        settings.TranslateY, settings.TranslateZ}),
              (std::vector<std::string>{"2", "3", "4", "5", "6", "7"}));
    EXPECT_TRUE(settings.AxisIcon);
    EXPECT_FALSE(settings.Sky);
    EXPECT_TRUE(settings.Ground);
    EXPECT_FALSE(settings.SmoothTriangles);
    EXPECT_TRUE(settings.UdoBoundingBoxOnly);
    EXPECT_TRUE(settings.MegaPovHeader);
    EXPECT_EQ(settings.Camera.Scale, "80");
    EXPECT_EQ(settings.Camera.Roll, "12");
}

TEST_F(OutputPagesTest, TheSkipBoxWritesThreeFilesAndAsksNothingAboutAUdoThere) {
    EXPECT_EQ(Form().SkipUdoCheckBox.Caption(), "Skip the Moray UDO file");
    EXPECT_FALSE(Form().SkipUdoCheckBox.Checked());
    EXPECT_FALSE(Form().CurrentExportSettings().SkipUdo);
    // Written before the conversion so that Finish() meets an existing UDO file. Its odd text is
    // the marker compared at the end, which shows the file was left untouched.
    WriteFile(dir_.File("small.udo"), "an older Moray file\r\n");
    Load();
    Form().SkipUdoCheckBox.Click();
    EXPECT_TRUE(Form().CurrentExportSettings().SkipUdo);
    Finish();
    ASSERT_EQ(Form().State(), WorkflowState::Ready) << Describe(platform_.MessageTexts());
    // Only the question about the lights: the UDO file there is not written, so not asked about.
    EXPECT_EQ(platform_.MessageTexts(), std::vector<std::string>{"There are no lights. Continue?"});
    for (const char* name : {"small.pov", "small.inc", "small_mat.inc"}) {
        EXPECT_TRUE(std::filesystem::exists(dir_.File(name))) << name;
    }
    EXPECT_EQ(ReadFile(dir_.File("small.udo")), "an older Moray file\r\n");
    EXPECT_TRUE(Form().RichEdit1.HasLineIgnoringCase(std::string(kUdoSkippedLine)));
}

// The options are changed before the first load, then must survive a whole conversion and the load
// that begins the next one. "2.0" rather than "2" also shows that the text stays as typed.
TEST_F(OutputPagesTest, OptionsStayForTheNextConversion) {
    Form().CheckBox2.Click();
    Form().Edit4.SetText("2.0");
    Load();
    Finish();
    Load();
    EXPECT_TRUE(Form().CheckBox2.Checked());
    EXPECT_EQ(Form().Edit4.Text(), "2.0");
}

}  // namespace
}  // namespace kestrin::test
