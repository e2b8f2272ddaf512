/*
 * Two stateless conversions from double, one to short decimal text and one to a bounded int. The
 * text path settles special values first, then reduces the magnitude to an integer of significant
 * digits plus a decimal exponent, and places the point or the E from those two alone. The sign is
 * left out of the arithmetic and put back when the text is assembled.
 */
#include "form/form_numbers.h"

#include <cmath>
#include <cstdint>

#include "text/numbers.h"

namespace kestrin {

std::string FormatGeneralNumber(double value, int significantDigits) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    // Must come before log10, which gives minus infinity for zero; negative zero also ends here,
    // without a sign.
    if (value == 0) return "0";
    if (significantDigits < 1) significantDigits = 1;
    // Up to 15 digits the scaled integer stays below 2^53, so a double holds it exactly.
    if (significantDigits > 15) significantDigits = 15;

    // digits holds the significant digits as one integer in [10^(n-1), 10^n); exponent is the
    // power of ten of its first digit.
    const double magnitude = std::fabs(value);
    int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
    const auto scaled = [&](int e) { return magnitude * std::pow(10.0, significantDigits - 1 - e); };
    double mantissa = scaled(exponent);
    // log10 can be one off near powers of ten.
    const double low = std::pow(10.0, significantDigits - 1);
    const double high = std::pow(10.0, significantDigits);
    if (mantissa < low) mantissa = scaled(--exponent);
    if (mantissa >= high) mantissa = scaled(++exponent);
    auto digits = static_cast<std::int64_t>(std::floor(mantissa + 0.5));  // halves away from zero
    // Rounding can carry into an extra digit: 9.99999996 at 7 digits gives 10000000, which becomes
    // 1000000 with exponent 1 and prints as "10".
    if (digits >= static_cast<std::int64_t>(high)) {
        digits /= 10;
        ++exponent;
    }

    std::string text;
    AppendInteger(text, digits);
    while (text.size() > 1 && text.back() == '0') text.pop_back();

    std::string out = value < 0 ? "-" : "";
    const int count = static_cast<int>(text.size());
    if (exponent >= significantDigits || exponent < -5) {
        out += text[0];
        if (count > 1) {
            out += '.';
            out.append(text, 1);
        }
        out += 'E';
        AppendInteger(out, exponent);
    } else if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += text;
    } else if (count <= exponent + 1) {
        out += text;
        out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
    } else {
        // 12.5 has text "125" and exponent 1, so two digits go before the point.
        out.append(text, 0, static_cast<std::size_t>(exponent + 1));
        out += '.';
        out.append(text, static_cast<std::size_t>(exponent + 1));
    }
    return out;
}

int RoundHalfEven(double value) {
    if (std::isnan(value)) return 0;
    if (value > 1e9) return 1000000000;
    if (value < -1e9) return -1000000000;
    double rounded = std::floor(value);
    const double fraction = value - rounded;
    // 2.5 stays 2 and 3.5 becomes 4; -2.5 floors to the odd -3 and moves up to -2.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0)) rounded += 1;
    return static_cast<int>(rounded);
}

}  // namespace kestrin
