#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/animation/clip_ini.h"
#include "core/render/picture_save.h"
#include "core/render/preview_render.h"
#include "core/render/render_progress_text.h"
#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"
#include "core/text/text_file.h"
#include "core/textures/found_image_name.h"
#include "form/tform1.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPreviewCaption = "Preview";
constexpr const char* kCancelCaption = "Cancel";
constexpr std::string_view kPreviewStatePrefix = "Preview: ";
constexpr const char* kNoPovray = "Install the Debian package povray to preview the scene: POV-Ray was not found";

// The first of the files POV-Ray reads that is gone; empty when all are there.
std::string MissingOutput(const OutputFileNames& names) {
    for (const std::string* name : PovrayReadNames(names)) {
        if (!FileExists(*name)) return *name;
    }
    return {};
}

int ProgressPosition(const RenderProgress& progress) {
    // Adding 0.5 before the cast rounds to the nearest position, since the cast alone cuts off:
    // 25.6 becomes 26, not 25.
    return static_cast<int>(progress.Fraction() * TProgressBar::kMax + 0.5);
}

// The sizes offered up to the Preview page's own, which comes last.
constexpr std::pair<int, int> kPreviewSizes[] = {
    {kPreviewWidth, kPreviewHeight}, {640, 480}, {800, 600}, {1024, 768}, {1280, 960}, {1600, 1200}};

std::string SizeText(int width, int height) { return IntegerText(width) + "x" + IntegerText(height); }

// "Draft" for "draft": the window's words begin with a capital.
std::string QualityCaption(RenderQuality quality) {
    std::string caption(QualityName(quality));
    caption.front() = static_cast<char>(caption.front() - 'a' + 'A');
    return caption;
}

}  // namespace

void TForm1::ListPreviewQualities() {
    for (const RenderQuality quality : kRenderQualities) QualityComboBox.AddItem(QualityCaption(quality));
    QualityComboBox.SetItemIndex(0);
}

RenderQuality TForm1::ChosenQuality() const {
    const int index = QualityComboBox.ItemIndex();
    return index >= 0 && index < static_cast<int>(std::size(kRenderQualities)) ? kRenderQualities[index]
                                                                               : RenderQuality::Draft;
}

// The page's own size, once picked, follows the page; any other stays the size it is.
void TForm1::PreviewSizeComboBoxChange() {
    const int index = PreviewSizeComboBox.ItemIndex();
    previewSizeFollowsPage_ = previewSizes_.size() > 1 && index + 1 == static_cast<int>(previewSizes_.size());
}

void TForm1::SetPreviewPageSize(int width, int height) {
    width = std::max(width, kPreviewWidth);
    height = std::max(height, kPreviewHeight);
    if (width == previewPageWidth_ && height == previewPageHeight_) return;
    previewPageWidth_ = width;
    previewPageHeight_ = height;
    ListPreviewSizes();
}

// The choice stays what it was where it still fits; the page's own size follows the page.
void TForm1::ListPreviewSizes() {
    const int chosen = PreviewSizeComboBox.ItemIndex();
    const std::pair<int, int> before = chosen >= 0 ? previewSizes_[chosen] : kPreviewSizes[0];
    previewSizes_.clear();
    PreviewSizeComboBox.ClearItems();
    for (const auto& [width, height] : kPreviewSizes) {
        if (width >= previewPageWidth_ || height >= previewPageHeight_) break;
        previewSizes_.emplace_back(width, height);
        PreviewSizeComboBox.AddItem(SizeText(width, height));
    }
    previewSizes_.emplace_back(previewPageWidth_, previewPageHeight_);
    PreviewSizeComboBox.AddItem(SizeText(previewPageWidth_, previewPageHeight_) + " (the page)");
    int index = static_cast<int>(previewSizes_.size()) - 1;
    if (!previewSizeFollowsPage_) {
        for (index = 0; index + 1 < static_cast<int>(previewSizes_.size()); ++index) {
            if (previewSizes_[index] >= before) break;
        }
    }
    PreviewSizeComboBox.SetItemIndex(index);
}

// The images POV-Ray cannot decode go, as PNGs, into a folder of the preview's own given as +L:
// nothing beside the scene changes. One that fails renders its colour, told in the log.
void TForm1::ConvertImagesForPreview(RenderRequest& request) {
    if (exportedConversions_.empty()) return;
    const std::string folder = previewFolder_->Path() + "/images";
    std::error_code error;
    std::filesystem::create_directory(folder, error);
    RichEdit1.SetColor(kInstructionRed);
    if (error) {
        RichEdit1.AppendLine("Not converted: cannot make " + folder + ": " + error.message() +
                             "; the materials render in their colour");
        return;
    }
    for (const std::string& line : ConvertForRender(exportedConversions_, folder)) RichEdit1.AppendLine(line);
    request.libraryPaths.push_back(folder);
}

