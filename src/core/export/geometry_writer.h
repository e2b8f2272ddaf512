#pragma once

#include <string_view>

#include "core/export/export_identifiers.h"
#include "core/export/export_settings.h"
#include "core/export/export_view.h"
#include "core/model/scene_model.h"
#include "core/parallel/ordered_blocks.h"
#include "core/text/output_file.h"
#include "core/text/progress_sink.h"

namespace kestrin {

// The geometry include of the export's view, formatted in blocks on the workers of `blocks` when it
// has any; the text is the same for any count. The material include is named as the #include line
// writes it: from the scene's folder, where POV-Ray looks for it (IncludeFileName).
void WriteGeometryInclude(OutputFile& out, const ExportView& view, const ExportFlags& settings,
                          std::string_view materialIncludeName, const ExportIdentifiers& names, ProgressSink& log,
                          OrderedBlocks& blocks);

// The same of the model as loaded (no transform, the normals as read), on the calling thread.
void WriteGeometryInclude(OutputFile& out, const SceneModel& model, const ExportFlags& settings,
                          std::string_view materialIncludeName, const ExportIdentifiers& names, ProgressSink& log);

}  // namespace kestrin
