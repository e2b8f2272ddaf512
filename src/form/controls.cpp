/*
 * Keeps the state of the form's controls and tells listeners when it changes. Most setters return
 * early when the value is already the stored one; otherwise they store it first and then call
 * NotifyChanged, so a listener reads the new state. User actions come in through the Click and
 * UserSelect methods, which do nothing unless the control is both enabled and visible; the setters
 * make no such test, so code can change a disabled control. Some setters also run OnChange or
 * OnClick, while those of the combo box and the page control leave that to the user's path.
 */
#include "form/controls.h"

#include "core/text/ascii.h"

#include <algorithm>

namespace kestrin {

void TControl::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    NotifyChanged();
}

void TControl::SetVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    NotifyChanged();
}

TLabel::TLabel(std::string caption, bool enabled) : caption_(std::move(caption)) {
    if (!enabled) SetEnabled(false);
}

void TLabel::SetCaption(std::string caption) {
    if (caption_ == caption) return;
    caption_ = std::move(caption);
    NotifyChanged();
}

void TLabel::Click() {
    if (Enabled() && Visible() && OnClick) OnClick();
}

TEdit::TEdit(std::string text, bool enabled, bool visible) : text_(std::move(text)) {
    if (!enabled) SetEnabled(false);
    if (!visible) SetVisible(false);
}

// Setting the text already held does nothing, so it keeps the mark; a different text clears it.
// The mark is cleared directly, since the one NotifyChanged covers both changes. OnChange runs for
// changes made by code too.
void TEdit::SetText(std::string text) {
    if (text_ == text) return;
    text_ = std::move(text);
    marked_ = false;
    NotifyChanged();
    if (OnChange) OnChange();
}

void TEdit::SetMarked(bool marked) {
    if (marked_ == marked) return;
    marked_ = marked;
    NotifyChanged();
}

TButton::TButton(std::string caption, bool enabled) : caption_(std::move(caption)) {
    if (!enabled) SetEnabled(false);
}

void TButton::SetCaption(std::string caption) {
    if (caption_ == caption) return;
    caption_ = std::move(caption);
    NotifyChanged();
}

void TBitBtn::SetGlyph(Glyph glyph) {
    if (glyph_ == glyph) return;
    glyph_ = glyph;
    NotifyChanged();
}

void TButton::Click() {
    if (Enabled() && Visible() && OnClick) OnClick();
}

TCheckBox::TCheckBox(std::string caption, bool checked) : caption_(std::move(caption)), checked_(checked) {}

// OnClick runs here, also for a change made by code. Click therefore only toggles through this
// method; calling OnClick there as well would run it twice.
void TCheckBox::SetChecked(bool checked) {
    if (checked_ == checked) return;
    checked_ = checked;
    NotifyChanged();
    if (OnClick) OnClick();
}

void TCheckBox::Click() {
    if (Enabled() && Visible()) SetChecked(!checked_);
}

TRadioButton* TRadioGroup::CheckedButton() const {
    const auto found =
        std::find_if(buttons_.begin(), buttons_.end(), [](const TRadioButton* button) { return button->Checked(); });
    return found == buttons_.end() ? nullptr : *found;
}

// The group keeps this button's address, so the button must not move while it is listed. Of
// several buttons built as checked, the last one wins, and neither NotifyChanged nor OnClick runs
// for the switch.
TRadioButton::TRadioButton(TRadioGroup& group, std::string caption, bool checked)
    : group_(group), caption_(std::move(caption)), checked_(false) {
    group_.buttons_.push_back(this);
    if (checked) {
        for (TRadioButton* other : group_.buttons_) other->checked_ = false;
        checked_ = true;
    }
}

// Checking a button unchecks the others by writing their fields, so their OnClick stays silent and
// only NotifyChanged tells of it. Unchecking by code is allowed and leaves the group without a
// checked button, for which CheckedButton returns null.
void TRadioButton::SetChecked(bool checked) {
    if (checked_ == checked) return;
    checked_ = checked;
    if (checked) {
        for (TRadioButton* other : group_.buttons_) {
            if (other != this && other->checked_) {
                other->checked_ = false;
                other->NotifyChanged();
            }
        }
    }
    NotifyChanged();
    if (checked && OnClick) OnClick();
}

void TRadioButton::Click() {
    if (Enabled() && Visible()) SetChecked(true);
}

void TProgressBar::SetPosition(int position) {
    // Clamped before the comparison, so a bar already at kMax ignores any higher position without
    // a notification.
    position = std::clamp(position, kMin, kMax);
    if (position_ == position) return;
    position_ = position;
    NotifyChanged();
}

// There is no comparison here: setting the same path again still notifies.
void TImage::SetPicture(std::string path) {
    picturePath_ = std::move(path);
    NotifyChanged();
}

TTrackBar::TTrackBar(int position) : position_(std::clamp(position, kMin, kMax)) {}

void TTrackBar::SetPosition(int position) {
    position = std::clamp(position, kMin, kMax);
    if (position_ == position) return;
    position_ = position;
    NotifyChanged();
    if (OnChange) OnChange();
}

