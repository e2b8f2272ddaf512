// The number boxes of every page: a text that is not one number is refused on the box's page, the
// box marked and focused, and nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "form/scripted_platform.h"
#include "form/tform1.h"
#include "form_fixture.h"
#include "support/test_support.h"

namespace kestrin::test {
namespace {

namespace fs = std::filesystem;

using NumberBoxTest = FormTest;

struct BoxRow {
    TEdit TForm1::*box;
    TTabSheet TForm1::*page;
    const char* text;
    // The start of the refusal's message: the box as the user knows it.
    const char* message;
};

// clang-format off
const BoxRow kBoxes[] = {
    {&TForm1::Edit10, &TForm1::TabSheet3, "x",    "Material Skin Bump size \"x\" is not a number"},
    {&TForm1::Edit4,  &TForm1::TabSheet4, "x",    "Scale Geometry x \"x\" is not a number"},
    {&TForm1::Edit5,  &TForm1::TabSheet4, "x",    "Scale Geometry y \"x\" is not a number"},
    {&TForm1::Edit6,  &TForm1::TabSheet4, "x",    "Scale Geometry z \"x\" is not a number"},
    {&TForm1::Edit8,  &TForm1::TabSheet4, "x",    "Translate Geometry x \"x\" is not a number"},
    {&TForm1::Edit9,  &TForm1::TabSheet4, "x",    "Translate Geometry y \"x\" is not a number"},
    {&TForm1::Edit7,  &TForm1::TabSheet4, "x",    "Translate Geometry z \"x\" is not a number"},
    {&TForm1::Edit14, &TForm1::TabSheet7, "x",    "Camera Aperture \"x\" is not a number"},
    {&TForm1::Edit29, &TForm1::TabSheet7, "x",    "Camera Scale \"x\" is not a number"},
    {&TForm1::Edit15, &TForm1::TabSheet7, "x",    "Camera X Position \"x\" is not a number"},
    {&TForm1::Edit16, &TForm1::TabSheet7, "x",    "Camera Y Position \"x\" is not a number"},
    {&TForm1::Edit17, &TForm1::TabSheet7, "x",    "Camera Z Position \"x\" is not a number"},
    {&TForm1::Edit18, &TForm1::TabSheet7, "x",    "Camera Rotation \"x\" is not a number"},
    {&TForm1::Edit19, &TForm1::TabSheet7, "x",    "Camera Elevation \"x\" is not a number"},
    {&TForm1::Edit20, &TForm1::TabSheet7, "x",    "Camera Roll \"x\" is not a number"},
    {&TForm1::Edit21, &TForm1::TabSheet8, "x",    "Light NewLIGHT1 X Position \"x\" is not a number"},
    {&TForm1::Edit22, &TForm1::TabSheet8, "x",    "Light NewLIGHT1 Y Position \"x\" is not a number"},
    {&TForm1::Edit23, &TForm1::TabSheet8, "x",    "Light NewLIGHT1 Z Position \"x\" is not a number"},
    {&TForm1::Edit24, &TForm1::TabSheet8, "x",    "Light NewLIGHT1 Rotation \"x\" is not a number"},
    {&TForm1::Edit25, &TForm1::TabSheet8, "x",    "Light NewLIGHT1 Elevation \"x\" is not a number"},
    {&TForm1::Edit26, &TForm1::TabSheet8, "x",    "Light NewLIGHT1 Roll \"x\" is not a number"},
    {&TForm1::Edit27, &TForm1::TabSheet8, "x",    "Light NewLIGHT1 Spot radius \"x\" is not a number"},
    {&TForm1::Edit28, &TForm1::TabSheet8, "x",    "Light NewLIGHT1 Spot Falloff \"x\" is not a number"},
};
// clang-format on

}  // namespace

// "Finish" with any number box of any page holding what is not a number: its page, its box, its name in the message,
// and no file written.
TEST_F(NumberBoxTest, FinishRefusesEveryBoxThatIsNotANumberOnItsPage) {
    Load();
    Form().BitBtn8.Click();  // a light, so its boxes count
    Form().CheckBox3.SetChecked(true);
    for (const BoxRow& row : kBoxes) {
        TEdit& box = Form().*row.box;
        SCOPED_TRACE(std::string(row.message));
        const std::string good = box.Text();
        int focused = 0;
        box.FocusRequested = [&] { ++focused; };
        ASSERT_TRUE(Form().PageControl1.UserSelectPage(Form().*row.page));
        platform_.messages.clear();
        // Typed, then Ctrl+Return on the box's page.
        box.SetText(row.text);
        Form().BitBtn2.Click();
        ASSERT_EQ(platform_.messages.size(), 1u) << Describe(platform_.MessageTexts());
        EXPECT_EQ(platform_.messages[0].kind, MessageKind::Error);
        EXPECT_TRUE(Contains(platform_.messages[0].text, row.message)) << platform_.messages[0].text;
        EXPECT_EQ(Form().PageControl1.ActivePage(), &(Form().*row.page));
        EXPECT_EQ(Form().RefusedBox(), &box);
        EXPECT_TRUE(box.Marked());
        EXPECT_EQ(focused, 1);
        EXPECT_EQ(box.Text(), row.text) << "the text stays to be put right";
        EXPECT_FALSE(fs::exists(Form().Edit2.Text()));
        box.SetText(good);
        EXPECT_FALSE(box.Marked());
        box.FocusRequested = nullptr;
    }
}

// The bump size is refused as the light boxes are, when its material is left: another material,
// another page, "Finish"; the material keeps its size, and a ticked-off bump map takes no size.
TEST_F(NumberBoxTest, ABumpSizeThatIsNotANumberIsRefusedWhenItsMaterialIsLeft) {
    const struct {
        const char* how;
        std::function<void(TForm1&)> leave;
        // clang-format off
    } ways[] = {
        {"another material", [](TForm1& f) { f.ComboBox1.UserSelect(1); }},
        {"another page",     [](TForm1& f) { f.PageControl1.UserSelectPage(f.TabSheet4); }},
        {"Finish",           [](TForm1& f) { f.BitBtn2.Click(); }},
    };
    // clang-format on
    Load();
    ASSERT_TRUE(Form().PageControl1.UserSelectPage(Form().TabSheet3));
    Form().CheckBox3.SetChecked(true);
    Form().Edit10.SetText("2.5");
    ChangePageAndBack();
    ASSERT_EQ(Form().Model.MaterialList[0].BumpSize, 2.5f);
    for (const auto& way : ways) {
        for (const char* text : {"x", "", "1.5x", "1,5,6", "2 mm"}) {
            SCOPED_TRACE(std::string(way.how) + ", \"" + text + "\"");
            int focused = 0;
            Form().Edit10.FocusRequested = [&] { ++focused; };
            platform_.messages.clear();
            Form().Edit10.SetText(text);
            way.leave(Form());
            ASSERT_EQ(platform_.messages.size(), 1u) << Describe(platform_.MessageTexts());
            EXPECT_EQ(platform_.messages[0].text,
                      std::string("Material Skin Bump size \"") + text + "\" is not a number");
            EXPECT_EQ(Form().PageControl1.ActivePage(), &Form().TabSheet3);
            EXPECT_EQ(Form().ComboBox1.ItemIndex(), 0);
            EXPECT_EQ(Form().RefusedBox(), &Form().Edit10);
            EXPECT_TRUE(Form().Edit10.Marked());
            EXPECT_EQ(focused, 1);
            EXPECT_EQ(Form().Model.MaterialList[0].BumpSize, 2.5f);
            EXPECT_FALSE(fs::exists(Form().Edit2.Text()));
            Form().Edit10.FocusRequested = nullptr;
        }
    }
    // A comma for the point is a number; without the bump map the box is not read at all.
    Form().Edit10.SetText("1,5");
    ChangePageAndBack();
    EXPECT_EQ(Form().Model.MaterialList[0].BumpSize, 1.5f);
    Form().Edit10.SetText("x");
    Form().CheckBox3.SetChecked(false);
    platform_.messages.clear();
    ChangePageAndBack();
    EXPECT_TRUE(platform_.messages.empty()) << Describe(platform_.MessageTexts());
}

}  // namespace kestrin::test
