/*
 * Checks the two buttons that set up a scene around a loaded model: one moves the camera so that
 * the model fits the picture, the other adds a key light and a fill light. The expected camera is
 * worked out by calling the core functions with the settings the form had before the click, and is
 * then compared with the text in the boxes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/scene/framing.h"
#include "core/scene/studio_lights.h"
#include "form/tform1.h"
#include "form_fixture.h"
#include "support/test_support.h"

namespace kestrin::test {
namespace {

using FramingFormTest = FormTest;

// The order is fixed, and the expected lists below follow it: Edit14, the scale box Edit29, the
// position, then the three angles.
std::vector<std::string> CameraBoxes(const TForm1& form) {
    return {form.Edit14.Text(), form.Edit29.Text(), form.Edit15.Text(), form.Edit16.Text(),
            form.Edit17.Text(), form.Edit18.Text(), form.Edit19.Text(), form.Edit20.Text()};
}

TEST_F(FramingFormTest, TheButtonsWaitForAModel) {
    EXPECT_FALSE(Form().FrameModelButton.Enabled());
    EXPECT_FALSE(Form().StudioLightsButton.Enabled());
    Load();
    EXPECT_TRUE(Form().FrameModelButton.Enabled());
    EXPECT_TRUE(Form().StudioLightsButton.Enabled());
}

TEST_F(FramingFormTest, FramingWritesThePositionIntoTheBoxesAndKeepsTheAngles) {
    Load();
    Form().Edit18.SetText("20");
    Form().Edit19.SetText("-35");
    Form().Edit20.SetText("5");
    Form().Edit14.SetText("50");
    // Framed after the Geometry page's offset and scale, as the export writes the model.
    Form().Edit4.SetText("10");
    Form().Edit8.SetText("3");
    // Taken before the click, which overwrites the position boxes. Settings read later would
    // already hold the framed camera.
    const ExportSettings before = Form().CurrentExportSettings();
    Form().FrameModelButton.Click();
    EXPECT_TRUE(platform_.messages.empty()) << Describe(platform_.MessageTexts());
    const ExportPlan plan = ReadExportPlan(before, ObjPath());
    const std::optional<FramedCamera> expected = FrameModel(Form().Model, plan.Transform, plan.Camera, ObjPath());
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(CameraBoxes(Form()), (std::vector<std::string>{"50", "100", expected->PositionX, expected->PositionY,
                                                             expected->PositionZ, "20", "-35", "5"}));
    // Shows that the position really moved, and that the comparison above did not just match
    // untouched boxes.
    EXPECT_NE(Form().Edit15.Text(), "1");

    // Orthographic: the scale box changes too.
    Form().CheckBox9.Click();
    ASSERT_TRUE(Form().CheckBox9.Checked());
    Form().FrameModelButton.Click();
    // In the first framing the scale stayed at 100. Now it takes part, while Edit14 still keeps
    // its 50.
    EXPECT_NE(Form().Edit29.Text(), "100");
    EXPECT_EQ(Form().Edit14.Text(), "50");
}

TEST_F(FramingFormTest, StudioLightsJoinTheLightsOfThePage) {
    Load();
    Form().BitBtn8.Click();
    Form().Edit21.SetText("7");  // an edit of the light shown, kept when the new lights appear
    Form().StudioLightsButton.Click();
    EXPECT_EQ(Form().ComboBox2.Items(), (std::vector<std::string>{"NewLIGHT1", kKeyLightName, kFillLightName}));
    // The key light is shown. List positions count from 0 and Light() from 1, so index 1 here is
    // Light(2) below.
    EXPECT_EQ(Form().ComboBox2.ItemIndex(), 1);
    ASSERT_EQ(Form().Lights.LightCount(), 3);
    EXPECT_EQ(Form().Lights.Light(1).PositionX, 7);
    const LightRecord& key = Form().Lights.Light(2);
    const LightRecord& fill = Form().Lights.Light(3);
    EXPECT_EQ(key.LightType, 1);
    EXPECT_EQ(key.CastsShadow, 1);
    EXPECT_EQ(fill.CastsShadow, 0);
    EXPECT_LT(fill.Intensity, key.Intensity);
    EXPECT_TRUE(Form().RadioButton7.Checked());
    EXPECT_TRUE(platform_.messages.empty()) << Describe(platform_.MessageTexts());
}

TEST_F(FramingFormTest, StudioLightsStopAtTheHundredthLight) {
    Load();
    // Leaves one free place, so the key light takes it and the fill light is refused with the
    // message.
    for (int i = 0; i < kLightCapacity - 1; ++i) Form().BitBtn8.Click();
    Form().StudioLightsButton.Click();
    EXPECT_EQ(Form().Lights.LightCount(), kLightCapacity);
    EXPECT_EQ(Form().Lights.Light(kLightCapacity).Name, kKeyLightName);
    EXPECT_EQ(platform_.MessageTexts(), std::vector<std::string>{"Maximum number of lights already loaded"});
}

}  // namespace
}  // namespace kestrin::test
