#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text/progress_sink.h"
#include "form/platform.h"

namespace kestrin {

// The toolkit behaviour the window's handlers rely on, without a toolkit. Each control keeps its
// state; Changed is the view's hook (it repaints from the state), separate from the model's own
// handlers (OnClick, OnChange), so a view never runs a handler by showing a change.
class TControl {
public:
    TControl() = default;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;
    virtual ~TControl() = default;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    std::function<void()> Changed;

protected:
    void NotifyChanged() const {
        if (Changed) Changed();
    }

private:
    bool enabled_ = true;
    bool visible_ = true;
};

class TLabel : public TControl {
public:
    explicit TLabel(std::string caption = {}, bool enabled = true);
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption);
    // Links: a user's click runs OnClick while the label is enabled.
    void Click();
    std::function<void()> OnClick;

private:
    std::string caption_;
};

class TGroupBox : public TControl {
public:
    explicit TGroupBox(std::string caption) : caption_(std::move(caption)) {}
    const std::string& Caption() const { return caption_; }

private:
    std::string caption_;
};

class TEdit : public TControl {
public:
    explicit TEdit(std::string text = {}, bool enabled = true, bool visible = true);
    const std::string& Text() const { return text_; }
    // From code or typed by the user; the window reads the text when it needs it. A new text runs
    // OnChange and takes the mark off: it is no longer the text that was refused.
    void SetText(std::string text);
    std::function<void()> OnChange;

    // A box whose text the window refused: the view shows it marked until the text changes.
    bool Marked() const { return marked_; }
    void SetMarked(bool marked);
    // Asks the view to put the keyboard focus into the box.
    void RequestFocus() const {
        if (FocusRequested) FocusRequested();
    }
    std::function<void()> FocusRequested;

private:
    std::string text_;
    bool marked_ = false;
};

class TButton : public TControl {
public:
    explicit TButton(std::string caption, bool enabled = true);
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption);
    // A press: runs OnClick only while the button is enabled and visible.
    void Click();
    std::function<void()> OnClick;

private:
    std::string caption_;
};

// A button with a picture; the picture is the view's business.
class TBitBtn : public TButton {
public:
    using TButton::TButton;
    // Its own picture, or the stop sign of a button that now stops what it started.
    enum class Glyph { Own, Stop };
    Glyph CurrentGlyph() const { return glyph_; }
    void SetGlyph(Glyph glyph);

private:
    Glyph glyph_ = Glyph::Own;
};

class TCheckBox : public TControl {
public:
    explicit TCheckBox(std::string caption, bool checked = false);
    const std::string& Caption() const { return caption_; }
    bool Checked() const { return checked_; }
    // From code too, OnClick runs when the state changes: the window's handlers depend on it.
    void SetChecked(bool checked);
    // A user's click toggles the box while it is enabled.
    void Click();
    std::function<void()> OnClick;

private:
    std::string caption_;
    bool checked_;
};

class TRadioButton;

// The buttons of one group, of which at most one is checked.
class TRadioGroup {
public:
    TRadioGroup() = default;
    TRadioGroup(const TRadioGroup&) = delete;
    TRadioGroup& operator=(const TRadioGroup&) = delete;
    const std::vector<TRadioButton*>& Buttons() const { return buttons_; }
    TRadioButton* CheckedButton() const;

private:
    friend class TRadioButton;
    std::vector<TRadioButton*> buttons_;
};

class TRadioButton : public TControl {
public:
    // Joins group for its lifetime; the group must outlive it.
    TRadioButton(TRadioGroup& group, std::string caption, bool checked = false);
    const std::string& Caption() const { return caption_; }
    bool Checked() const { return checked_; }
    // Checking unchecks the others of the group and runs OnClick when this one was not checked;
    // unchecking from code runs nothing.
    void SetChecked(bool checked);
    // A user's click checks the button while it is enabled.
    void Click();
    std::function<void()> OnClick;

private:
    TRadioGroup& group_;
    std::string caption_;
    bool checked_;
};

class TTrackBar : public TControl {
public:
    static constexpr int kMin = 0;
    static constexpr int kMax = 100;
    explicit TTrackBar(int position);
    int Position() const { return position_; }
    // Held to kMin..kMax, whoever sets it; a new position runs OnChange.
    void SetPosition(int position);
    std::function<void()> OnChange;

private:
    int position_;
};

