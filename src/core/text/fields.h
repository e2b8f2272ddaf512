#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

// Field n (from 1) of text split at every delimiter; two delimiters in a row give an empty field.
std::string_view ExtractField(std::string_view text, char delimiter, int n);

// Trims codes 0..32 at both ends, then turns every remaining tab into one blank (in place).
void TabsToSpaces(std::string& text);

// Codes 0..32 at both ends removed.
std::string_view TrimControls(std::string_view text);

// Words of a Poser scene line: blanks, control codes and single commas separate; "quoted words".
std::vector<std::string> SplitWords(std::string_view line);

// Trimmed, with the 28 characters POV-Ray cannot take in a name replaced by "_".
std::string SanitizeIdentifier(std::string_view text);

// POV-Ray image type keyword of a file name's extension.
std::string ImageTypeKeyword(std::string_view fileName);

// A bounded text field: a longer text is cut to its first capacity characters.
std::string Bounded(std::string_view text, std::size_t capacity);

}  // namespace kestrin
