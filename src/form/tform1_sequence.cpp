#include <exception>
#include <filesystem>

#include "core/animation/clip_frames.h"
#include "core/animation/clip_ini.h"
#include "core/animation/clip_shape.h"
#include "core/render/preview_render.h"
#include "core/scene/framing.h"
#include "core/text/numbers.h"
#include "core/text/progress_sink.h"
#include "core/text/text_file.h"
#include "form/tform1.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

// The names of the frame at place (1 for the first): the clip's scene, material include and UDO
// file, and the frame's own geometry include beside them.
// NAME.ini beside the clip's scene NAME.pov.
std::string ClipIniPath(const OutputFileNames& scene) {
    const fs::path pov(scene.pov);
    return (pov.parent_path() / (pov.stem().string() + ".ini")).string();
}

OutputFileNames FrameNames(const OutputFileNames& scene, std::size_t place) {
    OutputFileNames names = scene;
    const fs::path pov(scene.pov);
    names.geometryInclude = (pov.parent_path() / FrameIncludeName(pov.stem().string(), place)).string();
    return names;
}

}  // namespace

namespace {

// Every file a sequence's Finish writes: the first frame's four, each later frame's geometry include
// and the ini.
std::vector<std::string> SequenceFiles(const OutputFileNames& first, std::size_t frames, bool withUdo) {
    std::vector<std::string> files;
    for (const std::string* name : OutputNames(first, withUdo)) files.push_back(*name);
    for (std::size_t place = 2; place <= frames; ++place) files.push_back(FrameNames(first, place).geometryInclude);
    files.push_back(ClipIniPath(first));
    return files;
}

}  // namespace

bool TForm1::SequenceMayReplace(const OutputFileNames& first) {
    for (const std::string& name : SequenceFiles(first, sequence_.size(), !SkipUdoCheckBox.Checked())) {
        if (WrittenHereUnchanged(name)) continue;
        const std::string question = ReplaceQuestion(name);
        if (question.empty()) continue;
        platform_.Beep();
        const MessageResult answer =
            platform_.MessageBox(MessageKind::Confirmation, question, MessageButtons::YesNoAll);
        if (answer == MessageResult::No) return false;
        if (answer == MessageResult::All) return true;
    }
    return true;
}

void TForm1::RememberSequenceFiles(const OutputFileNames& first) {
    for (const std::string& name : SequenceFiles(first, sequence_.size(), !SkipUdoCheckBox.Checked())) {
        RememberWrittenFile(name);
    }
}

void TForm1::LoadSequenceClick() {
    if (!CanLoad() || !MayDiscardEdits()) return;
    const std::optional<std::vector<std::string>> chosen = platform_.OpenFilesDialog({kObjFileFilter, "", ""});
    if (!chosen || chosen->empty()) return;
    const std::vector<ClipFrame> ordered = OrderClipFrames(*chosen);
    std::vector<std::string> frames;
    for (const ClipFrame& frame : ordered) frames.push_back(frame.model);
    const std::size_t loadsBefore = modelsLoaded_;
    LoadModelFile(frames.front());
    // One file chosen is one model, loaded as "Load..." does.
    if (modelsLoaded_ == loadsBefore || frames.size() < 2) return;
    sequence_ = std::move(frames);
    // The clip's files are named after it, not after its first frame.
    const fs::path firstFrame(sequence_.front());
    OutputFileNames names =
        DeriveOutputNames((firstFrame.parent_path() / (ClipStem(sequence_.front()) + ".obj")).string());
    names.obj = sequence_.front();
    ShowOutputNames(names);
    // The clip's names are where the load leaves the pages, not an edit to undo.
    ResetUndo();
    RichEdit1.SetColor(kProgressBlue);
    RichEdit1.AppendLine("Loaded sequence of " + IntegerText(static_cast<std::int64_t>(sequence_.size())) +
                         " frames: " + FileNameWithoutFolder(sequence_.front()) + " to " +
                         FileNameWithoutFolder(sequence_.back()));
    for (const std::string& gap : FrameGaps(ordered)) RichEdit1.AppendLine("warning: " + gap);
}