void TForm1::UpdatePreviewButton() {
    if (preview_.Running()) {
        BitBtn9.SetEnabled(true);
        Label98.SetCaption({});
        return;
    }
    const bool povray = platform_.PovrayExecutable().has_value();
    const std::string missing = exported_ ? MissingOutput(*exported_) : std::string();
    BitBtn9.SetEnabled(exported_ && missing.empty() && povray);
    if (!povray) {
        Label98.SetCaption(kNoPovray);
    } else if (!missing.empty()) {
        Label98.SetCaption("Preview: " + missing + " does not exist any more");
    } else if (exported_ && ChosenQuality() != exportedQuality_) {
        // The scene holds the quality's shadows and radiosity: a new choice needs a new scene.
        Label98.SetCaption("Preview renders the " + std::string(QualityName(exportedQuality_)) +
                           " quality the last Finish wrote; Finish again for " +
                           std::string(QualityName(ChosenQuality())));
    } else {
        Label98.SetCaption({});
    }
}

bool TForm1::PreviewNeedsFinish() const {
    return !exported_ || !MissingOutput(*exported_).empty() || HasUnwrittenEdits();
}

void TForm1::BitBtn9Click() {
    // While the window breathes in a load or a Finish, the files a preview would read are changing.
    if (InWork()) return;
    if (preview_.Running()) {
        preview_.Cancel();
        PreviewEnded();
        return;
    }
    if (!exported_) return;
    // The files may have gone since "Finish"; the button cannot watch them.
    if (const std::string missing = MissingOutput(*exported_); !missing.empty()) {
        BitBtn9.SetEnabled(false);
        Label98.SetCaption("Preview: " + missing + " does not exist any more");
        ShowError("File " + missing + " does not exist any more. Load and finish the model again to preview it.");
        return;
    }
    const std::optional<std::string> povray = platform_.PovrayExecutable();
    if (!povray) {
        BitBtn9.SetEnabled(false);
        Label98.SetCaption(kNoPovray);
        ShowError(std::string(kNoPovray) + ".");
        return;
    }
    if (!previewFolder_) {
        try {
            previewFolder_.emplace();
        } catch (const KestrinError& error) {
            ShowError(error.what());
            return;
        }
    }
    RichEdit1.SetColor(kProgressBlue);
    RichEdit1.AppendLine("Rendering a preview of " + PreviewedScene() + "...");
    // The picture goes to the window's own folder: a file beside the scene may be the user's render
    // or a texture the scene maps.
    RenderRequest request = PreviewRequest(exported_->pov);
    // A clip's scene alone would render frame 0, which it has not: the first frame is the one the
    // pages show.
    if (exportedFrames_ > 0) request.frame = 1;
    request.imageFolder = previewFolder_->Path();
    // The images the texture check found beside the model rather than the scene.
    request.libraryPaths = exportedImageFolders_;
    ConvertImagesForPreview(request);
    request.sceneIncludes = {exported_->geometryInclude, exported_->materialInclude};
    const int size = PreviewSizeComboBox.ItemIndex();
    if (size >= 0 && size < static_cast<int>(previewSizes_.size())) {
        request.width = previewSizes_[size].first;
        request.height = previewSizes_[size].second;
    }
    request.quality = exportedQuality_;
    if (!PrepareSimplifiedScene(request)) return;
    captionBeforePreview_ = Label56.Caption();
    previewStart_ = std::chrono::steady_clock::now();
    if (!StartPreview(preview_, *povray, request)) {
        PreviewEnded();
        return;
    }
    BitBtn9.SetCaption(kCancelCaption);
    BitBtn9.SetGlyph(TBitBtn::Glyph::Stop);
    ProgressBar1.SetPosition(TProgressBar::kMin);
    ProgressBar1.SetVisible(true);
    ShowPreviewProgress();
    if (OnPreviewRunning) OnPreviewRunning(true);
}

// A large model previews from a simplified copy of what the last "Finish" wrote; false when that
// copy could not be written (the box says why).
bool TForm1::PrepareSimplifiedScene(RenderRequest& request) {
    previewSceneFolder_.reset();
    previewNote_.clear();
    if (!exportedPlan_) return true;
    try {
        PreviewScene scene =
            PreparePreviewScene(request, *exported_, Model, *exportedPlan_, exportedLights_, &exportedMaterials_);
        request = std::move(scene.request);
        previewSceneFolder_ = std::move(scene.folder);
        previewNote_ = std::move(scene.note);
    } catch (const KestrinError& error) {
        ShowError(error.what());
        return false;
    }
    if (!previewNote_.empty()) RichEdit1.AppendLine(previewNote_);
    return true;
}

