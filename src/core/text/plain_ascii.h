#pragma once

#include <string>
#include <string_view>

namespace kestrin {

// The text in plain ASCII, for names POV-Ray 3.7 must open or declare (it reads every byte above
// 127 as a blank): the letters of the Latin-1 range spelled in ASCII as German, French and Spanish
// users write them without their keyboard ("Müller" gives "Mueller", "Modèle" "Modele", "ß"
// "ss"), every other character beyond ASCII "_". UTF-8 is read as such; a byte that begins no
// UTF-8 character is read as Latin-1, as older Windows programs wrote names. ASCII stays as it is.
std::string ToPlainAscii(std::string_view text);

// True when every byte is ASCII (below 128).
bool IsPlainAscii(std::string_view text);

}  // namespace kestrin
