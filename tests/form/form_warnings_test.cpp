// What will stop or spoil the render is in the log in red and in one box after "Finish".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "form_fixture.h"

namespace kestrin {
namespace {

using test::FormTest;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class WarningsTest : public FormTest {};

TEST_F(WarningsTest, OneBoxAfterFinishListsEachProblemAndTheLogHasThemInRed) {
    std::filesystem::remove(dir_.File("maps/cloth.png"));
    test::WriteFile(ObjPath(),
                    "mtllib small.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 2 0 0\n"
                    "usemtl Skin\nf 1 2 3\nf 1 2 4\nusemtl Cloth\nf 1 3 2\nf 1 2\n");
    Load();
    Finish();
    ASSERT_EQ(platform_.messages.size(), 2u) << Describe(platform_.MessageTexts());
    const std::string box = platform_.messages[1].text;
    EXPECT_EQ(platform_.messages[1].kind, MessageKind::Information);
    EXPECT_TRUE(Contains(box, "3 warnings: the render will fail or lack something")) << box;
    EXPECT_TRUE(Contains(box, "\n1 face dropped: fewer than three corners")) << box;
    EXPECT_TRUE(Contains(box, "\n1 face dropped: no area (POV-Ray drops such triangles)")) << box;
    EXPECT_TRUE(Contains(box, "\nmissing image maps/cloth.png")) << box;
    for (const char* line : {"1 face dropped: fewer than three corners",
                             "Missing: maps/cloth.png (POV-Ray renders the material's colour and warns)"}) {
        bool red = false;
        for (const LoggedLine& logged : Form().RichEdit1.Lines()) {
            red = red || (logged.text == line && logged.color == kInstructionRed);
        }
        EXPECT_TRUE(red) << line;
    }
    EXPECT_EQ(Form().RichEdit1.Lines().back().text, "Done. Thanks for using Kestrin.");

    // The next model starts afresh: its own problems only.
    test::WriteFile(dir_.File("maps/cloth.png"), "there now");
    for (const char* output : {"small.pov", "small.inc", "small_mat.inc", "small.udo"}) {
        std::filesystem::remove(dir_.File(output));
    }
    test::WriteFile(ObjPath(), "mtllib small.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Cloth\nf 1 2 3\n");
    Load();
    Finish();
    ASSERT_EQ(platform_.messages.size(), 3u) << Describe(platform_.MessageTexts());
    EXPECT_EQ(platform_.messages[2].text, "There are no lights. Continue?");
}

// "Copy the textures" takes no file through a link out of the model's folder: the box after
// "Finish" says so, as the log does in red.
TEST_F(WarningsTest, ACopyRefusedIsInTheBoxAfterFinishAndRedInTheLog) {
    std::filesystem::remove(dir_.File("maps/cloth.png"));
    const test::TempDir elsewhere;
    test::WriteFile(elsewhere.File("key"), "-----BEGIN PRIVATE KEY-----\n");
    std::filesystem::create_symlink(elsewhere.File("key"), dir_.File("maps/cloth.png"));
    Load();
    Form().CheckBox14.SetChecked(true);
    Finish();
    ASSERT_EQ(platform_.messages.size(), 2u) << Describe(platform_.MessageTexts());
    const std::string box = platform_.messages[1].text;
    const std::string warning = "image " + dir_.File("maps/cloth.png") + " is a link to " + elsewhere.File("key") +
                                ", outside the folders of the model";
    EXPECT_TRUE(Contains(box, "\n" + warning)) << box;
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
    ASSERT_FALSE(platform_.messages.empty());
    const std::string& box = platform_.messages.back().text;
    EXPECT_TRUE(Contains(box, "1 warning: the render will fail or lack something")) << box;
    EXPECT_TRUE(Contains(box, "\n" + text)) << box;
    bool red = false;
    for (const LoggedLine& logged : Form().RichEdit1.Lines()) {
        red = red || (logged.text == "Warning: " + text && logged.color == kInstructionRed);
    }
    EXPECT_TRUE(red);
}

TEST_F(WarningsTest, AModelWithoutMaterialFileWarnsOnce) {
    std::filesystem::remove(dir_.File("small.mtl"));
    Load();
    Finish();
    ASSERT_EQ(platform_.messages.size(), 2u) << Describe(platform_.MessageTexts());
    EXPECT_TRUE(Contains(platform_.messages[1].text, "1 warning: ")) << platform_.messages[1].text;
    EXPECT_TRUE(Contains(platform_.messages[1].text, "\nthe material library \"small.mtl\" was not found; tried "))
        << platform_.messages[1].text;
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
