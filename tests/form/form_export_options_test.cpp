// The check boxes for mesh2, the POV-Ray 3.7 header and computed normals.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "form/tform1.h"
#include "form_fixture.h"

namespace kestrin::test {
namespace {

using ExportOptionsTest = FormTest;

TEST_F(ExportOptionsTest, EachBoxStartsAsTodaysPovrayWantsAndSetsItsOwnOption) {
    // Pairs a check box with the setting it controls through pointers to members, so one loop can
    // click and read them all on the same form.
    struct Case {
        TCheckBox TForm1::*box;
        const char* caption;
        bool ExportSettings::*option;
        bool atStart;
    };
    // clang-format off
    const Case cases[] = {
        {&TForm1::CheckBox11, "Use mesh2{ } (much faster for POV-Ray to read)", &ExportSettings::Mesh2, true},
        {&TForm1::CheckBox12, "Write a POV-Ray 3.7 header (#version 3.7, gamma)", &ExportSettings::Pov37Header, true},
        {&TForm1::CheckBox13, "Compute smooth normals where the model has none", &ExportSettings::ComputeNormals, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The starting state is checked in a loop of its own, before a click changes it.
        EXPECT_EQ((Form().*c.box).Checked(), c.atStart) << c.caption;
        EXPECT_EQ(Form().CurrentExportSettings().*c.option, c.atStart) << c.caption;
    }
    EXPECT_FALSE(Form().CurrentExportSettings().TwoDecimalCameraScale);
    // The classic form: both unticked.
    Form().CheckBox11.Click();
    Form().CheckBox12.Click();
    // With mesh2 and the 3.7 header both off the scale is written with two decimals. Unticking
    // them also gives the loop below a start with all three options off.
    EXPECT_TRUE(Form().CurrentExportSettings().TwoDecimalCameraScale);
    for (const Case& c : cases) {
        TCheckBox& box = Form().*c.box;
        EXPECT_EQ(box.Caption(), c.caption);
        EXPECT_FALSE(box.Checked()) << c.caption;
        EXPECT_FALSE(Form().CurrentExportSettings().*c.option) << c.caption;
        box.Click();
        const ExportSettings settings = Form().CurrentExportSettings();
        for (const Case& other : cases) {
            // The entries are told apart by address, which works because both loops refer to the
            // same array. Just the clicked box's option may be on.
            EXPECT_EQ(settings.*other.option, &other == &c) << "clicked: " << c.caption << ", read: " << other.caption;
        }
        box.Click();
    }
}

TEST_F(ExportOptionsTest, TickingMegaPovUnticksMesh2AndThe37HeaderAndSaysWhy) {
    Form().CheckBox8.Click();
    EXPECT_FALSE(Form().CheckBox11.Checked());
    EXPECT_FALSE(Form().CheckBox12.Checked());
    const LoggedLine& said = Form().RichEdit1.Lines().back();
    EXPECT_EQ(said.text, "MegaPOV 0.7 reads neither mesh2 nor the POV-Ray 3.7 header: both are switched off");
    EXPECT_EQ(said.color, kInstructionRed);
    // Unticking it, or ticking it with both already off, changes nothing more.
    const std::size_t lines = Form().RichEdit1.Lines().size();
    // The first click unticks MegaPOV and does not bring the other two back. The second ticks it
    // with nothing left to switch off, so nothing is logged.
    Form().CheckBox8.Click();
    Form().CheckBox8.Click();
    EXPECT_EQ(Form().RichEdit1.Lines().size(), lines);
    EXPECT_FALSE(Form().CheckBox11.Checked());
}

TEST_F(ExportOptionsTest, BothHeadersAreRefusedInTheErrorBoxAndFinishCanRunAgain) {
    Load();
    Form().CheckBox8.Click();
    // The order matters: ticking MegaPOV clears the header box, so the conflict arises when the
    // header is ticked again afterwards.
    Form().CheckBox12.Click();
    Finish();
    ASSERT_FALSE(platform_.messages.empty());
    // The last message is taken, because the question about missing lights may come before the
    // error.
    const ScriptedPlatform::MessageCall& box = platform_.messages.back();
    EXPECT_EQ(box.kind, MessageKind::Error);
    EXPECT_TRUE(Contains(box.text, "MegaPOV") && Contains(box.text, "3.7")) << box.text;
    EXPECT_EQ(Form().State(), WorkflowState::Ready);
    EXPECT_FALSE(std::filesystem::exists(dir_.File("small.pov")));

    Form().CheckBox8.Click();
    Finish();
    EXPECT_EQ(Form().State(), WorkflowState::Ready) << Describe(platform_.MessageTexts());
    // The text is searched with its carriage returns, so the line endings of the scene file are
    // checked too.
    EXPECT_NE(ReadFile(dir_.File("small.pov")).find("#version 3.7;\r\nglobal_settings { assumed_gamma 1.0 }\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace kestrin::test