void TForm1::FinishSequence() {
    ClearMarks();
    if (MaterialPageRefused() || LightPageRefused()) return;
    const OutputFileNames first = FrameNames(CurrentOutputFileNames(), 1);
    if (!folderIndex_) folderIndex_ = std::make_unique<FolderIndex>(FolderIndex::Mode::Watched);
    std::optional<PlannedExport> planned;
    try {
        planned = CheckExportRequest(first, Model, CurrentExportSettings(), Lights, folderIndex_.get());
    } catch (const std::exception& error) {
        RefuseSetting(error);
        return;
    }
    std::optional<ModelBounds> box;
    {
        BusyCursor busy(platform_);
        box = SequenceBounds(planned->plan.Transform);
    }
    if (!box) return;
    // The box is transformed already: one camera and one light set hold every frame.
    if (!SetUpSceneForFinish(first, planned->plan, BoxModel(*box), GeometryTransform{})) return;

    if (!SequenceMayReplace(first)) return;

    EnterWriting();
    const bool written = WriteSequence(first, std::move(*planned));
    if (written) {
        platform_.Beep();
        written_ = CapturePages();
        RememberSequenceFiles(first);
    }
    EnterReady();
    CloseIfRequested();
}

std::optional<ModelBounds> TForm1::SequenceBounds(const GeometryTransform& transform) {
    try {
        const FrameShape firstShape = ShapeOf(Model);
        std::optional<ModelBounds> box = TransformedBounds(Model, transform, sequence_.front());
        for (std::size_t i = 1; i < sequence_.size(); ++i) {
            SceneModel frame;
            MemoryLog log;
            LoadObjFile(sequence_[i], frame, log);
            for (const std::string& line : CompareFrame(firstShape, sequence_.front(), ShapeOf(frame), sequence_[i]))
                RichEdit1.AppendLine("warning: " + line);
            const std::optional<ModelBounds> bounds = TransformedBounds(frame, transform, sequence_[i]);
            if (bounds) box = box ? UnionBounds(*box, *bounds) : *bounds;
            platform_.ProcessPendingMessages();
        }
        if (!box) throw KestrinError(ErrorKind::Usage, sequence_.front(), 0, "no frame of the sequence has a vertex");
        return box;
    } catch (const std::exception& error) {
        ShowError(error.what());
        return std::nullopt;
    }
}

bool TForm1::WriteSequence(const OutputFileNames& first, PlannedExport planned) {
    planned.plan.FrameIncludes = true;
    const ExportPlan plan = planned.plan;
    ExportOptions options;
    options.overwriteQuestion = this;
    options.folderIndex = folderIndex_.get();
    options.keepSameBytes = true;
    options.objectNameFrom = sequence_.front();
    try {
        ExportOutcome exported = WritePlannedExport(first, Model, std::move(planned), Lights, RichEdit1, options);
        exportedImageFolders_ = std::move(exported.imageFolders);
        options.geometryIncludeOnly = true;
        for (std::size_t i = 1; i < sequence_.size(); ++i) {
            const OutputFileNames names = FrameNames(first, i + 1);
            SceneModel frame;
            MemoryLog log;
            LoadObjFile(sequence_[i], frame, log);
            // The frames share their materials: the Materials page's edits hold for every frame.
            frame.MaterialList = Model.MaterialList;
            PlannedExport framePlan = CompleteExportPlan(plan, names, frame, folderIndex_.get());
            framePlan.plan.FrameIncludes = true;
            WritePlannedExport(names, frame, std::move(framePlan), Lights, log, options);
            platform_.ProcessPendingMessages();
        }
        const fs::path pov(first.pov);
        const std::string ini = ClipIniPath(first);
        WriteClipIni(
            ini, ClipIniText(pov.filename().string(), sequence_.size(), kPreviewWidth, kPreviewHeight, plan.Quality),
            true);
        RichEdit1.AppendLine("Wrote " + first.pov + ": an animation of " +
                             IntegerText(static_cast<std::int64_t>(sequence_.size())) + " frames and " + ini);
    } catch (const std::exception& error) {
        ShowError(error.what());
        return false;
    }
    return true;
}

}  // namespace kestrin
