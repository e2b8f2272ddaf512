// The number parser and formatters. The input is parsed as text; its first bytes also make a double
// and an integer whose formatted text must read back as the value.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/text/numbers.h"
#include "fuzz_files.h"

namespace {

constexpr int kDecimals[] = {2, 3, 6, 7};

void CheckParse(std::string_view text) {
    const kestrin::ParsedNumber number = kestrin::ParseNumber(text);
    if (number.length > text.size()) std::abort();
    if (number.length == 0 && (number.value != 0 || number.outOfRange)) std::abort();
    if (std::isnan(number.value)) std::abort();
    if (std::isinf(number.value) != number.outOfRange) std::abort();
    // The part taken is a number by itself and reads the same.
    const kestrin::ParsedNumber again = kestrin::ParseNumber(text.substr(0, number.length));
    if (again.length != number.length || !(again.value == number.value)) std::abort();

    const kestrin::ParsedInteger integer = kestrin::ParseInteger(text);
    if (integer.length > text.size()) std::abort();
    if (integer.length == 0 && integer.value != 0) std::abort();
}

// No exponent, no "-0", only sign, digits and point; reads back within half a unit of the last
// decimal (plus the 18-digit cut and the double's own rounding for very large values).
void CheckFormat(double value, int decimals) {
    char text[kestrin::kMaxNumberText];
    const std::size_t length = kestrin::FormatNumber(value, decimals, text);
    if (length == 0 || length > kestrin::kMaxNumberText) std::abort();
    const std::string_view written(text, length);
    if (written == "-0") std::abort();
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || c == '.' || (c == '-' && i == 0))) std::abort();
    }
    if (written.back() == '.') std::abort();

    char exact[kestrin::kMaxNumberText];
    const std::size_t exactLength = kestrin::FormatNumberExact(value, decimals, exact);
    if (written != std::string_view(exact, exactLength)) std::abort();

    const kestrin::ParsedNumber back = kestrin::ParseNumber(written);
    if (back.length != length || back.outOfRange) std::abort();
    const double halfUnit = 0.5 * std::pow(10.0, -decimals);
    const double allowed = halfUnit * (1 + 1e-9) + std::fabs(value) * 4e-16;
    if (!(std::fabs(back.value - value) <= allowed)) std::abort();
}

// The box format: significant digits of the same expansion, read back within half a unit of the
// last one kept (a value rounded up beyond the double range reads as out of range).
void CheckGeneral(double value, int digits) {
    const std::string text = kestrin::FormatGeneralNumber(value, digits);
    if (text.empty() || text == "-0") std::abort();
    const kestrin::ParsedNumber back = kestrin::ParseNumber(text);
    if (back.length != text.size()) std::abort();
    if (back.outOfRange) return;
    // The difference itself is taken in doubles: a few units of the last place on top.
    const double allowed = std::fabs(value) * (0.5 * std::pow(10.0, 1 - digits) * (1 + 1e-9) + 4e-16) + 1e-300;
    if (!(std::fabs(back.value - value) <= allowed)) std::abort();
}

void CheckInteger(std::int64_t value) {
    std::string text;
    kestrin::AppendInteger(text, value);
    const kestrin::ParsedInteger back = kestrin::ParseInteger(text);
    if (back.length != text.size() || back.value != value || back.outOfRange) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = kestrin::fuzz::AsText(data, size);
    CheckParse(input);

    // The value of the text itself, when it has one, and the raw bits of the first eight bytes.
    const double parsed = kestrin::ParseNumber(input).value;
    const int decimals = kDecimals[size % 4];
    if (std::isfinite(parsed)) {
        CheckFormat(parsed, decimals);
        CheckGeneral(parsed, 7);
    }
    if (size >= sizeof(double)) {
        double raw;
        std::memcpy(&raw, data, sizeof raw);
        if (std::isfinite(raw)) {
            CheckFormat(raw, decimals);
            const float single = kestrin::ToFloat32(raw);
            if (std::isfinite(single)) CheckFormat(single, 6);
            CheckGeneral(raw, 1 + static_cast<int>(size % 15));
        }
        std::int64_t integer;
        std::memcpy(&integer, data, sizeof integer);
        CheckInteger(integer);
    }
    return 0;
}