// Shows how far a background operation has come, 0 to 100; the user cannot change it.
class TProgressBar : public TControl {
public:
    static constexpr int kMin = 0;
    static constexpr int kMax = 100;
    int Position() const { return position_; }
    // Held to kMin..kMax.
    void SetPosition(int position);

private:
    int position_ = kMin;
};

// A picture from a file; the view loads and scales it. Empty when there is none.
class TImage : public TControl {
public:
    const std::string& PicturePath() const { return picturePath_; }
    // Tells the view even when the path is the same: a render replaces the file under its name.
    void SetPicture(std::string path);

private:
    std::string picturePath_;
};

// A pick-only drop-down list.
class TComboBox : public TControl {
public:
    const std::vector<std::string>& Items() const { return items_; }
    void AddItem(std::string item);
    // Empties the list; nothing is selected afterwards.
    void ClearItems();
    // -1 when nothing is selected.
    int ItemIndex() const { return itemIndex_; }
    // From code: does not run OnChange. An index outside the items selects nothing.
    void SetItemIndex(int index);
    // A user's pick: selects item index and runs OnChange. Ignored while disabled or out of range.
    void UserSelect(int index);
    std::function<void()> OnChange;

private:
    std::vector<std::string> items_;
    int itemIndex_ = -1;
};

// A list shown open, one item selected at most: the drop-down's state.
class TListBox : public TComboBox {};

// A coloured panel: 24-bit RGB, red in the lowest byte.
class TPanel : public TControl {
public:
    explicit TPanel(std::uint32_t color) : color_(color) {}
    std::uint32_t Color() const { return color_; }
    void SetColor(std::uint32_t color);
    void Click();
    std::function<void()> OnClick;

private:
    std::uint32_t color_;
};

// The read-only log of the Main page. Appended lines keep the colour set before them.
class TRichEdit : public TControl, public ProgressSink {
public:
    explicit TRichEdit(Platform& platform) : platform_(platform) {}

    void Clear() override;
    void SetColor(LogColor color) override { color_ = color; }
    void AppendLine(std::string_view line) override;
    // Only the lines of the current section count: each export tells its own texture list.
    bool HasLineIgnoringCase(std::string_view text) const override;
    std::vector<bool> HasLinesIgnoringCase(std::span<const std::string_view> texts) const override {
        return LinesAmong(std::span(lines_).subspan(sectionStart_), texts);
    }
    // A rule and the heading, in the colour set; the lines before them no longer count as the log's.
    void StartSection(std::string_view heading);
    void ProcessPendingMessages() override { platform_.ProcessPendingMessages(); }

    const std::vector<LoggedLine>& Lines() const { return lines_; }
    std::vector<std::string> Texts() const;
    LogColor Color() const { return color_; }

    // A view appends the one line instead of repainting the whole log; Changed reports a Clear.
    std::function<void(const LoggedLine&)> Appended;

private:
    Platform& platform_;
    std::vector<LoggedLine> lines_;
    std::size_t sectionStart_ = 0;
    LogColor color_{};
};

class TPageControl;

class TTabSheet : public TControl {
public:
    explicit TTabSheet(std::string caption) : caption_(std::move(caption)) {}
    const std::string& Caption() const { return caption_; }
    bool TabVisible() const { return tabVisible_; }
    // Hiding the tab of the active page moves the page control to a visible page.
    void SetTabVisible(bool visible);

private:
    friend class TPageControl;
    std::string caption_;
    bool tabVisible_ = true;
    TPageControl* owner_ = nullptr;
};

class TPageControl : public TControl {
public:
    // Pages in tab order; each page belongs to one page control.
    void AddPage(TTabSheet& page);
    const std::vector<TTabSheet*>& Pages() const { return pages_; }
    TTabSheet* ActivePage() const { return active_; }
    // From code: does not run OnChange.
    void SetActivePage(TTabSheet& page);
    // A user's click on a visible tab: runs OnChange when the page changes. False when the page
    // cannot be chosen (not ours, tab hidden, control disabled).
    bool UserSelectPage(TTabSheet& page);
    std::function<void()> OnChange;

private:
    friend class TTabSheet;
    void TabHidden(TTabSheet& page);
    std::vector<TTabSheet*> pages_;
    TTabSheet* active_ = nullptr;
};

// Remembers the colour last chosen, as the toolkit's dialog does.
class TColorDialog {
public:
    std::uint32_t Color() const { return color_; }
    void SetColor(std::uint32_t color) { color_ = color; }
    // Shows the dialog on Color(); true and the new Color() when the user confirms.
    bool Execute(Platform& platform);

private:
    std::uint32_t color_ = 0;
};

}  // namespace kestrin
