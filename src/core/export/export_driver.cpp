#include "core/export/export_driver.h"

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/export/export_identifiers.h"
#include "core/export/export_plan.h"
#include "core/export/export_view.h"
#include "core/export/export_warnings.h"
#include "core/export/geometry_writer.h"
#include "core/export/material_writer.h"
#include "core/export/normals.h"
#include "core/export/output_header.h"
#include "core/export/output_names.h"
#include "core/export/scene_writer.h"
#include "core/export/udo_writer.h"
#include "core/parallel/ordered_blocks.h"
#include "core/povray/povray_text.h"
#include "core/scene/surroundings.h"
#include "core/scene/geometry_transform.h"
#include "core/text/ascii.h"
#include "core/text/fields.h"
#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"
#include "core/text/output_file.h"
#include "core/text/output_lock.h"
#include "core/text/same_bytes.h"
#include "core/text/stale_temporaries.h"
#include "core/textures/found_image_name.h"

namespace kestrin {

namespace {

namespace fs = std::filesystem;

void ArmFailure(OutputFile& out, OutputKind kind, const ExportOptions& options) {
    if (options.failingOutput == kind) out.FailAfterBytes(options.failAfterBytes);
}

void Step(ProgressSink& log, std::string_view title) {
    log.AppendLine(kSeparatorLine);
    log.AppendLine(kBlankLine);
    log.AppendLine(title);
}

void LogSummary(const OutputFileNames& names, bool skipUdo, ProgressSink& log) {
    log.AppendLine(kBlankLine);
    log.AppendLine(kBlankLine);
    log.SetColor(kSummaryGreen);
    log.AppendLine(kSeparatorLine);
    for (const OutputFileRole& output : kOutputFiles) {
        if (skipUdo && !output.readByPovray) {
            log.AppendLine(kUdoSkippedLine);
        } else {
            log.AppendLine(std::string(output.logName) + " file stored in " + names.*output.name);
        }
    }
    log.AppendLine(kSeparatorLine);
    log.AppendLine(kBlankLine);
}

}  // namespace

bool LogTextureReminder(std::span<const MaterialRecord> materials, ProgressSink& log) {
    bool anyImage = false;
    for (const MaterialRecord& material : materials) {
        anyImage =
            anyImage || !material.TextureFile.empty() || !material.BumpFile.empty() || !material.MaskFile.empty();
        for (const PatternMap* map : PatternMapsOf(material)) anyImage = anyImage || !map->File.empty();
    }
    if (!anyImage) return false;

    log.SetColor(kInstructionRed);
    log.AppendLine("Textures needed (PNG format required only if alpha transp. is used):");
    // Each name once, ignoring letter case, and none that is a line of the log already. The log is
    // asked once for all names, and a sink need not remember its lines, so the names listed here
    // are remembered too.
    std::vector<std::string_view> names;
    for (const MaterialRecord& material : materials) {
        for (const std::string* file : {&material.TextureFile, &material.BumpFile, &material.MaskFile}) {
            if (!file->empty()) names.push_back(*file);
        }
        for (const PatternMap* map : PatternMapsOf(material)) {
            if (!map->File.empty()) names.push_back(map->File);
        }
    }
    const std::vector<bool> inLog = log.HasLinesIgnoringCase(names);
    std::unordered_set<std::string> listed;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (inLog[i] || !listed.insert(ToLowerAscii(names[i])).second) continue;
        log.AppendLine(names[i]);
    }
    log.SetColor(kProgressBlue);
    log.AppendLine(kBlankLine);
    log.AppendLine("Read the help file for troubleshooting textures and transparency");
    log.AppendLine(kBlankLine);
    log.AppendLine("Place the textures in the directory where the pov and inc files are");
    log.AppendLine(kSeparatorLine);
    return true;
}

