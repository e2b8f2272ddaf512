#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/export/export_plan.h"
#include "core/export/export_settings.h"
#include "core/model/camera_light_model.h"
#include "core/model/scene_model.h"
#include "core/text/output_lock.h"
#include "core/text/progress_sink.h"
#include "core/text/stale_temporaries.h"
#include "core/textures/found_image_name.h"
#include "core/textures/texture_check.h"

namespace kestrin {

// The log line of an export told to write no Moray file.
inline constexpr std::string_view kUdoSkippedLine = "Moray UDO file skipped (not written)";

enum class OutputKind { Scene, GeometryInclude, MaterialInclude, Udo };

struct ExportOptions {
    // Test hook for the error path: the chosen output fails like a full disk after this many bytes.
    std::optional<OutputKind> failingOutput;
    std::uint64_t failAfterBytes = 0;
    // Asked before a texture copy replaces a different file; without one, such files are kept.
    OverwriteQuestion* overwriteQuestion = nullptr;
    // The texture check's folder listings, shared by the exports of a batch.
    FolderIndex* folderIndex = nullptr;
    // The run's record of folders swept of stale temporaries; without one every export reads the
    // folders anew.
    StaleTemporarySweep* staleSweep = nullptr;
    // Files the caller puts in place after the export (the command line's picture): their stale
    // temporaries are swept with those of the four.
    std::vector<std::string> laterOutputs;
    // The lock the commit takes, when the caller holds it on after the export (over its render and
    // the picture's commit) and releases it; without one the export takes its own and lets it go.
    OutputLock* commitLock = nullptr;
    // False: a file under one of the four names, there before or appeared while they are written, is
    // kept, and the export fails naming it (the command line without --force), unless it holds
    // exactly the bytes this export writes: then it stays as it is. The window has asked already.
    bool replaceExisting = true;
    // Threads that format the geometry include and the UDO file of a large model; 0: the hardware's
    // cores. The files are the same for any count.
    unsigned threads = 0;
    // Models with fewer faces are written on the calling thread alone: starting the threads would
    // cost more than they save.
    std::size_t threadsFromFaces = 4096;
    // Set once the files have replaced their targets: a stop asked after that undoes nothing, so
    // the command line lets the export finish its log.
    bool* filesInPlace = nullptr;
    // An animation's frame after its first: only its geometry include is written; the scene, the
    // material include and the UDO file are the first frame's.
    bool geometryIncludeOnly = false;
    // A file already holding exactly these bytes stays as it is even when replacing: an animation
    // run again leaves its unchanged frames, and so the pictures rendered from them, alone.
    bool keepSameBytes = false;
    // The model file the object is named after, when not the one read: every frame of an animation
    // declares the object the one scene names, its first frame's.
    std::string objectNameFrom;
};

// An export checked whole before anything is written: its plan and where its images were found.
struct PlannedExport {
    ExportPlan plan;
    TextureCheckResult textures;
};

// Everything WriteOutputFiles refuses before it writes, checked without writing: the MegaPOV and the
// POV-Ray 3.7 header together; output names that are empty, folders, the same file twice or an
// input, symbolic links out of their folder; values the files cannot hold (the Geometry and Camera
// boxes, the lights, the materials and the positions after the transform); an output that is an image
// the texture check finds (looked up through folderIndex when given). Throws the KestrinError
// WriteOutputFiles would throw. The window asks this before its overwrite questions and writes what
// it returns.
PlannedExport CheckExportRequest(const OutputFileNames& names, const SceneModel& model, const ExportSettings& settings,
                                 const LightTable& lights, FolderIndex* folderIndex = nullptr);

// A plan made before the model was read, completed for it: CheckPlanForModel, then the texture check
// and an output that is an image it finds.
PlannedExport CompleteExportPlan(ExportPlan plan, const OutputFileNames& names, const SceneModel& model,
                                 FolderIndex* folderIndex = nullptr);

// Writes the four files of one conversion, all or nothing (the stale temporaries of these names,
// and of options.laterOutputs, go meanwhile, each named in the log): each goes to a temporary file
// beside its target, and the four replace their targets only once all are complete, under the
// scene's OutputLock. Names that collide with
// each other or with the inputs, and values that would write infinity or NaN, are refused before
// anything is written. Any failure throws KestrinError naming the file and the reason and leaves
// earlier files of those names as they were. The model is read only, whether the export succeeds or
// fails: the caller decides whether it stays loaded.
// After the four files are in place the log tells where the images the materials name were found,
// and with CopyTextures they are copied next to the scene file. A copy that fails or is refused is
// a warning (ProgressSink::Warn), not thrown: the four files are complete and stay.
// Returns what a render of the files needs beyond them.
struct ExportOutcome {
    // The folders the texture check found images in that POV-Ray will not find from the scene's
    // folder: a render gives them as library paths (RenderRequest::libraryPaths).
    std::vector<std::string> imageFolders;
    // The images POV-Ray cannot decode that no copy put beside the scene as PNG: a render converts
    // them into a folder of its own and gives that folder as a library path (ConvertForRender).
    std::vector<PendingConversion> conversions;
    // The outputs that held exactly these bytes already and were left as they were (keepSameBytes,
    // or without replacing).
    std::vector<std::string> unchanged;
};
// Plans the export (PlanExport, the texture check), then writes it.
ExportOutcome WriteOutputFiles(const OutputFileNames& names, const SceneModel& model, const ExportSettings& settings,
                               const LightTable& lights, ProgressSink& log, const ExportOptions& options = {});
// Writes an export planned for this model and these names (CheckExportRequest, CompleteExportPlan);
// the lights, which may have changed since, are checked again.
ExportOutcome WritePlannedExport(const OutputFileNames& names, const SceneModel& model, PlannedExport planned,
                                 const LightTable& lights, ProgressSink& log, const ExportOptions& options = {});

// The outputs of names that are there already and whose bytes differ from what WriteOutputFiles
// would write now: the files an export would overwrite. A file with exactly those bytes is no
// overwrite (the same conversion run again after a failed render). Formats the files into their
// temporaries beside the targets and compares; nothing is put in place and the log is left alone.
// Throws what WriteOutputFiles would throw while formatting.
std::vector<std::string> OutputsThatWouldChange(const OutputFileNames& names, const SceneModel& model,
                                                const ExportSettings& settings, const LightTable& lights,
                                                const ExportOptions& options = {});
// The same for an export planned already (CheckExportRequest): neither planned nor checked again.
std::vector<std::string> OutputsThatWouldChange(const OutputFileNames& names, const SceneModel& model,
                                                const PlannedExport& planned, const LightTable& lights,
                                                const ExportOptions& options = {});

// The texture reminder the log shows after the summary: each image the materials name, once
// (ignoring letter case), and none that is a line of the log already. Linear in the names and the
// log's lines. True when shown: when some material names an image.
bool LogTextureReminder(std::span<const MaterialRecord> materials, ProgressSink& log);

}  // namespace kestrin
