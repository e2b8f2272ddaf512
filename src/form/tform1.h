#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/export/export_driver.h"
#include "core/export/preview_scene.h"
#include "core/export/export_settings.h"
#include "core/export/setting_fields.h"
#include "core/export/warning_summary.h"
#include "core/import/obj_reader.h"
#include "core/model/camera_light_model.h"
#include "core/model/scene_model.h"
#include "core/render/povray_process.h"
#include "core/render/preview_render.h"
#include "core/text/kestrin_error.h"
#include "core/scene/scene_setup.h"
#include "form/controls.h"
#include "form/platform.h"
#include "form/recent_models.h"
#include "form/frame_workers.h"

namespace kestrin {

// Whether two materials look the same on the Materials page, and two lights on the Lights page:
// storing a page rounds what it shows, so records that differ by that alone are one state.
bool SameOnMaterialsPage(const MaterialRecord& a, const MaterialRecord& b);
bool SameOnLightsPage(const LightRecord& a, const LightRecord& b);

// The name after the last folder separator or drive colon.
std::string FileNameWithoutFolder(const std::string& path);

// Whether a file dialog filter ("Description|*.a;*.b", pairs joined by "|") takes the name; case-blind.
bool NameMatchesFilter(std::string_view fileName, std::string_view filter);

enum class WorkflowState { Idle, Loading, Ready, Writing };

inline constexpr const char* kNoObjFileLoaded = "No OBJ file loaded";
inline constexpr const char* kNoTextureLoaded = "No texture loaded";
inline constexpr const char* kNoBumpMapLoaded = "No bump map loaded";
inline constexpr const char* kNoMaskLoaded = "No transparency map loaded";
inline constexpr const char* kHelpFileName = "kestrinhelp.htm";
// What "Load..." offers, and what a dropped file must be.
inline constexpr const char* kObjFileFilter = "Wavefront OBJ file|*.obj;*.obz;*.obj.gz";
inline constexpr const char* kLicenseLine = "MIT License, Copyright (c) The Kestrin developers";

// The main window as a model: every control with its state, every handler, and the state of one
// conversion. A view binds to the controls and calls the handlers through them (Click, UserSelect,
// UserSelectPage); tests do the same through a scripted platform.
class TForm1 : private OverwriteQuestion {
public:
    // Runs FormCreate, as creating the window does.
    explicit TForm1(Platform& platform);
    // Restores the numeric locale unless FormClose did.
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    WorkflowState State() const { return state_; }
    // A load or a Finish is on the stack, letting the window breathe.
    bool InWork() const { return state_ == WorkflowState::Loading || state_ == WorkflowState::Writing; }
    // "Close" or the window's close box. During a load or an export the close waits until the
    // operation has returned; Closed() then becomes true and OnClosed runs.
    void Close();
    bool CloseRequested() const { return closeRequested_; }
    bool Closed() const { return closed_; }
    std::function<void()> OnClosed;

    // The preview renders in the background: while it runs the view calls PollPreview from a
    // timer (every 100 ms is plenty). OnPreviewRunning tells the view when to start and stop it.
    void PollPreview();
    bool PreviewRunning() const { return preview_.Running(); }
    std::function<void(bool running)> OnPreviewRunning;

    // What the export reads from the pages.
    ExportSettings CurrentExportSettings() const;
    // The Camera or Geometry page box a field of the settings table is typed into.
    TEdit& SettingBox(const SettingField& field);
    const TEdit& SettingBox(const SettingField& field) const;
    OutputFileNames CurrentOutputFileNames() const;
    // The widest text the window writes into a number box, for the view to make room for: a
    // position (and an orthographic camera's scale) at seven decimals, an angle at two, a bump size
    // at seven digits. Empty for any other box.
    std::string WidestNumberText(const TEdit& box) const;
    // Where "Kestrin Help" opens: beside the program, else where an installation puts it.
    std::string HelpFilePath();
    // Step 1 with the file already chosen, as "Load..." does after its dialog: the model a
    // file manager hands the window.
    void LoadModelFile(const std::string& objFileName);
    // "Load..." and its kin can start: nothing is being read or written.
    bool CanLoad() const;
    // Files dropped on the window: one OBJ file loads as "Load..." loads it; a Poser scene gives the
    // loaded model its camera and lights, as both "Import..." buttons do; anything else is told.
    void DropFiles(const std::vector<std::string>& paths);

