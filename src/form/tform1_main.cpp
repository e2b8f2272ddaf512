#include <exception>
#include <filesystem>
#include <system_error>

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

// The question before an output is replaced; empty when nothing has its name. A link is replaced
// itself, so the question says where it leads and that the file there stays.
std::string ReplaceQuestion(const std::string& name) {
    const OutputLink link = InspectOutputLink(name);
    if (link.isLink) {
        return "File " + name + " is a symbolic link to " + link.leadsTo + ". Replace the link with the new file? (" +
               link.leadsTo + " stays as it is)";
    }
    return FileExists(name) ? "File " + name + " already exists. Overwrite?" : std::string();
}

}  // namespace

void TForm1::BitBtn3Click() {
    if (!CanLoad()) return;
    const std::optional<std::string> chosen = AskOpenFile(kObjFileFilter);
    if (!chosen) return;
    LoadModelFile(*chosen);
}

void TForm1::LoadModelFile(const std::string& objFileName) {
    if (!CanLoad()) return;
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
    RichEdit1.Clear();
    const OutputFileNames names = DeriveOutputNames(objFileName);
    ShowOutputNames(names);
    Label39.SetCaption("Loaded OBJ file: " + Edit1.Text());
    if (!FileExists(Edit1.Text())) {
        ShowError(NoObjFileText(Edit1.Text()));
        return;
    }

    state_ = WorkflowState::Loading;
    BitBtn2.SetEnabled(false);
    BitBtn3.SetEnabled(false);
    UpdateRecentButton();
    // Loading over a model: its pages go while the reader fills the model, and the log is in view.
    PageControl1.SetActivePage(TabSheet1);
    ShowModelPages(false);
    Label3.SetEnabled(true);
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
        ShowError(error.what());
        if (hadModel) {
            ShowOutputNames(before);
            Label39.SetCaption(beforeCaption);
            MaterialShown = materialWasShown;
            EnterReady();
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
    ListLoadedMaterials();
    BitBtn2.SetEnabled(true);
    platform_.Beep();
    RememberModel(Edit1.Text());
    EnterReady();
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
    bool stop = false;
    bool overwriteAll = false;
    if (!FileExists(Edit1.Text())) {
        ShowError(kMissingObjFile);
        stop = true;
    }
    // What the export would refuse is told before any question: a "Yes" to overwriting must not
    // be followed by a refusal.
    if (!stop) {
        try {
            if (!folderIndex_) folderIndex_ = std::make_unique<FolderIndex>(FolderIndex::Mode::Watched);
            CheckExportRequest(CurrentOutputFileNames(), Model, CurrentExportSettings(), Lights, folderIndex_.get());
        } catch (const std::exception& error) {
            ShowError(error.what());
            stop = true;
        }
    }
    if (Lights.LightCount() == 0 && !stop) {
        platform_.Beep();
        const MessageResult answer =
            platform_.MessageBox(MessageKind::Confirmation, "There are no lights. Continue?", MessageButtons::YesNo);
        if (answer == MessageResult::No) stop = true;
    }
    for (const TEdit* edit : {&Edit2, &Edit13, &Edit12, &Edit11}) {
        if (stop || overwriteAll) continue;
        const std::string question = ReplaceQuestion(edit->Text());
        if (question.empty()) continue;
        if (edit == &Edit11 && SkipUdoCheckBox.Checked()) continue;
        platform_.Beep();
        const MessageResult answer =
            platform_.MessageBox(MessageKind::Confirmation, question, MessageButtons::YesNoAll);
        if (answer == MessageResult::No) stop = true;
        if (answer == MessageResult::All) overwriteAll = true;
    }
    if (stop) return;

    // The files it reads are about to be replaced.
    StopPreview();
    state_ = WorkflowState::Writing;
    BitBtn2.SetEnabled(false);
    BitBtn3.SetEnabled(false);
    UpdateRecentButton();
    Label56.SetCaption("Processing...");
    platform_.ProcessPendingMessages();
    const OutputFileNames names = CurrentOutputFileNames();
    ExportOptions options;
    options.overwriteQuestion = this;
    if (!folderIndex_) folderIndex_ = std::make_unique<FolderIndex>(FolderIndex::Mode::Watched);
    options.folderIndex = folderIndex_.get();
    const std::size_t loadWarnings = RichEdit1.Warnings().size();
    try {
        ExportOutcome exported = WriteOutputFiles(names, Model, CurrentExportSettings(), Lights, RichEdit1, options);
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
    // Full paths: a later file dialog may change the current folder before "Preview".
    exported_ = names;
    for (const OutputFileRole& output : kOutputFiles) {
        std::string& name = *exported_.*output.name;
        std::error_code ignored;
        name = std::filesystem::absolute(name, ignored).lexically_normal().string();
    }
    EnterReady();
    UpdatePreviewButton();
    ShowWarnings();
    CloseIfRequested();
}

// Once, after the files are written: the log's red lines for these are easily scrolled past.
void TForm1::ShowWarnings() {
    const std::vector<Warning>& warnings = RichEdit1.Warnings();
    if (warnings.empty()) return;
    std::string text = IntegerText(static_cast<std::int64_t>(warnings.size())) +
                       (warnings.size() == 1 ? " warning" : " warnings") +
                       ": the render will fail or lack something (the log tells more):";
    for (const Warning& warning : warnings) text += "\n" + warning.text;
    RichEdit1.ClearWarnings();
    platform_.MessageBox(MessageKind::Information, text, MessageButtons::Ok);
}

void TForm1::BitBtn1Click() { Close(); }

}  // namespace kestrin
