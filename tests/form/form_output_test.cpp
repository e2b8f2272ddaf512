#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "form/tform1.h"
#include "form_fixture.h"

namespace kestrin::test {
namespace {

using OutputPagesTest = FormTest;

TEST_F(OutputPagesTest, BrowseProposesTheCurrentNameAndWritesBackTheChosenPath) {
    struct Case {
        TButton TForm1::*button;
        TEdit TForm1::*edit;
        const char* filter;
        const char* extension;
    };
    const Case cases[] = {
        {&TForm1::Button4, &TForm1::Edit2, "POV files|*.pov", "pov"},
        {&TForm1::Button7, &TForm1::Edit13, "POV include files|*.inc", "inc"},
        {&TForm1::Button6, &TForm1::Edit12, "POV include files|*.inc", "inc"},
        {&TForm1::Button5, &TForm1::Edit11, "Moray UDO files|*.udo", "udo"},
    };
    Load();
    for (const Case& c : cases) {
        platform_.fileDialogs.clear();
        TEdit& edit = Form().*c.edit;
        const std::string proposed = edit.Text();
        platform_.saveAnswers = {"/out/typed", std::nullopt};
        (Form().*c.button).Click();
        ASSERT_EQ(platform_.fileDialogs.size(), 1u);
        const ScriptedPlatform::FileDialogCall& call = platform_.fileDialogs[0];
        EXPECT_TRUE(call.save);
        EXPECT_EQ(call.request.filter, c.filter);
        EXPECT_EQ(call.request.defaultExtension, c.extension);
        EXPECT_EQ(call.request.fileName, proposed);
        EXPECT_EQ(edit.Text(), std::string("/out/typed.") + c.extension);
        (Form().*c.button).Click();  // cancelled
        EXPECT_EQ(edit.Text(), std::string("/out/typed.") + c.extension);
    }
    EXPECT_EQ(platform_.fileDialogs.size(), 2u);
}

TEST_F(OutputPagesTest, TheMaterialIncludeBrowseProposesTheDerivedName) {
    Load();
    Form().Button6.Click();
    EXPECT_EQ(platform_.fileDialogs.back().request.fileName, dir_.File("small_mat.inc"));
}

TEST_F(OutputPagesTest, TheLinksHandTheirTargetsToTheDesktop) {
    platform_.executablePath = "/opt/kestrin/bin/kestrin";
    Form().Label22.Click();
    Form().Label23.Click();
    Form().Label24.Click();
    ASSERT_EQ(platform_.shellOpens.size(), 3u);
    EXPECT_FALSE(Form().Label22.Caption().empty());
    EXPECT_EQ(platform_.shellOpens[0], Form().Label22.Caption());
    EXPECT_EQ(platform_.shellOpens[1], "mailto:" + Form().Label23.Caption()) << "nothing added";
    EXPECT_EQ(platform_.shellOpens[2], "/opt/kestrin/bin/kestrinhelp.htm");
}

// Beside the program in a build tree, in share/doc/kestrin once installed.
TEST_F(OutputPagesTest, TheManualIsFoundBesideTheProgramOrWhereItIsInstalled) {
    const std::string beside = dir_.File("bin/kestrinhelp.htm");
    const std::string installed = dir_.File("share/doc/kestrin/kestrinhelp.htm");
    const struct {
        const char* name;
        std::vector<std::string> present;
        std::string opened;
    } cases[] = {
        {"build tree", {beside}, beside},
        {"installed", {installed}, installed},
        {"both: the one beside wins", {beside, installed}, beside},
        {"neither: beside, for the desktop to report", {}, beside},
    };
    platform_.executablePath = dir_.File("bin/kestrin");
    for (const auto& c : cases) {
        std::filesystem::remove_all(dir_.Path() / "bin");
        std::filesystem::remove_all(dir_.Path() / "share");
        for (const std::string& file : c.present) {
            std::filesystem::create_directories(std::filesystem::path(file).parent_path());
            WriteFile(file, "<html></html>");
        }
        Form().Label24.Click();
        EXPECT_EQ(platform_.shellOpens.back(), c.opened) << c.name;
    }
}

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
    WriteFile(dir_.File("small.udo"), "an older Moray file\r\n");
    Load();
    Form().SkipUdoCheckBox.Click();
    EXPECT_TRUE(Form().CurrentExportSettings().SkipUdo);
    Finish();
    ASSERT_EQ(Form().State(), WorkflowState::Idle) << Describe(platform_.MessageTexts());
    // Only the question about the lights: the UDO file there is not written, so not asked about.
    EXPECT_EQ(platform_.MessageTexts(), std::vector<std::string>{"There are no lights. Continue?"});
    for (const char* name : {"small.pov", "small.inc", "small_mat.inc"}) {
        EXPECT_TRUE(std::filesystem::exists(dir_.File(name))) << name;
    }
    EXPECT_EQ(ReadFile(dir_.File("small.udo")), "an older Moray file\r\n");
    EXPECT_TRUE(Form().RichEdit1.HasLineIgnoringCase(std::string(kUdoSkippedLine)));
}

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
