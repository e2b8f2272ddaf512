#pragma once

#include <string>

namespace kestrin {

// True when both names are regular files (through links) of equal length and equal bytes; false
// for anything that cannot be opened or read, so a doubt never passes for "the same".
bool SameBytes(const std::string& a, const std::string& b);

}  // namespace kestrin