    // ---- undo and redo of the user's changes on the pages (Ctrl+Z, Ctrl+Shift+Z)
    void UndoClick();
    void RedoClick();
    bool CanUndo() const;
    bool CanRedo() const;
    // After each change of CanUndo or CanRedo: the view enables its menu entries.
    std::function<void()> OnUndoChanged;
    // The pages hold changes that no "Finish" has written: replacing or closing the model asks first.
    bool HasUnwrittenEdits() const;
    // "Finish" from the keyboard or a menu: the page shown is stored first, as going to the Main page
    // stores it. False when the page refused to be left.
    bool FinishFromAnyPage();
    // The box of the last refused setting, marked and focused; none once a "Finish" passed its checks.
    const TEdit* RefusedBox() const { return refusedBox_; }

    // The models loaded last, newest first; the view lists them on the Main page.
    const std::vector<std::string>& RecentModelList() const { return recent_.Items(); }
    // The list as it is to be shown: models whose file is gone are taken off first.
    std::vector<std::string> RecentModelsToShow();
    // A list kept from an earlier run.
    void SetRecentModels(const std::vector<std::string>& paths);
    // One of the list chosen: loads it as "Load..." does.
    void OpenRecentModel(const std::string& path);
    // The list changed (a load, or a model taken off); the view keeps it.
    std::function<void()> OnRecentModelsChanged;

    // ---- the Output Files page's "Texture folders": where the texture check also looks, in order
    const std::vector<std::string>& TextureFolders() const { return textureFolders_; }
    // The list as remembered from an earlier run; runs no handler. Empty entries and repeats go.
    void SetTextureFolders(const std::vector<std::string>& folders);
    // After each change the user makes to the list: the view remembers it.
    std::function<void()> OnTextureFoldersChanged;

    // ---- handlers
    void FormCreate();
    void FormClose();
    void BitBtn3Click();  // "Load..."
    // "Load sequence...": several OBJ files, the frames of one animation; the first is loaded for
    // editing and "Finish" writes the clip from every frame.
    void LoadSequenceClick();
    // The frames of the loaded sequence, in clip order; empty when one model is loaded.
    const std::vector<std::string>& SequenceFrames() const { return sequence_; }
    void BitBtn2Click();  // "Finish"
    void BitBtn1Click();  // "Close"
    void BitBtn9Click();  // "Preview", "Cancel" while it runs
    void SavePictureButtonClick();
    void PreviewSizeComboBoxChange();
    // The room the Preview page has for the picture, from the view whenever it changes: the
    // largest preview size offered.
    void SetPreviewPageSize(int width, int height);
    // "Preview" from the keyboard writes the files first when the ones it would render are not
    // there yet or the pages hold edits no "Finish" has written.
    bool PreviewNeedsFinish() const;
    void PageControl1Change();
    void ComboBox1Change();
    void StoreMaterialEdits(int index);
    void CheckBox1Click();
    void CheckBox3Click();
    void BitBtn6Click();
    void BitBtn5Click();
    void MaskCheckBoxClick();
    void MaskBrowseButtonClick();
    void Panel1Click();
    void Panel3Click();
    void BitBtn4Click();
    void CheckBox9Click();
    void FrameModelButtonClick();  // "Frame the model"
    void ComboBox2Change();
    void StoreLightEdits(int number);
    void RadioButton7Click();
    void RadioButton8Click();
    void Panel2Click();
    void BitBtn8Click();
    void BitBtn7Click();
    void StudioLightsButtonClick();  // "Add studio lights"
    void DeleteLightButtonClick();   // "Delete": the light the page shows
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void TextureFolderAddButtonClick();     // "Add folder..."
    void TextureFolderRemoveButtonClick();  // "Remove": the selected folder
    void TextureFolderListChange();
    void CopyTexturesNowButtonClick();      // "Copy the textures now": ticks the box, then Finish again
    void AddTextureFolderNowButtonClick();  // "Add texture folder...": a folder added, then Finish again
    void Label22Click();
    void Label23Click();
    void Label24Click();
    std::string ReadVersionString() const;
    // A link: what cannot be opened is told in an error box.
    void ShellOpen(const std::string& target);