// Every poll, so the time goes on while POV-Ray parses a large model without a word.
void TForm1::PollPreview() {
    if (!preview_.Running()) return;
    preview_.Poll();
    if (preview_.Finished()) {
        PreviewEnded();
        return;
    }
    ShowPreviewProgress();
}

void TForm1::ShowPreviewProgress() {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - previewStart_).count();
    ProgressBar1.SetPosition(ProgressPosition(preview_.Progress()));
    // A load or an export that lets the window breathe keeps its own word in the state line.
    if (InWork()) return;
    Label56.SetCaption(std::string(kPreviewStatePrefix) + RenderProgressText(preview_.Progress(), elapsed));
}

void TForm1::PreviewEnded() {
    const PreviewOutcome outcome = PreviewOutcomeOf(preview_);
    BitBtn9.SetCaption(kPreviewCaption);
    BitBtn9.SetGlyph(TBitBtn::Glyph::Own);
    const std::string before = std::exchange(captionBeforePreview_, {});
    if (Label56.Caption().starts_with(kPreviewStatePrefix)) Label56.SetCaption(before);
    ProgressBar1.SetVisible(false);
    ProgressBar1.SetPosition(TProgressBar::kMin);
    if (outcome.succeeded) {
        RichEdit1.SetColor(kProgressBlue);
        RichEdit1.AppendLine("Preview stored in " + outcome.imagePath);
        const std::string clipNote = ClipPreviewNote();
        PreviewMessageLabel.SetCaption(clipNote.empty() || previewNote_.empty() ? clipNote + previewNote_
                                                                                : clipNote + "; " + previewNote_);
        Image1.SetPicture(outcome.imagePath);
        SavePictureButton.SetEnabled(true);
        TabSheet9.SetTabVisible(true);
        PageControl1.SetActivePage(TabSheet9);
    } else if (outcome.cancelled) {
        RichEdit1.SetColor(kProgressBlue);
        RichEdit1.AppendLine("Preview cancelled");
    }
    UpdatePreviewButton();
    if (OnPreviewRunning) OnPreviewRunning(false);
    // Last: the box waits for the user, and the button must read "Preview" again behind it.
    if (!outcome.succeeded && !outcome.cancelled) ShowPreviewFailure(outcome.error);
}

void TForm1::ShowPreviewFailure(const std::string& error) {
    // POV-Ray's own words, with the file and line it names, whole: on the page, in the log and in a box.
    const std::string text = "Preview failed: " + error;
    Image1.SetPicture({});
    PreviewMessageLabel.SetCaption(text);
    TabSheet9.SetTabVisible(true);
    PageControl1.SetActivePage(TabSheet9);
    ShowError(text);
}

std::string TForm1::PreviewedScene() const {
    if (exportedFrames_ == 0) return exported_->pov;
    return "frame 1 of " + IntegerText(static_cast<std::int64_t>(exportedFrames_)) + " of " + exported_->pov;
}

std::string TForm1::ClipPreviewNote() const {
    if (exportedFrames_ == 0 || !exported_) return {};
    const fs::path pov(exported_->pov);
    return "Frame 1 of " + IntegerText(static_cast<std::int64_t>(exportedFrames_)) + " (" +
           FileNameWithoutFolder(exported_->obj) + "); povray " + pov.stem().string() +
           ".ini in its folder renders every frame";
}

void TForm1::StopPreview() {
    if (!preview_.Running()) return;
    preview_.Cancel();
    PreviewEnded();
}

void TForm1::ForgetPreview() {
    StopPreview();
    exported_.reset();
    exportedFrames_ = 0;
    exportedImageFolders_.clear();
    exportedConversions_.clear();
    exportedPlan_.reset();
    previewSceneFolder_.reset();
    TabSheet9.SetTabVisible(false);
    Image1.SetPicture({});
    PreviewMessageLabel.SetCaption({});
    SavePictureButton.SetEnabled(false);
    UpdatePreviewButton();
}

void TForm1::SavePictureButtonClick() {
    const std::string& picture = Image1.PicturePath();
    if (picture.empty()) return;
    // Proposed beside the scene, under its name, as --render names its picture.
    std::string proposed;
    if (exported_) {
        const RenderRequest beside = PreviewRequest(exported_->pov);
        proposed = beside.folder + "/" +
                   (exportedFrames_ > 0 ? FramePictureName(fs::path(exported_->pov).stem().string(), 1, exportedFrames_)
                                        : beside.imageFile);
    }
    const std::optional<std::string> target = platform_.SaveFileDialog({"PNG picture|*.png", proposed, "png"});
    if (!target) return;
    try {
        SavePicture(picture, *target);
    } catch (const KestrinError& error) {
        ShowError(error.what());
        return;
    }
    RichEdit1.SetColor(kProgressBlue);
    RichEdit1.AppendLine("Picture saved as " + *target);
}

}  // namespace kestrin
