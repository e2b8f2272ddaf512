#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <exception>
#include <filesystem>
#include <system_error>

#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"
#include "core/text/output_file.h"
#include "core/text/text_file.h"
#include "form/tform1.h"

namespace kestrin {
namespace {

constexpr const char* kMissingObjFile = "Input OBJ file does not exist.";

// A device, a pipe or a folder is there, only no model.
std::string NoObjFileText(const std::string& name) {
    const std::string kind = NonFileKind(name);
    return kind.empty() ? kMissingObjFile : name + ": is " + kind + ", not an OBJ file";
}

// The local time of day, "14:05:09".
std::string ClockText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string text;
    for (const int part : {local.tm_hour, local.tm_min, local.tm_sec}) {
        if (!text.empty()) text += ':';
        if (part < 10) text += '0';
        AppendInteger(text, part);
    }
    return text;
}

void RestoreLog(TRichEdit& log, const std::vector<LoggedLine>& lines, const std::vector<Warning>& warnings) {
    const LogColor color = log.Color();
    log.Clear();
    for (const LoggedLine& line : lines) {
        log.SetColor(line.color);
        log.AppendLine(line.text);
    }
    log.SetColor(color);
    log.ClearWarnings();
    for (const Warning& warning : warnings) log.Warn(warning.kind, warning.text);
}

}  // namespace

