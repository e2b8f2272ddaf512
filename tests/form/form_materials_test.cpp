/*
 * Drives the materials page of the form through its controls and checks both the records in
 * Model.MaterialList and the text of small_mat.inc. Edits sit in the controls until the shown
 * material is left, by picking another one, changing the page or finishing; then they are stored
 * in its record, and the export is written from the records. A test that needs its own small.mtl
 * writes it before Load, and answers for dialogs are queued in platform_ before the click that
 * asks for them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/tform1.h"
#include "form_fixture.h"
#include "support/test_support.h"

namespace kestrin::test {
namespace {

using MaterialsPageTest = FormTest;

// The same index picks a material in ComboBox1 and in Model.MaterialList, so a test that writes
// its own small.mtl names Skin first and Cloth second.
constexpr int kSkin = 0;
constexpr int kCloth = 1;

TEST_F(MaterialsPageTest, StartStateOfThePage) {
    const TForm1& form = Form();
    EXPECT_EQ(form.TrackBar1.Position(), 1);
    EXPECT_EQ(form.TrackBar3.Position(), 1);
    EXPECT_EQ(form.TrackBar2.Position(), 0);
    EXPECT_EQ(form.TrackBar4.Position(), 0);
    EXPECT_EQ(form.TrackBar6.Position(), 100);
    EXPECT_TRUE(form.CheckBox10.Checked());
    EXPECT_FALSE(form.CheckBox1.Checked());
    // The browse buttons and the bump size box follow their check boxes, which start unticked; the
    // tests below tick the box before they use them.
    EXPECT_FALSE(form.BitBtn6.Enabled());
    EXPECT_FALSE(form.BitBtn5.Enabled());
    EXPECT_FALSE(form.Edit10.Enabled());
    EXPECT_EQ(form.Edit10.Text(), "1.0");
    EXPECT_EQ(form.Label27.Caption(), "No texture loaded");
    EXPECT_EQ(form.Label28.Caption(), "No bump map loaded");
    EXPECT_EQ(form.CheckBox10.Caption(), "Blend with the material's color");
}

TEST_F(MaterialsPageTest, ShowsTheFirstMaterialAfterALoad) {
    Load();
    EXPECT_EQ(Form().Panel1.Color(), 0x808080u);  // 0.5 is 127.5, which goes to 128
    EXPECT_EQ(Form().Panel3.Color(), 0u);
    EXPECT_EQ(Form().TrackBar1.Position(), 50);
    EXPECT_EQ(Form().TrackBar3.Position(), 5) << "the default roughness 0.05";
    EXPECT_EQ(Form().TrackBar6.Position(), 100);
    EXPECT_FALSE(Form().CheckBox1.Checked());
    EXPECT_EQ(Form().ShownMaterialIndex, kSkin);
}

// What the library's d and bump lines set is on the page, and the page's changes reach the export.
TEST_F(MaterialsPageTest, TransparencyAndBumpFromTheLibraryAreOnThePage) {
    // Written before Load, which reads it; a later write would not reach the page.
    WriteFile(dir_.File("small.mtl"),
              "newmtl Skin\nKd 0.5 0.5 0.5\nd 0.3\nmap_Bump -bm 0.8 skin_b.jpg\n"
              "newmtl Cloth\nKd 0.2 0.4 0.6\n");
    Load();
    // The slider counts transparency while d counts opacity: d 0.3 gives 1 - 0.3 = 0.7, position
    // 70.
    EXPECT_EQ(Form().TrackBar2.Position(), 70);
    EXPECT_TRUE(Form().CheckBox3.Checked());
    EXPECT_EQ(Form().Label28.Caption(), "skin_b.jpg");
    EXPECT_EQ(Form().Edit10.Text(), "0.8");
    Form().TrackBar2.SetPosition(20);
    Form().Edit10.SetText("0.25");
    // Until here the new slider position and text are held by the controls alone; leaving the page
    // puts them in the record, position 20 as 0.2.
    ChangePageAndBack();
    const MaterialRecord& skin = Form().Model.MaterialList.at(kSkin);
    EXPECT_FLOAT_EQ(skin.Transparency, 0.2f);
    EXPECT_EQ(skin.HasBump, 1);
    EXPECT_EQ(skin.BumpFile, "skin_b.jpg");
    EXPECT_EQ(skin.BumpType, "jpeg");
    EXPECT_FLOAT_EQ(skin.BumpSize, 0.25f);
}

// Nothing is edited here, yet the stored values differ from the loaded ones, because they come
// back from the controls. Diffuse 0.5 becomes byte 128 and returns as 128 / 255, and roughness
// 0.05 becomes position 5 and returns as 0.050475.
TEST_F(MaterialsPageTest, APageChangeStoresTheShownMaterialQuantised) {
    Load();
    ChangePageAndBack();
    const MaterialRecord& skin = Form().Model.MaterialList[kSkin];
    EXPECT_FLOAT_EQ(skin.Diffuse[0], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(skin.Roughness, 0.050475f);
    Finish();
    const std::string include = ReadFile(dir_.File("small_mat.inc"));
    // The include carries six decimals here: 128 / 255 = 0.50196078 is written as 0.501961.
    EXPECT_TRUE(Contains(include, "0.501961")) << include;
    EXPECT_TRUE(Contains(include, "0.050475")) << include;
}

// "Finish" from the menu or Ctrl+Return, while the Materials page shows an edit, writes that edit:
// the page is stored as going to the Main page stores it.
TEST_F(MaterialsPageTest, FinishFromThePageWritesWhatThePageShows) {
    WriteFile(dir_.File("small.mtl"),
              "newmtl Skin\nKd 0.5 0.5 0.5\nmap_Bump skin_b.jpg\nnewmtl Cloth\nKd 0.2 0.4 0.6\n");
    Load();
    Form().PageControl1.SetActivePage(Form().TabSheet3);
    Form().PageControl1Change();
    // No page change follows this edit, so 0.375 can reach the include just by way of the finish
    // itself.
    Form().Edit10.SetText("0.375");
    platform_.messageAnswers = {MessageResult::Yes, MessageResult::All};
    ASSERT_TRUE(Form().FinishFromAnyPage());
    // The match is literal: two blanks after the keyword and four decimals.
    EXPECT_TRUE(Contains(ReadFile(dir_.File("small_mat.inc")), "bump_size  0.3750"))
        << ReadFile(dir_.File("small_mat.inc"));
}

// The counterpart of the quantising test above: showing a material after a load must not store it,
// so the 128 / 255 form of 0.5 must be absent.
TEST_F(MaterialsPageTest, AMaterialNeverStoredKeepsTheReadersValues) {
    Load();
    Finish();  // straight from the Main page: no page change stored anything
    const std::string include = ReadFile(dir_.File("small_mat.inc"));
    EXPECT_FALSE(Contains(include, "0.501961")) << include;
}

// Picking the index already shown fills the controls from the record again without storing first,
// so the slider falls from 40 back to 0 and Reflection stays 0.
TEST_F(MaterialsPageTest, PickingTheShownMaterialAgainDropsItsEdits) {
    Load();
    Form().TrackBar4.SetPosition(40);
    Form().ComboBox1.UserSelect(kSkin);
    EXPECT_EQ(Form().TrackBar4.Position(), 0);
    EXPECT_EQ(Form().Model.MaterialList[kSkin].Reflection, 0.0f);

    // Picking another one stores the edits into the material shown so far.
    Form().TrackBar4.SetPosition(40);
    Form().ComboBox1.UserSelect(kCloth);
    EXPECT_FLOAT_EQ(Form().Model.MaterialList[kSkin].Reflection, 0.4f);
    EXPECT_EQ(Form().Model.MaterialList[kCloth].Reflection, 0.0f);
    // The slider shows the newly picked material's own value; a leftover 40 would be stored into
    // Cloth when it is left.
    EXPECT_EQ(Form().TrackBar4.Position(), 0);
}

TEST_F(MaterialsPageTest, ATexturedMaterialShowsItsMapAndHeldSpecular) {
    Load();
    Form().ComboBox1.UserSelect(kCloth);
    EXPECT_TRUE(Form().CheckBox1.Checked());
    EXPECT_TRUE(Form().BitBtn6.Enabled());
    EXPECT_EQ(Form().Label27.Caption(), "maps/cloth.png") << "a name from the MTL file keeps its path";
    EXPECT_EQ(Form().TrackBar1.Position(), 100) << "specular 1.5 is held at the end";
    ChangePageAndBack();
    const MaterialRecord& cloth = Form().Model.MaterialList[kCloth];
    // Storing position 100 writes 1 to each channel, so the library's 1.5 does not survive a visit
    // to the page.
    EXPECT_EQ(cloth.Specular, (Rgb{1, 1, 1}));
    EXPECT_EQ(cloth.TextureFile, "maps/cloth.png");
    EXPECT_EQ(cloth.TextureType, "png");
}

TEST_F(MaterialsPageTest, UncheckingTheTextureEmptiesTheFileAndKeepsTheType) {
    Load();
    Form().ComboBox1.UserSelect(kCloth);
    Form().CheckBox1.Click();
    EXPECT_EQ(Form().Label27.Caption(), "No texture loaded");
    EXPECT_FALSE(Form().BitBtn6.Enabled());
    ChangePageAndBack();
    // This reference is read again after the second store below, which relies on the store
    // changing the record in place and not rebuilding the list.
    MaterialRecord& cloth = Form().Model.MaterialList[kCloth];
    EXPECT_EQ(cloth.HasTexture, 0);
    EXPECT_EQ(cloth.TextureFile, "");
    EXPECT_EQ(cloth.TextureType, "png");

    // Checked again with no file chosen: the placeholder is no file name.
    Form().CheckBox1.Click();
    EXPECT_EQ(Form().Label27.Caption(), "No texture loaded");
    ChangePageAndBack();
    // HasTexture follows the check box even with no file chosen, so a record can have the flag set
    // and an empty name.
    EXPECT_EQ(cloth.HasTexture, 1);
    EXPECT_EQ(cloth.TextureFile, "");
    Finish();
    EXPECT_FALSE(Contains(ReadFile(dir_.File("small_mat.inc")), "No texture loaded"));
}

// The page shows the whole path; the material include names the file, and the check and the copy
// take it from where it was chosen.
TEST_F(MaterialsPageTest, BrowsingKeepsTheWholePathAndNamesTheFile) {
    Load();
    // Both boxes are ticked first because the browse buttons are disabled without them.
    Form().CheckBox1.Click();
    Form().CheckBox3.Click();
    // One answer for each of the three clicks, in order; nullopt stands for a cancelled dialog.
    platform_.openAnswers = {"/home/u/maps/skin.JPG", std::nullopt, "C:\\maps\\bump.tif"};
    Form().BitBtn6.Click();
    Form().BitBtn6.Click();  // cancelled: the name stays
    Form().BitBtn5.Click();
    // Three clicks make three dialogs; the fourth is entry 0, opened before them during the load.
    // The texture dialogs are therefore 1 and 2, and the bump dialog is 3.
    ASSERT_EQ(platform_.fileDialogs.size(), 4u);
    EXPECT_EQ(platform_.fileDialogs[1].request.filter,
              "All texture map formats|*.gif;*.tga;*.iff;*.ppm;*.pgm;*.png;*.jpg;*.tif;*.bmp");
    EXPECT_EQ(platform_.fileDialogs[3].request.filter,
              "All bump map formats|*.gif;*.tga;*.iff;*.ppm;*.pgm;*.png;*.jpg;*.tif;*.bmp");
    EXPECT_EQ(Form().Label27.Caption(), "/home/u/maps/skin.JPG");
    EXPECT_EQ(Form().Label28.Caption(), "C:\\maps\\bump.tif");
    ChangePageAndBack();
    const MaterialRecord& skin = Form().Model.MaterialList[kSkin];
    EXPECT_EQ(skin.TextureFile, "skin.JPG");
    EXPECT_EQ(skin.TexturePath, "/home/u/maps/skin.JPG");
    EXPECT_EQ(skin.TextureType, "jpeg");
    EXPECT_EQ(skin.BumpFile, "bump.tif");
    EXPECT_EQ(skin.BumpPath, "C:\\maps\\bump.tif");
    EXPECT_EQ(skin.BumpType, "tiff");

    // Shown again by its path; a name from the MTL file keeps no path.
    Form().ComboBox1.UserSelect(kCloth);
    EXPECT_EQ(Form().Label27.Caption(), "maps/cloth.png");
    Form().ComboBox1.UserSelect(kSkin);
    // The label shows the stored path when there is one, otherwise the name. Cloth has just a
    // name, and storing it must not turn that name into a path, as the next checks show.
    EXPECT_EQ(Form().Label27.Caption(), "/home/u/maps/skin.JPG");
    ChangePageAndBack();
    EXPECT_EQ(Form().Model.MaterialList[kCloth].TexturePath, "");
    EXPECT_EQ(Form().Model.MaterialList[kSkin].TexturePath, "/home/u/maps/skin.JPG");
    // Unticked, the path goes with the name.
    Form().CheckBox1.Click();
    ChangePageAndBack();
    EXPECT_EQ(Form().Model.MaterialList[kSkin].TextureFile, "");
    EXPECT_EQ(Form().Model.MaterialList[kSkin].TexturePath, "");
}

// The library's mask is on the page like the other maps: shown, chosen by Browse... with its
// whole path, cleared by unticking.
TEST_F(MaterialsPageTest, TransparencyMapIsShownChosenAndCleared) {
    // The option and its value stand before the file name; the page must show lash_a.png without
    // them.
    WriteFile(dir_.File("small.mtl"), "newmtl Skin\nmap_d -imfchan m lash_a.png\nnewmtl Cloth\nKd 0.2 0.4 0.6\n");
    Load();
    EXPECT_TRUE(Form().MaskCheckBox.Checked());
    EXPECT_TRUE(Form().MaskBrowseButton.Enabled());
    EXPECT_EQ(Form().MaskFileLabel.Caption(), "lash_a.png");
    // Cloth has no mask, so box, button and label must all change back and keep nothing of Skin's.
    Form().ComboBox1.UserSelect(kCloth);
    EXPECT_FALSE(Form().MaskCheckBox.Checked());
    EXPECT_FALSE(Form().MaskBrowseButton.Enabled());
    EXPECT_EQ(Form().MaskFileLabel.Caption(), "No transparency map loaded");

    Form().MaskCheckBox.Click();
    platform_.openAnswers = {"/home/u/maps/cloth_a.TGA"};
    Form().MaskBrowseButton.Click();
    // An assertion that ends the test, because back() on an empty vector is undefined.
    ASSERT_FALSE(platform_.fileDialogs.empty());
    EXPECT_EQ(platform_.fileDialogs.back().request.filter,
              "All transparency map formats|*.gif;*.tga;*.iff;*.ppm;*.pgm;*.png;*.jpg;*.tif;*.bmp");
    // Picking Skin is what stores Cloth's new mask; no page change is needed before its record is
    // read.
    Form().ComboBox1.UserSelect(kSkin);
    const MaterialRecord& cloth = Form().Model.MaterialList.at(kCloth);
    EXPECT_EQ(cloth.HasMask, 1);
    EXPECT_EQ(cloth.MaskFile, "cloth_a.TGA");
    EXPECT_EQ(cloth.MaskPath, "/home/u/maps/cloth_a.TGA");
    EXPECT_EQ(cloth.MaskType, "tga");
    EXPECT_EQ(Form().MaskFileLabel.Caption(), "lash_a.png");

    // Skin is shown again by now, so this click unticks the mask that came from the library and
    // leaves Cloth's alone.
    Form().MaskCheckBox.Click();
    ChangePageAndBack();
    const MaterialRecord& skin = Form().Model.MaterialList.at(kSkin);
    EXPECT_EQ(skin.HasMask, 0);
    EXPECT_EQ(skin.MaskFile, "");
    Finish();
    EXPECT_FALSE(Contains(ReadFile(dir_.File("small_mat.inc")), "lash_a"));
}

// The keys the page has no control for are named under the surface settings, for the material shown.
TEST_F(MaterialsPageTest, FurtherKeysAreShownForTheMaterialShown) {
    WriteFile(dir_.File("small.mtl"),
              "newmtl Skin\nKe 1 0.5 0\nNi 1.45\nTf 0.5\nillum 1\nrefl sheen.png\nPm 0.25\nPcr 0\n"
              "newmtl Cloth\nKd 0.2 0.4 0.6\nillum 2\nrefl -type sphere sky.png\nmap_Ke glow.png\n");
    Load();
    // The whole caption is compared. A single Tf number is spread over three channels, and Pcr is
    // listed although its value is 0, so a key counts by being given and not by its value.
    EXPECT_EQ(Form().FurtherKeysLabel.Caption(),
              "From the MTL file (written with the POV-Ray 3.7 header or mesh2): Ke 1 0.5 0, Ni 1.45, "
              "Tf 0.5 0.5 0.5, illum 1, refl sheen.png, Pm 0.25, Pcr 0");
    Form().ComboBox1.UserSelect(kCloth);
    // The refl line with a -type option is listed by its key alone, without sky.png, unlike the
    // plain refl of Skin. Nothing of Skin's list may remain.
    EXPECT_EQ(Form().FurtherKeysLabel.Caption(),
              "From the MTL file (written with the POV-Ray 3.7 header or mesh2): illum 2, refl, map_Ke glow.png");
}

TEST_F(MaterialsPageTest, BumpMapSizeIsShownStoredAndResetWhenUnchecked) {
    Load();
    Form().CheckBox3.Click();
    EXPECT_TRUE(Form().Edit10.Enabled());
    EXPECT_TRUE(Form().BitBtn5.Enabled());
    EXPECT_EQ(Form().Edit10.Text(), "1.0") << "the text is left as it was";
    platform_.openAnswers = {"/maps/b.png"};
    Form().BitBtn5.Click();
    Form().Edit10.SetText("0.25");
    // Going to Cloth and back stores the size and path and then shows them from the record, which
    // proves more than reading the untouched controls would.
    Form().ComboBox1.UserSelect(kCloth);
    Form().ComboBox1.UserSelect(kSkin);
    EXPECT_EQ(Form().Edit10.Text(), "0.25");
    EXPECT_EQ(Form().Label28.Caption(), "/maps/b.png");

    Form().CheckBox3.Click();
    EXPECT_EQ(Form().Label28.Caption(), "No bump map loaded");
    EXPECT_FALSE(Form().Edit10.Enabled());
    ChangePageAndBack();
    const MaterialRecord& skin = Form().Model.MaterialList[kSkin];
    EXPECT_EQ(skin.HasBump, 0);
    EXPECT_EQ(skin.BumpFile, "");
    // Unticking puts the size at 5, neither the 0.25 typed before nor the 1.0 the box starts with,
    // while the type keeps its last value.
    EXPECT_EQ(skin.BumpSize, 5.0f);
    EXPECT_EQ(skin.BumpType, "png");
}

// Text that is no number is refused (the number boxes' own test); a number is stored, blanks aside.
TEST_F(MaterialsPageTest, BumpSizeTextStoresItsNumber) {
    struct Case {
        const char* text;
        float stored;
    };
    // Covers blanks around an exponent form, a comma as the decimal point and a trailing point.
    // Each expected value is exact in a float, so plain equality is enough.
    const Case cases[] = {{"0.5", 0.5f}, {" 1e1 ", 10}, {"-1,5", -1.5f}, {"2.", 2}};
    Load();
    Form().CheckBox3.Click();
    // Each pass stores into the same record, so a text that failed to store would show the size of
    // the case before it.
    for (const Case& c : cases) {
        Form().Edit10.SetText(c.text);
        ChangePageAndBack();
        EXPECT_EQ(Form().Model.MaterialList[kSkin].BumpSize, c.stored) << c.text;
    }
}

TEST_F(MaterialsPageTest, ColourPanelsOpenTheDialogOnTheirOwnColour) {
    Load();
    platform_.colorAnswers = {0x0000FFu, std::nullopt};
    Form().Panel1.Click();
    Form().Panel3.Click();
    // Each dialog must open on the colour its own panel has at the click: the grey of diffuse 0.5,
    // then black.
    EXPECT_EQ(platform_.colorDialogs, (std::vector<std::uint32_t>{0x808080u, 0u}));
    EXPECT_EQ(Form().Panel1.Color(), 0x0000FFu);
    EXPECT_EQ(Form().Panel3.Color(), 0u) << "cancelled";
    ChangePageAndBack();
    EXPECT_EQ(Form().Model.MaterialList[kSkin].Diffuse, (Rgb{1, 0, 0})) << "red is the lowest byte";
}

TEST_F(MaterialsPageTest, AModelWithoutMaterialsShowsAndStoresNothing) {
    WriteFile(dir_.File("bare.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\n");
    // The file is opened through the button here, with the path queued as the dialog's answer,
    // since the model is not the one Load opens.
    platform_.openAnswers.push_back(dir_.File("bare.obj"));
    Form().BitBtn3.Click();
    ASSERT_EQ(Form().State(), WorkflowState::Ready) << Describe(platform_.MessageTexts());
    // The rest holds just for an empty list; if the reader supplies a material of its own, the
    // test is skipped and does not fail.
    if (!Form().Model.MaterialList.empty()) GTEST_SKIP() << "the reader gives this model a material";
    EXPECT_TRUE(Form().ComboBox1.Items().empty());
    EXPECT_EQ(Form().ComboBox1.ItemIndex(), -1);
    EXPECT_FALSE(Form().MaterialShown);
    // With no material shown, leaving the page must neither index the empty list nor raise a
    // message.
    ChangePageAndBack();
    EXPECT_TRUE(platform_.messages.empty());
}

}  // namespace
}  // namespace kestrin::test

namespace kestrin::test {
namespace {

// The export must work from the values it began with. The hook changes the colour and visits the
// page in the middle of writing, which at other times would store the edit.
TEST_F(MaterialsPageTest, EditsMadeWhileTheExportRunsDoNotReachTheFilesBeingWritten) {
    Load();
    bool acted = false;
    platform_.whilePending = [&] {
        // Acts once, and just while files are being written; the flag is set before the page
        // changes so that a further call of the hook returns at once.
        if (Form().State() != WorkflowState::Writing || acted) return;
        acted = true;
        Form().Panel1.SetColor(0x0000FFu);
        Form().PageControl1.UserSelectPage(Form().TabSheet3);
        Form().PageControl1.UserSelectPage(Form().TabSheet1);
    };
    Finish();
    // Without this the test would pass even if the hook had never found the form writing.
    ASSERT_TRUE(acted);
    EXPECT_EQ(Form().State(), WorkflowState::Ready);
    const std::string include = ReadFile(dir_.File("small_mat.inc"));
    // The reader's 0.5 must come through unchanged: red would give 1,0,0, and a store of the
    // untouched page would give 0.501961.
    EXPECT_TRUE(Contains(include, "<0.5,0.5,0.5>")) << include;
}

}  // namespace
}  // namespace kestrin::test
