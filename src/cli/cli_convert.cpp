#include "cli/cli_convert.h"

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "cli/cli_scene_fit.h"
#include "core/export/export_driver.h"
#include "core/export/output_header.h"
#include "core/export/output_names.h"
#include "core/export/preview_scene.h"
#include "core/export/warning_summary.h"
#include "core/import/obj_reader.h"
#include "core/povray/povray_text.h"
#include "core/render/povray_process.h"
#include "core/render/povray_runner.h"
#include "core/render/preview_render.h"
#include "core/render/private_folder.h"
#include "core/text/kestrin_error.h"
#include "core/text/output_file.h"
#include "core/text/output_lock.h"
#include "core/text/plain_ascii.h"
#include "core/text/same_file.h"
#include "core/text/text_file.h"
#include "core/textures/found_image_name.h"
#include "core/textures/texture_check.h"

namespace kestrin::cli {

namespace {

namespace fs = std::filesystem;

// Keeps the log, and on a terminal shows the latest progress line of a large model.
class CliLog : public MemoryLog {
public:
    CliLog(bool statusLine, const StopRequest* stop, const bool& filesInPlace)
        : statusLine_(statusLine), stop_(stop), filesInPlace_(filesInPlace) {}
    ~CliLog() override {
        if (shown_) Write("\r\x1b[K");
    }
    void AppendLine(std::string_view line) override {
        StopHere();
        MemoryLog::AppendLine(line);
        if (statusLine_ && !line.empty() && line != kBlankLine && line != kSeparatorLine) {
            std::string text = "\r\x1b[K";
            text.append(line.substr(0, 78));
            Write(text);
            shown_ = true;
        }
    }