    // ---- state of the conversion (lives as long as the window)
    SceneModel Model;
    LightTable Lights;
    bool MaterialShown = false;
    int ShownMaterialIndex = 0;
    int CurrentLight = 1;
    bool OrthographicCamera = false;
    std::string CameraName;

private:
    Platform& platform_;

public:
    // ---- the window's pages, in tab order
    TPageControl PageControl1;
    TTabSheet TabSheet1{"Main"};
    TTabSheet TabSheet2{"Output Files"};
    TTabSheet TabSheet3{"Materials"};
    TTabSheet TabSheet4{"Geometry"};
    TTabSheet TabSheet7{"Camera"};
    TTabSheet TabSheet8{"Lights"};
    TTabSheet TabSheet5{"Moray"};
    TTabSheet TabSheet6{"Help / About"};
    TTabSheet TabSheet9{"Preview"};
    TTabSheet WarningsPage{"Warnings"};

    // ---- Main
    TLabel Label3{"Step 1:  Select the input OBJ file:"};
    TBitBtn BitBtn3{"Load..."};
    TBitBtn RecentButton{"Recent", false};  // the view shows the recent models when pressed
    TLabel Label39{kNoObjFileLoaded};
    TLabel Label38{"Step 2: Change options and click finish:", false};
    TBitBtn BitBtn2{"Finish", false};
    TBitBtn BitBtn1{"Close"};
    TBitBtn BitBtn9{"Preview", false};
    TProgressBar ProgressBar1;
    TLabel Label56{"Ready for preprocess"};
    TLabel Label98;  // why "Preview" cannot work, beside it; empty when it can
    // Beside "Preview": the picture's quality (what "Finish" writes into the scene, and the
    // anti-aliasing of the render) and the preview's size, 320x240 up to the Preview page's.
    TComboBox QualityComboBox;
    TComboBox PreviewSizeComboBox;
    TRichEdit RichEdit1{platform_};
    TEdit Edit1{"", true, false};

    // ---- Output Files
    TLabel Label7{"Output POV-Ray file (camera, lights and call to assembled geometry):"};
    TEdit Edit2;
    TButton Button4{"Browse..."};
    TLabel Label19{"Output geometry include file (mesh definitions and assembly into a single model):"};
    TEdit Edit13;
    TButton Button7{"Browse..."};
    TLabel Label18{"Output material include file (properties of each material used):"};
    TEdit Edit12;
    TButton Button6{"Browse..."};
    TLabel Label17{"Output Moray UDO file (User defined object mesh geometry):"};
    TEdit Edit11;
    TButton Button5{"Browse..."};
    TGroupBox GroupBox2{"Output options"};
    TCheckBox CheckBox8{"Add MegaPOV 0.7 header"};
    TCheckBox CheckBox12{"Write a POV-Ray 3.7 header (#version 3.7, gamma)", true};
    TCheckBox CheckBox14{"Copy the textures next to the output files"};
    TCheckBox SkipUdoCheckBox{"Skip the Moray UDO file"};
    TLabel TextureFoldersLabel{"Texture folders (searched for the images, with every folder below them):"};
    TListBox TextureFolderList;
    TButton TextureFolderAddButton{"Add folder..."};
    TButton TextureFolderRemoveButton{"Remove", false};

