#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/import/obj_reader.h"
#include "core/model/scene_model.h"
#include "core/text/numbers.h"
#include "core/text/progress_sink.h"
#include "support/model_compare.h"
#include "support/test_support.h"

namespace kestrin::test {

inline std::string Decimal(std::int64_t value) {
    std::string text;
    AppendInteger(text, value);
    return text;
}

// One load of small inline files written into a fresh folder.
struct LoadedObj {
    TempDir dir;
    std::string objPath;
    SceneModel model;
    MemoryLog log;
};

// Writes obj (and mtl under mtlName when given) and loads it; errors propagate to the test.
inline void LoadInline(LoadedObj& loaded, std::string_view obj, std::string_view mtl = {},
                       std::string_view mtlName = "model.mtl", const ObjReadOptions& options = {}) {
    loaded.objPath = loaded.dir.File("model.obj");
    WriteFile(loaded.objPath, obj);
    if (!mtl.empty()) WriteFile(loaded.dir.File(mtlName), mtl);
    LoadObjFile(loaded.objPath, loaded.model, loaded.log, options);
}

inline std::vector<Corner> CornersOfFace(const SceneModel& model, std::size_t face) {
    const auto corners = model.CornersOf(model.FaceList.at(face));
    return {corners.begin(), corners.end()};
}

inline std::vector<std::string> GroupNames(const SceneModel& model) {
    std::vector<std::string> names;
    for (const auto& group : model.GroupList) names.push_back(group.Name);
    return names;
}

inline std::vector<std::string> MaterialNames(const SceneModel& model) {
    std::vector<std::string> names;
    for (const auto& material : model.MaterialList) names.push_back(material.Name);
    return names;
}

// The log lines that name materials, in order.
inline std::vector<std::string> MaterialLogLines(const MemoryLog& log) {
    std::vector<std::string> lines;
    for (const auto& text : log.Texts()) {
        if (text.rfind("New Material [", 0) == 0) lines.push_back(text);
    }
    return lines;
}

// Each line of the log with its colour's red and blue.
inline std::vector<std::string> ColoredLines(const MemoryLog& log) {
    std::vector<std::string> lines;
    for (const LoggedLine& line : log.Lines()) {
        lines.push_back(Decimal(line.color.red) + "," + Decimal(line.color.blue) + " " + line.text);
    }
    return lines;
}

}  // namespace kestrin::test