bool TForm1::Replaceable(const std::string& name) {
    struct stat status {};
    if (::lstat(name.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return true;
    if (!S_ISLNK(status.st_mode)) return false;
    return ::stat(name.c_str(), &status) != 0 || S_ISREG(status.st_mode);
}

// The files take the leading number of the aperture and the scale, as the older output always did.
void TForm1::RequireCameraNumbers(const std::string& povFileName) const {
    for (const SettingField& field : kCameraFields) {
        const TEdit& box = SettingBox(field);
        if (!box.Enabled() || ParseWholeNumber(BoxNumberText(box.Text()))) continue;
        throw KestrinError(ErrorKind::Usage, povFileName, 0,
                           std::string(field.label) + " \"" + box.Text() + "\" is not a number");
    }
}

// The question before an output is replaced; empty when nothing has its name. A link is replaced
// itself, so the question says where it leads and that the file there stays.
std::string TForm1::ReplaceQuestion(const std::string& name) {
    const OutputLink link = InspectOutputLink(name);
    if (link.isLink) {
        return "File " + name + " is a symbolic link to " + link.leadsTo + ". Replace the link with the new file? (" +
               link.leadsTo + " stays as it is)";
    }
    return FileExists(name) ? "File " + name + " already exists. Overwrite?" : std::string();
}

TForm1::FileStamp TForm1::StampOf(const std::string& path) {
    FileStamp stamp;
    std::error_code ignored;
    stamp.path = std::filesystem::absolute(path, ignored).lexically_normal().string();
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return stamp;
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.size = status.st_size;
    stamp.modifiedNs = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return stamp;
}

bool TForm1::WrittenHereUnchanged(const std::string& name) const {
    const FileStamp now = StampOf(name);
    return now.size >= 0 && std::find(writtenFiles_.begin(), writtenFiles_.end(), now) != writtenFiles_.end();
}

void TForm1::RememberWrittenFiles(const OutputFileNames& names) {
    for (const std::string* name : OutputNames(names, !SkipUdoCheckBox.Checked())) RememberWrittenFile(*name);
}

void TForm1::RememberWrittenFile(const std::string& name) {
    FileStamp stamp = StampOf(name);
    std::erase_if(writtenFiles_, [&](const FileStamp& known) { return known.path == stamp.path; });
    // Whatever is not a plain file now is nothing of ours.
    if (stamp.size >= 0) writtenFiles_.push_back(std::move(stamp));
}

std::vector<std::string> TForm1::OutputsThatWouldChange(const OutputFileNames& names, const PlannedExport& planned) {
    const std::vector<const std::string*> outputs = OutputNames(names, !SkipUdoCheckBox.Checked());
    std::vector<std::string> all;
    for (const std::string* name : outputs) all.push_back(*name);
    // Formatting the files to compare writes a device or a pipe in place: those are asked about.
    if (!std::all_of(outputs.begin(), outputs.end(), [](const std::string* name) { return Replaceable(*name); })) {
        return all;
    }
    try {
        ExportOptions options;
        options.folderIndex = folderIndex_.get();
        return kestrin::OutputsThatWouldChange(names, Model, planned, Lights, options);
    } catch (const std::exception&) {
        // The export itself tells what failed; until then every file is one that would change.
        return all;
    }
}

void TForm1::BitBtn3Click() {
    if (!CanLoad() || !MayDiscardEdits()) return;
    const std::optional<std::string> chosen = AskOpenFile(kObjFileFilter);
    if (!chosen) return;
    LoadModelFile(*chosen);
}

void TForm1::LoadModelFile(const std::string& objFileName) {
    if (!CanLoad()) return;
    const UserAction action(*this);
    // A file that is not there replaces nothing: the loaded model and its names stay for "Finish".
    if (state_ == WorkflowState::Ready && !FileExists(objFileName)) {
        ShowError(NoObjFileText(objFileName));
        return;
    }
    // A model already loaded stays, with its names, pages and picture, until another has loaded
    // whole: a file that cannot be read (or changed while it was) replaces nothing.
    const bool hadModel = state_ == WorkflowState::Ready;
    const OutputFileNames before = CurrentOutputFileNames();
    const std::string beforeCaption = Label39.Caption();
    const bool materialWasShown = MaterialShown;
    TTabSheet* pageBefore = PageControl1.ActivePage();
    // The log and its warnings tell the loaded model: the next "Finish" reports them.
    const std::vector<LoggedLine> logBefore = RichEdit1.Lines();
    const std::vector<Warning> warningsBefore = RichEdit1.Warnings();
    // Without a model the label and the names must not claim one either.
    const auto putBack = [&] {
        ShowOutputNames(before);
        Label39.SetCaption(beforeCaption);
    };
    RichEdit1.Clear();
    const OutputFileNames names = DeriveOutputNames(objFileName);
    ShowOutputNames(names);
    Label39.SetCaption("Loaded OBJ file: " + Edit1.Text());
    if (!FileExists(Edit1.Text())) {
        ShowError(NoObjFileText(Edit1.Text()));
        putBack();
        return;
    }

    state_ = WorkflowState::Loading;
    UndoChanged();
    BitBtn2.SetEnabled(false);
    BitBtn3.SetEnabled(false);
    UpdateRecentButton();
    // Loading over a model: its pages go while the reader fills the model, and the log is in view.
    PageControl1.SetActivePage(TabSheet1);
    ShowModelPages(false);
    Label3.SetEnabled(false);
    Label38.SetEnabled(false);
    Label56.SetCaption("Preprocessing...");
    platform_.ProcessPendingMessages();
    // The material shown belongs to the model loaded before: nothing the user does while the load
    // lets the window breathe may write into it.
    MaterialShown = false;
    SceneModel loaded;
    try {
        LoadObjFile(Edit1.Text(), loaded, RichEdit1);
    } catch (const std::exception& error) {
        if (hadModel) RestoreLog(RichEdit1, logBefore, warningsBefore);
        ShowError(error.what());
        putBack();
        if (hadModel) {
            MaterialShown = materialWasShown;
            EnterReady();
            if (pageBefore != nullptr && pageBefore->TabVisible()) PageControl1.SetActivePage(*pageBefore);
        } else {
            Model.CreateModelLists();
            EnterIdle();
        }
        CloseIfRequested();
        return;
    }
    // A new conversion begins: the last one's picture and its files are no longer the subject.
    ForgetPreview();
    Model = std::move(loaded);
    ++modelsLoaded_;
    sequence_.clear();
    ListLoadedMaterials();
    BitBtn2.SetEnabled(true);
    platform_.Beep();
    RememberModel(Edit1.Text());
    EnterReady();
    // Another model: the steps back belong to the one before.
    ResetUndo();
    CloseIfRequested();
}

void TForm1::ShowOutputNames(const OutputFileNames& names) {
    Edit1.SetText(names.obj);
    Edit2.SetText(names.pov);
    Edit13.SetText(names.geometryInclude);
    Edit12.SetText(names.materialInclude);
    Edit11.SetText(names.udo);
}

void TForm1::BitBtn2Click() {
    if (state_ != WorkflowState::Ready) return;
    if (!sequence_.empty()) {
        FinishSequence();
        return;
    }
    bool stop = false;
    bool overwriteAll = false;
    ClearMarks();
    if (!FileExists(Edit1.Text())) {
        ShowError(kMissingObjFile);
        stop = true;
    }
    // The material and the light the pages show are written as the pages show them: every box
    // must be a number.
    if (!stop && (MaterialPageRefused() || LightPageRefused())) stop = true;
    // What the export would refuse is told before any question: a "Yes" to overwriting must not
    // be followed by a refusal. What is checked here is what is written.
    const OutputFileNames names = CurrentOutputFileNames();
    std::optional<PlannedExport> planned;
    if (!folderIndex_) folderIndex_ = std::make_unique<FolderIndex>(FolderIndex::Mode::Watched);
    if (!stop) {
        try {
            RequireCameraNumbers(names.pov);
            planned = CheckExportRequest(names, Model, CurrentExportSettings(), Lights, folderIndex_.get());
        } catch (const std::exception& error) {
            RefuseSetting(error);
            stop = true;
        }
    }
    if (!stop && !SetUpSceneForFinish(names, planned->plan)) stop = true;
    std::optional<std::vector<std::string>> wouldChange;
    for (const TEdit* edit : {&Edit2, &Edit13, &Edit12, &Edit11}) {
        if (stop || overwriteAll || WrittenHereUnchanged(edit->Text())) continue;
        const std::string question = ReplaceQuestion(edit->Text());
        if (question.empty()) continue;
        if (edit == &Edit11 && SkipUdoCheckBox.Checked()) continue;
        if (!wouldChange) wouldChange = OutputsThatWouldChange(names, *planned);
        if (std::find(wouldChange->begin(), wouldChange->end(), edit->Text()) == wouldChange->end()) continue;
        platform_.Beep();
        const MessageResult answer =
            platform_.MessageBox(MessageKind::Confirmation, question, MessageButtons::YesNoAll);
        if (answer == MessageResult::No) stop = true;
        if (answer == MessageResult::All) overwriteAll = true;
    }
    if (stop) return;

    EnterWriting();
    ExportOptions options;
    options.overwriteQuestion = this;
    options.folderIndex = folderIndex_.get();
    const std::size_t loadWarnings = RichEdit1.Warnings().size();
    // The plan as made, its quality too: the choice may change while the export lets the window breathe.
    const ExportPlan writtenPlan = planned->plan;
    try {
        ExportOutcome exported = WritePlannedExport(names, Model, std::move(*planned), Lights, RichEdit1, options);
        exportedImageFolders_ = std::move(exported.imageFolders);
        exportedConversions_ = std::move(exported.conversions);
    } catch (const std::exception& error) {
        RichEdit1.KeepWarnings(loadWarnings);
        // The export leaves the model loaded and untransformed: "Finish" can run again once the
        // cause is fixed.
        ShowError(error.what());
        EnterReady();
        CloseIfRequested();
        return;
    }
    // The export only read the model: its edits stay for the next "Finish" and "Preview".
    platform_.Beep();
    RememberExport(names, writtenPlan, 0);
    RememberWrittenFiles(*exported_);
    written_ = CapturePages();
    EnterReady();
    UpdatePreviewButton();
    ShowWarnings(loadWarnings);
    CloseIfRequested();
}

void TForm1::RememberExport(const OutputFileNames& names, const ExportPlan& plan, std::size_t frames) {
    // Full paths: a later file dialog may change the current folder before "Preview".
    exported_ = names;
    exportedQuality_ = plan.Quality;
    exportedPlan_ = plan;
    exportedLights_ = Lights;
    exportedMaterials_ = Model.MaterialList;
    exportedFrames_ = frames;
    for (const OutputFileRole& output : kOutputFiles) {
        std::string& name = *exported_.*output.name;
        std::error_code ignored;
        name = std::filesystem::absolute(name, ignored).lexically_normal().string();
    }
}

void TForm1::EnterWriting() {
    // The files it reads are about to be replaced.
    StopPreview();
    state_ = WorkflowState::Writing;
    UndoChanged();
    BitBtn2.SetEnabled(false);
    BitBtn3.SetEnabled(false);
    Label3.SetEnabled(false);
    UpdateRecentButton();
    Label56.SetCaption("Processing...");
    // Each export tells its own story below the ones before.
    RichEdit1.SetColor(kProgressBlue);
    RichEdit1.StartSection("Finish at " + ClockText());
    platform_.ProcessPendingMessages();
}

void TForm1::BitBtn1Click() { Close(); }

}  // namespace kestrin
