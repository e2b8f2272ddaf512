/*
 * Undo and redo for the form's settings, kept as whole snapshots of its pages. A change captures
 * the pages anew and compares them with shown_, the state last seen; if they differ, the old
 * shown_ goes onto undo_. Stepping moves snapshots between undo_, shown_ and redo_ and writes the
 * result into the controls with restoring_ set, so that nothing is recorded meanwhile. WireUndo
 * fills only empty check box handlers, so it must run after those boxes have their own.
 */
#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "form/tform1.h"

namespace kestrin {

// Only the outermost action records: when one handler runs another, the depth falls from 2 to 1 to
// 0, and the whole click becomes one step.
TForm1::UserAction::~UserAction() {
    if (--form_.actionDepth_ == 0) form_.RecordChange(nullptr);
}

std::function<void()> TForm1::Handler(void (TForm1::*handler)()) {
    return [this, handler] {
        // Showing a restored state must not act on it.
        if (restoring_) return;
        // Named, so that it lives until the handler has returned; a temporary would be destroyed,
        // and record, before the handler changed anything.
        const UserAction action(*this);
        (this->*handler)();
    };
}

namespace {

// Far enough back for any session; each state copies the lights and the materials, so the oldest go.
constexpr std::size_t kUndoDepth = 200;

// The boxes and buttons of the Output Files, Geometry, Camera and Moray pages, in one fixed order.
constexpr std::array kStateBoxes{&TForm1::Edit2,  &TForm1::Edit13, &TForm1::Edit12, &TForm1::Edit11, &TForm1::Edit4,
                                 &TForm1::Edit5,  &TForm1::Edit6,  &TForm1::Edit8,  &TForm1::Edit9,  &TForm1::Edit7,
                                 &TForm1::Edit14, &TForm1::Edit29, &TForm1::Edit15, &TForm1::Edit16, &TForm1::Edit17,
                                 &TForm1::Edit18, &TForm1::Edit19, &TForm1::Edit20};
// PageState::checks holds these ten first and the radio buttons after them, at indices 10 to 13.
// RestorePages reads by position, so both must follow the same order.
constexpr std::array kStateCheckBoxes{
    &TForm1::CheckBox8, &TForm1::CheckBox12, &TForm1::CheckBox14, &TForm1::SkipUdoCheckBox, &TForm1::CheckBox4,
    &TForm1::CheckBox2, &TForm1::CheckBox5,  &TForm1::CheckBox11, &TForm1::CheckBox13,      &TForm1::CheckBox9};
constexpr std::array kStateRadioButtons{&TForm1::RadioButton1, &TForm1::RadioButton2, &TForm1::RadioButton3,
                                        &TForm1::RadioButton4};
// Boxes of the Materials and Lights pages: their values are in the records.
constexpr std::array kRecordBoxes{&TForm1::Edit10, &TForm1::Edit21, &TForm1::Edit22, &TForm1::Edit23, &TForm1::Edit24,
                                  &TForm1::Edit25, &TForm1::Edit26, &TForm1::Edit27, &TForm1::Edit28};
constexpr std::array kTrackBars{&TForm1::TrackBar1, &TForm1::TrackBar2, &TForm1::TrackBar3,
                                &TForm1::TrackBar4, &TForm1::TrackBar5, &TForm1::TrackBar6};
constexpr std::array kRecordCheckBoxes{&TForm1::CheckBox7, &TForm1::CheckBox10, &TForm1::CheckBox6};

}  // namespace

void TForm1::WireUndo() {
    // Typing and dragging are changes without a handler; a box typed into again continues its step.
    for (const auto box : kStateBoxes) (this->*box).OnChange = [this, box] { RecordChange(&(this->*box)); };
    for (const auto box : kRecordBoxes) (this->*box).OnChange = [this, box] { RecordChange(&(this->*box)); };
    // The control's address tells RecordChange who changed: a drag through many positions of one
    // bar stays a single step.
    for (const auto bar : kTrackBars) (this->*bar).OnChange = [this, bar] { RecordChange(&(this->*bar)); };
    // The boxes with a handler of their own are recorded when it returns.
    for (const auto box : kStateCheckBoxes) {
        if (!(this->*box).OnClick) (this->*box).OnClick = [this] { RecordChange(nullptr); };
    }
    for (const auto button : kStateRadioButtons) (this->*button).OnClick = [this] { RecordChange(nullptr); };
    for (const auto box : kRecordCheckBoxes) (this->*box).OnClick = [this] { RecordChange(nullptr); };
}

// Values still only in the page's boxes are stored into the copies of the records, so the snapshot
// is current while the model and the lights stay untouched.
TForm1::PageState TForm1::CapturePages() const {
    PageState state;
    state.materials = Model.MaterialList;
    if (MaterialShown && ShownMaterialIndex >= 0 && ShownMaterialIndex < static_cast<int>(state.materials.size())) {
        StoreMaterialPage(state.materials[static_cast<std::size_t>(ShownMaterialIndex)]);
    }
    state.lights = Lights;
    if (CurrentLight >= 1 && CurrentLight <= Lights.LightCount()) StoreLightPage(state.lights.Light(CurrentLight));
    for (const auto box : kStateBoxes) state.texts.push_back((this->*box).Text());
    for (const auto box : kStateCheckBoxes) state.checks.push_back((this->*box).Checked());
    for (const auto button : kStateRadioButtons) state.checks.push_back((this->*button).Checked());
    state.textureFolders = textureFolders_;
    state.cameraName = CameraName;
    state.cameraLabel = Label48.Caption();
    state.shownMaterial = MaterialShown ? ShownMaterialIndex : -1;
    state.shownLight = CurrentLight >= 1 && CurrentLight <= Lights.LightCount() ? CurrentLight : -1;
    return state;
}

// The shown material and light are not compared: picking another one to look at makes no undo
// step.
bool TForm1::SamePages(const PageState& a, const PageState& b) const {
    if (a.texts != b.texts || a.checks != b.checks || a.textureFolders != b.textureFolders ||
        a.cameraName != b.cameraName || a.cameraLabel != b.cameraLabel) {
        return false;
    }
    if (!std::equal(a.materials.begin(), a.materials.end(), b.materials.begin(), b.materials.end(),
                    SameOnMaterialsPage)) {
        return false;
    }
    // Equal counts first, so that each number in the loop below exists in both lists.
    if (a.lights.LightCount() != b.lights.LightCount() || a.lights.LightsLeftOut() != b.lights.LightsLeftOut()) {
        return false;
    }
    for (int number = 1; number <= a.lights.LightCount(); ++number) {
        if (!SameOnLightsPage(a.lights.Light(number), b.lights.Light(number))) return false;
    }
    return true;
}

void TForm1::RecordChange(const void* source) {
    if (restoring_ || actionDepth_ > 0) return;
    PageState now = CapturePages();
    // Without a model there is nothing to step back to: the settings restored at start are the start.
    if (state_ == WorkflowState::Idle || state_ == WorkflowState::Loading || SamePages(now, shown_)) {
        // Still taken over when the pages are the same, since the selected material or light may
        // have moved.
        shown_ = std::move(now);
        return;
    }
    const bool couldUndo = CanUndo();
    const bool couldRedo = CanRedo();
    // The top of undo_ stays the state before the first keystroke. With "1" typed on to "12" and
    // "123", one step leads back to "1".
    if (source != nullptr && source == lastSource_ && !undo_.empty()) {
        shown_ = std::move(now);
        // Typed back to what it was: no step at all.
        if (SamePages(shown_, undo_.back())) {
            undo_.pop_back();
            // The step is gone, so the next keystroke in this box must open a new one instead of
            // merging into an older step.
            lastSource_ = nullptr;
        }
    } else {
        undo_.push_back(std::move(shown_));
        if (undo_.size() > kUndoDepth) undo_.erase(undo_.begin());
        shown_ = std::move(now);
        lastSource_ = source;
    }
    // A new change branches off from the states that were undone; they no longer follow from it.
    redo_.clear();
    if (couldUndo != CanUndo() || couldRedo != CanRedo()) UndoChanged();
}

void TForm1::ResetUndo() {
    undo_.clear();
    redo_.clear();
    lastSource_ = nullptr;
    shown_ = CapturePages();
    written_ = shown_;
    UndoChanged();
}

void TForm1::UndoChanged() {
    if (OnUndoChanged) OnUndoChanged();
}

bool TForm1::CanUndo() const { return state_ == WorkflowState::Ready && !undo_.empty(); }

bool TForm1::CanRedo() const { return state_ == WorkflowState::Ready && !redo_.empty(); }

bool TForm1::HasUnwrittenEdits() const {
    // Captured afresh and compared by content, so undoing back to the written state counts as
    // unedited again.
    return state_ == WorkflowState::Ready && !SamePages(CapturePages(), written_);
}

void TForm1::UndoClick() {
    if (CanUndo()) StepBack(undo_, redo_);
}

void TForm1::RedoClick() {
    if (CanRedo()) StepBack(redo_, undo_);
}

// The caller makes sure that from is not empty. With undo_ holding A and B and C shown, an undo
// leaves A there, shows B and puts C on redo_.
void TForm1::StepBack(std::vector<PageState>& from, std::vector<PageState>& to) {
    to.push_back(std::move(shown_));
    shown_ = std::move(from.back());
    from.pop_back();
    lastSource_ = nullptr;
    RestorePages(shown_);
    UndoChanged();
}

void TForm1::RestorePages(const PageState& state) {
    // StepBack passes shown_ itself; with the flag set, RecordChange returns early and cannot
    // replace it while it is being read here.
    restoring_ = true;
    Model.MaterialList = state.materials;
    Lights = state.lights;
    for (std::size_t i = 0; i < kStateBoxes.size(); ++i) (this->*kStateBoxes[i]).SetText(state.texts[i]);
    for (std::size_t i = 0; i < kStateCheckBoxes.size(); ++i) (this->*kStateCheckBoxes[i]).SetChecked(state.checks[i]);
    for (std::size_t i = 0; i < kStateRadioButtons.size(); ++i) {
        // Checking one unchecks the others of its group.
        if (state.checks[kStateCheckBoxes.size() + i]) (this->*kStateRadioButtons[i]).SetChecked(true);
    }
    // Derived from the check box, so it has to come after the boxes are restored.
    OrthographicCamera = CheckBox9.Checked();
    Edit14.SetEnabled(!OrthographicCamera);
    CameraName = state.cameraName;
    Label48.SetCaption(state.cameraLabel);
    // Compared before the assignment below, which would hide the difference.
    const bool foldersChanged = textureFolders_ != state.textureFolders;
    textureFolders_ = state.textureFolders;
    ShowTextureFolders(-1);
    ComboBox1.SetItemIndex(state.shownMaterial);
    ShowMaterial(state.shownMaterial);
    ListLights();
    // Lights count from 1, the combo box's entries from 0: light 3 is entry 2.
    CurrentLight = state.shownLight < 1 ? 1 : state.shownLight;
    ComboBox2.SetItemIndex(state.shownLight - 1);
    ShowLight(state.shownLight);
    UpdateLightPage();
    restoring_ = false;
    // Told last, when every page is restored and recording works again.
    if (foldersChanged && OnTextureFoldersChanged) OnTextureFoldersChanged();
}

}  // namespace kestrin
