/*
 * Cuts a path down to its file name and writes the fixed opening lines of an output to the
 * caller's TextOutput, keeping no state between calls.
 */
#include "core/export/output_header.h"

#include <string>

#include "core/export/export_settings.h"

namespace kestrin {

// Output names are paths of this system, where a backslash is part of a name.
std::string_view FileNamePart(std::string_view path) {
    const std::size_t separator = path.rfind('/');
    // Without a "/" the whole path is the name, and a path ending in "/" gives an empty one. The
    // view returned points into the caller's characters.
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

void WriteOutputHeader(TextOutput& out, std::string_view commentPrefix) {
    out.Text(commentPrefix);
    out.Line("This file has been created by Kestrin - Poser4 Object to POV/Moray Converter.");
    out.Text(commentPrefix);
    out.Line("By Corvane");
    out.Text(commentPrefix);
    out.Text("email: ");
    out.Line(kAuthorEmail);
}

void WriteMegaPovHeader(TextOutput& out) {
    out.Line("//MegaPOV 0.7 or higher required for this file");
    out.Line(" ");
    out.Line("#version unofficial MegaPov 0.7;");
}

void WritePov37Header(TextOutput& out) {
    out.Line("#version 3.7;");
    out.Line("global_settings { assumed_gamma 1.0 }");
}

}  // namespace kestrin