namespace {

TextureCheckResult CheckTexturesOf(const OutputFileNames& names, const SceneModel& model, const ExportPlan& plan,
                                   FolderIndex* folderIndex) {
    TextureCheckRequest request;
    request.folderIndex = folderIndex;
    request.copyTextures = plan.CopyTextures;
    request.guardedMaps = plan.GuardedImageMaps;
    // The default output (the one that guards its maps) names each image where it was found.
    request.namesAsFound = plan.GuardedImageMaps;
    request.masks = plan.FullMaterials;
    request.materials = model.MaterialList;
    request.objFile = names.obj;
    request.materialLibraryFile = model.MaterialLibraryFile;
    request.textureFolders = plan.TextureFolders;
    // POV-Ray runs in the scene file's folder and opens the images relative to it.
    request.outputFolder = fs::path(names.pov).parent_path().string();
    request.povrayFileNames.emplace_back(FileNamePart(names.pov));
    for (const std::string* name : {&names.geometryInclude, &names.materialInclude}) {
        request.povrayFileNames.push_back(IncludeFileName(names.pov, *name));
    }
    return CheckTextures(request);
}

// The names whose stale temporaries a run may remove: its own outputs and the caller's picture.
std::vector<std::string> SweptNames(const OutputFileNames& names, const ExportOptions& options) {
    std::vector<std::string> swept;
    for (const std::string* name : OutputNames(names, true)) swept.push_back(*name);
    swept.insert(swept.end(), options.laterOutputs.begin(), options.laterOutputs.end());
    return swept;
}

// The sweep reads whole folders, which in a large one costs as much as converting a small model:
// it runs beside the conversion, and what it removed is logged once the files are written. It
// only takes temporaries that no live process holds locked, so it cannot meet this export's own.
class BackgroundSweep {
public:
    BackgroundSweep(std::vector<std::string> targets, StaleTemporarySweep* sweep, ProgressSink& log) : log_(log) {
        const auto work = [this, targets = std::move(targets), sweep] {
            try {
                StaleTemporarySweep own;
                removed_ = (sweep != nullptr ? *sweep : own).Sweep(targets);
            } catch (...) {
                // Best effort: a leftover is no reason to fail the export.
            }
        };
        try {
            worker_ = std::jthread(work);
        } catch (const std::system_error&) {
            work();  // no thread to be had: the same on this one
        }
    }

    // A failed export tells them too; the sink may throw here (a stop), which changes nothing then.
    ~BackgroundSweep() {
        try {
            Log();
        } catch (...) {
        }
    }
    BackgroundSweep(const BackgroundSweep&) = delete;
    BackgroundSweep& operator=(const BackgroundSweep&) = delete;

