// What will stop or spoil the render is in the log in red and on the Warnings page after "Finish",
// grouped by cause, in the window's words, with the buttons that fix it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "form_fixture.h"

namespace kestrin {
namespace {

using test::FormTest;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class WarningsTest : public FormTest {};

std::vector<std::string> NoticeTexts(const TForm1& form) {
    std::vector<std::string> texts;
    for (const WarningNotice& notice : form.WarningNotices()) texts.push_back(notice.text);
    return texts;
}

TEST_F(WarningsTest, FinishListsEachCauseOnThePageOfItsOwnAndTheLogHasThemInRed) {
    std::filesystem::remove(dir_.File("maps/cloth.png"));
    test::WriteFile(ObjPath(),
                    "mtllib small.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 2 0 0\n"
                    "usemtl Skin\nf 1 2 3\nf 1 2 4\nusemtl Cloth\nf 1 3 2\nf 1 2\n");
    Load();
    Finish();
    // No box but the question about the lights.
    ASSERT_EQ(platform_.messages.size(), 1u) << Describe(platform_.MessageTexts());
    const std::vector<std::string> expected{
        "1 face dropped: fewer than three corners",
        "1 face dropped: no area (POV-Ray drops such triangles)",
        "1 image missing: cloth.png (drawn in the material's colour); give its folder with "
        "\"Add texture folder...\"",
    };
    EXPECT_EQ(NoticeTexts(Form()), expected);
    EXPECT_EQ(Form().WarningList.Items(), expected);
    EXPECT_EQ(Form().WarningsLabel.Caption(),
              "3 warnings from the last Finish of small.obj (the log on the Main page tells more):");
    EXPECT_TRUE(Form().WarningsPage.TabVisible());
    EXPECT_EQ(Form().PageControl1.ActivePage(), &Form().WarningsPage);
    EXPECT_TRUE(Form().AddTextureFolderNowButton.Enabled());
    EXPECT_FALSE(Form().CopyTexturesNowButton.Enabled());
    for (const char* line : {"1 face dropped: fewer than three corners",
                             "Missing: maps/cloth.png (POV-Ray renders the material's colour and warns)"}) {
        bool red = false;
        for (const LoggedLine& logged : Form().RichEdit1.Lines()) {
            red = red || (logged.text == line && logged.color == kInstructionRed);
        }
        EXPECT_TRUE(red) << line;
    }
    EXPECT_EQ(Form().RichEdit1.Lines().back().text, "Done. Thanks for using Kestrin.");

    // The same problems again: listed, but the page does not come forward a second time.
    ASSERT_TRUE(Form().PageControl1.UserSelectPage(Form().TabSheet1));
    platform_.messageAnswers = {MessageResult::Yes, MessageResult::All};
    Form().BitBtn2.Click();
    EXPECT_EQ(NoticeTexts(Form()), expected);
    EXPECT_EQ(Form().PageControl1.ActivePage(), &Form().TabSheet1);

    // The next model starts afresh: nothing to tell, no page.
    test::WriteFile(dir_.File("maps/cloth.png"), "there now");
    for (const char* output : {"small.pov", "small.inc", "small_mat.inc", "small.udo"}) {
        std::filesystem::remove(dir_.File(output));
    }
    test::WriteFile(ObjPath(), "mtllib small.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Cloth\nf 1 2 3\n");
    platform_.messages.clear();
    Load();
    Finish();
    ASSERT_EQ(platform_.messages.size(), 1u) << Describe(platform_.MessageTexts());
    EXPECT_TRUE(Form().WarningNotices().empty());
    EXPECT_FALSE(Form().WarningsPage.TabVisible());
}

// "Add texture folder..." adds the folder the user picks and finishes again: the image is found.
TEST_F(WarningsTest, AddTextureFolderFindsTheMissingImageAndFinishesAgain) {
    std::filesystem::remove(dir_.File("maps/cloth.png"));
    std::filesystem::create_directories(dir_.Path() / "library/cloth/maps");
    test::WriteFile(dir_.File("library/cloth/maps/cloth.png"), test::ImageBytes("cloth"));
    Load();
    Finish();
    ASSERT_EQ(Form().WarningNotices().size(), 1u);
    EXPECT_EQ(Form().WarningNotices()[0].action, WarningAction::AddTextureFolder);

    platform_.folderAnswers.push_back(dir_.File("library"));
    platform_.messageAnswers = {MessageResult::Yes, MessageResult::All};
    Form().AddTextureFolderNowButton.Click();
    EXPECT_EQ(Form().TextureFolders(), std::vector<std::string>{dir_.File("library")});
    // Found now, and named by its path from the scene's folder: nothing is left to warn of.
    EXPECT_TRUE(Form().WarningNotices().empty()) << NoticeTexts(Form()).front();
    EXPECT_FALSE(Form().WarningsPage.TabVisible());
    EXPECT_EQ(platform_.unansweredBoxes, 0);
}

// "Copy the textures" takes no file through a link out of the model's folder: the Warnings page
// says so, as the log does in red.
TEST_F(WarningsTest, ACopyRefusedIsOnTheWarningsPageAndRedInTheLog) {
    std::filesystem::remove(dir_.File("maps/cloth.png"));
    const test::TempDir elsewhere;
    test::WriteFile(elsewhere.File("key"), "-----BEGIN PRIVATE KEY-----\n");
    std::filesystem::create_symlink(elsewhere.File("key"), dir_.File("maps/cloth.png"));
    Load();
    Form().CheckBox14.SetChecked(true);
    Finish();
    ASSERT_EQ(platform_.messages.size(), 1u) << Describe(platform_.MessageTexts());
    const std::string warning = "image " + dir_.File("maps/cloth.png") + " is a link to " + elsewhere.File("key") +
                                ", outside the folders of the model";
    ASSERT_FALSE(Form().WarningNotices().empty());
    EXPECT_TRUE(Contains(Form().WarningNotices()[0].text, warning)) << Form().WarningNotices()[0].text;
    bool red = false;
    for (const LoggedLine& logged : Form().RichEdit1.Lines()) {
        red = red || (logged.text.rfind(warning, 0) == 0 && logged.color == kInstructionRed);
    }
    EXPECT_TRUE(red);
    EXPECT_FALSE(std::filesystem::exists(dir_.File("cloth.png")));
}

// Lights 101 to 103 are on, 104 is off: three are lost to the scene.
TEST_F(WarningsTest, LightsBeyondTheHundredthAreWarnedOfAtFinish) {
    std::string scene;
    for (int i = 1; i <= 104; ++i) {
        scene += "light L" + std::to_string(i) + "\n{\nname L" + std::to_string(i) + "\nlightOn " +
                 (i == 104 ? "0" : "1") + "\n}\n";
    }
    test::WriteFile(dir_.File("crowd.pz3"), scene);
    Load();
    platform_.openAnswers.push_back(dir_.File("crowd.pz3"));
    Form().BitBtn7.Click();
    ASSERT_EQ(Form().Lights.LightCount(), 100);
    Finish();
    const std::string text =
        "3 lights that are on in " + dir_.File("crowd.pz3") +
        " come after the 100th and are left out (the scene takes the first 100 lights of the file)";
    EXPECT_EQ(NoticeTexts(Form()), std::vector<std::string>{text});
    EXPECT_EQ(Form().WarningsLabel.Caption(),
              "1 warning from the last Finish of small.obj (the log on the Main page tells more):");
    bool red = false;
    for (const LoggedLine& logged : Form().RichEdit1.Lines()) {
        red = red || (logged.text == "Warning: " + text && logged.color == kInstructionRed);
    }
    EXPECT_TRUE(red);
}

// The load's warning belongs to the model: every "Finish" of it lists it.
TEST_F(WarningsTest, AModelWithoutMaterialFileIsListedAtEveryFinish) {
    std::filesystem::remove(dir_.File("small.mtl"));
    Load();
    for (int finish = 0; finish < 2; ++finish) {
        SCOPED_TRACE(finish);
        platform_.messageAnswers = {MessageResult::Yes, MessageResult::All};
        Form().BitBtn2.Click();
        ASSERT_EQ(Form().WarningNotices().size(), 1u);
        EXPECT_TRUE(
            Contains(Form().WarningNotices()[0].text, "the material library \"small.mtl\" was not found; tried "))
            << Form().WarningNotices()[0].text;
    }
}

TEST_F(WarningsTest, APreviewThatCannotWorkSaysWhy) {
    platform_.povray.reset();
    TForm1 fresh(platform_);
    EXPECT_EQ(fresh.Label98.Caption(), "Install the Debian package povray to preview the scene: POV-Ray was not found");
    Load();
    Finish();
    EXPECT_FALSE(Form().BitBtn9.Enabled());
    EXPECT_EQ(Form().Label98.Caption(), fresh.Label98.Caption());

    platform_.povray = "/usr/bin/true";
    for (const char* output : {"small.pov", "small.inc", "small_mat.inc", "small.udo"}) {
        std::filesystem::remove(dir_.File(output));
    }
    Load();
    Finish();
    EXPECT_TRUE(Form().BitBtn9.Enabled());
    EXPECT_EQ(Form().Label98.Caption(), "");
    std::filesystem::remove(dir_.File("small.pov"));
    Form().BitBtn9.Click();
    EXPECT_FALSE(Form().BitBtn9.Enabled());
    EXPECT_EQ(Form().Label98.Caption(), "Preview: " + dir_.File("small.pov") + " does not exist any more");
}

}  // namespace
}  // namespace kestrin
