#include <filesystem>
#include <system_error>

#include "core/render/preview_render.h"
#include "core/text/kestrin_error.h"
#include "core/text/text_file.h"
#include "core/textures/found_image_name.h"
#include "form/tform1.h"

namespace kestrin {
namespace {

constexpr const char* kPreviewCaption = "Preview";
constexpr const char* kCancelCaption = "Cancel";
constexpr const char* kNoPovray = "POV-Ray was not found: install the Debian package povray to preview the scene";

// The first of the files POV-Ray reads that is gone; empty when all are there.
std::string MissingOutput(const OutputFileNames& names) {
    for (const std::string* name : PovrayReadNames(names)) {
        if (!FileExists(*name)) return *name;
    }
    return {};
}

int ProgressPosition(const RenderProgress& progress) {
    return static_cast<int>(progress.Fraction() * TProgressBar::kMax + 0.5);
}

}  // namespace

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
    } else {
        Label98.SetCaption({});
    }
}

void TForm1::BitBtn9Click() {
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
    RichEdit1.AppendLine("Rendering a preview of " + exported_->pov + "...");
    // The picture goes to the window's own folder: a file beside the scene may be the user's render
    // or a texture the scene maps.
    RenderRequest request = PreviewRequest(exported_->pov);
    request.imageFolder = previewFolder_->Path();
    // The images the texture check found beside the model rather than the scene.
    request.libraryPaths = exportedImageFolders_;
    ConvertImagesForPreview(request);
    request.sceneIncludes = {exported_->geometryInclude, exported_->materialInclude};
    if (!StartPreview(preview_, *povray, request)) {
        PreviewEnded();
        return;
    }
    BitBtn9.SetCaption(kCancelCaption);
    ProgressBar1.SetPosition(TProgressBar::kMin);
    ProgressBar1.SetVisible(true);
    if (OnPreviewRunning) OnPreviewRunning(true);
}

void TForm1::PollPreview() {
    if (!preview_.Running()) return;
    if (preview_.Poll()) ProgressBar1.SetPosition(ProgressPosition(preview_.Progress()));
    if (preview_.Finished()) PreviewEnded();
}

void TForm1::PreviewEnded() {
    const PreviewOutcome outcome = PreviewOutcomeOf(preview_);
    BitBtn9.SetCaption(kPreviewCaption);
    ProgressBar1.SetVisible(false);
    ProgressBar1.SetPosition(TProgressBar::kMin);
    if (outcome.succeeded) {
        RichEdit1.SetColor(kProgressBlue);
        RichEdit1.AppendLine("Preview stored in " + outcome.imagePath);
        Image1.SetPicture(outcome.imagePath);
        TabSheet9.SetTabVisible(true);
        PageControl1.SetActivePage(TabSheet9);
    } else if (outcome.cancelled) {
        RichEdit1.SetColor(kProgressBlue);
        RichEdit1.AppendLine("Preview cancelled");
    } else {
        // POV-Ray's own words, with the file and line it names.
        RichEdit1.SetColor(kInstructionRed);
        RichEdit1.AppendLine("Preview failed: " + outcome.error);
    }
    UpdatePreviewButton();
    if (OnPreviewRunning) OnPreviewRunning(false);
}

void TForm1::StopPreview() {
    if (!preview_.Running()) return;
    preview_.Cancel();
    PreviewEnded();
}

void TForm1::ForgetPreview() {
    StopPreview();
    exported_.reset();
    exportedImageFolders_.clear();
    exportedConversions_.clear();
    TabSheet9.SetTabVisible(false);
    Image1.SetPicture({});
    UpdatePreviewButton();
}

}  // namespace kestrin