    void ProcessPendingMessages() override {
        StopHere();
        MemoryLog::ProcessPendingMessages();
    }

private:
    // The progress points are where a stop asked by a signal takes effect, until the files are in
    // place: the model is finished then, and its log and texture copies are completed.
    void StopHere() const {
        if (stop_ == nullptr || filesInPlace_) return;
        if (const int signalNumber = stop_->StopSignal(); signalNumber != 0) throw RunStopped{signalNumber};
    }
    static void Write(const std::string& text) {
        [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
    }
    bool statusLine_;
    const StopRequest* stop_;
    const bool& filesInPlace_;
    bool shown_ = false;
};

// The load's and the export's warnings go before those of the options applied after the load.
void CollectWarnings(JobOutcome& outcome, const ProgressSink& log) {
    outcome.warnings.insert(outcome.warnings.begin(), log.Warnings().begin(), log.Warnings().end());
}

int ExitCodeOf(const KestrinError& error) {
    switch (error.Kind()) {
        case ErrorKind::Read: return kExitRead;
        case ErrorKind::Usage: return kExitUsage;
        default: return kExitWrite;
    }
}

std::string NotEnoughMemory(const std::string& model) {
    std::error_code ignored;
    const std::uintmax_t size = fs::file_size(model, ignored);
    // A size that cannot be read comes back as -1 and is shown as 0 MB. Others are rounded up to
    // whole units of 1048576 bytes: 1 byte gives 1, 1048577 bytes give 2.
    const std::uintmax_t megabytes = size == static_cast<std::uintmax_t>(-1) ? 0 : (size + (1u << 20) - 1) >> 20;
    return "not enough memory to read " + model + " (" + std::to_string(megabytes) + " MB)";
}

// The image name, as the material holds it, under which POV-Ray would read picture as a texture;
// empty when no material names it.
std::string TextureAt(const std::string& picture, const TextureCheckResult& check) {
    const FileIdentity target(picture);
    for (const TextureCheckImage& image : check.images) {
        if (image.Found() && target.SameAs(FileIdentity(image.foundPath))) return image.storedName;
        for (const PovrayImageName& name : image.povrayNames) {
            if (target.SameAs(FileIdentity(name.path))) return image.storedName;
        }
    }
    return {};
}

// The --log file as the model's MTL file or one of its images; empty when it is neither.
std::string LogAmongInputs(const std::string& logFile, const SceneModel& model, const TextureCheckResult& check,
                           const std::string& objFile) {
    const FileIdentity log(logFile);
    if (!model.MaterialLibraryFile.empty() && log.SameAs(FileIdentity(model.MaterialLibraryFile))) {
        return LogClashMessage(logFile, model.MaterialLibraryFile, "the MTL file of " + objFile);
    }
    for (const std::string& image : ImagesRead(check)) {
        if (log.SameAs(FileIdentity(image)))
            return LogClashMessage(logFile, image, "an image the materials of " + objFile + " name");
    }
    return {};
}

// An output name POV-Ray 3.7 could not open, told before the model is converted with the option that
// mends it; empty when there is none. The scene would reach a render under any name, but not
// POV-Ray run by hand.
std::string UnopenableName(const OutputFileNames& names, const CliOptions& options) {
    const OutputFileRole* output = UnopenableOutput(names);
    if (output == nullptr) return {};
    const std::string& name = names.*output->name;
    // A name not given follows the scene's.
    const char* option = output->name == &OutputFileNames::geometryInclude && !options.inc.empty()   ? "--inc"
                         : output->name == &OutputFileNames::materialInclude && !options.mat.empty() ? "--mat"
                                                                                                     : "--pov";
    return name + ": POV-Ray 3.7 cannot open a file name with characters above code 127; give " + option +
           " a name in plain ASCII, such as " + ToPlainAscii(FileNamePart(name));
}

// Once the model is read, its MTL file and images are known: the --log file may be none of them,
// and the --render picture none of its images. True, with the outcome's error, when one is.
bool RefuseInputsInTheWay(JobOutcome& outcome, const ModelJob& job, const CliOptions& options, const SceneModel& model,
                          const TextureCheckResult& check, const std::vector<std::string>& pictures) {
    if (pictures.empty() && options.logFile.empty()) return false;
    const OutputFileNames& names = job.names;
    if (!options.logFile.empty()) outcome.error = LogAmongInputs(options.logFile, model, check, names.obj);
    outcome.logIsInput = !outcome.error.empty();
    outcome.logChecked = true;
    for (const std::string& picture : pictures) {
        const std::string texture = outcome.error.empty() ? TextureAt(picture, check) : "";
        if (texture.empty()) continue;
        const bool rendered = options.render && picture == pictures.front();
        outcome.error = picture + ": a material names this file as its image (" + texture + "), so " +
                        (rendered ? "--render" : "--preview") +
                        " does not replace it, not even with --force; give the scene another name with --pov";
    }
    if (outcome.error.empty()) return false;
    outcome.exitCode = kExitUsage;
    return true;
}

}  // namespace

// A link is named with where it leads; the four outputs pass sameBytesPass, so that the same command run
// again after a failed render is no overwrite.
std::string RefusedOutput(const std::vector<const std::string*>& outputs, bool force, bool sameBytesPass) {
    for (const std::string* output : outputs) {
        try {
            CheckOutputLink(*output);
        } catch (const KestrinError& error) {
            return error.what();
        }
        if (force) continue;
        std::error_code ignored;
        const fs::file_status status = fs::symlink_status(*output, ignored);
        if (!fs::exists(status) || (sameBytesPass && fs::is_regular_file(status))) continue;
        const OutputLink link = InspectOutputLink(*output);
        return *output + (link.isLink ? ": already exists as a symbolic link to " + link.leadsTo +
                                            "; use --force to replace the link (that file stays as it is)"
                                      : ": already exists; use --force to overwrite it");
    }
    return {};
}

std::unique_ptr<PrivateFolder> ConvertImagesForRender(const std::vector<PendingConversion>& images,
                                                      std::vector<std::string>& libraryPaths,
                                                      std::vector<std::string>& lines) {
    std::unique_ptr<PrivateFolder> folder;
    if (images.empty()) return folder;
    try {
        folder = std::make_unique<PrivateFolder>("kestrin-images", "the converted images");
        std::vector<std::string> converted = ConvertForRender(images, folder->Path());
        lines.insert(lines.end(), converted.begin(), converted.end());
        libraryPaths.push_back(folder->Path());
    } catch (const KestrinError& error) {
        lines.push_back(std::string("Not converted: ") + error.what() + "; the materials render in their colour");
    }
    return folder;
}

std::string LogClashMessage(const std::string& logFile, const std::string& file, const std::string& what) {
    return "--log " + logFile + " is also " + file + ", " + what +
           ": the log would replace it, so it is not "
           "written; give the log another name";
}

std::string PictureOf(const OutputFileNames& names, const CliOptions& options) {
    const RenderRequest render = PreviewRequest(names.pov, options.renderWidth, options.renderHeight);
    return render.folder + "/" + render.imageFile;
}

std::string PreviewPictureOf(const OutputFileNames& names, const CliOptions& options) {
    const RenderRequest preview = QuickPreviewRequest(names.pov, options.previewWidth, options.previewHeight);
    return preview.folder + "/" + preview.imageFile;
}

std::vector<std::string> PicturesOf(const OutputFileNames& names, const CliOptions& options) {
    std::vector<std::string> pictures;
    if (options.render) pictures.push_back(PictureOf(names, options));
    if (options.preview) pictures.push_back(PreviewPictureOf(names, options));
    return pictures;
}

std::vector<std::string> WarningLines(const std::string& model, const std::vector<Warning>& warnings) {
    const std::vector<WarningNotice> notices = SummarizeWarnings(warnings, Audience::CommandLine);
    if (notices.empty()) return {};
    std::vector<std::string> lines;
    lines.push_back(model + ": " + std::to_string(notices.size()) + (notices.size() == 1 ? " warning:" : " warnings:"));
    for (const WarningNotice& notice : notices) lines.push_back("warning: " + notice.text);
    return lines;
}

// The banner and the list of options tell the user nothing about what went wrong.
std::string PovrayMessages(const std::string& output) {
    std::string kept;
    bool inBanner = false;
    std::string_view rest = output;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (line.starts_with("Persistence of Vision")) inBanner = true;
        if (inBanner && line.starts_with("====")) inBanner = false;
        if (inBanner) {
            // The last of the options it lists.
            if (line.find("Warning Stream to console") != std::string_view::npos) inBanner = false;
            continue;
        }
        if (line.empty() && kept.empty()) continue;
        kept.append(line);
        kept += '\n';
    }
    while (!kept.empty() && kept.back() == '\n') kept.pop_back();
    return kept;
}

OutputFileNames OutputNamesFor(const std::string& model, const CliOptions& options) {
    OutputFileNames names = DeriveOutputNames(model);
    if (!options.outputDir.empty()) {
        const fs::path folder = options.outputDir;
        for (const OutputFileRole& output : kOutputFiles) {
            std::string& name = names.*output.name;
            name = (folder / fs::path(name).filename()).string();
        }
    }
    // The scene's name alone names all four, as the model's name does.
    if (!options.pov.empty()) {
        const std::string stem = WithoutExtension(options.pov);
        names.pov = options.pov;
        names.geometryInclude = stem + ".inc";
        names.materialInclude = stem + "_mat.inc";
        names.udo = stem + ".udo";
    }
    if (!options.inc.empty()) names.geometryInclude = options.inc;
    if (!options.mat.empty()) names.materialInclude = options.mat;
    if (!options.udo.empty()) names.udo = options.udo;
    return names;
}

namespace {

// Sets the outcome's refusal; true, so that a check reads "if (Refuse(...)) return".
bool Refuse(JobOutcome& outcome, int exitCode, std::string error) {
    outcome.exitCode = exitCode;
    outcome.error = std::move(error);
    return true;
}

// "-", or a pipe or socket that is our standard input. Not read: the reader reads a model in
// several passes, in parts on many threads, and checks between passes that it did not change, which
// a pipe cannot give; and the MTL library, the images and the output names all come from the
// model's own name and folder. A file literally named "-" is given as ./-.
bool IsStandardInput(const std::string& model) {
    if (model == "-") return true;
    struct stat named {};
    struct stat input {};
    if (::stat(model.c_str(), &named) != 0 || ::fstat(STDIN_FILENO, &input) != 0) return false;
    if (!S_ISFIFO(named.st_mode) && !S_ISSOCK(named.st_mode)) return false;
    return named.st_dev == input.st_dev && named.st_ino == input.st_ino;
}

// What refuses the model before it is read: no file, a refused setting (output = input, two
// outputs of one name, a value the files cannot hold), a scene POV-Ray could not render, an output
// in the way. A refused setting is told before an existing output is. The model's plan is made
// here, from the settings; what it needs of the model is checked once that is read.
bool RefusedBeforeReading(JobOutcome& outcome, const ModelJob& job, const CliOptions& options,
                          const ExportSettings& settings, const LightTable& lights,
                          const std::vector<std::string>& pictures, ExportPlan& plan) {
    const OutputFileNames& names = job.names;
    std::error_code ignored;
    // No file, no inputs to be replaced by the log.
    outcome.logChecked = !fs::exists(names.obj, ignored);
    if (IsStandardInput(names.obj)) {
        return Refuse(outcome, kExitRead,
                      names.obj + ": reading a model from standard input is not supported; give a file");
    }
    if (const std::string kind = NonFileKind(names.obj); !kind.empty()) {
        return Refuse(outcome, kExitRead, names.obj + ": is " + kind + ", not an OBJ file");
    }
    if (!fs::is_regular_file(names.obj, ignored)) {
        return Refuse(outcome, kExitRead, names.obj + ": Input OBJ file does not exist.");
    }
    try {
        plan = CheckExportRequest(names, SceneModel{}, settings, lights).plan;
    } catch (const KestrinError& error) {
        return Refuse(outcome, ExitCodeOf(error), error.what());
    }
    if (const std::string problem = UnopenableName(names, options); !problem.empty()) {
        return Refuse(outcome, kExitUsage, problem);
    }
    std::vector<std::string> refusals{RefusedOutput(WrittenOutputs(names, settings), options.force, true)};
    for (const std::string& picture : pictures) refusals.push_back(RefusedOutput({&picture}, options.force, false));
    for (const std::string& refused : refusals) {
        if (!refused.empty()) return Refuse(outcome, kExitWrite, refused);
    }
    return false;
}

// What a model's export shares with the run; the lock, with --render, is held until the picture is
// in place, so the picture belongs to the files it was rendered from.
ExportOptions ExportOptionsFor(const ModelJob& job, const CliOptions& options, OverwriteQuestion& question,
                               OutputLock& setLock, const std::vector<std::string>& pictures, bool& filesInPlace) {
    ExportOptions exportOptions;
    exportOptions.overwriteQuestion = &question;
    exportOptions.folderIndex = job.folderIndex;
    exportOptions.staleSweep = job.staleSweep;
    exportOptions.replaceExisting = options.force;
    exportOptions.threads = job.threads;
    if (!pictures.empty()) {
        exportOptions.laterOutputs = pictures;
        exportOptions.commitLock = &setLock;
    }
    exportOptions.filesInPlace = &filesInPlace;
    return exportOptions;
}

// Any failure of the conversion as the outcome says it.
void TellFailure(JobOutcome& outcome, const std::string& objFile, const CliLog& log) {
    try {
        throw;
    } catch (const RunStopped& stopped) {
        outcome.exitCode = 128 + stopped.signalNumber;
        outcome.stoppedBy = stopped.signalNumber;
        outcome.log = log.Lines();
        return;
    } catch (const KestrinError& error) {
        outcome.exitCode = ExitCodeOf(error);
        outcome.error = error.what();
    } catch (const std::bad_alloc&) {
        outcome.exitCode = kExitRead;
        outcome.error = NotEnoughMemory(objFile);
    } catch (const std::exception& error) {
        outcome.exitCode = kExitWrite;
        outcome.error = objFile + ": " + error.what();
    }
    outcome.log = log.Lines();
    CollectWarnings(outcome, log);
}

// The line that tells a model is converted: its files and how its scene was fitted.
std::string WrittenNotice(const OutputFileNames& names, const ExportSettings& settings,
                          const std::vector<std::string>& fitted) {
    std::string notice = names.obj + " ->";
    for (const std::string* output : WrittenOutputs(names, settings)) {
        notice += (output == &names.pov ? " " : ", ") + *output;
    }
    for (const std::string& line : fitted) notice += "\n" + line;
    return notice;
}

// Only what leaves the files short: an image found where --render gives POV-Ray its folder is not.
bool FailedByStrict(JobOutcome& outcome, const CliOptions& options, const std::string& objFile) {
    if (!options.strict) return false;
    const std::string causes = SpoiledCauses(SummarizeWarnings(outcome.warnings, Audience::CommandLine));
    if (causes.empty()) return false;
    return Refuse(outcome, kExitStrict,
                  objFile + ": failed by --strict: " + causes +
                      (options.render || options.preview ? " (not rendered; the files are written)"
                                                         : " (the files are written)"));
}

// Why POV-Ray would fail on the files as written, where that is known: an image found nowhere,
// which it would stop at since the maps go without guards. Empty when nothing is known to fail.
std::string KnownRenderFailure(const ExportPlan& plan, const TextureCheckResult& textures) {
    if (plan.GuardedImageMaps) return {};
    for (const TextureCheckImage& image : textures.images) {
        if (image.used && !image.Found()) {
            return "POV-Ray would stop at the missing image " + image.storedName +
                   " (the maps go without guards in this form of the files)";
        }
    }
    return {};
}

// The quick preview's render of the written scene: the render's, with its own picture and size.
RenderRequest PreviewRequestFor(const RenderRequest& render, const OutputFileNames& names, const CliOptions& options) {
    RenderRequest preview = QuickPreviewRequest(names.pov, options.previewWidth, options.previewHeight);
    preview.replaceImage = render.replaceImage;
    preview.quality = render.quality;
    preview.sceneIncludes = render.sceneIncludes;
    preview.libraryPaths = render.libraryPaths;
    return preview;
}

// The render of request, or the wait for the one started already (started), as the outcome tells it.
// POV-Ray is not started on files it is known to fail on: it would only print its banner.
void RenderScene(JobOutcome& outcome, const ModelJob& job, RenderRequest render, const std::string& knownFailure,
                 const std::vector<PendingConversion>& conversions, const std::string& note = {},
                 PovrayProcess* started = nullptr) {
    const OutputFileNames& names = job.names;
    if (!knownFailure.empty()) {
        Refuse(outcome, kExitRender, names.pov + ": not rendered: " + knownFailure);
        return;
    }
    const auto povray = FindPovray();
    if (!povray) {
        Refuse(outcome, kExitRender, names.pov + ": not rendered, POV-Ray is not installed");
        return;
    }
    std::vector<std::string> converting;
    const std::unique_ptr<PrivateFolder> converted =
        ConvertImagesForRender(conversions, render.libraryPaths, converting);
    for (const std::string& line : converting) outcome.notice += "\n" + line;
    // A stop asked while the files were finished leaves the render out.
    PreviewOutcome rendered;
    rendered.cancelled = job.stop != nullptr && job.stop->StopSignal() != 0;
    if (!rendered.cancelled) {
        RenderProgressReport progress(job.renderProgress, fs::path(names.pov).filename().string());
        if (started == nullptr) {
            rendered = RenderPreview(*povray, render, job.stop, progress.Observer());
        } else {
            started->Wait(job.stop, progress.Observer());
            rendered = PreviewOutcomeOf(*started);
        }
    }
    if (!note.empty()) outcome.notice += "\n" + names.pov + ": " + note;
    if (rendered.cancelled && job.stop != nullptr && job.stop->StopSignal() != 0) {
        outcome.exitCode = 128 + job.stop->StopSignal();
        outcome.stoppedBy = job.stop->StopSignal();
        outcome.filesWritten = true;
        outcome.notice += "\n" + names.pov + ": not rendered, the render was stopped";
    } else if (rendered.succeeded) {
        outcome.notice += "\n" + names.pov + ": rendered " + rendered.imagePath;
    } else if (rendered.pictureInTheWay) {
        Refuse(outcome, kExitWrite, rendered.error + " (use --force to overwrite it)");
    } else {
        Refuse(outcome, kExitRender, names.pov + ": POV-Ray failed: " + rendered.error);
        // Without a place named, what POV-Ray printed is all there is to go on.
        const std::string messages = PovrayMessages(rendered.output);
        if (rendered.povrayError.line == 0 && !messages.empty()) outcome.error += "\n" + messages;
    }
}

}  // namespace

JobOutcome ConvertModel(const ModelJob& job, const CliOptions& options, const ExportSettings& settings,
                        const LightTable& lights) {
    JobOutcome outcome;
    const OutputFileNames& names = job.names;
    const std::vector<std::string> pictures = PicturesOf(names, options);
    ExportPlan plan;
    if (RefusedBeforeReading(outcome, job, options, settings, lights, pictures, plan)) return outcome;
    RenderRequest render = PreviewRequest(names.pov, options.renderWidth, options.renderHeight);
    render.replaceImage = options.force;
    render.quality = settings.Quality;
    render.sceneIncludes = {names.geometryInclude, names.materialInclude};
    bool filesInPlace = false;
    CliLog log(job.showProgress, job.stop, filesInPlace);
    // --force answers the texture copy's question; what it keeps is a warning, told without -v.
    FixedOverwriteAnswer question(options.force);
    OutputLock setLock;
    const ExportOptions exportOptions = ExportOptionsFor(job, options, question, setLock, pictures, filesInPlace);
    std::vector<std::string> fitted;
    std::string knownFailure;
    std::vector<PendingConversion> conversions;
    PreviewScene preview;
    std::string previewError;
    // A simplified copy is rendered while the files are written; declared after the copy's folder,
    // so that POV-Ray is stopped before the folder goes.
    PovrayProcess earlyPreview;
    bool previewStarted = false;
    try {
        SceneModel model;
        ObjReadOptions readOptions;
        readOptions.threads = job.threads;
        readOptions.text.stop = job.stop;
        readOptions.text.budget = job.unpackBudget;
        LoadObjFile(names.obj, model, log, readOptions);
        if (const std::string note = PlainAsciiNote(names.obj); !note.empty()) log.AppendLine(note);
        for (std::string& line : ApplyMaterialOptions(options.materials, model)) {
            outcome.warnings.push_back({WarningKind::SettingUnused, names.obj + ": " + line});
        }
        PlannedExport planned = CompleteExportPlan(std::move(plan), names, model, job.folderIndex);
        // Like an output named as an input: refused settings, before any file is written.
        if (RefuseInputsInTheWay(outcome, job, options, model, planned.textures, pictures)) {
            outcome.log = log.Lines();
            return outcome;
        }
        // Framed and lit from this model: each model of the run gets its own copy.
        CameraSettings camera = settings.Camera;
        LightTable modelLights = lights;
        fitted = FitScene(SceneGivenBy(options, lights), model, names, planned.plan, camera, modelLights);
        for (const std::string& line : fitted) log.AppendLine(line);
        if (options.render || options.preview) knownFailure = KnownRenderFailure(planned.plan, planned.textures);
        if (options.preview && knownFailure.empty()) {
            // The images where the check found them: the copies, if any, are made with the files.
            render.libraryPaths = ImageLibraryFolders(planned.textures);
            try {
                preview = PreparePreviewScene(PreviewRequestFor(render, names, options), names, model, planned.plan,
                                              modelLights, nullptr, job.threads);
            } catch (const KestrinError& error) {
                previewError = names.pov + ": not previewed: " + error.what();
            }
            // POV-Ray parses the copy on one thread while the others write the files; the picture
            // is put in place once they are.
            const auto povray = FindPovray();
            // An image POV-Ray cannot read is converted once the files are written: no early start then.
            const bool converts = std::any_of(planned.textures.images.begin(), planned.textures.images.end(),
                                              [](const TextureCheckImage& image) { return !image.unreadable.empty(); });
            if (preview.folder && povray && !options.strict && !converts) {
                earlyPreview.Start(*povray, preview.request);
                previewStarted = true;
            }
        }
        // The images found beside the model, not the scene: POV-Ray gets their folders.
        ExportOutcome exported = WritePlannedExport(names, model, std::move(planned), modelLights, log, exportOptions);
        render.libraryPaths = std::move(exported.imageFolders);
        conversions = std::move(exported.conversions);
        if (!preview.folder) preview.request.libraryPaths = render.libraryPaths;
        // Not needed for the render: its memory goes back, at the end of this block, before POV-Ray
        // takes its own.
    } catch (...) {
        TellFailure(outcome, names.obj, log);
        return outcome;
    }
    outcome.log = log.Lines();
    CollectWarnings(outcome, log);
    outcome.notice = WrittenNotice(names, settings, fitted);
    if (FailedByStrict(outcome, options, names.obj)) return outcome;
    if (options.render) RenderScene(outcome, job, render, knownFailure, conversions);
    if (!previewError.empty()) {
        Refuse(outcome, kExitRender, previewError);
    } else if (options.preview && outcome.stoppedBy == 0 && outcome.exitCode == kExitDone) {
        RenderScene(outcome, job, preview.request, knownFailure, conversions, preview.note,
                    previewStarted ? &earlyPreview : nullptr);
    }
    return outcome;
}

}  // namespace kestrin::cli
