#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_render_progress.h"
#include "core/export/export_settings.h"
#include "core/model/camera_light_model.h"
#include "core/render/private_folder.h"
#include "core/text/gzip_unpack.h"
#include "core/text/progress_sink.h"
#include "core/text/stale_temporaries.h"
#include "core/text/stop_request.h"
#include "core/textures/folder_index.h"
#include "core/textures/found_image_name.h"

namespace kestrin::cli {

// 1 for every refused setting, whether the parser or the export refuses it.
enum ExitCode { kExitDone = 0, kExitUsage = 1, kExitRead = 2, kExitWrite = 3, kExitRender = 4, kExitStrict = 5 };

struct ModelJob {
    OutputFileNames names;
    bool showProgress = false;                  // a status line on a terminal, for a large model
    FolderIndex* folderIndex = nullptr;         // the run's, shared by its models
    StaleTemporarySweep* staleSweep = nullptr;  // the run's
    const StopRequest* stop = nullptr;          // asked at every progress point; once it says stop, the job unwinds
    unsigned threads = 0;                       // reading and formatting one large model; 0: all cores
    UnpackBudget* unpackBudget = nullptr;       // the run's, shared by the compressed models read at once
    RenderProgressShown renderProgress = RenderProgressShown::Nothing;  // POV-Ray's, with --render
};

struct JobOutcome {
    int exitCode = kExitDone;
    std::vector<LoggedLine> log;
    std::string error;          // what went wrong, naming the file (and the line for input)
    std::string notice;         // one line for the user when all went well
    int stoppedBy = 0;          // the signal that stopped the job; it then left nothing of its own behind,
    bool filesWritten = false;  // unless its files were in place before: then only its render was stopped
    // What the user must hear of even without -v: the log's warnings, a --material that found nothing.
    std::vector<Warning> warnings;
    // The --log file is one of the model's inputs (its MTL file or an image): it must not be replaced.
    bool logIsInput = false;
    // The model's inputs were all compared with the --log file (it was read, or it is no file).
    bool logChecked = false;
};

// The refusal of a --log that names file, one of the run's inputs or outputs; what says which.
std::string LogClashMessage(const std::string& logFile, const std::string& file, const std::string& what);

// Why an output refuses the run before anything is written: a symbolic link out of its folder (even
// with --force), or without --force any existing name; empty if none. With sameBytesPass a regular file
// waits for the export, which keeps it where it holds the bytes the export writes.
std::string RefusedOutput(const std::vector<const std::string*>& outputs, bool force, bool sameBytesPass);

// The images POV-Ray cannot decode, as PNGs in a folder of this render's own added to libraryPaths
// (given as +L): the picture has them although nothing beside the scene changes. What was done goes
// to lines; an image that fails renders its material's colour. Null when nothing was converted.
std::unique_ptr<PrivateFolder> ConvertImagesForRender(const std::vector<PendingConversion>& images,
                                                      std::vector<std::string>& libraryPaths,
                                                      std::vector<std::string>& lines);

// The picture --render makes of a model: MODEL.png beside its scene file.
std::string PictureOf(const OutputFileNames& names, const CliOptions& options);
// The picture --preview makes of the model of names: MODEL-preview.png beside the scene.
std::string PreviewPictureOf(const OutputFileNames& names, const CliOptions& options);

// "MODEL.obj: 2 warnings:" and a line per group of warnings of one cause; nothing when there is none.
std::vector<std::string> WarningLines(const std::string& model, const std::vector<Warning>& warnings);

// The four names of one model: beside it, in the output folder, or as given for a single model.
OutputFileNames OutputNamesFor(const std::string& model, const CliOptions& options);

// What POV-Ray printed without its banner and its list of options: its messages and error lines.
std::string PovrayMessages(const std::string& output);

// One conversion as the window does it when "Finish" follows "Load...": existing outputs are kept
// unless forced, since a script cannot answer the window's question, and so is a file that appears
// under one of the names meanwhile. With --render, the picture is such an output too, and a file
// that a material names as its image is never replaced by it.
JobOutcome ConvertModel(const ModelJob& job, const CliOptions& options, const ExportSettings& settings,
                        const LightTable& lights);

}  // namespace kestrin::cli
