#pragma once

#include <string>
#include <string_view>

namespace kestrin {

// Letter case of A to Z only, whatever the locale: file names, MTL keywords and log lines are
// compared byte for byte beyond those.
char ToLowerAscii(char c);
char ToUpperAscii(char c);
std::string ToLowerAscii(std::string_view text);
std::string ToUpperAscii(std::string_view text);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view tail);

}  // namespace kestrin