    // ---- Materials
    TLabel Label6{"Choose material:"};
    TComboBox ComboBox1;
    TLabel Label40{"Change material properties below"};
    TGroupBox GroupBox3{"Surface Properties"};
    TLabel Label57{"Diffuse Color:"};
    TPanel Panel1{0x808080};
    TLabel Label35{"Ambient Color:"};
    TPanel Panel3{0x000000};
    TLabel Label37{"Highlight Intensity:"};
    TTrackBar TrackBar1{1};
    TLabel Label58{"Roughness:"};
    TTrackBar TrackBar3{1};
    TLabel Label94{"(<10% is better)"};
    TLabel Label8{"Transparency:"};
    TTrackBar TrackBar2{0};
    TLabel Label34{"Reflectivity:"};
    TTrackBar TrackBar4{0};
    TCheckBox CheckBox7{"Metallic"};
    // The MTL keys the page has no control for, as the library gave them (empty when it gave none).
    TLabel FurtherKeysLabel{""};
    TLabel Label4{"0%"};
    TLabel Label5{"100%"};
    TGroupBox GroupBox4{"Texture Map"};
    TCheckBox CheckBox1{"Uses Texture"};
    TBitBtn BitBtn6{"Browse...", false};
    TLabel Label52{"Texture name:"};
    TLabel Label27{kNoTextureLoaded};
    TLabel Label51{"Read the manual for tips on creating textures with alpha transparency"};
    TCheckBox CheckBox10{"Blend with the material's color", true};
    TLabel Label97{"Should not use blend with alpha transparency"};
    TLabel Label50{"Filtering:"};
    TTrackBar TrackBar6{100};
    TLabel Label95{"0%"};
    TLabel Label96{"100%"};
    TGroupBox GroupBox1{"Bump Map "};
    TCheckBox CheckBox3{"Uses bump-map"};
    TBitBtn BitBtn5{"Browse...", false};
    TLabel Label54{"Bump-map name:"};
    TLabel Label28{kNoBumpMapLoaded};
    TLabel Label16{"Bump size:"};
    TEdit Edit10{"1.0", false};
    TLabel Label25{">0"};
    // The MTL's map_d picture, when it is not the texture itself: the cut-out of the newer output.
    TGroupBox MaskGroupBox{"Transparency Map"};
    TCheckBox MaskCheckBox{"Uses transparency map"};
    TBitBtn MaskBrowseButton{"Browse...", false};
    TLabel MaskNameLabel{"Transparency-map name:"};
    TLabel MaskFileLabel{kNoMaskLoaded};
    TLabel MaskNoteLabel{"White is opaque, black clear (with the POV-Ray 3.7 header or mesh2, not with MegaPOV)"};

    // ---- Geometry
    TLabel Label41{"Scale Geometry:"};
    TLabel Label9{"x:"};
    TLabel Label10{"y:"};
    TLabel Label11{"z:"};
    TEdit Edit4{"1.0"};
    TEdit Edit5{"1.0"};
    TEdit Edit6{"1.0"};
    TLabel Label42{"Translate Geometry:"};
    TLabel Label12{"x:"};
    TLabel Label13{"y:"};
    TLabel Label14{"z:"};
    TEdit Edit8{"0.0"};
    TEdit Edit9{"0.0"};
    TEdit Edit7{"0.0"};
    TLabel Label43{"Select options in the main POV file to accompany the scene:"};
    TCheckBox CheckBox4{"Include an X-Y-Z axis icon at the origin"};
    TCheckBox CheckBox2{"Include a sky"};
    TCheckBox CheckBox5{"Include a flat ground"};
    TLabel Label44{"Type of POV-Ray mesh to use:"};
    TRadioGroup MeshTypeGroup;
    TRadioButton RadioButton1{MeshTypeGroup, "Use smooth_triangle{ } resulting in a smooth mesh If normals are present",
                              true};
    TRadioButton RadioButton2{MeshTypeGroup, "Use triangle{ } resulting in hard edges"};
    TCheckBox CheckBox11{"Use mesh2{ } (much faster for POV-Ray to read)", true};
    TCheckBox CheckBox13{"Compute smooth normals where the model has none"};