    // Waits for the sweep and logs each file it removed; once only.
    void Log() {
        if (worker_.joinable()) worker_.join();
        const std::vector<std::string> removed = std::move(removed_);
        removed_.clear();
        for (const std::string& path : removed) log_.AppendLine("Removed a stale temporary file: " + path);
    }

private:
    ProgressSink& log_;
    std::vector<std::string> removed_;
    std::jthread worker_;  // last: it ends before the members it writes
};

// Another run putting the same scene in place holds the lock: this one waits, and says so once.
void LockForCommit(OutputLock& lock, const std::string& scene, ProgressSink& log) {
    bool told = false;
    lock.Acquire(scene, [&] {
        if (!told) log.AppendLine("Waiting for another run that is putting " + scene + " in place...");
        told = true;
        log.ProcessPendingMessages();
    });
}

// A file already under the target's name with exactly the bytes of this one: writing it changes
// nothing, so it is no overwrite. A symbolic link or anything but a regular file is never that.
bool AlreadyThere(const OutputFile& file) {
    std::error_code ignored;
    return fs::is_regular_file(fs::symlink_status(file.TargetPath(), ignored)) &&
           SameBytes(file.TargetPath(), file.TemporaryPath());
}

// The outputs that are there before the export.
std::vector<std::string> ExistingNames(const OutputFileNames& names, bool skipUdo) {
    std::vector<std::string> existing;
    for (const std::string* name : OutputNames(names, !skipUdo)) {
        std::error_code ignored;
        if (fs::exists(fs::symlink_status(*name, ignored))) existing.push_back(*name);
    }
    return existing;
}

// Without replacing, a file already there with this export's bytes stays as it is, and a refused
// name takes back the ones already in place, so either all four are this export's or none. A name
// that was taken before the export is told so; one taken meanwhile, as OutputFile tells it.
// Returns the files that were there already with this export's bytes.
std::vector<std::string> CommitAll(const std::vector<OutputFile*>& files, bool replaceExisting,
                                   const std::vector<std::string>& existing, bool keepSameBytes) {
    std::vector<std::string> unchanged;
    if (replaceExisting) {
        for (OutputFile* file : files) {
            if (keepSameBytes && AlreadyThere(*file)) {
                file->Discard();
                unchanged.push_back(file->TargetPath());
            } else {
                file->Commit();
            }
        }
        return unchanged;
    }
    std::vector<OutputFile*> placed;
    try {
        for (OutputFile* file : files) {
            if (AlreadyThere(*file)) {
                file->Discard();
                unchanged.push_back(file->TargetPath());
                continue;
            }
            try {
                file->CommitNoReplace();
            } catch (const KestrinError&) {
                if (std::find(existing.begin(), existing.end(), file->TargetPath()) == existing.end()) throw;
                throw KestrinError(ErrorKind::Write, file->TargetPath(), 0,
                                   "already exists; use --force to overwrite it");
            }
            placed.push_back(file);
        }
    } catch (...) {
        for (OutputFile* file : placed) file->Withdraw();
        throw;
    }
    return unchanged;
}

// The images found are an extra beside the four files, which are complete by now: a copy that
// fails or is refused is a warning, and the export still succeeds. The names the copies put in
// place are there for POV-Ray, so they warn of nothing.
std::vector<std::string> CopyFoundTextures(TextureCheckResult& check, const ExportOptions& options, ProgressSink& log) {
    FixedOverwriteAnswer keep(false);
    OverwriteQuestion& question = options.overwriteQuestion != nullptr ? *options.overwriteQuestion : keep;
    try {
        const std::vector<TextureCopy> copies = CopyTextures(check, question);
        MarkCopied(check, copies);
        for (Warning& warning : CopyWarnings(copies)) log.Warn(std::move(warning));
        return TextureCopyLines(copies);
    } catch (const std::exception& error) {
        std::string text = std::string("Cannot copy the textures: ") + error.what();
        log.Warn(WarningKind::ImageNotCopied, text);
        return {std::move(text)};
    }
}

// After the reminder: found images in green, the rest in its red; the log then goes back to the
// colour the reminder left (or the summary's green), which the last line takes. Returns the folders
// of the images POV-Ray will not find from the scene's folder.
std::vector<std::string> LogTextureCheck(TextureCheckResult& check, const ExportFlags& settings,
                                         const ExportOptions& options, bool reminded, ProgressSink& log) {
    // The check is in the log before the window asks about a file in the way.
    bool logged = AppendTextureCheck(log, check);
    auto logRed = [&](const std::vector<std::string>& lines) {
        if (lines.empty()) return;
        log.SetColor(kInstructionRed);
        for (const std::string& line : lines) log.AppendLine(line);
        logged = true;
    };
    // The copies mark what they placed: it warns of nothing and needs no library folder.
    std::vector<std::string> copyLines;
    if (settings.CopyTextures) copyLines = CopyFoundTextures(check, options, log);
    for (Warning& warning : TextureCheckWarnings(check)) log.Warn(std::move(warning));
    logRed(copyLines);
    std::vector<std::string> folders = ImageLibraryFolders(check);
    if (!logged) return folders;
    log.SetColor(reminded ? kProgressBlue : kSummaryGreen);
    log.AppendLine(kSeparatorLine);
    return folders;
}

void WarnDroppedFaces(const DroppedFaces& dropped, std::size_t faceCount, ProgressSink& log) {
    auto warn = [&](std::uint64_t count, const char* why) {
        if (count == 0) return;
        std::string text;
        AppendInteger(text, static_cast<std::int64_t>(count));
        text += count == 1 ? " face dropped: " : " faces dropped: ";
        text += why;
        log.SetColor(kInstructionRed);
        log.AppendLine(text);
        log.SetColor(kProgressBlue);
        log.Warn(WarningKind::DroppedFaces, std::move(text));
    };
    warn(dropped.fewCorners, "fewer than three corners");
    warn(dropped.noArea, "no area (POV-Ray drops such triangles)");
    // As told of a model without faces, so that --strict fails it the same way.
    if (faceCount > 0 && dropped.fewCorners + dropped.noArea >= faceCount) {
        const std::string text = "no face of the model is left after dropping: the picture shows nothing of it";
        log.SetColor(kInstructionRed);
        log.AppendLine(text);
        log.SetColor(kProgressBlue);
        log.Warn(WarningKind::EmptyModel, text);
    }
}

void LogGroupedFaces(std::size_t count, ProgressSink& log) {
    if (count == 0) return;
    std::string text;
    AppendInteger(text, static_cast<std::int64_t>(count));
    text += count == 1 ? " face without normals is smooth by its smoothing group"
                       : " faces without normals are smooth by their smoothing groups";
    log.AppendLine(text);
}

void WarnLightsLeftOut(const LightTable& lights, ProgressSink& log) {
    const std::uint64_t count = lights.LightsLeftOut();
    if (count == 0) return;
    std::string text;
    AppendInteger(text, static_cast<std::int64_t>(count));
    text += count == 1 ? " light that is on in " : " lights that are on in ";
    text += lights.LeftOutScene();
    text += count == 1 ? " comes after the 100th and is left out" : " come after the 100th and are left out";
    text += " (the scene takes the first 100 lights of the file)";
    log.SetColor(kInstructionRed);
    log.AppendLine(std::string(kWarningPrefix) + text);
    log.SetColor(kProgressBlue);
    log.Warn(WarningKind::LightsLeftOut, std::move(text));
}

// The texture check of the plan, and no output in the way of an image it finds.
TextureCheckResult CheckTexturesOfPlan(const OutputFileNames& names, const SceneModel& model, const ExportPlan& plan,
                                       FolderIndex* folderIndex) {
    TextureCheckResult textures = CheckTexturesOf(names, model, plan, folderIndex);
    CheckOutputsAreNoImages(names, plan.SkipUdo, ImagesRead(textures));
    return textures;
}

// The older output has no place for a transparency map of its own: one line for all such materials.
void WarnUncutMasks(std::span<const MaterialRecord> materials, bool full, ProgressSink& log) {
    if (full) return;
    std::int64_t count = 0;
    const MaterialRecord* first = nullptr;
    for (const MaterialRecord& material : materials) {
        if (material.HasMask == 0 || material.MaskFile.empty()) continue;
        if (++count == 1) first = &material;
    }
    if (count == 0) return;
    std::string text = "material " + first->Name;
    if (count > 1) {
        text += " and ";
        AppendInteger(text, count - 1);
        text += count == 2 ? " other" : " others";
    }
    text += ": the transparency map (" + first->MaskFile +
            ") is not cut out; the older output (--classic, MegaPOV, or the POV-Ray 3.7 header and mesh2 both off) "
            "takes transparency only from the texture's own alpha channel";
    log.SetColor(kInstructionRed);
    log.AppendLine(std::string(kWarningPrefix) + text);
    log.SetColor(kProgressBlue);
    log.Warn(WarningKind::MaterialLineUnused, std::move(text));
}

}  // namespace

