#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/model/scene_model.h"
#include "core/text/progress_sink.h"

namespace kestrin {

// A material with the values it has before any MTL line sets one.
MaterialRecord DefaultMaterial(std::string_view name);

// The name text of a newmtl or usemtl line as the file wrote it (trimmed), when it differs from the
// name stored from it; empty when they are the same.
std::string SourceNameOf(std::string_view text, std::string_view storedName);

// Whether a material library should be read at path: false when nothing of that name exists (the
// caller falls back to the OBJ file's usemtl lines); throws KestrinError naming the library when
// something of that name exists but is no readable file, since a broken library is not a missing one.
bool MaterialFileExists(const std::string& path);

// Appends one MaterialRecord per newmtl block of the library at path to model.MaterialList,
// logging "New Material [n]: name" for each (n from 1). Returns the number of blocks.
int ReadMaterialFile(const std::string& path, SceneModel& model, ProgressSink& log, std::size_t chunkSize);

}  // namespace kestrin