    // ---- Camera
    TLabel Label71{"Get Camera settings from a Poser file ->"};
    TBitBtn BitBtn4{"Import..."};
    TLabel Label48{"No camera imported"};
    TEdit Edit14{"100"};
    TCheckBox CheckBox9{"Orthogonal"};
    TEdit Edit29{"100"};
    TEdit Edit15{"1"};
    TEdit Edit16{"1"};
    TEdit Edit17{"1"};
    TEdit Edit18{"0"};
    TEdit Edit19{"45"};
    TEdit Edit20{"0"};
    TBitBtn FrameModelButton{"Frame the model", false};
    TLabel Label72{
        "Note: Some of the signs are flipped due to the difference between Poser and POV coordinate "
        "systems"};

    // ---- Lights
    TLabel Label87{"Get Light settings from a Poser file ->"};
    TBitBtn BitBtn7{"Import..."};
    TComboBox ComboBox2;
    TBitBtn BitBtn8{"Create New"};
    TBitBtn StudioLightsButton{"Add studio lights", false};
    TBitBtn DeleteLightButton{"Delete"};
    TRadioGroup LightTypeGroup;
    TRadioButton RadioButton8{LightTypeGroup, "Parallel Light", true};
    TRadioButton RadioButton7{LightTypeGroup, "Spot Light"};
    TPanel Panel2{0xFFFFFF};
    TTrackBar TrackBar5{100};
    TEdit Edit21{"1"};
    TEdit Edit22{"1"};
    TEdit Edit23{"1"};
    TEdit Edit24{"0"};
    TEdit Edit25{"45"};
    TEdit Edit26{"0"};
    TEdit Edit27{"0"};
    TEdit Edit28{"70"};
    TCheckBox CheckBox6{"Casts Shadow", true};
    TLabel Label88;

    // ---- Moray
    TLabel Label29{"Choose the detail level for the output geometry in the  UDO file:"};
    TRadioGroup MorayDetailGroup;
    TRadioButton RadioButton3{MorayDetailGroup, "Produce only a bounding box  for the entire geometry"};
    TRadioButton RadioButton4{MorayDetailGroup, "Generate all polygons ", true};
    TLabel Label46{"For intermediate complexity change the detail level in Moray itself"};
    TLabel Label47{
        "For very complex models increase the allocated memory for vertices and edges in Moray or "
        "decrease the geometry detail in the scene (10% would be fine)"};

    // ---- Help / About
    TLabel Label90{"Kestrin"};
    TLabel Label89{"Kestrin"};
    TLabel Label91{"A converter of Poser obj files to POV-Ray/Moray code"};
    TLabel Label45{"By Corvane"};
    TLabel Label53{"Version:"};
    TLabel Label26;
    TLabel Label49{"Manual:"};
    TLabel Label24{"Kestrin Help, Tips and License info"};
    TLabel Label21{"Email: "};
    TLabel Label23;
    TLabel Label20{"Web Page: "};
    TLabel Label22;
    TLabel LicenseCaption{"License:"};
    TLabel LicenseLabel{kLicenseLine};

    // ---- Preview
    TImage Image1;
    // Why the last preview failed, whole; after one that worked, that it was simplified ("preview: 3.6 M
    // triangles shown as 198k"), else empty.
    TLabel PreviewMessageLabel;
    TButton SavePictureButton{"Save picture as...", false};

    // ---- Warnings: what the last "Finish" found that leaves its files short or asks for a step,
    // grouped by cause, with the buttons of the steps that fix them
    TLabel WarningsLabel;
    TListBox WarningList;
    TButton CopyTexturesNowButton{"Copy the textures now", false};
    TButton AddTextureFolderNowButton{"Add texture folder...", false};
    const std::vector<WarningNotice>& WarningNotices() const { return warningNotices_; }