PlannedExport CheckExportRequest(const OutputFileNames& names, const SceneModel& model, const ExportSettings& settings,
                                 const LightTable& lights, FolderIndex* folderIndex) {
    PlannedExport planned;
    planned.plan = PlanExport(names, model, settings, lights);
    planned.textures = CheckTexturesOfPlan(names, model, planned.plan, folderIndex);
    CheckGeometryTransform(model.VertexList, planned.plan.Transform, names.obj);
    for (const std::string* name : OutputNames(names, !planned.plan.SkipUdo)) CheckOutputLink(*name);
    return planned;
}

PlannedExport CompleteExportPlan(ExportPlan plan, const OutputFileNames& names, const SceneModel& model,
                                 FolderIndex* folderIndex) {
    CheckPlanForModel(plan, names, model);
    PlannedExport planned;
    planned.textures = CheckTexturesOfPlan(names, model, plan, folderIndex);
    planned.plan = std::move(plan);
    return planned;
}

ExportOutcome WriteOutputFiles(const OutputFileNames& names, const SceneModel& model, const ExportSettings& settings,
                               const LightTable& lights, ProgressSink& log, const ExportOptions& options) {
    PlannedExport planned;
    planned.plan = PlanExport(names, model, settings, lights);
    // Before anything is written: no output may replace an image the materials name.
    planned.textures = CheckTexturesOfPlan(names, model, planned.plan, options.folderIndex);
    return WritePlannedExport(names, model, std::move(planned), lights, log, options);
}

