#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/export/export_plan.h"
#include "core/export/export_settings.h"
#include "core/export/export_view.h"
#include "core/parallel/ordered_blocks.h"
#include "core/model/camera_light_model.h"
#include "core/model/scene_model.h"
#include "core/text/output_file.h"
#include "core/text/progress_sink.h"

namespace kestrin {

// POV-Ray names for the model's materials and runs, made once per export so the material include,
// the geometry include, the scene and the UDO file agree on every identifier.
struct ExportIdentifiers {
    std::vector<std::string> materials;       // declared material identifier per MaterialList entry, "mat" included
    std::vector<std::string> groups;          // mesh identifier per GroupList entry
    std::vector<std::string> groupMaterials;  // material identifier each run refers to, "mat" included
    std::string object;                       // ObjectName as written
    std::vector<std::string> notes{};         // a log line per name that got a numbered suffix
};

// The file name part of a path (after the last "/"), for #include lines and the UDO's IncludeFile.
std::string_view FileNamePart(std::string_view path);

// The output header lines, and the MegaPOV lines.
void WriteOutputHeader(OutputFile& out, std::string_view commentPrefix);
void WriteMegaPovHeader(OutputFile& out);
// "#version 3.7;" and "global_settings { assumed_gamma 1.0 }".
void WritePov37Header(OutputFile& out);

// Scene file: blocks up to the sky, then, after both includes are written, the placement. The
// include is named as its #include line writes it (IncludeFileName).
void WriteSceneHead(OutputFile& out, const ExportPlan& plan, const LightTable& lights,
                    std::string_view geometryIncludeName);
void WriteSceneTail(OutputFile& out, const ExportFlags& settings,
                    std::string_view geometryIncludeName, const ExportIdentifiers& names);

// Refuses, before any file is written, a material value that is no finite number (a bump size typed
// beyond the 32-bit range): KestrinError (ErrorKind::Usage) with fileName as the file, naming the
// material and the box.
void CheckMaterialValues(const SceneModel& model, std::string_view fileName);

void WriteMaterialInclude(OutputFile& out, const SceneModel& model, const ExportIdentifiers& names);
// With Pov37Header set: colours marked sRGB, image maps read as sRGB and bump maps as plain heights,
// so the render under assumed_gamma 1.0 looks as the file without the header does.
void WriteMaterialInclude(OutputFile& out, const SceneModel& model, const ExportIdentifiers& names,
                          const ExportFlags& settings);

// The geometry include and the UDO file of the export's view, formatted in blocks on the workers of
// `blocks` when it has any; the text is the same for any count. The material include is named as
// the #include line writes it: from the scene's folder, where POV-Ray looks for it (IncludeFileName).
void WriteGeometryInclude(OutputFile& out, const ExportView& view, const ExportFlags& settings,
                          std::string_view materialIncludeName, const ExportIdentifiers& names,
                          ProgressSink& log, OrderedBlocks& blocks);
void WriteUdoFile(OutputFile& out, const ExportView& view, const ExportFlags& settings,
                  std::string_view geometryIncludeFileName, const ExportIdentifiers& names, OrderedBlocks& blocks);

// The same of the model as loaded (no transform, the normals as read), on the calling thread.
void WriteGeometryInclude(OutputFile& out, const SceneModel& model, const ExportFlags& settings,
                          std::string_view materialIncludeName, const ExportIdentifiers& names,
                          ProgressSink& log);
void WriteUdoFile(OutputFile& out, const SceneModel& model, const ExportFlags& settings,
                  std::string_view geometryIncludeFileName, const ExportIdentifiers& names);

}  // namespace kestrin