    // The dialog both colour pages share; it remembers the colour last chosen.
    TColorDialog ColorDialog1;

private:
    // The pages as the user changed them: what undo steps back to and what a "Finish" wrote.
    struct PageState {
        std::vector<MaterialRecord> materials;  // the page shown stored into its material
        LightTable lights;                      // likewise the light shown
        std::vector<std::string> texts;         // the boxes of the Output Files, Geometry and Camera pages
        std::vector<bool> checks;               // their check boxes and option buttons, the Moray page's
        std::vector<std::string> textureFolders;
        std::string cameraName;
        std::string cameraLabel;
        // What the pages showed; not part of the state compared.
        int shownMaterial = -1;
        int shownLight = -1;
    };
    // Runs a user's action as one step: the changes it makes are recorded once, when it returns.
    class UserAction {
    public:
        explicit UserAction(TForm1& form) : form_(form) { ++form_.actionDepth_; }
        ~UserAction();
        UserAction(const UserAction&) = delete;
        UserAction& operator=(const UserAction&) = delete;

    private:
        TForm1& form_;
    };
    std::function<void()> Handler(void (TForm1::*handler)());
    PageState CapturePages() const;
    bool SamePages(const PageState& a, const PageState& b) const;
    void RestorePages(const PageState& state);
    // Undo and redo: the newest state of from is shown, the state it replaces goes onto to.
    void StepBack(std::vector<PageState>& from, std::vector<PageState>& to);
    // A change made: one undo step, or part of the one before when it continues typing in source.
    void RecordChange(const void* source);
    void ResetUndo();
    void UndoChanged();
    void WireUndo();
    // Asks before unwritten edits go; true when they may (written by Save, or discarded).
    bool MayDiscardEdits();
    bool FinishBeforeLeaving();

    // The refusal of a box: its page shown, the box marked and focused, the message in a box.
    void RefuseBox(TEdit& box, TTabSheet& page, const std::string& message);
    // A Camera or Geometry box the export's check named, else the plain error.
    void RefuseSetting(const std::exception& error);
    void ClearMarks();
    // The Lights page's light is left (another light, another page, Finish) with a box that is not
    // one number: refused, and the page stays.
    bool LightPageRefused();
    // The Materials page's material is left (another material, another page, Finish) with a bump
    // size that is not one number: refused, and the page stays.
    bool MaterialPageRefused();
    // A material's bump size the export's check named: that material is shown and its box refused.
    bool RefuseMaterialValue(const KestrinError& refusal);
    // A light's value the export's check named ("light 2 (Spot): X Position ..."): that light is shown
    // and its box refused. False for any other refusal.
    bool RefuseLightValue(const KestrinError& refusal);
    // The light the page shows, with the page's values in every box that holds a number.
    void StoreLightPage(LightRecord& light) const;
    void StoreMaterialPage(MaterialRecord& material) const;
    void ShowMaterial(int index);
    void ShowLight(int number);
    // With no light the page is cleared and its controls wait for one.
    void UpdateLightPage();
    void ListLights();
    // Both return whether the file had one; errors are the readers'.
    bool ImportCamera(const std::string& scene);
    bool ImportLights(const std::string& scene);
    // "Import...": the dialog, then import; nothingFound is told when the file had none.
    void ImportChosenScene(bool (TForm1::*import)(const std::string&), std::string_view nothingFound);
    void DropPoserScene(const std::string& scene);
    // The outputs a "Finish" of this window wrote, as it left them: replacing them asks nothing.
    bool WrittenHereUnchanged(const std::string& name) const;
    // The overwrite question for an output, or empty when nothing is there to replace.
    static std::string ReplaceQuestion(const std::string& name);
    void RememberSequenceFiles(const OutputFileNames& first);
    void RememberWrittenFile(const std::string& name);
    void RememberWrittenFiles(const OutputFileNames& names);
    // The outputs there already that the export of the pages would give other bytes: only those
    // are asked about (a file another window or the command line wrote just so is no overwrite).
    std::vector<std::string> OutputsThatWouldChange(const OutputFileNames& names, const PlannedExport& planned);
    // A file that a temporary beside it replaces: none yet, a plain file, or a link to one.
    static bool Replaceable(const std::string& name);
    // Every Camera box is one number, as typed into the window (a disabled one is not read).
    void RequireCameraNumbers(const std::string& povFileName) const;
    // What "Preview" renders from now on: the files written, with the plan, lights and materials
    // they were written with; frames: the clip's frame count, 0 for one model.
    void RememberExport(const OutputFileNames& names, const ExportPlan& plan, std::size_t frames);
    void ShowPreviewFailure(const std::string& error);

