#include "core/export/output_names.h"

#include "core/text/text_file.h"

namespace kestrin {

std::vector<const std::string*> OutputNames(const OutputFileNames& names, bool withUdo) {
    std::vector<const std::string*> outputs;
    for (const OutputFileRole& output : kOutputFiles) {
        if (withUdo || output.readByPovray) outputs.push_back(&(names.*output.name));
    }
    return outputs;
}

std::vector<const std::string*> PovrayReadNames(const OutputFileNames& names) { return OutputNames(names, false); }

std::string WithoutExtension(std::string_view path) {
    const std::size_t folderEnd = path.find_last_of("/\\:");
    const std::size_t point = path.rfind('.');
    if (point == std::string_view::npos || (folderEnd != std::string_view::npos && point < folderEnd)) {
        return std::string(path);
    }
    return std::string(path.substr(0, point));
}

OutputFileNames DeriveOutputNames(std::string_view objFileName) {
    const std::string stem = WithoutExtension(WithoutGzipSuffix(objFileName));
    OutputFileNames names;
    names.obj = std::string(objFileName);
    names.pov = stem + ".pov";
    names.geometryInclude = stem + ".inc";
    names.materialInclude = stem + "_mat.inc";
    names.udo = stem + ".udo";
    return names;
}

}  // namespace kestrin
