/*
 * Tests the Lights page and the camera import through the controls, as a user would work them. The
 * page holds the edits of the one light it shows, and the table in Form().Lights receives them
 * when the user leaves that light, for instance by changing page, picking another light or
 * creating one. Lights are numbered from 1 in the table and from 0 in ComboBox2. Files for an
 * import are queued on the platform before the button is clicked.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/text/numbers.h"
#include "form/tform1.h"
#include "form_fixture.h"
#include "support/test_support.h"

namespace kestrin::test {
namespace {

namespace fs = std::filesystem;

using LightsPageTest = FormTest;

// A copy of what the page shows at one moment, which stays as it is when later clicks change the
// controls.
struct LightPage {
    // Position in the first three, then rotation, elevation, roll, spot radius and spot falloff.
    std::vector<std::string> boxes;  // Edit21 .. Edit28
    std::uint32_t color;
    int intensity;
    bool shadow;
    bool spot;
};

LightPage PageOf(const TForm1& form) {
    return {{form.Edit21.Text(), form.Edit22.Text(), form.Edit23.Text(), form.Edit24.Text(), form.Edit25.Text(),
             form.Edit26.Text(), form.Edit27.Text(), form.Edit28.Text()},
            form.Panel2.Color(),
            form.TrackBar5.Position(),
            form.CheckBox6.Checked(),
            form.RadioButton7.Checked()};
}

// The path is queued first, as the click opens the file dialog that takes it.
void ImportLights(ScriptedPlatform& platform, TForm1& form, const char* fixture) {
    platform.openAnswers.push_back(TestDataPath(std::string("form/") + fixture));
    form.BitBtn7.Click();
}

// The controls that make sense with a light present. Create New and the import button are left
// out, since they must work on an empty page.
std::vector<const TControl*> LightControls(const TForm1& form) {
    return {&form.ComboBox2,    &form.DeleteLightButton,
            &form.RadioButton7, &form.RadioButton8,
            &form.Panel2,       &form.TrackBar5,
            &form.CheckBox6,    &form.Edit21,
            &form.Edit22,       &form.Edit23,
            &form.Edit24,       &form.Edit25,
            &form.Edit26,       &form.Edit27,
            &form.Edit28};
}

void ExpectEmptyPage(const TForm1& form) {
    // Eight empty strings: the boxes are cleared and do not keep the values of the light that
    // went.
    EXPECT_EQ(PageOf(form).boxes, std::vector<std::string>(8));
    for (const TControl* control : LightControls(form)) EXPECT_FALSE(control->Enabled());
    EXPECT_TRUE(form.BitBtn8.Enabled()) << "a light can be added";
    EXPECT_TRUE(form.BitBtn7.Enabled()) << "or imported";
    EXPECT_TRUE(form.ComboBox2.Items().empty());
}

TEST_F(LightsPageTest, WithoutALightThePageIsClearedAndWaitsForOne) {
    ExpectEmptyPage(Form());
    Load();
    Form().BitBtn8.Click();
    for (const TControl* control : LightControls(Form())) EXPECT_TRUE(control->Enabled());
    EXPECT_EQ(PageOf(Form()).boxes, (std::vector<std::string>{"1", "1", "1", "0", "45", "0", "40", "70"}));
    // Deleting the single light must bring back the same empty page that the window started with.
    Form().DeleteLightButton.Click();
    ExpectEmptyPage(Form());
    // The next light, a parallel one from a scene, shows every box again.
    ImportLights(platform_, Form(), "lights.pz3");
    EXPECT_EQ(Form().Lights.LightCount(), 2);
    for (const std::string& box : PageOf(Form()).boxes) EXPECT_FALSE(box.empty());
    for (const TControl* control : LightControls(Form())) EXPECT_TRUE(control->Enabled());
}

TEST_F(LightsPageTest, TheFirstNewLightShowsTheDefaultsOfANewLight) {
    Form().BitBtn8.Click();
    EXPECT_EQ(Form().ComboBox2.Items(), std::vector<std::string>{"NewLIGHT1"});
    EXPECT_EQ(Form().ComboBox2.ItemIndex(), 0);
    const LightPage page = PageOf(Form());
    EXPECT_EQ(page.boxes, (std::vector<std::string>{"1", "1", "1", "0", "45", "0", "40", "70"}));
    EXPECT_EQ(page.color, 0xFFFFFFu);
    EXPECT_EQ(page.intensity, 100);
    EXPECT_TRUE(page.shadow);
    EXPECT_TRUE(page.spot);
    EXPECT_FALSE(Form().RadioButton8.Checked());
    const LightRecord& light = Form().Lights.Light(1);
    // The track bar counts in hundredths, so its 100 is an intensity of 1.0 in the record.
    EXPECT_EQ(light.Intensity, 1.0);
    EXPECT_EQ(light.LightOn, 1);
    EXPECT_EQ(light.LightType, 1);
}

TEST_F(LightsPageTest, CreateNewStoresThePageIntoTheLightShownBefore) {
    Form().BitBtn8.Click();
    Form().Edit21.SetText("7.5");
    Form().TrackBar5.SetPosition(30);
    Form().BitBtn8.Click();
    EXPECT_EQ(Form().Lights.Light(1).PositionX, 7.5);
    // Position 30 is stored as 0.3. The comparison allows for rounding, as 0.3 has no exact binary
    // form.
    EXPECT_DOUBLE_EQ(Form().Lights.Light(1).Intensity, 0.3);
    EXPECT_EQ(Form().Edit21.Text(), "1") << "the new light is shown";
    // CurrentLight counts from 1 like the table, so the second light is 2 here and would be index
    // 1 in the list.
    EXPECT_EQ(Form().CurrentLight, 2);
    EXPECT_EQ(Form().ComboBox2.Items(), (std::vector<std::string>{"NewLIGHT1", "NewLIGHT2"}));
}

TEST_F(LightsPageTest, TheHundredthLightIsTheLastAndItsNameIsCut) {
    // Names hold ten characters. "NewLIGHT100" has eleven and loses its last, so the hundredth
    // light is listed as "NewLIGHT10", just like the tenth.
    for (int i = 0; i < 100; ++i) Form().BitBtn8.Click();
    EXPECT_EQ(Form().ComboBox2.Items().back(), "NewLIGHT10");
    EXPECT_TRUE(platform_.messages.empty());
    // The 101st click is refused with a message, and both the table and the list stay at 100.
    Form().BitBtn8.Click();
    ASSERT_EQ(platform_.messages.size(), 1u);
    EXPECT_EQ(platform_.messages[0].kind, MessageKind::Plain);
    EXPECT_EQ(platform_.messages[0].text, "Maximum number of lights already loaded");
    EXPECT_EQ(Form().Lights.LightCount(), 100);
    EXPECT_EQ(Form().ComboBox2.Items().size(), 100u);
}

TEST_F(LightsPageTest, AnImportedSpotOfAnotherTypeAndStrengthPassesThroughThePage) {
    ImportLights(platform_, Form(), "lights.pz3");
    ASSERT_EQ(Form().Lights.LightCount(), 2) << "the light that is off is dropped";
    ASSERT_EQ(Form().ComboBox2.Items().size(), 2u);
    EXPECT_EQ(Form().ComboBox2.Items()[0], Form().Lights.Light(1).Name);
    EXPECT_EQ(Form().ComboBox2.ItemIndex(), 0);
    EXPECT_FALSE(platform_.busy);
    // Switched on once and off again by the end, so the busy cursor frames the import as a whole.
    EXPECT_EQ(platform_.busyCalls, 1);

    // Light 1 has type 2 and intensity 1.5.
    const LightPage page = PageOf(Form());
    EXPECT_TRUE(page.spot);
    // The bar ends at 100, so the imported 1.5 is shown as full strength.
    EXPECT_EQ(page.intensity, 100);
    EXPECT_EQ(page.color, 0x0080FFu);
    EXPECT_EQ(page.boxes[6], "15");
    EXPECT_EQ(page.boxes[7], "45");
    // Checking "Spot Light" stored the light at once.
    const LightRecord& light = Form().Lights.Light(1);
    // The page knows two kinds, spot and parallel, so type 2 comes back as 1. In the same way the
    // intensity comes back from the bar as 1.0 and the original 1.5 is gone.
    EXPECT_EQ(light.LightType, 1);
    EXPECT_EQ(light.Intensity, 1.0);
    EXPECT_EQ(light.SpotRadius, 15.0);
    // The middle byte of 0x0080FF is 0x80, which is 128, and 128/255 is about 0.502.
    EXPECT_FLOAT_EQ(light.Color[1], 128.0f / 255.0f);
    EXPECT_EQ(light.LightOn, 1);
}

TEST_F(LightsPageTest, APageChangeStoresTheSelectedLight) {
    Load();
    ImportLights(platform_, Form(), "lights.pz3");
    Form().ComboBox2.UserSelect(1);
    Form().Edit23.SetText("-2.5");
    Form().CheckBox6.Click();
    ChangePageAndBack();
    const LightRecord& fill = Form().Lights.Light(2);
    EXPECT_EQ(fill.PositionZ, -2.5);
    // The click flips the box, so the imported light cast no shadow before.
    EXPECT_EQ(fill.CastsShadow, 1);
    EXPECT_EQ(fill.LightType, 0);
    // The edits were to other fields: 0.25 survives the way through the bar as position 25.
    EXPECT_DOUBLE_EQ(fill.Intensity, 0.25);
}

TEST_F(LightsPageTest, AColourChosenThenAnotherLightPickedGoesIntoTheLightShownBefore) {
    ImportLights(platform_, Form(), "lights.pz3");
    // The dialog remembers a colour of its own, apart from the panel's. A distinct value here
    // shows which of the two it opens with.
    Form().ColorDialog1.SetColor(0x112233u);
    platform_.colorAnswers = {0x00FF00u};
    Form().Panel2.Click();
    EXPECT_EQ(platform_.colorDialogs, std::vector<std::uint32_t>{0x112233u})
        << "the dialog opens on the colour last chosen, not the panel's";
    EXPECT_EQ(Form().Lights.Light(1).Color[1], 128.0f / 255.0f) << "only the page has changed";
    Form().ComboBox2.UserSelect(1);
    // The pick of another light is what stores the page. The chosen 0x00FF00 has its middle byte
    // full and the others empty, hence 0, 1, 0.
    EXPECT_EQ(Form().Lights.Light(1).Color, (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(Form().Panel2.Color(), 0u) << "the second light is black";
}

TEST_F(LightsPageTest, PickingTheShownLightAgainDropsThePagesEdits) {
    Form().BitBtn8.Click();
    Form().Edit21.SetText("9");
    // Index 0 is already shown, so this reads the record back into the page. Picking a different
    // light would have stored the 9 instead.
    Form().ComboBox2.UserSelect(0);
    EXPECT_EQ(Form().Edit21.Text(), "1");
    EXPECT_EQ(Form().Lights.Light(1).PositionX, 1.0);
}

TEST_F(LightsPageTest, AParallelLightPickedAfterASpotKeepsTheSpotBoxes) {
    ImportLights(platform_, Form(), "lights.pz3");
    // The import showed the spot first. The parallel light does not fill the spot boxes, so they
    // still hold 15 and 45 from it.
    Form().ComboBox2.UserSelect(1);
    EXPECT_TRUE(Form().RadioButton8.Checked());
    EXPECT_EQ(Form().Edit27.Text(), "15");
    EXPECT_EQ(Form().Edit28.Text(), "45");
}

TEST_F(LightsPageTest, AnEmptyPageStoresNothingAndSaysNothing) {
    Load();
    // Without a light there is no record to write to, so these clicks and the page change must
    // find that out and stop quietly.
    Form().RadioButton7.Click();
    Form().RadioButton8.Click();
    ChangePageAndBack();
    EXPECT_TRUE(platform_.messages.empty());
    EXPECT_EQ(Form().Lights.LightCount(), 0);
    // Light(1) can be read with a count of 0 and is then a default record, which shows that
    // nothing was written into the free place.
    EXPECT_EQ(Form().Lights.Light(1), LightRecord{});
}

TEST_F(LightsPageTest, AFileWithoutALightThatIsOnKeepsTheLightsAndThePage) {
    Load();
    Form().BitBtn8.Click();
    Form().BitBtn8.Click();
    Form().Edit21.SetText("3");
    // Copies of the table. The 3 typed above is still just in the box, so the second copy has the
    // old position.
    const std::vector<LightRecord> before{Form().Lights.Light(1), Form().Lights.Light(2)};
    ImportLights(platform_, Form(), "lights_off.pz3");
    ASSERT_EQ(Form().Lights.LightCount(), 2);
    EXPECT_EQ(Form().Lights.Light(1), before[0]);
    // Equal to the copy, so the import without a result has not stored the page either.
    EXPECT_EQ(Form().Lights.Light(2), before[1]);
    EXPECT_EQ(Form().ComboBox2.Items(), (std::vector<std::string>{"NewLIGHT1", "NewLIGHT2"}));
    EXPECT_EQ(Form().ComboBox2.ItemIndex(), 1);
    ASSERT_EQ(platform_.messages.size(), 1u);
    EXPECT_EQ(platform_.messages[0].kind, MessageKind::Information);
    EXPECT_EQ(platform_.messages[0].text, "No lights in this file");
    EXPECT_FALSE(platform_.busy);

    // The page's edit still belongs to the light it shows.
    ChangePageAndBack();
    // The typed 3 is stored now, into light 2, which is still the one shown.
    EXPECT_EQ(Form().Lights.Light(2).PositionX, 3.0);
}

TEST_F(LightsPageTest, DeleteRemovesTheShownLightAndShowsTheNext) {
    Load();
    ImportLights(platform_, Form(), "lights.pz3");
    Form().BitBtn8.Click();
    ASSERT_EQ(Form().Lights.LightCount(), 3);
    // The list before any deletion, from which the expected lists below are picked.
    const std::vector<std::string> names = Form().ComboBox2.Items();
    // Showing a light stores the page's boxes into it, so names and places tell the lights apart.
    const std::string second = Form().Lights.Light(2).Name;
    const double secondX = Form().Lights.Light(2).PositionX;
    const std::string third = Form().Lights.Light(3).Name;

    // The first light, with an edit on the page that must go with it.
    Form().ComboBox2.UserSelect(0);
    // The value is never stored. Were the page written after the delete, 99 would end up in the
    // light that moves into first place.
    Form().Edit21.SetText("99");
    Form().DeleteLightButton.Click();
    ASSERT_EQ(Form().Lights.LightCount(), 2);
    EXPECT_EQ(Form().Lights.Light(1).Name, second);
    // The later lights move up by one, so the former second light is now Light(1) with its own
    // position.
    EXPECT_EQ(Form().Lights.Light(1).PositionX, secondX);
    EXPECT_EQ(Form().Lights.Light(2).Name, third);
    EXPECT_EQ(Form().ComboBox2.Items(), (std::vector<std::string>{names[1], names[2]}));
    EXPECT_EQ(Form().ComboBox2.ItemIndex(), 0);
    EXPECT_EQ(PageOf(Form()).boxes[0], FormatNumber(secondX, NumberPattern::kSevenDecimals));

    // The last light: the one before it is shown.
    Form().ComboBox2.UserSelect(1);
    // Nothing follows the last light, so the selection steps back to index 0 instead of staying on
    // a place that is gone.
    Form().DeleteLightButton.Click();
    ASSERT_EQ(Form().Lights.LightCount(), 1);
    EXPECT_EQ(Form().Lights.Light(1).Name, second);
    EXPECT_EQ(Form().ComboBox2.ItemIndex(), 0);

    Form().DeleteLightButton.Click();
    EXPECT_EQ(Form().Lights.LightCount(), 0);
    EXPECT_TRUE(Form().ComboBox2.Items().empty());
    // -1 means no selection, in step with the empty list.
    EXPECT_EQ(Form().ComboBox2.ItemIndex(), -1);
    // Nothing left: Delete does nothing, and a page change stores nowhere.
    Form().DeleteLightButton.Click();
    ChangePageAndBack();
    EXPECT_EQ(Form().Lights.LightCount(), 0);
    EXPECT_TRUE(platform_.messages.empty());

    Form().BitBtn8.Click();
    // The number follows the count of lights and not the count of lights ever made, so it starts
    // at 1 again.
    EXPECT_EQ(Form().ComboBox2.Items(), std::vector<std::string>{"NewLIGHT1"});
    EXPECT_EQ(Form().Lights.Light(1).PositionX, 1.0);
}

TEST_F(LightsPageTest, TheNextNewLightAfterAnImportIsNumberedAfterIt) {
    ImportLights(platform_, Form(), "lights.pz3");
    Form().BitBtn8.Click();
    // The import leaves two lights, and the new one is the third.
    EXPECT_EQ(Form().ComboBox2.Items().back(), "NewLIGHT3");
}

TEST_F(LightsPageTest, AFailedImportLeavesTheTableAndTheListAsTheyWere) {
    Form().BitBtn8.Click();
    // The path lies in the fresh folder and no such file was written there, so opening it fails.
    platform_.openAnswers.push_back(dir_.File("missing.pz3"));
    Form().BitBtn7.Click();
    ASSERT_EQ(platform_.messages.size(), 1u);
    EXPECT_EQ(platform_.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(Contains(platform_.messages[0].text, "missing.pz3")) << platform_.messages[0].text;
    EXPECT_FALSE(platform_.busy);
    EXPECT_EQ(Form().Lights.LightCount(), 1);
    EXPECT_EQ(Form().ComboBox2.Items(), std::vector<std::string>{"NewLIGHT1"});
}

TEST_F(LightsPageTest, ImportDialogCancelledChangesNothing) {
    Form().BitBtn8.Click();
    // No file is queued, which the scripted platform treats as a cancelled dialog. The busy cursor
    // must not appear, as no reading starts.
    Form().BitBtn7.Click();
    ASSERT_EQ(platform_.fileDialogs.size(), 1u);
    EXPECT_EQ(platform_.fileDialogs[0].request.filter, "Poser 4.0 scene |*.pz3;*.pzz");
    EXPECT_EQ(Form().Lights.LightCount(), 1);
    EXPECT_EQ(platform_.busyCalls, 0);
}

// A leading space, an exponent and a decimal comma are accepted: "4,5" is stored as 4.5.
TEST_F(LightsPageTest, ABoxThatIsOneNumberIsStored) {
    struct Case {
        const char* text;
        double stored;
    };
    // clang-format off
    const Case cases[] = {{"2.5", 2.5}, {"1e2", 100}, {" -3", -3}, {"4,5", 4.5}, {"-0.0000001", -0.0000001}};
    // clang-format on
    Form().BitBtn8.Click();
    for (const Case& c : cases) {
        Form().Edit24.SetText(c.text);
        // Stores the page into light 1 directly, so each text is tested without changing pages in
        // between.
        Form().StoreLightEdits(1);
        EXPECT_EQ(Form().Lights.Light(1).Rotation, c.stored) << c.text;
    }
    EXPECT_TRUE(platform_.messages.empty());
}

// Leaving a light whose box holds no number is refused on its page, with the box focused and
// marked; the light keeps its value and the files are not written.
TEST_F(LightsPageTest, ABoxThatIsNotANumberIsRefusedOnItsPage) {
    using Leave = std::function<void()>;
    // The actions that leave the shown light. Each has to store the page first and must stop when
    // that fails.
    const struct {
        const char* how;
        Leave leave;
        // clang-format off
    } ways[] = {
        {"another page", [this] { Form().PageControl1.UserSelectPage(Form().TabSheet1); }},
        {"another light", [this] { Form().ComboBox2.UserSelect(0); }},
        {"Create New", [this] { Form().BitBtn8.Click(); }},
        {"Add studio lights", [this] { Form().StudioLightsButton.Click(); }},
        {"Finish", [this] { Form().BitBtn2.Click(); }},
    };
    // The label is the name the message gives the box. The texts cover a letter, a word, an empty
    // box, a number with something after it, and two commas.
    const struct { TEdit TForm1::*box; const char* label; const char* text; } boxes[] = {
        {&TForm1::Edit21, "X Position", "x"},
        {&TForm1::Edit25, "Elevation", "fünf"},
        {&TForm1::Edit26, "Roll", ""},
        {&TForm1::Edit27, "Spot radius", "1.5x"},
        {&TForm1::Edit28, "Spot Falloff", "1,5,6"},
    };
    // clang-format on
    Load();
    Form().BitBtn8.Click();
    // Two lights are needed so that picking index 0 really leaves the one shown, which is
    // NewLIGHT2 at index 1.
    Form().BitBtn8.Click();
    ASSERT_TRUE(Form().PageControl1.UserSelectPage(Form().TabSheet8));
    for (const auto& way : ways) {
        for (const auto& b : boxes) {
            SCOPED_TRACE(std::string(way.how) + ", " + b.label);
            TEdit& box = Form().*b.box;
            // Kept to repair the box at the end of the round. Each round then has one bad box, and
            // the message can be matched in full.
            const std::string good = box.Text();
            int focused = 0;
            // Counts requests for the focus. The callback refers to a variable of this round, so
            // it is taken off again before the round ends.
            box.FocusRequested = [&] { ++focused; };
            platform_.messages.clear();
            box.SetText(b.text);
            way.leave();
            ASSERT_EQ(platform_.messages.size(), 1u) << Describe(platform_.MessageTexts());
            EXPECT_EQ(platform_.messages[0].kind, MessageKind::Error);
            EXPECT_EQ(platform_.messages[0].text,
                      std::string("Light NewLIGHT2 ") + b.label + " \"" + b.text + "\" is not a number");
            EXPECT_EQ(Form().PageControl1.ActivePage(), &Form().TabSheet8);
            // The selection goes back to the refused light, even where the user had picked another
            // one.
            EXPECT_EQ(Form().ComboBox2.ItemIndex(), 1);
            // Shows that neither Create New nor the studio lights added anything before the
            // refusal.
            EXPECT_EQ(Form().Lights.LightCount(), 2);
            EXPECT_EQ(Form().RefusedBox(), &box);
            EXPECT_TRUE(box.Marked());
            EXPECT_EQ(focused, 1);
            EXPECT_EQ(box.Text(), b.text) << "the text stays to be put right";
            EXPECT_FALSE(fs::exists(dir_.File("small.pov")));
            // Put right, the mark goes.
            box.SetText(good);
            EXPECT_FALSE(box.Marked());
            box.FocusRequested = nullptr;
        }
    }
    // After 25 refusals the record still has the values of a new light.
    EXPECT_EQ(Form().Lights.Light(2).PositionX, 1.0);
    EXPECT_EQ(Form().Lights.Light(2).Elevation, 45.0);
}

using CameraPageTest = FormTest;

TEST_F(CameraPageTest, ImportFillsTheBoxesInOurAxes) {
    platform_.openAnswers.push_back(TestDataPath("form/camera.pz3"));
    Form().BitBtn4.Click();
    EXPECT_EQ(platform_.fileDialogs.at(0).request.filter, "Poser 4.0 scene |*.pz3;*.pzz");
    EXPECT_EQ(Form().Edit14.Text(), "38.46");
    EXPECT_EQ(Form().Edit15.Text(), "2.125") << "x is Poser's z";
    EXPECT_EQ(Form().Edit16.Text(), "0");
    EXPECT_EQ(Form().Edit17.Text(), "0.25");
    EXPECT_EQ(Form().Edit18.Text(), "-30");
    EXPECT_EQ(Form().Edit19.Text(), "12.5");
    EXPECT_EQ(Form().Edit20.Text(), "0");
    EXPECT_EQ(Form().Edit29.Text(), "0") << "no SCALE channel";
    EXPECT_EQ(Form().Label48.Caption(), "MAIN_CAMERA");
    EXPECT_FALSE(Form().CheckBox9.Checked());
    EXPECT_TRUE(Form().Edit14.Enabled());
    EXPECT_FALSE(platform_.busy);
    // The camera settings carry the text of the boxes, so the imported angle is compared as a
    // string.
    EXPECT_EQ(Form().CurrentExportSettings().Camera.Rotation, "-30");
    EXPECT_EQ(Form().CurrentExportSettings().Camera.CameraName, "MAIN_CAMERA");
}

TEST_F(CameraPageTest, ASideViewIsOrthographicUntilTheUserUnticksIt) {
    platform_.openAnswers.push_back(TestDataPath("form/side_camera.pz3"));
    Form().BitBtn4.Click();
    EXPECT_TRUE(Form().CheckBox9.Checked());
    EXPECT_TRUE(Form().OrthographicCamera);
    // An orthographic view has its size from the scale in Edit29, so the box for the perspective
    // view is closed but keeps its text.
    EXPECT_FALSE(Form().Edit14.Enabled());
    EXPECT_EQ(Form().Edit29.Text(), "150");
    EXPECT_TRUE(Form().CurrentExportSettings().Camera.OrthographicCamera);

    const std::string aperture = Form().Edit14.Text();
    Form().CheckBox9.Click();
    EXPECT_FALSE(Form().OrthographicCamera);
    EXPECT_TRUE(Form().Edit14.Enabled());
    // Unticking opens the box again with the same text, so switching back and forth loses nothing.
    EXPECT_EQ(Form().Edit14.Text(), aperture);
}

TEST_F(CameraPageTest, AFileWithoutTheCameraSaysSoAndChangesNothing) {
    // A scene that holds lights serves here as a readable file without the camera.
    platform_.openAnswers.push_back(TestDataPath("form/lights.pz3"));
    Form().BitBtn4.Click();
    ASSERT_EQ(platform_.messages.size(), 1u);
    EXPECT_EQ(platform_.messages[0].kind, MessageKind::Information);
    EXPECT_EQ(platform_.messages[0].text, "No camera in this file");
    // Equal to a default CameraSettings: the boxes of a new window are untouched.
    EXPECT_EQ(Form().CurrentExportSettings().Camera, CameraSettings{});
    EXPECT_EQ(Form().Label48.Caption(), "No camera imported");
}

TEST_F(CameraPageTest, AnUnreadableFileShowsTheErrorAndRestoresTheCursor) {
    platform_.openAnswers.push_back(dir_.File("missing.pz3"));
    Form().BitBtn4.Click();
    ASSERT_EQ(platform_.messages.size(), 1u);
    EXPECT_EQ(platform_.messages[0].kind, MessageKind::Error);
    // The read fails after the cursor may have been set to busy, so the error path has to reset it
    // as well.
    EXPECT_FALSE(platform_.busy);
    EXPECT_EQ(Form().CurrentExportSettings().Camera, CameraSettings{});
}

}  // namespace
}  // namespace kestrin::test
