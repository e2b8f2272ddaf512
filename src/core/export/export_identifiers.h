#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/model/scene_model.h"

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

// Every identifier the three POV-Ray files and the UDO file use, from the model as loaded. Distinct
// materials and runs whose names give one identifier get distinct ones: a name POV-Ray takes as it is
// keeps it, else the first written; the others get "_2", "_3"... in the order written, each
// different from every identifier another name gives. Materials and runs share POV-Ray's one
// namespace, and the material include is read first. The object is declared after every use of
// them, so it may repeat one of their identifiers and keeps its own.
ExportIdentifiers MakeExportIdentifiers(const SceneModel& model, std::string_view objFileName);

}  // namespace kestrin
