#pragma once

#include <string>
#include <vector>

#include "cli_options.h"
#include "export/export_settings.h"
#include "export/folder_index.h"
#include "model/camera_light_model.h"
#include "text/progress_sink.h"

namespace kestrin::cli {

// 1 for every refused setting, whether the parser or the export refuses it.
enum ExitCode { kExitDone = 0, kExitUsage = 1, kExitRead = 2, kExitWrite = 3, kExitRender = 4 };

struct ModelJob {
    OutputFileNames names;
    bool showProgress = false;  // a status line on a terminal, for a large model
    FolderIndex* folderIndex = nullptr;  // the run's, shared by its models
};

struct JobOutcome {
    int exitCode = kExitDone;
    std::vector<LoggedLine> log;
    std::string error;    // what went wrong, naming the file (and the line for input)
    std::string notice;   // one line for the user when all went well
};

// The four names of one model: beside it, in the output folder, or as given for a single model.
OutputFileNames OutputNamesFor(const std::string& model, const CliOptions& options);

// One conversion as the window does it when "Finish" follows "Load...": existing outputs are kept
// unless forced, since a script cannot answer the window's question.
JobOutcome ConvertModel(const ModelJob& job, const CliOptions& options, const ExportSettings& settings,
                        const LightTable& lights);

}  // namespace kestrin::cli
