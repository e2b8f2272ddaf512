#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/scene_model.h"

namespace kestrin {

// One map line of an MTL library after its keyword: the options, which may come before or after
// the file name, and the name, which is what is left, blanks and all.
struct MapLine {
    std::string_view file;
    MapOptions options;
    std::optional<float> bumpSize;  // -bm
    // The options read whose effect the material include cannot give, each as written ("-cc on"),
    // and only where they would change the picture.
    std::vector<std::string> unapplied;
};

// Throws KestrinError (ErrorKind::Read) naming file and line for a number beyond the 32-bit range
// and for -bm without its number.
MapLine ReadMapLine(std::string_view rest, const std::string& file, std::uint64_t line);

}  // namespace kestrin