namespace {

// The four files of one export, complete in their temporaries beside their targets.
struct FormattedFiles {
    std::optional<OutputFile> scene;
    std::optional<OutputFile> materialInclude;
    std::optional<OutputFile> geometryInclude;
    std::optional<OutputFile> udo;

    std::vector<OutputFile*> Written() {
        std::vector<OutputFile*> written;
        for (std::optional<OutputFile>* file : {&scene, &materialInclude, &geometryInclude, &udo}) {
            if (file->has_value()) written.push_back(&**file);
        }
        return written;
    }
};

void FormatGeometryInclude(const OutputFileNames& names, const ExportView& view, const ExportPlan& plan,
                           const ExportIdentifiers& identifiers, ProgressSink& log, OrderedBlocks& blocks,
                           const ExportOptions& options, FormattedFiles& files) {
    Step(log, "Writing geometry include file...");
    OutputFile& geometryInclude = files.geometryInclude.emplace(names.geometryInclude);
    ArmFailure(geometryInclude, OutputKind::GeometryInclude, options);
    WriteGeometryInclude(geometryInclude, view, plan, IncludeFileName(names.pov, names.materialInclude), identifiers,
                         log, blocks);
    geometryInclude.Finish();
}

void FormatOutputFiles(const OutputFileNames& names, const SceneModel& model, ExportPlan& plan,
                       const TextureCheckResult& textureCheck, const LightTable& lights, ProgressSink& log,
                       const ExportOptions& options, FormattedFiles& files) {
    // From the positions as loaded.
    ExportNormals normals = MakeExportNormals(model, plan, plan.Transform, names.obj);

    log.AppendLine(kBlankLine);
    log.AppendLine("Scaling and translating...");
    LogGroupedFaces(normals.groupedFaces, log);
    const ExportView view(model, ApplyGeometryTransform(model.VertexList, plan.Transform, names.obj),
                          std::move(normals), plan.SmoothTriangles);
    plan.GroundHeight = GroundHeight(model, view.Bounds());
    const ExportIdentifiers identifiers =
        MakeExportIdentifiers(model, options.objectNameFrom.empty() ? names.obj : options.objectNameFrom);
    for (const std::string& note : identifiers.notes) log.AppendLine(note);
    const unsigned threads = options.threads == 0 ? OrderedBlocks::HardwareThreads() : options.threads;
    OrderedBlocks blocks(model.FaceList.size() >= options.threadsFromFaces ? threads : 1);
    WarnDroppedFaces(CountDroppedFaces(view, blocks), model.FaceList.size(), log);
    WarnLightsLeftOut(lights, log);
    WarnUncutMasks(model.MaterialList, plan.FullMaterials, log);

    const std::string geometryIncludeName = IncludeFileName(names.pov, names.geometryInclude);
    if (options.geometryIncludeOnly) {
        FormatGeometryInclude(names, view, plan, identifiers, log, blocks, options, files);
        return;
    }
    Step(log, "Writing POV-RAY file");
    log.ProcessPendingMessages();
    OutputFile& scene = files.scene.emplace(names.pov);
    ArmFailure(scene, OutputKind::Scene, options);
    // Both include lines name their file from the scene's folder, where POV-Ray runs.
    WriteSceneHead(scene, plan, lights, geometryIncludeName);

    Step(log, "Writing material include file...");
    OutputFile& materialInclude = files.materialInclude.emplace(names.materialInclude);
    ArmFailure(materialInclude, OutputKind::MaterialInclude, options);
    WriteMaterialInclude(materialInclude, model, identifiers, plan, &textureCheck);
    materialInclude.Finish();

    FormatGeometryInclude(names, view, plan, identifiers, log, blocks, options, files);

    WriteSceneTail(scene, plan, geometryIncludeName, identifiers);
    scene.Finish();

    log.AppendLine(kBlankLine);
    if (plan.SkipUdo) {
        log.AppendLine(kUdoSkippedLine);
    } else {
        log.AppendLine("Writing UDO file...");
        OutputFile& udo = files.udo.emplace(names.udo);
        ArmFailure(udo, OutputKind::Udo, options);
        WriteUdoFile(udo, view, plan, names.geometryInclude, identifiers, blocks);
        udo.Finish();
    }
}

}  // namespace