void TComboBox::AddItem(std::string item) {
    items_.push_back(std::move(item));
    NotifyChanged();
}

void TComboBox::ClearItems() {
    if (items_.empty() && itemIndex_ == -1) return;
    items_.clear();
    itemIndex_ = -1;
    NotifyChanged();
}

void TComboBox::SetItemIndex(int index) {
    // Any index outside the list means no selection: with 3 items, 3 becomes -1.
    if (index < 0 || index >= static_cast<int>(items_.size())) index = -1;
    if (itemIndex_ == index) return;
    itemIndex_ = index;
    NotifyChanged();
}

void TComboBox::UserSelect(int index) {
    // A bad index is turned away here, because SetItemIndex would take it as -1 and drop the
    // present selection.
    if (!Enabled() || !Visible() || index < 0 || index >= static_cast<int>(items_.size())) return;
    SetItemIndex(index);
    // The toolkit reports every pick, also of the item already selected.
    if (OnChange) OnChange();
}

void TPanel::SetColor(std::uint32_t color) {
    // Only the low 24 bits count, and they are cut before the comparison: 0xFF102030 equals a
    // stored 0x102030.
    color &= 0xFFFFFFu;
    if (color_ == color) return;
    color_ = color;
    NotifyChanged();
}

void TPanel::Click() {
    if (Enabled() && Visible() && OnClick) OnClick();
}

void TRichEdit::Clear() {
    lines_.clear();
    // Must go back to 0 with the lines, or HasLineIgnoringCase would start its search past the
    // end.
    sectionStart_ = 0;
    NotifyChanged();
}

void TRichEdit::StartSection(std::string_view heading) {
    // Taken before the two appends, so the separator and the heading belong to the new section and
    // a search finds them.
    sectionStart_ = lines_.size();
    AppendLine(kSeparatorLine);
    AppendLine(heading);
}

void TRichEdit::AppendLine(std::string_view line) {
    // Each line keeps the colour set at this moment; a later change of colour leaves it alone.
    lines_.push_back({std::string(line), color_});
    if (Appended) Appended(lines_.back());
}

// Compares whole lines, and only those since the last StartSection, so the same text in an earlier
// section does not count.
bool TRichEdit::HasLineIgnoringCase(std::string_view text) const {
    return std::any_of(lines_.begin() + static_cast<std::ptrdiff_t>(sectionStart_), lines_.end(),
                       [text](const LoggedLine& line) { return EqualsIgnoringAsciiCase(line.text, text); });
}

std::vector<std::string> TRichEdit::Texts() const {
    std::vector<std::string> texts;
    texts.reserve(lines_.size());
    for (const LoggedLine& line : lines_) texts.push_back(line.text);
    return texts;
}

void TTabSheet::SetTabVisible(bool visible) {
    if (tabVisible_ == visible) return;
    tabVisible_ = visible;
    NotifyChanged();
    // The flag is already false here, so the owner's search for another page cannot pick this one.
    if (!visible && owner_ != nullptr) owner_->TabHidden(*this);
}

void TPageControl::AddPage(TTabSheet& page) {
    // A page belongs to one control for good: adding it a second time, here or elsewhere, is
    // ignored.
    if (page.owner_ != nullptr) return;
    page.owner_ = this;
    pages_.push_back(&page);
    if (active_ == nullptr && page.TabVisible()) active_ = &page;
    NotifyChanged();
}

void TPageControl::SetActivePage(TTabSheet& page) {
    if (page.owner_ != this || active_ == &page) return;
    active_ = &page;
    NotifyChanged();
}

bool TPageControl::UserSelectPage(TTabSheet& page) {
    if (page.owner_ != this || !page.TabVisible() || !Enabled() || !Visible()) return false;
    // Picking the page already shown succeeds without OnChange, unlike a repeated pick in the
    // combo box.
    if (active_ == &page) return true;
    active_ = &page;
    NotifyChanged();
    if (OnChange) OnChange();
    return true;
}

void TPageControl::TabHidden(TTabSheet& page) {
    if (active_ != &page) return;
    // The next visible tab, else the one before, as the toolkit picks it; no OnChange from code.
    const auto at = std::find(pages_.begin(), pages_.end(), &page);
    // With pages A, B, C and B hidden while active, C is taken; if C is hidden too, A. If no tab
    // is visible, no page is active.
    TTabSheet* next = nullptr;
    for (auto it = at + 1; it != pages_.end() && next == nullptr; ++it) {
        if ((*it)->TabVisible()) next = *it;
    }
    for (auto it = at; it != pages_.begin() && next == nullptr;) {
        --it;
        if ((*it)->TabVisible()) next = *it;
    }
    active_ = next;
    NotifyChanged();
}

bool TColorDialog::Execute(Platform& platform) {
    const auto chosen = platform.ColorDialog(color_);
    // A cancelled dialog leaves the colour as it was.
    if (!chosen) return false;
    color_ = *chosen & 0xFFFFFFu;
    return true;
}

}  // namespace kestrin
