#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "core/animation/clip_frames.h"
#include "core/animation/clip_ini.h"
#include "core/animation/clip_shape.h"
#include "core/render/preview_render.h"
#include "core/scene/framing.h"
#include "core/text/numbers.h"
#include "core/text/progress_sink.h"
#include "core/text/text_file.h"
#include "form/frame_workers.h"
#include "form/tform1.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

// Every file a sequence's Finish writes: the first frame's four, each later frame's geometry include
// and the ini.
std::vector<std::string> SequenceFiles(const OutputFileNames& first, std::size_t frames, bool withUdo) {
    std::vector<std::string> files;
    for (const std::string* name : OutputNames(first, withUdo)) files.push_back(*name);
    for (std::size_t place = 2; place <= frames; ++place) files.push_back(FrameNames(first, place).geometryInclude);
    files.push_back(ClipIniPath(first));
    return files;
}

bool IsThere(const std::string& name) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(name, ignored));
}

}  // namespace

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
    RichEdit1.AppendLine("Loaded sequence of " + CountText(sequence_.size()) + " frames: " +
                         FileNameWithoutFolder(sequence_.front()) + " to " + FileNameWithoutFolder(sequence_.back()));
    // Told with the load's warnings, so every Finish of the clip lists them again.
    for (std::string& gap : FrameGaps(ordered)) WarnOfClip(WarningKind::ClipNumbering, std::move(gap));
}

void TForm1::WarnOfClip(WarningKind kind, std::string text) {
    RichEdit1.SetColor(kInstructionRed);
    RichEdit1.AppendLine(std::string(kWarningPrefix) + text);
    RichEdit1.SetColor(kProgressBlue);
    RichEdit1.Warn(kind, std::move(text));
}

void TForm1::FinishSequence() {
    ClearMarks();
    if (MaterialPageRefused() || LightPageRefused()) return;
    const OutputFileNames first = FrameNames(CurrentOutputFileNames(), 1);
    if (!folderIndex_) folderIndex_ = std::make_unique<FolderIndex>(FolderIndex::Mode::Watched);
    std::optional<PlannedExport> planned;
    try {
        RequireCameraNumbers(first.pov);
        planned = CheckExportRequest(first, Model, CurrentExportSettings(), Lights, folderIndex_.get());
    } catch (const std::exception& error) {
        RefuseSetting(error);
        return;
    }
    planned->plan.FrameIncludes = true;
    const std::size_t loadWarnings = RichEdit1.Warnings().size();
    // Reading every frame takes long: the window writes from here on, and the log's section tells it.
    EnterWriting();
    ProgressBar1.SetPosition(TProgressBar::kMin);
    ProgressBar1.SetVisible(true);
    const bool written = WriteClip(first, std::move(*planned));
    ProgressBar1.SetVisible(false);
    if (!written) RichEdit1.KeepWarnings(loadWarnings);
    EnterReady();
    UpdatePreviewButton();
    if (written) ShowWarnings(loadWarnings);
    CloseIfRequested();
}

bool TForm1::WriteClip(const OutputFileNames& first, PlannedExport planned) {
    FrameWorkers frames({sequence_, first, Model.MaterialList, folderIndex_.get()});
    std::vector<FrameWorkers::Reading> readings;
    std::optional<ModelBounds> box;
    try {
        readings = ReadClip(frames, first, planned.plan);
        box = ClipBounds(readings, planned.plan.Transform);
    } catch (const std::exception& error) {
        ShowError(error.what());
        return false;
    }
    // The box is transformed already: one camera and one light set hold every frame.
    if (!SetUpSceneForFinish(first, planned.plan, BoxModel(*box), GeometryTransform{}) ||
        !SequenceMayReplace(first, planned, readings)) {
        RichEdit1.SetColor(kProgressBlue);
        RichEdit1.AppendLine("Nothing written: the clip's files are as they were");
        return false;
    }
    const ExportPlan plan = planned.plan;
    if (!WriteClipFiles(frames, first, std::move(planned))) return false;
    platform_.Beep();
    written_ = CapturePages();
    RememberSequenceFiles(first);
    RememberExport(first, plan, sequence_.size());
    return true;
}

std::vector<FrameWorkers::Reading> TForm1::ReadClip(FrameWorkers& frames, const OutputFileNames& first,
                                                    const ExportPlan& plan) {
    // A file of a stranger's is compared, as Finish compares the four; the window's own are replaced
    // unasked, and a device or a pipe is asked about, never written to compare.
    std::vector<bool> strangers(sequence_.size(), false);
    std::vector<bool> compare(sequence_.size(), false);
    for (std::size_t place = 2; place <= sequence_.size(); ++place) {
        const std::string include = FrameNames(first, place).geometryInclude;
        strangers[place - 1] = IsThere(include) && !WrittenHereUnchanged(include);
        compare[place - 1] = strangers[place - 1] && Replaceable(include);
    }
    ShowFrameProgress(1, 0, "read");
    std::vector<FrameWorkers::Reading> readings =
        frames.Read(plan, ShapeOf(Model), compare, [this](std::size_t place) { ShowFrameProgress(place, 0, "read"); });
    for (std::size_t i = 0; i < readings.size(); ++i) {
        if (strangers[i] && !compare[i]) readings[i].includeWouldChange = true;
        for (std::string& line : readings[i].differences) WarnOfClip(WarningKind::ClipFrameUnlike, std::move(line));
    }
    return readings;
}

