#pragma once

#include <string_view>

#include "core/export/export_identifiers.h"
#include "core/export/export_settings.h"
#include "core/export/export_view.h"
#include "core/model/scene_model.h"
#include "core/parallel/ordered_blocks.h"
#include "core/text/output_file.h"

namespace kestrin {

// The UDO file of the export's view, formatted in blocks on the workers of `blocks` when it has any;
// the text is the same for any count.
void WriteUdoFile(OutputFile& out, const ExportView& view, const ExportFlags& settings,
                  std::string_view geometryIncludeFileName, const ExportIdentifiers& names, OrderedBlocks& blocks);

// The same of the model as loaded (no transform, the normals as read), on the calling thread.
void WriteUdoFile(OutputFile& out, const SceneModel& model, const ExportFlags& settings,
                  std::string_view geometryIncludeFileName, const ExportIdentifiers& names);

}  // namespace kestrin
