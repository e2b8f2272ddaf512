/*
 * Turns the text of command-line values into checked numbers, sizes, triples and lights. Two
 * conventions run through it: parsers that can explain a fault return the message, with empty
 * meaning success, while the size parsers return only true or false. Scene numbers go through
 * NumberProblem, and triples and lights are first cut at their commas by SplitCommas. Lights are
 * handled twice: ParseLight tries each key=value on a throwaway record and keeps the text, and
 * PrepareScene later applies that text to the real light with the same ApplyLightValue.
 */
#include "cli/cli_values.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/cli_options.h"
#include "core/text/numbers.h"

namespace kestrin::cli {

namespace {

// Shown when a key is unknown. It must list the keys of the setters table in ApplyLightValue plus
// shadow, which is handled apart from that table.
constexpr const char* kLightKeys = "x, y, z, rotation, elevation, roll, radius, falloff, r, g, b, intensity, shadow";

// Empty parts are kept: "1,2," gives "1", "2" and "", and an empty text gives one empty part, so
// parts[0] exists for every caller.
std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return parts;
        start = comma + 1;
    }
}

}  // namespace

std::string NumberProblem(const std::string& text) {
    if (text.empty()) return "no number given";
    const ParsedNumber parsed = ParseNumber(text);
    // A leading blank is refused here whatever length ParseNumber reports; a shorter length means
    // something was left over after the number.
    if (text[0] == ' ' || text[0] == '\t' || parsed.length != text.size()) {
        return "\"" + text + "\" is not a number";
    }
    // 1e39 is finite as a double but becomes infinite as a 32-bit float, whose largest value is
    // about 3.4e38.
    if (parsed.outOfRange || std::isinf(ToFloat32(parsed.value))) {
        return text + " is beyond the range of a 32-bit number";
    }
    return {};
}

namespace {

// Matching is exact and case-sensitive: "Yes" gives no value, which the caller must tell apart
// from false.
std::optional<bool> ParseYesNo(const std::string& text) {
    // clang-format off
    static const std::map<std::string, bool, std::less<>> words = {
        {"1", true},   {"yes", true}, {"true", true},   {"on", true},
        {"0", false},  {"no", false}, {"false", false}, {"off", false},
    };
    // clang-format on
    const auto found = words.find(text);
    if (found == words.end()) return std::nullopt;
    return found->second;
}

}  // namespace

// from_chars takes neither leading blanks nor a plus sign. value may be overwritten even when the
// result is false, as with "0" or "12a", so use it only after true.
bool ParsePositive(const std::string& text, int& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc{} && result.ptr == text.data() + text.size() && value > 0;
}

// "320x240"
bool ParseSize(const std::string& text, int& width, int& height) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    // Only the first x splits, so "320x240x2" fails on "240x2". With "320x" the second part is
    // empty and is refused.
    return ParsePositive(text.substr(0, x), width) && ParsePositive(text.substr(x + 1), height);
}

// An argument after a bare --render that can only have been meant as its size.
bool LooksLikeSize(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789xX") == std::string::npos;
}

std::string ParseTriple(const std::string& option, const std::string& text, std::string& x, std::string& y,
                        std::string& z) {
    const std::vector<std::string> parts = SplitCommas(text);
    if (parts.size() != 3) return option + " needs three values X,Y,Z, not \"" + text + "\"";
    for (const std::string& part : parts) {
        if (const std::string problem = NumberProblem(part); !problem.empty()) {
            return option + " needs three values X,Y,Z, not \"" + text + "\": " + problem;
        }
    }
    // Assigned only once all three parts have passed, so a failure leaves x, y and z as they were.
    x = parts[0];
    y = parts[1];
    z = parts[2];
    return {};
}

std::string ParseLight(const std::string& text, LightOption& light) {
    const std::vector<std::string> parts = SplitCommas(text);
    if (parts[0] == "spot") {
        light.type = 1;
    } else if (parts[0] == "parallel") {
        light.type = 0;
    } else {
        return "--light takes spot or parallel first, not \"" + parts[0] + "\"";
    }
    // Takes the values only so that a bad key or number is reported while parsing; it is then
    // discarded.
    LightRecord probe;
    std::set<std::string> given;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::size_t equals = parts[i].find('=');
        if (equals == std::string::npos) return "--light expects key=value, not \"" + parts[i] + "\"";
        std::string key = parts[i].substr(0, equals);
        std::string value = parts[i].substr(equals + 1);
        // Checked before the duplicate test, so a repeated unknown key is reported as unknown.
        // Pairs accepted before a failing one stay in light.values.
        if (const std::string error = ApplyLightValue(probe, key, value); !error.empty()) return error;
        if (!given.insert(key).second) return "--light gives " + key + " twice in \"" + text + "\"";
        light.values.emplace_back(std::move(key), std::move(value));
    }
    return {};
}

// The light is changed only when the result is empty, since key and value are both checked before
// anything is stored.
std::string ApplyLightValue(LightRecord& light, const std::string& key, const std::string& value) {
    if (key == "shadow") {
        const std::optional<bool> shadow = ParseYesNo(value);
        if (!shadow) return "--light shadow=" + value + ": give yes or no (1 or 0)";
        light.CastsShadow = *shadow ? 1 : 0;
        return {};
    }
    // clang-format off
    static const std::map<std::string, std::function<void(LightRecord&, double)>, std::less<>> setters = {
        {"x", [](LightRecord& l, double v) { l.PositionX = v; }},
        {"y", [](LightRecord& l, double v) { l.PositionY = v; }},
        {"z", [](LightRecord& l, double v) { l.PositionZ = v; }},
        {"rotation", [](LightRecord& l, double v) { l.Rotation = v; }},
        {"elevation", [](LightRecord& l, double v) { l.Elevation = v; }},
        {"roll", [](LightRecord& l, double v) { l.Roll = v; }},
        {"radius", [](LightRecord& l, double v) { l.SpotRadius = v; }},
        {"falloff", [](LightRecord& l, double v) { l.SpotFalloff = v; }},
        {"r", [](LightRecord& l, double v) { l.Color[0] = ToFloat32(v); }},
        {"g", [](LightRecord& l, double v) { l.Color[1] = ToFloat32(v); }},
        {"b", [](LightRecord& l, double v) { l.Color[2] = ToFloat32(v); }},
        {"intensity", [](LightRecord& l, double v) { l.Intensity = v; }},
    };
    // clang-format on
    const auto setter = setters.find(key);
    if (setter == setters.end()) return "--light has no key \"" + key + "\" (keys: " + kLightKeys + ")";
    if (const std::string problem = NumberProblem(value); !problem.empty()) {
        return "--light " + key + "=" + value + ": " + problem;
    }
    // NumberProblem has just accepted this text, so the second parse needs no check of its own.
    setter->second(light, ParseNumber(value).value);
    return {};
}

}  // namespace kestrin::cli
