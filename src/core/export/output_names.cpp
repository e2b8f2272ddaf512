/*
 * Derives the output names from a model's path, and picks out or checks those that POV-Ray reads.
 * The table kOutputFiles drives both walks: its member pointers fetch each name from an
 * OutputFileNames, so results follow the table's order. The log note and the derived names spell
 * the file name through the same ToPlainAscii.
 */
#include "core/export/output_names.h"

#include "core/export/output_header.h"
#include "core/povray/povray_text.h"
#include "core/text/plain_ascii.h"
#include "core/text/text_file.h"

namespace kestrin {

std::vector<const std::string*> OutputNames(const OutputFileNames& names, bool withUdo) {
    std::vector<const std::string*> outputs;
    for (const OutputFileRole& output : kOutputFiles) {
        // These point into names, which must outlive the returned list.
        if (withUdo || output.readByPovray) outputs.push_back(&(names.*output.name));
    }
    return outputs;
}

std::vector<const std::string*> PovrayReadNames(const OutputFileNames& names) { return OutputNames(names, false); }

std::string WithoutExtension(std::string_view path) {
    const std::size_t folderEnd = path.find_last_of("/\\:");
    const std::size_t point = path.rfind('.');
    // A point before the last separator belongs to a folder: "a.b/figure" stays whole, while
    // "a.b/figure.obj" gives "a.b/figure".
    if (point == std::string_view::npos || (folderEnd != std::string_view::npos && point < folderEnd)) {
        return std::string(path);
    }
    return std::string(path.substr(0, point));
}

namespace {

// The model's file name without folder and extension, as the outputs take it.
std::string_view FileStem(std::string_view objFileName) {
    const std::string_view path = WithoutGzipSuffix(objFileName);
    const std::size_t folderEnd = path.rfind('/');
    const std::string_view name = folderEnd == std::string_view::npos ? path : path.substr(folderEnd + 1);
    const std::size_t point = name.rfind('.');
    return point == std::string_view::npos ? name : name.substr(0, point);
}

}  // namespace

const OutputFileRole* UnopenableOutput(const OutputFileNames& names) {
    for (const OutputFileRole& output : kOutputFiles) {
        if (!output.readByPovray) continue;
        const std::string& name = names.*output.name;
        // Addresses are compared, not text, so an include that holds the same name as the scene is
        // still checked as an include.
        const std::string opened =
            &name == &names.pov ? std::string(FileNamePart(name)) : IncludeFileName(names.pov, name);
        if (!PovrayCanOpenName(opened)) return &output;
    }
    return nullptr;
}

std::string PlainAsciiNote(std::string_view objFileName) {
    const std::string_view stem = FileStem(objFileName);
    if (IsPlainAscii(stem)) return {};
    return std::string(objFileName) + ": the output files and the object are named " + ToPlainAscii(stem) +
           ", in plain ASCII (POV-Ray 3.7 opens no file name and declares no name with other letters)";
}

OutputFileNames DeriveOutputNames(std::string_view objFileName) {
    // The gzip suffix has to go first: otherwise "figure.obj.gz" would lose only ".gz" and give
    // "figure.obj.pov".
    std::string stem = WithoutExtension(WithoutGzipSuffix(objFileName));
    // POV-Ray 3.7 opens no include of a name beyond ASCII; the folder is never given to it.
    const std::size_t folderEnd = stem.rfind('/');
    // For "models/Müller" the separator is at 6 and the name starts at 7, so only "Müller" is
    // respelled; without a folder it starts at 0.
    const std::size_t nameStart = folderEnd == std::string::npos ? 0 : folderEnd + 1;
    stem = stem.substr(0, nameStart) + ToPlainAscii(std::string_view(stem).substr(nameStart));
    OutputFileNames names;
    names.obj = std::string(objFileName);
    names.pov = stem + ".pov";
    names.geometryInclude = stem + ".inc";
    names.materialInclude = stem + "_mat.inc";
    names.udo = stem + ".udo";
    return names;
}

}  // namespace kestrin