    // After a load: the Materials page lists the new materials and shows the first.
    void ListLoadedMaterials();
    // The Output Files page's model name and four output names.
    void ShowOutputNames(const OutputFileNames& names);
    // OverwriteQuestion: a texture copy would replace a different file
    OverwriteAnswer AskOverwrite(const std::string& target, const std::string& source) override;

    void WireHandlers();
    void ShowModelPages(bool visible);
    void EnterIdle();
    void EnterReady();
    void ShowError(const std::string& text);
    void CloseIfRequested();
    std::optional<std::string> AskOpenFile(const std::string& filter);
    void ChooseMapFile(const std::string& filter, TLabel& nameLabel, std::string& chosenPath);
    void ChooseOutputFile(TEdit& edit, const std::string& filter, const std::string& defaultExtension);
    void ChoosePanelColor(TPanel& panel);
    void UpdatePreviewButton();
    void PreviewEnded();
    void ListPreviewQualities();
    void ListPreviewSizes();
    void ShowPreviewProgress();
    bool PrepareSimplifiedScene(RenderRequest& request);
    RenderQuality ChosenQuality() const;
    // The Warnings page after a "Finish"; the first loadWarnings are the load's, kept for the next.
    void ShowWarnings(std::size_t loadWarnings);
    void CheckBox8Click();
    void ForgetPreview();
    void StopPreview();
    void ConvertImagesForPreview(RenderRequest& request);
    void RememberModel(const std::string& path);
    void RecentModelsChanged();
    void UpdateRecentButton();

    // The whole paths of the maps Browse... chose for the material shown (or it had), as the
    // labels show them; empty for names from the MTL file.
    void ShowTextureFolders(int selected);

    // ---- the scene set-up at "Finish" (tform1_scene.cpp)
    // Frames the model and adds studio lights where the user set none, into the pages and the plan,
    // and logs what it did; asks before a scene without lights. False when the user stops there.
    bool SetUpSceneForFinish(const OutputFileNames& names, ExportPlan& plan);
    // The same over a stand-in for the model, already transformed (an animation's box of every frame).
    bool SetUpSceneForFinish(const OutputFileNames& names, ExportPlan& plan, const SceneModel& model,
                             const GeometryTransform& transform);

    // ---- an animation's "Finish" (tform1_sequence.cpp)
    void FinishSequence();
    // The window as it writes: no load, no other "Finish", the log's new section begun.
    void EnterWriting();
    // Reads every frame, sets up the one camera and light set, asks, writes; false when it stopped
    // before its files were written (what stopped it is said).
    bool WriteClip(const OutputFileNames& first, PlannedExport planned);
    // The later frames read, each checked against the first, and whether each include there of a
    // stranger's would change; what differs is in the log and the warnings.
    std::vector<FrameWorkers::Reading> ReadClip(FrameWorkers& frames, const OutputFileNames& first,
                                                const ExportPlan& plan);
    // The box holding every frame; KestrinError when no frame has a vertex.
    std::optional<ModelBounds> ClipBounds(const std::vector<FrameWorkers::Reading>& readings,
                                          const GeometryTransform& transform) const;
    // A warning of the clip's frames: a red line of the log, and listed on the Warnings page.
    void WarnOfClip(WarningKind kind, std::string text);
    // One frame done, in the log, the state line and on the bar; phase 0 reads, 1 writes.
    void ShowFrameProgress(std::size_t place, int phase, std::string_view what);
    // Every file of the clip there that this window did not write as it is now, and that would get
    // other bytes, is asked about, as Finish asks about the four; false when an answer keeps one.
    bool SequenceMayReplace(const OutputFileNames& first, const PlannedExport& planned,
                            const std::vector<FrameWorkers::Reading>& readings);
    std::string ClipIni(const OutputFileNames& first, const ExportPlan& plan) const;
    bool WriteClipFiles(FrameWorkers& frames, const OutputFileNames& first, PlannedExport planned);
    // The clip's preview renders its first frame: said on the Preview page; empty for one model.
    std::string ClipPreviewNote() const;
    // What "Preview" renders, as the log names it: the scene, or a clip's first frame of it.
    std::string PreviewedScene() const;
    std::vector<std::string> sequence_;
    std::size_t modelsLoaded_ = 0;  // counts the loads that succeeded
    SceneGiven GivenScene(const ExportSettings& settings) const;
    // The Lights page's lights replaced, the first shown.
    void ReplaceLights(const std::vector<LightRecord>& lights);
    // The Camera boxes as the window starts, and as the set-up last left them: boxes that hold either
    // were not set by the user, so the next model is framed anew.
    CameraSettings startCamera_;
    std::optional<CameraSettings> placedCamera_;
    // The lights the set-up last added, which the next model's studio lights replace.
    std::vector<LightRecord> placedLights_;

