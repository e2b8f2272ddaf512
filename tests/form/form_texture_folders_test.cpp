// The Output Files page's "Texture folders" list, and maps chosen with Browse... from another
// folder: where "Finish" then finds, copies and the preview renders them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "form/tform1.h"
#include "form_fixture.h"
#include "support/povray_test_support.h"

namespace kestrin::test {
namespace {

namespace fs = std::filesystem;

using TextureFoldersTest = FormTest;

const std::string kPpm =
    std::string("P6\n2 2\n255\n") + std::string("\xC8\x78\x64\x20\x40\xE0\xFF\xFF\xFF\x00\x00\x00", 12);

bool HasLine(const TForm1& form, const std::string& text) {
    for (const LoggedLine& line : form.RichEdit1.Lines()) {
        if (line.text == text) return true;
    }
    return false;
}

TEST_F(TextureFoldersTest, FoldersAreAddedAndRemovedAndEachChangeIsTold) {
    int told = 0;
    Form().OnTextureFoldersChanged = [&] { ++told; };
    EXPECT_EQ(Form().TextureFolderAddButton.Caption(), "Add folder...");
    EXPECT_TRUE(Form().TextureFolderList.Items().empty());
    EXPECT_FALSE(Form().TextureFolderRemoveButton.Enabled()) << "nothing to remove";

    platform_.folderAnswers = {"/lib/one", std::nullopt, "/lib/two", "/lib/one"};
    for (int i = 0; i < 4; ++i) Form().TextureFolderAddButton.Click();
    // A cancelled dialog and a folder already listed change nothing; the one listed is selected.
    EXPECT_EQ(Form().TextureFolders(), (std::vector<std::string>{"/lib/one", "/lib/two"}));
    EXPECT_EQ(Form().TextureFolderList.Items(), Form().TextureFolders());
    EXPECT_EQ(Form().TextureFolderList.ItemIndex(), 0);
    EXPECT_EQ(told, 2);
    // The dialog opens in the last folder added.
    ASSERT_EQ(platform_.folderDialogs.size(), 4u);
    EXPECT_EQ(platform_.folderDialogs[3], "/lib/two");
    EXPECT_EQ(Form().CurrentExportSettings().TextureFolders, Form().TextureFolders());

    Form().TextureFolderList.UserSelect(1);
    EXPECT_TRUE(Form().TextureFolderRemoveButton.Enabled());
    Form().TextureFolderRemoveButton.Click();
    EXPECT_EQ(Form().TextureFolders(), std::vector<std::string>{"/lib/one"});
    EXPECT_EQ(Form().TextureFolderList.ItemIndex(), 0) << "the one before it is selected";
    Form().TextureFolderRemoveButton.Click();
    EXPECT_TRUE(Form().TextureFolders().empty());
    EXPECT_FALSE(Form().TextureFolderRemoveButton.Enabled());
    EXPECT_EQ(told, 4);

    // Restored from an earlier run: as it was, without empty entries or repeats, and not told.
    Form().SetTextureFolders({"/a", "", "/b", "/a"});
    EXPECT_EQ(Form().TextureFolders(), (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(Form().TextureFolderList.Items(), Form().TextureFolders());
    EXPECT_EQ(Form().TextureFolderList.ItemIndex(), -1);
    EXPECT_EQ(told, 4);
}

TEST_F(TextureFoldersTest, FinishFindsAndCopiesImagesFromTheListedFolders) {
    WriteFile(dir_.File("small.mtl"), "newmtl Skin\nKd 0.5 0.5 0.5\nmap_Kd C:\\Poser\\tex\\skin2.ppm\nnewmtl Cloth\n");
    fs::create_directories(dir_.Path() / "lib" / "deep");
    WriteFile(dir_.File("lib/deep/skin2.ppm"), kPpm);
    fs::create_directories(dir_.Path() / "out");
    platform_.folderAnswers = {dir_.File("lib")};
    Form().TextureFolderAddButton.Click();
    Load();
    Form().Edit2.SetText(dir_.File("out/small.pov"));
    Form().CheckBox14.SetChecked(true);
    Finish();
    ASSERT_EQ(Form().State(), WorkflowState::Ready) << Describe(platform_.MessageTexts());
    EXPECT_TRUE(HasLine(Form(), "Copied " + dir_.File("lib/deep/skin2.ppm") + " to " + dir_.File("out/skin2.ppm")));
    EXPECT_EQ(ReadFile(dir_.File("out/skin2.ppm")), kPpm);
}

// The Poser layout: the image only in Runtime/textures of the content folder two folders above the
// OBJ, named by a Windows path. "Copy the textures" alone brings it beside the scene.
TEST_F(TextureFoldersTest, FinishFindsTheImageInTheContentFolderAboveTheObj) {
    fs::create_directories(dir_.Path() / "Poser" / "Runtime" / "Textures" / "Figures");
    fs::create_directories(dir_.Path() / "Poser" / "Exports" / "Fig");
    WriteFile(dir_.File("Poser/Runtime/Textures/Figures/skin.ppm"), kPpm);
    WriteFile(dir_.File("Poser/Exports/Fig/small.obj"), ReadFile(ObjPath()));
    WriteFile(dir_.File("Poser/Exports/Fig/small.mtl"),
              "newmtl Skin\nKd 0.5 0.5 0.5\nmap_Kd C:\\Poser\\Runtime\\Textures\\Figures\\skin.ppm\nnewmtl Cloth\n");
    platform_.openAnswers.push_back(dir_.File("Poser/Exports/Fig/small.obj"));
    Form().BitBtn3.Click();
    ASSERT_EQ(Form().State(), WorkflowState::Ready) << Describe(platform_.MessageTexts());
    Form().CheckBox14.SetChecked(true);
    Finish();
    ASSERT_EQ(Form().State(), WorkflowState::Ready) << Describe(platform_.MessageTexts());
    EXPECT_EQ(ReadFile(dir_.File("Poser/Exports/Fig/skin.ppm")), kPpm);
    EXPECT_TRUE(Form().RichEdit1.Warnings().empty());
    EXPECT_EQ(platform_.MessageTexts().size(), 1u) << Describe(platform_.MessageTexts());  // "no lights" only
}

// A map chosen from another folder is taken from there: copied beside the scene under its own
// name, which the material include names, and the preview renders with it.
TEST_F(TextureFoldersTest, AMapBrowsedFromAnotherFolderIsCopiedAndRendered) {
    WriteFile(dir_.File("small.mtl"), "newmtl Skin\nKd 0.5 0.5 0.5\nnewmtl Cloth\nKd 0.2 0.4 0.6\n");
    fs::create_directories(dir_.Path() / "elsewhere");
    fs::create_directories(dir_.Path() / "out");
    WriteFile(dir_.File("elsewhere/face.ppm"), kPpm);
    Load();
    Form().CheckBox1.Click();
    platform_.openAnswers = {dir_.File("elsewhere/face.ppm")};
    Form().BitBtn6.Click();
    ChangePageAndBack();
    Form().Edit2.SetText(dir_.File("out/small.pov"));
    Form().Edit13.SetText(dir_.File("out/small.inc"));
    Form().Edit12.SetText(dir_.File("out/small_mat.inc"));
    Form().Edit11.SetText(dir_.File("out/small.udo"));
    Form().CheckBox14.SetChecked(true);
    // The older output: POV-Ray stops at an image it cannot open, so a picture proves it opened it.
    Form().CheckBox11.SetChecked(false);
    Form().CheckBox12.SetChecked(false);
    // Known before "Finish", which offers "Preview" only with a POV-Ray.
    if (const std::string found = TestPovray(); !found.empty()) platform_.povray = found;
    Finish();
    ASSERT_EQ(Form().State(), WorkflowState::Ready) << Describe(platform_.MessageTexts());
    EXPECT_EQ(ReadFile(dir_.File("out/face.ppm")), kPpm);
    EXPECT_TRUE(Contains(ReadFile(dir_.File("out/small_mat.inc")), "image_map{ppm \"face\""));
    EXPECT_TRUE(Form().RichEdit1.Warnings().empty());

    KESTRIN_REQUIRE_POVRAY(povray);
    // The log's last line: "Preview stored in ..." or "Preview failed: ...".
    auto preview = [&] {
        Form().BitBtn9.Click();
        PollPreviewUntilEnd();
        return Form().RichEdit1.Lines().back().text;
    };
    const std::string rendered = preview();
    EXPECT_EQ(rendered.rfind("Preview stored in ", 0), 0u) << rendered;
    fs::remove(dir_.File("out/face.ppm"));
    const std::string failed = preview();
    EXPECT_EQ(failed.rfind("Preview failed: ", 0), 0u) << "rendered without the image: " << failed;
}

// Not copied, the include still names the file alone; the preview gives POV-Ray the folder it
// was chosen from as a library path, and renders with it.
TEST_F(TextureFoldersTest, AMapBrowsedFromAnotherFolderIsPreviewedWithoutACopy) {
    KESTRIN_REQUIRE_POVRAY(povray);
    platform_.povray = povray;
    WriteFile(dir_.File("small.mtl"), "newmtl Skin\nKd 0.5 0.5 0.5\nnewmtl Cloth\nKd 0.2 0.4 0.6\n");
    fs::create_directories(dir_.Path() / "elsewhere");
    WriteFile(dir_.File("elsewhere/face.ppm"), kPpm);
    Load();
    Form().CheckBox1.Click();
    platform_.openAnswers = {dir_.File("elsewhere/face.ppm")};
    Form().BitBtn6.Click();
    ChangePageAndBack();
    // Unguarded maps: POV-Ray stops at an image it cannot open.
    Form().CheckBox11.SetChecked(false);
    Form().CheckBox12.SetChecked(false);
    Finish();
    ASSERT_EQ(Form().State(), WorkflowState::Ready) << Describe(platform_.MessageTexts());
    EXPECT_FALSE(fs::exists(dir_.File("face.ppm")));
    EXPECT_TRUE(Contains(ReadFile(dir_.File("small_mat.inc")), "image_map{ppm \"face\""));
    Form().BitBtn9.Click();
    PollPreviewUntilEnd();
    const std::string last = Form().RichEdit1.Lines().back().text;
    EXPECT_EQ(last.rfind("Preview stored in ", 0), 0u) << last;
}

// An image POV-Ray cannot decode, not copied: the material include names the PNG it becomes, and
// each preview converts it into its own folder; nothing is written beside the scene for it.
TEST_F(TextureFoldersTest, AnImagePovrayCannotDecodeIsConvertedForThePreview) {
    KESTRIN_REQUIRE_POVRAY(povray);
    platform_.povray = povray;
    WriteFile(dir_.File("small.mtl"), "newmtl Skin\nKd 0.5 0.5 0.5\nnewmtl Cloth\nKd 0.2 0.4 0.6\n");
    WriteFile(dir_.File("face.bmp"), TinyBmp(124));
    Load();
    Form().CheckBox1.Click();
    platform_.openAnswers = {dir_.File("face.bmp")};
    Form().BitBtn6.Click();
    ChangePageAndBack();
    Finish();
    ASSERT_EQ(Form().State(), WorkflowState::Ready) << Describe(platform_.MessageTexts());
    EXPECT_TRUE(Contains(ReadFile(dir_.File("small_mat.inc")), "image_map{png \"face_bmp\""));
    EXPECT_FALSE(fs::exists(dir_.File("face_bmp.png")));
    Form().BitBtn9.Click();
    PollPreviewUntilEnd();
    EXPECT_TRUE(HasLine(Form(), "Converted " + dir_.File("face.bmp") +
                                    " to face_bmp.png for this render (--copy-textures keeps it beside the scene)"));
    const std::string last = Form().RichEdit1.Lines().back().text;
    EXPECT_EQ(last.rfind("Preview stored in ", 0), 0u) << last;
    EXPECT_FALSE(fs::exists(dir_.File("face_bmp.png")));
}

}  // namespace
}  // namespace kestrin::test