std::optional<ModelBounds> TForm1::ClipBounds(const std::vector<FrameWorkers::Reading>& readings,
                                              const GeometryTransform& transform) const {
    std::optional<ModelBounds> box = TransformedBounds(Model, transform, sequence_.front());
    for (const FrameWorkers::Reading& reading : readings) {
        if (reading.bounds) box = box ? UnionBounds(*box, *reading.bounds) : *reading.bounds;
    }
    if (!box) throw KestrinError(ErrorKind::Usage, sequence_.front(), 0, "no frame of the sequence has a vertex");
    return box;
}

// "frame 37/240 read": the command line's words, in the log and the state line, and on the bar
// (reading the first half, writing the second).
void TForm1::ShowFrameProgress(std::size_t place, int phase, std::string_view what) {
    const std::size_t frames = sequence_.size();
    const std::string line = "frame " + CountText(place) + "/" + CountText(frames) + " " + std::string(what);
    RichEdit1.SetColor(kProgressBlue);
    RichEdit1.AppendLine(line);
    Label56.SetCaption(line);
    const std::size_t done = static_cast<std::size_t>(phase) * frames + place;
    ProgressBar1.SetPosition(static_cast<int>(done * TProgressBar::kMax / (2 * frames)));
    platform_.ProcessPendingMessages();
}

// Asked as Finish asks about the four: a file there that this window did not write as it is now,
// and that would get other bytes; false when an answer keeps one.
bool TForm1::SequenceMayReplace(const OutputFileNames& first, const PlannedExport& planned,
                                const std::vector<FrameWorkers::Reading>& readings) {
    const auto stranger = [this](const std::string& name) {
        return !WrittenHereUnchanged(name) && !ReplaceQuestion(name).empty();
    };
    std::vector<std::string> asked;  // in the order Finish writes them
    std::optional<std::vector<std::string>> firstChanges;
    for (const std::string* name : OutputNames(first, !SkipUdoCheckBox.Checked())) {
        if (!stranger(*name)) continue;
        if (!firstChanges) firstChanges = OutputsThatWouldChange(first, planned);
        if (std::find(firstChanges->begin(), firstChanges->end(), *name) != firstChanges->end()) asked.push_back(*name);
    }
    for (std::size_t place = 2; place <= readings.size(); ++place) {
        if (readings[place - 1].includeWouldChange) asked.push_back(FrameNames(first, place).geometryInclude);
    }
    const std::string ini = ClipIniPath(first);
    if (stranger(ini) && (!Replaceable(ini) || ClipIniWouldChange(ini, ClipIni(first, planned.plan))))
        asked.push_back(ini);
    for (const std::string& name : asked) {
        platform_.Beep();
        const MessageResult answer =
            platform_.MessageBox(MessageKind::Confirmation, ReplaceQuestion(name), MessageButtons::YesNoAll);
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

std::string TForm1::ClipIni(const OutputFileNames& first, const ExportPlan& plan) const {
    return ClipIniText(fs::path(first.pov).filename().string(), sequence_.size(), kPreviewWidth, kPreviewHeight,
                       plan.Quality);
}

bool TForm1::WriteClipFiles(FrameWorkers& frames, const OutputFileNames& first, PlannedExport planned) {
    const ExportPlan plan = planned.plan;
    ExportOptions options;
    options.overwriteQuestion = this;
    options.folderIndex = folderIndex_.get();
    options.keepSameBytes = true;
    options.objectNameFrom = sequence_.front();
    try {
        ExportOutcome exported = WritePlannedExport(first, Model, std::move(planned), Lights, RichEdit1, options);
        exportedImageFolders_ = std::move(exported.imageFolders);
        exportedConversions_ = std::move(exported.conversions);
        std::size_t unchanged = std::count(exported.unchanged.begin(), exported.unchanged.end(), first.geometryInclude);
        ShowFrameProgress(1, 1, "written");
        // The workers' own copy: the pages stay live while the window breathes between frames.
        const LightTable lights = Lights;
        unchanged += frames.Write(plan, lights, [this](std::size_t place) { ShowFrameProgress(place, 1, "written"); });
        const std::string ini = ClipIniPath(first);
        WriteClipIni(ini, ClipIni(first, plan), true);
        const std::string notice = "Wrote " + first.pov + ": an animation of " + CountText(sequence_.size()) +
                                   " frames and " + ini + UnchangedFramesNote(unchanged);
        RichEdit1.SetColor(kProgressBlue);
        RichEdit1.AppendLine(notice);
    } catch (const std::exception& error) {
        ShowError(error.what());
        return false;
    }
    return true;
}

}  // namespace kestrin