    std::vector<std::string> textureFolders_;
    // The Poser scenes the camera and the lights were imported from, as full paths: Finish
    // refuses an output that would replace one.
    std::vector<std::string> importedScenes_;
    void RememberImportedScene(const std::string& scene);
    std::string shownTexturePath_;
    std::string shownBumpPath_;
    std::string shownMaskPath_;
    WorkflowState state_ = WorkflowState::Idle;
    bool closeRequested_ = false;
    bool closed_ = false;
    bool created_ = false;
    std::string savedNumericLocale_;
    // The four files of the last successful "Finish", as full paths; what "Preview" renders.
    std::optional<OutputFileNames> exported_;
    // Where that export found images that are not beside its scene: the preview's library paths.
    std::vector<std::string> exportedImageFolders_;
    // The frames of that export when it was a clip (its first is previewed); 0 for one model.
    std::size_t exportedFrames_ = 0;
    // The images of that export POV-Ray cannot decode: each preview converts them for its run.
    std::vector<PendingConversion> exportedConversions_;
    // The preview's pictures, made at the first "Preview"; declared before preview_, so that a
    // render still running stops before its folder goes.
    std::optional<PrivateFolder> previewFolder_;
    // What that export wrote the scene with, for the simplified copy a large model previews from.
    std::optional<ExportPlan> exportedPlan_;
    LightTable exportedLights_;
    std::vector<MaterialRecord> exportedMaterials_;
    // The running preview's simplified copy, if any; kept until the next preview.
    std::unique_ptr<PrivateFolder> previewSceneFolder_;
    std::string previewNote_;
    PovrayProcess preview_;
    // The quality that export wrote into its scene: the preview renders it.
    RenderQuality exportedQuality_ = RenderQuality::Draft;
    std::vector<std::pair<int, int>> previewSizes_;  // one per PreviewSizeComboBox item
    bool previewSizeFollowsPage_ = false;
    int previewPageWidth_ = kPreviewWidth;
    int previewPageHeight_ = kPreviewHeight;
    std::chrono::steady_clock::time_point previewStart_;
    std::string captionBeforePreview_;  // Label56's, shown again when the preview ends
    // What the Warnings page lists; the page comes forward only when a "Finish" changes it.
    std::vector<WarningNotice> warningNotices_;
    // The texture check's folder listings, kept current from one "Finish" to the next; made on the first.
    std::unique_ptr<FolderIndex> folderIndex_;
    RecentModels recent_;

    // The states before each change, the newest last; the states undone, for redo.
    std::vector<PageState> undo_;
    std::vector<PageState> redo_;
    PageState shown_;    // the pages as last recorded
    PageState written_;  // the pages as the last load or "Finish" left them
    const void* lastSource_ = nullptr;
    int actionDepth_ = 0;
    bool restoring_ = false;
    // The page was cleared for want of a light: the next light shows every box.
    bool lightPageCleared_ = false;
    const TEdit* refusedBox_ = nullptr;
    struct FileStamp {
        std::string path;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = -1;
        std::int64_t modifiedNs = 0;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };
    static FileStamp StampOf(const std::string& path);
    std::vector<FileStamp> writtenFiles_;
};

}  // namespace kestrin
