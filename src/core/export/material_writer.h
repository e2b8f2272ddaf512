#pragma once

#include <string_view>

#include "core/export/export_identifiers.h"
#include "core/export/export_settings.h"
#include "core/model/scene_model.h"
#include "core/text/output_file.h"
#include "core/textures/texture_check.h"

namespace kestrin {

// Refuses, before any file is written, a material value that is no finite number (a bump size typed
// beyond the 32-bit range): KestrinError (ErrorKind::Usage) with fileName as the file, naming the
// material and the box.
void CheckMaterialValues(const SceneModel& model, std::string_view fileName);

void WriteMaterialInclude(OutputFile& out, const SceneModel& model, const ExportIdentifiers& names);
// With Pov37Header set: colours marked sRGB, image maps read as sRGB and bump maps as plain heights,
// so the render under assumed_gamma 1.0 looks as the file without the header does.
void WriteMaterialInclude(OutputFile& out, const SceneModel& model, const ExportIdentifiers& names,
                          const ExportFlags& settings);
// With the texture check of the export: each map names its image where the check found it, or the
// PNG an image POV-Ray cannot decode becomes (TextureCheckImage::mapBaseName), with a comment.
void WriteMaterialInclude(OutputFile& out, const SceneModel& model, const ExportIdentifiers& names,
                          const ExportFlags& settings, const TextureCheckResult* textures);

}  // namespace kestrin
