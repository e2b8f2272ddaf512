#pragma once

#include <string>

namespace kestrin::cli {

// The text of --help, each line ending in a line feed.
std::string UsageText();

}  // namespace kestrin::cli
