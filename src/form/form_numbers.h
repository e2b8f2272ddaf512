#pragma once

#include <string>

namespace kestrin {

// The "general" look of a number as the bump size box shows it: up to significantDigits significant
// digits, trailing zeros dropped, fixed notation from 0.00001 up to significantDigits digits before
// the point, otherwise "1.5E-6" / "2E20" style. 0.5 gives "0.5", 1 gives "1". Independent of the
// locale: built from integer digits, never from printf.
std::string FormatGeneralNumber(double value, int significantDigits = 7);

// Nearest integer, a half to the even neighbour; held to +-1e9 so a wild value cannot overflow.
int RoundHalfEven(double value);

}  // namespace kestrin
