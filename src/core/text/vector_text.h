#pragma once

#include <string>

#include "core/text/output_file.h"

namespace kestrin {

inline void PutVectorChar(std::string& out, char c) { out += c; }
inline void PutVectorChar(OutputFile& out, char c) { out.Char(c); }

// POV-Ray's vector form "<a,b,c>", the one spelling every writer uses: out is a text being built or
// an output file, and write(out, component) writes each component in the form its caller needs.
template <typename Out, typename Write, typename First, typename... Rest>
void WriteVector(Out& out, Write&& write, const First& first, const Rest&... rest) {
    PutVectorChar(out, '<');
    write(out, first);
    ((PutVectorChar(out, ','), write(out, rest)), ...);
    PutVectorChar(out, '>');
}

}  // namespace kestrin
