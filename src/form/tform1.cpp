/*
 * Builds the main window's model, moves it between idle and ready, guards its closing, reports
 * refused input and gathers the pages into what the export reads. The constructor wires the
 * handlers, sets the start state, then records the pages as a baseline. While a load or an export
 * is on the stack, Close only leaves closeRequested_ behind, and CloseIfRequested acts on it
 * later; otherwise unwritten edits are settled first, which can run a whole "Finish". A refused
 * value goes from RefuseSetting through RefuseBox to its box, and ShowError puts the message in
 * both the log and a dialog.
 */
#include "form/tform1.h"

#include <algorithm>
#include <array>
#include <span>
#include <clocale>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "core/export/derived_switches.h"
#include "core/export/output_names.h"
#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"
#include "form/shell_open.h"

namespace kestrin {

// Both slashes and the colon count on every platform: "C:\models/cat.obj" and "C:cat.obj" both
// give "cat.obj". A path that ends in a separator gives an empty name.
std::string FileNameWithoutFolder(const std::string& path) {
    const std::size_t folderEnd = path.find_last_of("/\\:");
    return folderEnd == std::string::npos ? path : path.substr(folderEnd + 1);
}

TForm1::TForm1(Platform& platform) : platform_(platform) {
    for (TTabSheet* page : {&TabSheet1, &TabSheet2, &TabSheet3, &TabSheet4, &TabSheet7, &TabSheet8, &TabSheet5,
                            &TabSheet6, &TabSheet9, &WarningsPage}) {
        PageControl1.AddPage(*page);
    }
    Label23.SetCaption(ContactEmail());
    Label22.SetCaption(WebPageAddress());
    WireHandlers();
    ListPreviewQualities();
    ListPreviewSizes();
    WireUndo();
    FormCreate();
    UpdatePreviewButton();
    // Both baselines are taken last, so that they hold what the steps above put on the pages.
    // Taken earlier, the window's own set-up could pass for a change by the user.
    shown_ = CapturePages();
    // Read through the same function the export uses, so a later reading of untouched Camera boxes
    // compares equal to it.
    startCamera_ = CurrentExportSettings().Camera;
}

TForm1::~TForm1() {
    // Only the locale: a view being torn down must not hear OnClosed.
    if (!closed_) std::setlocale(LC_NUMERIC, savedNumericLocale_.c_str());
}

void TForm1::WireHandlers() {
    BitBtn3.OnClick = Handler(&TForm1::BitBtn3Click);
    BitBtn2.OnClick = Handler(&TForm1::BitBtn2Click);
    BitBtn1.OnClick = Handler(&TForm1::BitBtn1Click);
    BitBtn9.OnClick = Handler(&TForm1::BitBtn9Click);
    SavePictureButton.OnClick = Handler(&TForm1::SavePictureButtonClick);
    QualityComboBox.OnChange = [this] { UpdatePreviewButton(); };
    PreviewSizeComboBox.OnChange = Handler(&TForm1::PreviewSizeComboBoxChange);
    PageControl1.OnChange = Handler(&TForm1::PageControl1Change);
    ComboBox1.OnChange = Handler(&TForm1::ComboBox1Change);
    CheckBox1.OnClick = Handler(&TForm1::CheckBox1Click);
    CheckBox3.OnClick = Handler(&TForm1::CheckBox3Click);
    BitBtn6.OnClick = Handler(&TForm1::BitBtn6Click);
    TextureFolderAddButton.OnClick = Handler(&TForm1::TextureFolderAddButtonClick);
    TextureFolderRemoveButton.OnClick = Handler(&TForm1::TextureFolderRemoveButtonClick);
    TextureFolderList.OnChange = Handler(&TForm1::TextureFolderListChange);
    CopyTexturesNowButton.OnClick = Handler(&TForm1::CopyTexturesNowButtonClick);
    AddTextureFolderNowButton.OnClick = Handler(&TForm1::AddTextureFolderNowButtonClick);
    BitBtn5.OnClick = Handler(&TForm1::BitBtn5Click);
    MaskCheckBox.OnClick = Handler(&TForm1::MaskCheckBoxClick);
    MaskBrowseButton.OnClick = Handler(&TForm1::MaskBrowseButtonClick);
    Panel1.OnClick = Handler(&TForm1::Panel1Click);
    Panel3.OnClick = Handler(&TForm1::Panel3Click);
    BitBtn4.OnClick = Handler(&TForm1::BitBtn4Click);
    CheckBox9.OnClick = Handler(&TForm1::CheckBox9Click);
    CheckBox8.OnClick = Handler(&TForm1::CheckBox8Click);
    FrameModelButton.OnClick = Handler(&TForm1::FrameModelButtonClick);
    ComboBox2.OnChange = Handler(&TForm1::ComboBox2Change);
    RadioButton7.OnClick = Handler(&TForm1::RadioButton7Click);
    RadioButton8.OnClick = Handler(&TForm1::RadioButton8Click);
    Panel2.OnClick = Handler(&TForm1::Panel2Click);
    BitBtn8.OnClick = Handler(&TForm1::BitBtn8Click);
    BitBtn7.OnClick = Handler(&TForm1::BitBtn7Click);
    StudioLightsButton.OnClick = Handler(&TForm1::StudioLightsButtonClick);
    DeleteLightButton.OnClick = Handler(&TForm1::DeleteLightButtonClick);
    Button4.OnClick = Handler(&TForm1::Button4Click);
    Button5.OnClick = Handler(&TForm1::Button5Click);
    Button6.OnClick = Handler(&TForm1::Button6Click);
    Button7.OnClick = Handler(&TForm1::Button7Click);
    Label22.OnClick = Handler(&TForm1::Label22Click);
    Label23.OnClick = Handler(&TForm1::Label23Click);
    Label24.OnClick = Handler(&TForm1::Label24Click);
}

// Can run again on a living window: the start state is set anew, while the saved locale stays that
// of the first run.
void TForm1::FormCreate() {
    // Our own number code ignores the locale; "C" keeps any library call that does not ignore it honest.
    // Saved once: a second run would take our own "C" for the user's locale.
    if (!created_) {
        // A null locale only queries. The string returned belongs to the C library and a later
        // setlocale may overwrite it, so it is copied before "C" is set below.
        const char* current = std::setlocale(LC_NUMERIC, nullptr);
        savedNumericLocale_ = current != nullptr ? current : "C";
        created_ = true;
    }
    std::setlocale(LC_NUMERIC, "C");
    Label26.SetCaption(ReadVersionString());
    PageControl1.SetActivePage(TabSheet1);
    std::string note = "Maximum allowed number of lights is ";
    AppendInteger(note, kLightCapacity);
    Label88.SetCaption(note);
    ShowModelPages(false);
    UpdateLightPage();
    // The preview page appears only when there is a picture to show.
    TabSheet9.SetTabVisible(false);
    // And the warnings page only when a "Finish" has something to tell.
    WarningsPage.SetTabVisible(false);
    ProgressBar1.SetVisible(false);
}

// Runs its steps once; a second call returns at the top. The render is cancelled before
// previewFolder_ goes, because its pictures are made there.
void TForm1::FormClose() {
    if (closed_) return;
    if (preview_.Running()) {
        preview_.Cancel();
        PreviewEnded();
    }
    previewFolder_.reset();
    std::setlocale(LC_NUMERIC, savedNumericLocale_.c_str());
    // Set before OnClosed, so that a listener sees Closed() as true and a call back into Close or
    // FormClose does nothing.
    closed_ = true;
    if (OnClosed) OnClosed();
}

void TForm1::Close() {
    if (closed_) return;
    // Opened before the question, since "Save" there runs a whole "Finish" whose changes belong to
    // this one step. It ends only after FormClose and OnClosed have returned and still refers to
    // this window, so OnClosed must not destroy the window.
    const UserAction action(*this);
    // An operation still on the stack (the close came while it let the window breathe) must
    // return first; it closes the window on its way out.
    if (InWork()) {
        closeRequested_ = true;
        return;
    }
    if (!MayDiscardEdits()) return;
    closeRequested_ = true;
    FormClose();
}

bool TForm1::MayDiscardEdits() {
    if (!HasUnwrittenEdits()) return true;
    const std::string question = "Discard the changes to " + FileNameWithoutFolder(Edit1.Text()) + "?";
    switch (platform_.MessageBox(MessageKind::Confirmation, question, MessageButtons::SaveDiscardCancel)) {
        case MessageResult::Discard: return true;
        // "Save" allows the close only when the files really were written; a "Finish" that was
        // refused or failed keeps the window open.
        case MessageResult::Save: return FinishBeforeLeaving();
        // Cancel, like any other answer, keeps the edits and the window.
        default: return false;
    }
}

bool TForm1::FinishFromAnyPage() {
    // As the user would: to the Main page, which stores the page shown, then "Finish".
    if (PageControl1.ActivePage() != &TabSheet1) {
        PageControl1.SetActivePage(TabSheet1);
        // Selecting a page from code runs no handler, so the change is reported by hand. The
        // handler stores the page being left and may go back to it when a box there is refused,
        // which the next check detects.
        PageControl1Change();
        if (PageControl1.ActivePage() != &TabSheet1) return false;
    }
    BitBtn2Click();
    // True says only that "Finish" was run, not that it wrote anything; FinishBeforeLeaving checks
    // the outcome itself.
    return true;
}

bool TForm1::FinishBeforeLeaving() {
    if (!FinishFromAnyPage()) return false;
    // Refused, answered No, failed, or closed meanwhile: the work is not written.
    return state_ == WorkflowState::Ready && !closed_ && !HasUnwrittenEdits();
}

void TForm1::CloseIfRequested() {
    if (closeRequested_) FormClose();
}

// Covers the pages that make sense only with a model. Main and Help / About stay reachable without
// one, and the Preview and Warnings pages have their visibility set separately.
void TForm1::ShowModelPages(bool visible) {
    for (TTabSheet* page : {&TabSheet2, &TabSheet3, &TabSheet4, &TabSheet5, &TabSheet7, &TabSheet8}) {
        page->SetTabVisible(visible);
    }
}

void TForm1::EnterIdle() {
    state_ = WorkflowState::Idle;
    BitBtn2.SetEnabled(false);
    BitBtn3.SetEnabled(true);
    UpdateRecentButton();
    ComboBox1.ClearItems();
    // Goes with the emptied list: ShownMaterialIndex no longer stands for an entry in it.
    MaterialShown = false;
    Label56.SetCaption("Ready for preprocess");
    Label3.SetEnabled(true);
    Label38.SetEnabled(false);
    ShowModelPages(false);
    FrameModelButton.SetEnabled(false);
    StudioLightsButton.SetEnabled(false);
    UndoChanged();
}

void TForm1::EnterReady() {
    state_ = WorkflowState::Ready;
    // Loading another model starts over: it replaces this one.
    BitBtn3.SetEnabled(true);
    BitBtn2.SetEnabled(true);
    UpdateRecentButton();
    Label56.SetCaption("Ready for processing");
    ShowModelPages(true);
    // Step 1 reads as available whenever "Load..." is.
    Label3.SetEnabled(true);
    Label38.SetEnabled(true);
    // Both place things from the model's size: a model without a vertex has none.
    FrameModelButton.SetEnabled(!Model.VertexList.empty());
    StudioLightsButton.SetEnabled(!Model.VertexList.empty());
    UndoChanged();
}

// The page comes forward first, so that the box is in view, and the mark is set before the message
// opens, so the user sees which box is meant while reading it. refusedBox_ keeps pointing at the
// box until ClearMarks.
void TForm1::RefuseBox(TEdit& box, TTabSheet& page, const std::string& message) {
    PageControl1.SetActivePage(page);
    box.SetMarked(true);
    refusedBox_ = &box;
    ShowError(message);
    // After the box: the focus goes back to the window then.
    box.RequestFocus();
}

void TForm1::RefuseSetting(const std::exception& error) {
    // The check names the box by its label, as the settings table spells it.
    if (const auto* refusal = dynamic_cast<const KestrinError*>(&error)) {
        // The two tables are separate arrays, so both are viewed as spans to give the loop one
        // element type.
        for (const auto& fields :
             {std::span<const SettingField>(kCameraFields), std::span<const SettingField>(kGeometryFields)}) {
            for (const SettingField& field : fields) {
                // The blank after the label keeps a short label from matching a longer word: a
                // label "X" fits "X must be a number" but not "XY must be a number".
                if (!refusal->Message().starts_with(std::string(field.label) + " ")) continue;
                // A field with a camera member belongs to the Camera page (TabSheet7), any other
                // to Geometry (TabSheet4).
                RefuseBox(SettingBox(field), field.camera != nullptr ? TabSheet7 : TabSheet4, error.what());
                return;
            }
        }
        // Tried after the tables, as light and material values have no row in them. Each call
        // shows the refusal itself when it returns true, so the plain error below must not follow.
        if (RefuseLightValue(*refusal) || RefuseMaterialValue(*refusal)) return;
    }
    ShowError(error.what());
}

void TForm1::ClearMarks() {
    refusedBox_ = nullptr;
    for (const SettingField& field : kCameraFields) SettingBox(field).SetMarked(false);
    for (const SettingField& field : kGeometryFields) SettingBox(field).SetMarked(false);
    // The bump size (Edit10) and the light's boxes are in neither settings table, so they are
    // listed by hand. A new box that can be refused must be added here or its mark stays.
    for (TEdit* box : {&Edit10, &Edit21, &Edit22, &Edit23, &Edit24, &Edit25, &Edit26, &Edit27, &Edit28})
        box->SetMarked(false);
}

void TForm1::ShowError(const std::string& text) {
    // The log says what the box said, so it never ends on a step that did not happen; the lines
    // after it keep the colour they would have had.
    const LogColor before = RichEdit1.Color();
    RichEdit1.SetColor(kInstructionRed);
    std::string_view rest = text;
    // Each line of the text becomes a log line: "a\nb" appends "a", drops two characters, then
    // appends "b" and drops the last one. The two min calls turn "no newline found" into the end
    // of the text and keep remove_prefix inside it. A final newline adds no blank line, while an
    // empty text still logs one.
    do {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        RichEdit1.AppendLine(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    } while (!rest.empty());
    RichEdit1.SetColor(before);
    platform_.MessageBox(MessageKind::Error, text, MessageButtons::Ok);
}

std::optional<std::string> TForm1::AskOpenFile(const std::string& filter) {
    return platform_.OpenFileDialog({filter, "", ""});
}

// Each box named in the settings tables needs a row here, and the array's size must grow with the
// rows. The rows are member pointers, so one constant table serves whichever window it is applied
// to.
const TEdit& TForm1::SettingBox(const SettingField& field) const {
    // The table names each box; this ties the name to the control.
    static constexpr std::array<std::pair<std::string_view, TEdit TForm1::*>, 14> kBoxes{{
        {"Edit4", &TForm1::Edit4},
        {"Edit5", &TForm1::Edit5},
        {"Edit6", &TForm1::Edit6},
        {"Edit7", &TForm1::Edit7},
        {"Edit8", &TForm1::Edit8},
        {"Edit9", &TForm1::Edit9},
        {"Edit14", &TForm1::Edit14},
        {"Edit15", &TForm1::Edit15},
        {"Edit16", &TForm1::Edit16},
        {"Edit17", &TForm1::Edit17},
        {"Edit18", &TForm1::Edit18},
        {"Edit19", &TForm1::Edit19},
        {"Edit20", &TForm1::Edit20},
        {"Edit29", &TForm1::Edit29},
    }};
    for (const auto& [name, box] : kBoxes) {
        if (name == field.box) return this->*box;
    }
    // Reached only when a table names a box without a row above: a mistake in the program, not in
    // what the user typed.
    throw std::logic_error("no box " + std::string(field.box));
}

TEdit& TForm1::SettingBox(const SettingField& field) {
    // Casting const away is allowed because this overload runs on a window that is not const, so
    // its boxes are not const either.
    return const_cast<TEdit&>(std::as_const(*this).SettingBox(field));
}

std::string TForm1::WidestNumberText(const TEdit& box) const {
    // A camera or a light some ten thousand units from the origin: a large model in centimetres.
    const std::initializer_list<const TEdit*> positions{&Edit4,  &Edit5,  &Edit6,  &Edit7,  &Edit8,  &Edit9, &Edit15,
                                                        &Edit16, &Edit17, &Edit29, &Edit21, &Edit22, &Edit23};
    const std::initializer_list<const TEdit*> angles{&Edit14, &Edit18, &Edit19, &Edit20, &Edit24,
                                                     &Edit25, &Edit26, &Edit27, &Edit28};
    // Compares addresses, not contents: two boxes that both hold "1" are still told apart.
    const auto among = [&](std::initializer_list<const TEdit*> boxes) {
        return std::find(boxes.begin(), boxes.end(), &box) != boxes.end();
    };
    // The sample carries a minus sign, five digits before the point and seven after it, so it
    // fills the pattern.
    if (among(positions)) return FormatNumber(-12345.6789012, NumberPattern::kSevenDecimals);
    if (among(angles)) return FormatNumber(-1234.56, NumberPattern::kTwoDecimals);
    if (&box == &Edit10) return FormatGeneralNumber(-1.2345678e-5);
    return {};
}

ExportSettings TForm1::CurrentExportSettings() const {
    ExportSettings settings;
    const auto readBox = [&](const SettingField& field) {
        // FieldText gives the place in settings that belongs to the field, so the two loops below
        // fill the struct straight from the tables, and a new table row needs no code here.
        FieldText(settings, field) = BoxNumberText(SettingBox(field).Text());
    };
    for (const SettingField& field : kGeometryFields) readBox(field);
    for (const SettingField& field : kCameraFields) readBox(field);
    settings.AxisIcon = CheckBox4.Checked();
    settings.Sky = CheckBox2.Checked();
    settings.Ground = CheckBox5.Checked();
    // RadioButton1 and RadioButton2 share a group, so reading one of them tells the choice.
    settings.SmoothTriangles = RadioButton1.Checked();
    settings.Mesh2 = CheckBox11.Checked();
    settings.ComputeNormals = CheckBox13.Checked();
    settings.MegaPovHeader = CheckBox8.Checked();
    settings.Pov37Header = CheckBox12.Checked();
    settings.CopyTextures = CheckBox14.Checked();
    settings.SkipUdo = SkipUdoCheckBox.Checked();
    settings.Quality = ChosenQuality();
    settings.TextureFolders = textureFolders_;
    settings.SceneFiles = importedScenes_;
    // Works on the settings filled in so far, so whatever it derives from must be set above.
    // UdoBoundingBoxOnly is assigned after it and therefore always follows the Moray page's
    // button.
    DeriveOutputSwitches(settings);
    settings.UdoBoundingBoxOnly = RadioButton3.Checked();
    CameraSettings& camera = settings.Camera;
    // These two come from the window's own members, not from a box in the settings tables.
    camera.OrthographicCamera = OrthographicCamera;
    camera.CameraName = CameraName;
    return settings;
}

void TForm1::RememberImportedScene(const std::string& scene) {
    std::error_code ignored;
    // Made absolute and tidied so that different spellings of a path compare equal: with /home/u
    // as the current folder, "old/../cat.pz3" becomes "/home/u/cat.pz3". The tidying works on the
    // text alone and resolves no links.
    const std::string path = std::filesystem::absolute(scene, ignored).lexically_normal().string();
    // A scene that gave both the camera and the lights is listed once.
    if (std::find(importedScenes_.begin(), importedScenes_.end(), path) == importedScenes_.end()) {
        importedScenes_.push_back(path);
    }
}

OutputFileNames TForm1::CurrentOutputFileNames() const {
    // Filled by position: the model, then the scene, geometry, material and UDO files. The box
    // numbers run 13, 12, 11 because that is how the Output Files page labels them; swapping two
    // would send one file's text to another's name.
    return {Edit1.Text(), Edit2.Text(), Edit13.Text(), Edit12.Text(), Edit11.Text()};
}

void TForm1::ListLoadedMaterials() {
    ComboBox1.ClearItems();
    // Added in the model's order with none left out, so an item's index is also the material's
    // index in Model.MaterialList. Names may repeat; the index tells them apart.
    for (const MaterialRecord& material : Model.MaterialList) ComboBox1.AddItem(material.Name);
    // Selecting from code runs no handler, so the first material is shown explicitly.
    ComboBox1.SetItemIndex(0);
    ComboBox1Change();
}

// The source goes unnamed because the question mentions only the file that would be replaced.
OverwriteAnswer TForm1::AskOverwrite(const std::string& target, const std::string&) {
    platform_.Beep();
    const std::string question = "File " + target + " already exists and is different. Overwrite?";
    switch (platform_.MessageBox(MessageKind::Confirmation, question, MessageButtons::YesNoAll)) {
        case MessageResult::Yes: return OverwriteAnswer::Yes;
        case MessageResult::All: return OverwriteAnswer::All;
        // Anything but a clear Yes or All keeps the existing file.
        default: return OverwriteAnswer::No;
    }
}

}  // namespace kestrin