std::vector<std::string> OutputsThatWouldChange(const OutputFileNames& names, const SceneModel& model,
                                                const ExportSettings& settings, const LightTable& lights,
                                                const ExportOptions& options) {
    PlannedExport planned;
    planned.plan = PlanExport(names, model, settings, lights);
    planned.textures = CheckTexturesOfPlan(names, model, planned.plan, options.folderIndex);
    return OutputsThatWouldChange(names, model, planned, lights, options);
}

std::vector<std::string> OutputsThatWouldChange(const OutputFileNames& names, const SceneModel& model,
                                                const PlannedExport& planned, const LightTable& lights,
                                                const ExportOptions& options) {
    // Formatting settles the plan's ground height: a copy, so the caller's plan stays as checked.
    ExportPlan plan = planned.plan;
    std::vector<std::string> changed;
    std::vector<const std::string*> present;
    for (const std::string* name : OutputNames(names, !plan.SkipUdo)) {
        std::error_code ignored;
        if (fs::exists(fs::symlink_status(*name, ignored))) present.push_back(name);
    }
    if (present.empty()) return changed;
    MemoryLog quiet;
    FormattedFiles files;
    FormatOutputFiles(names, model, plan, planned.textures, lights, quiet, options, files);
    for (OutputFile* file : files.Written()) {
        const bool there = std::find_if(present.begin(), present.end(), [&](const std::string* name) {
                               return *name == file->TargetPath();
                           }) != present.end();
        if (there && !AlreadyThere(*file)) changed.push_back(file->TargetPath());
    }
    return changed;
}

ExportOutcome WritePlannedExport(const OutputFileNames& names, const SceneModel& model, PlannedExport planned,
                                 const LightTable& lights, ProgressSink& log, const ExportOptions& options) {
    ExportPlan& plan = planned.plan;
    TextureCheckResult& textureCheck = planned.textures;
    CheckLightValues(lights, names.pov);
    BackgroundSweep sweep(SweptNames(names, options), options.staleSweep, log);
    // What is there before the export is told as such if it is in the way.
    const std::vector<std::string> existing = ExistingNames(names, plan.SkipUdo);
    FormattedFiles files;
    FormatOutputFiles(names, model, plan, textureCheck, lights, log, options, files);

    // Only now, with all complete, do they replace their targets; a run asked to stop stops here at
    // the latest, before any is in place.
    sweep.Log();
    log.ProcessPendingMessages();
    // Held until the copied images are in place too, or by the caller's lock for longer.
    OutputLock ownLock;
    OutputLock& lock = options.commitLock != nullptr ? *options.commitLock : ownLock;
    LockForCommit(lock, names.pov, log);
    const std::vector<std::string> unchanged =
        CommitAll(files.Written(), options.replaceExisting, existing, options.keepSameBytes);
    if (options.filesInPlace != nullptr) *options.filesInPlace = true;
    for (const std::string& name : unchanged) log.AppendLine(name + " holds these bytes already; it is left as it was");

    if (!options.geometryIncludeOnly) LogSummary(names, plan.SkipUdo, log);
    const bool reminded = LogTextureReminder(model.MaterialList, log);
    ExportOutcome outcome;
    outcome.imageFolders = LogTextureCheck(textureCheck, plan, options, reminded, log);
    outcome.conversions = PendingConversions(textureCheck);
    outcome.unchanged = unchanged;

    log.AppendLine(kBlankLine);
    log.AppendLine("Done. Thanks for using Kestrin.");
    return outcome;
}

}  // namespace kestrin
