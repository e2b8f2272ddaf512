/*
 * Pins down how the window's controls behave without showing a window. Each test builds controls
 * directly, hangs counting or recording lambdas on their hooks, then acts both as code (the
 * setters) and as the user (the click and select calls). The difference matters: check boxes and
 * edits run their handlers for either, while lists and page controls run them just for the user.
 * The separate Changed hook tells a view to redraw and is independent of the handlers. Where a
 * control needs the desktop, as the log and the colour dialog do, a scripted platform stands in
 * and records the calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/controls.h"
#include "form/scripted_platform.h"

namespace kestrin {
namespace {

TEST(CheckBoxTest, ClickHandlerRunsOnEveryChangeOfStateButNotOnASameStateSet) {
    TCheckBox box("Box");
    std::vector<bool> seen;
    // Records the state as the handler sees it, so the expected true, false also proves that the
    // box changes before its handler runs.
    box.OnClick = [&] { seen.push_back(box.Checked()); };
    box.SetChecked(false);  // no change
    box.SetChecked(true);
    box.SetChecked(true);  // no change
    box.Click();           // user
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));

    box.SetEnabled(false);
    box.Click();
    EXPECT_FALSE(box.Checked()) << "a disabled box ignores the user";
}

TEST(RadioButtonTest, CheckingOneUnchecksTheOthersAndRunsOnlyItsOwnHandler) {
    // The group is declared before its buttons, so it outlives them: locals are destroyed in
    // reverse order.
    TRadioGroup group;
    TRadioButton a(group, "A", true);
    TRadioButton b(group, "B");
    TRadioButton c(group, "C");
    std::string clicks;
    a.OnClick = [&] { clicks += 'a'; };
    b.OnClick = [&] { clicks += 'b'; };
    c.OnClick = [&] { clicks += 'c'; };

    // Unchecks a through the group, yet adds no 'a' to the string; a handler that also ran on
    // being unchecked would give "abc" or similar.
    b.SetChecked(true);
    EXPECT_FALSE(a.Checked());
    EXPECT_TRUE(b.Checked());
    c.Click();
    EXPECT_EQ(group.CheckedButton(), &c);
    c.Click();            // already checked: nothing runs
    // Code may leave a group with no button checked, so CheckedButton can be null and callers must
    // allow for it.
    c.SetChecked(false);  // unchecking runs nothing either
    EXPECT_EQ(clicks, "bc");
    EXPECT_EQ(group.CheckedButton(), nullptr);
}

TEST(RadioButtonTest, SeparateGroupsDoNotInfluenceEachOther) {
    TRadioGroup first;
    TRadioGroup second;
    TRadioButton a(first, "A", true);
    TRadioButton b(second, "B", true);
    TRadioButton c(second, "C");
    c.Click();
    EXPECT_TRUE(a.Checked());
    EXPECT_FALSE(b.Checked());
}

TEST(TrackBarTest, PositionIsHeldToTheRange) {
    struct Case {
        int set;
        int expected;
    };
    // The bar starts at 50 and its range is 0 to 100. So 150 is held to 100 and counts as one
    // change, while 50 is where the bar already stands and counts as none.
    const Case cases[] = {{-5, 0}, {0, 0}, {37, 37}, {50, 50}, {100, 100}, {150, 100}};
    for (const Case& c : cases) {
        TTrackBar bar(50);
        int changes = 0;
        bar.OnChange = [&] { ++changes; };
        bar.SetPosition(c.set);
        EXPECT_EQ(bar.Position(), c.expected) << c.set;
        EXPECT_EQ(changes, c.expected == 50 ? 0 : 1) << "only a new position is a change";
    }
    // The constructor holds its start value to the range too, not just the setter.
    EXPECT_EQ(TTrackBar(250).Position(), 100);
}

TEST(ComboBoxTest, OnlyAUsersPickRunsTheChangeHandler) {
    TComboBox list;
    int changes = 0;
    list.OnChange = [&] { ++changes; };
    list.AddItem("one");
    list.AddItem("two");
    list.SetItemIndex(1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(list.ItemIndex(), 1);
    list.UserSelect(0);
    list.UserSelect(0);  // the same item again is still a pick
    EXPECT_EQ(changes, 2);
    list.UserSelect(5);  // no such item
    // The list has two items, so 7 is out of range: the result is -1, no selection, rather than
    // the last item or an error.
    list.SetItemIndex(7);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(list.ItemIndex(), -1);
    list.ClearItems();
    EXPECT_TRUE(list.Items().empty());
}

TEST(PageControlTest, UserChangesReportAndCodeChangesDoNot) {
    TPageControl pages;
    TTabSheet a("A");
    TTabSheet b("B");
    TTabSheet c("C");
    for (TTabSheet* page : {&a, &b, &c}) pages.AddPage(*page);
    int changes = 0;
    pages.OnChange = [&] { ++changes; };
    // The first page added becomes the active one without a call to SetActivePage.
    EXPECT_EQ(pages.ActivePage(), &a);

    pages.SetActivePage(b);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(pages.UserSelectPage(c));
    // True means the page is now showing, not that it changed: the second call succeeds but the
    // handler has run just once.
    EXPECT_TRUE(pages.UserSelectPage(c));  // already there
    EXPECT_EQ(changes, 1);

    a.SetTabVisible(false);
    EXPECT_FALSE(pages.UserSelectPage(a)) << "a hidden tab cannot be clicked";
    EXPECT_EQ(pages.ActivePage(), &c);
}

TEST(PageControlTest, HidingTheActiveTabMovesToAVisiblePage) {
    TPageControl pages;
    TTabSheet a("A");
    TTabSheet b("B");
    TTabSheet c("C");
    for (TTabSheet* page : {&a, &b, &c}) pages.AddPage(*page);
    int changes = 0;
    pages.OnChange = [&] { ++changes; };
    pages.SetActivePage(b);
    // The next visible page after the hidden one is preferred, so b gives way to c. When c goes
    // too, nothing visible follows it and the search turns back, past the hidden b, to a.
    b.SetTabVisible(false);
    EXPECT_EQ(pages.ActivePage(), &c);
    c.SetTabVisible(false);
    EXPECT_EQ(pages.ActivePage(), &a) << "with none after it, the one before";
    EXPECT_EQ(changes, 0);
}

TEST(ButtonTest, DisabledButtonsAndLabelsRunNothing) {
    int clicks = 0;
    TButton button("Go");
    TLabel link("link");
    TPanel panel(0);
    // One counter serves all three controls. The first round of clicks brings it to 3, and the
    // round after disabling must leave it there.
    button.OnClick = link.OnClick = panel.OnClick = [&] { ++clicks; };
    button.Click();
    link.Click();
    panel.Click();
    button.SetEnabled(false);
    link.SetEnabled(false);
    panel.SetEnabled(false);
    button.Click();
    link.Click();
    panel.Click();
    EXPECT_EQ(clicks, 3);
}

TEST(ChangedHookTest, ReportsStateChangesToTheViewWithoutRunningHandlers) {
    TCheckBox box("Box");
    int changed = 0;
    int clicks = 0;
    box.Changed = [&] { ++changed; };
    box.OnClick = [&] { ++clicks; };
    box.SetEnabled(false);
    box.SetEnabled(false);
    box.SetChecked(true);
    // One for disabling, none for disabling again, one for checking. The click handler ran
    // although the box is disabled, because being disabled stops the user's Click but not a
    // SetChecked from code.
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(clicks, 1);

    TEdit edit("a");
    int editChanged = 0;
    edit.Changed = [&] { ++editChanged; };
    edit.SetText("a");
    edit.SetText("b");
    EXPECT_EQ(editChanged, 1);
}

TEST(RichEditTest, KeepsEachLineWithTheColourSetBeforeIt) {
    ScriptedPlatform platform;
    TRichEdit log(platform);
    std::vector<std::string> appended;
    log.Appended = [&](const LoggedLine& line) { appended.push_back(line.text); };
    log.SetColor(kProgressBlue);
    log.AppendLine("Reading");
    log.SetColor(kInstructionRed);
    log.AppendLine("Select options");
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].color, kProgressBlue);
    EXPECT_EQ(log.Lines()[1].color, kInstructionRed);
    EXPECT_TRUE(log.HasLineIgnoringCase("SELECT OPTIONS"));
    // Whole lines are compared, so the first word of a logged line is no match.
    EXPECT_FALSE(log.HasLineIgnoringCase("Select"));
    // The hook saw the same lines in the same order as the log keeps them, so a view that just
    // appends stays in step.
    EXPECT_EQ(appended, log.Texts());
    log.ProcessPendingMessages();
    EXPECT_EQ(platform.pendingMessageCalls, 1);
    log.Clear();
    EXPECT_TRUE(log.Lines().empty());
}

// Lines before a section are shown but no longer count as the log's: each export lists its own.
TEST(RichEditTest, ASectionStartsTheLogAnewForWhatItHolds) {
    ScriptedPlatform platform;
    TRichEdit log(platform);
    log.AppendLine("cloth.png");
    log.StartSection("Finish at 10:00:00");
    const std::vector<std::string_view> names{"cloth.png", "finish at 10:00:00"};
    EXPECT_FALSE(log.HasLineIgnoringCase("CLOTH.PNG"));
    // The title belongs to the new section and is found, while the equal name logged before it is
    // not. The answers come back in the order of the names asked for.
    EXPECT_EQ(log.HasLinesIgnoringCase(names), (std::vector<bool>{false, true}));
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"cloth.png", std::string(kSeparatorLine), "Finish at 10:00:00"}));
    log.AppendLine("cloth.png");
    EXPECT_TRUE(log.HasLineIgnoringCase("cloth.png"));
    // Clearing must also forget where the section began. With the old start kept, the new first
    // line would lie before it and not be found.
    log.Clear();
    log.AppendLine("skin.png");
    EXPECT_TRUE(log.HasLineIgnoringCase("skin.png")) << "a cleared log starts at its first line";
}

// A box's change hook runs for each new text, from code or typed; the mark goes with the text.
TEST(EditTest, ANewTextRunsTheChangeHookAndTakesTheMarkOff) {
    TEdit box("1");
    int changes = 0;
    box.OnChange = [&] { ++changes; };
    box.SetMarked(true);
    box.SetText("1");
    EXPECT_EQ(changes, 0);
    // The mark goes when the text changes, not when it is set, so writing back the same text does
    // not hide a refusal.
    EXPECT_TRUE(box.Marked()) << "the same text is still the refused one";
    box.SetText("2");
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(box.Marked());
    int focused = 0;
    box.RequestFocus();  // no view: nothing happens
    box.FocusRequested = [&] { ++focused; };
    box.RequestFocus();
    EXPECT_EQ(focused, 1);
}

TEST(ColorDialogTest, RemembersTheColourLastChosenAndKeepsItOnCancel) {
    ScriptedPlatform platform;
    TColorDialog dialog;
    // The queue holds one chosen colour and then nullopt, which is the user cancelling.
    platform.colorAnswers = {0x123456u, std::nullopt};
    EXPECT_TRUE(dialog.Execute(platform));
    EXPECT_FALSE(dialog.Execute(platform));
    EXPECT_EQ(dialog.Color(), 0x123456u);
    // Each entry is the colour the dialog opened with: 0 at first, then the one chosen before.
    EXPECT_EQ(platform.colorDialogs, (std::vector<std::uint32_t>{0, 0x123456u}));
}

// A dot counts as an extension only in the last part of the path. In /out.d/model the dot is in
// the folder name, so .inc is still added, and the same holds with backslashes.
TEST(SaveDialogTest, ATypedNameWithoutExtensionGetsTheDefaultOne) {
    struct Case {
        const char* typed;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        {"/out/model", "/out/model.inc"},
        {"/out/model.inc", "/out/model.inc"},
        {"/out/model.txt", "/out/model.txt"},
        {"/out.d/model", "/out.d/model.inc"},
        {"C:\\out.d\\model", "C:\\out.d\\model.inc"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(WithDefaultExtension(c.typed, "inc"), c.expected) << c.typed;
    // With no default extension the name stays as typed, without a trailing dot.
    EXPECT_EQ(WithDefaultExtension("/out/model", ""), "/out/model");
}

}  // namespace
}  // namespace kestrin
