/*
 * Turns the text of a --material option into edits of material records, in two stages.
 * ParseMaterialOption splits NAME,key=value..., checks each value and stores a closure per setting
 * in the option, so a bad value is refused before any model is touched. ApplyMaterialOptions later
 * runs those closures on the records whose name matches. Helpers that check text return a message,
 * empty when all is well, and callers wrap it with the key or colour it concerns.
 */
#include "cli/cli_materials.h"

#include <map>
#include <optional>
#include <set>

#include "cli/cli_options.h"
#include "cli/cli_values.h"
#include "core/text/fields.h"
#include "core/text/numbers.h"

namespace kestrin::cli {

namespace {

using Change = std::function<void(MaterialRecord&)>;

// The sliders of the page run from 0 to 100 %.
std::string UnitProblem(const std::string& text, float& value) {
    // The text must pass as a number before ParseNumber's value is used. On any refusal value
    // keeps what it had.
    if (std::string problem = NumberProblem(text); !problem.empty()) return problem;
    const double parsed = ParseNumber(text).value;
    if (parsed < 0 || parsed > 1) return text + " is not between 0 and 1";
    value = ToFloat32(parsed);
    return {};
}

// Splits at each slash, so 0.8/0.6/0.5 gives three parts and 0.8/0.6 gives two and is refused.
// Channels are written as they pass, so after a refusal color may be half filled and must be
// dropped.
std::string ColorProblem(const std::string& text, Rgb& color) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = text.find('/', start);
        parts.push_back(text.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (parts.size() != 3) return "\"" + text + "\" is not a colour R/G/B such as 0.8/0.6/0.5";
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::string problem = UnitProblem(parts[i], color[i]); !problem.empty()) {
            return "\"" + text + "\" is not a colour R/G/B: " + problem;
        }
    }
    return {};
}

// The match is exact and case-sensitive: "Yes" gives nullopt, which the caller turns into a
// refusal.
std::optional<bool> YesNo(const std::string& text) {
    if (text == "yes" || text == "true" || text == "on" || text == "1") return true;
    if (text == "no" || text == "false" || text == "off" || text == "0") return false;
    return std::nullopt;
}

// What is wrong with key=value; else change is set to what it does.
std::string ReadSetting(const std::string& key, const std::string& value, Change& change) {
    using Unit = float MaterialRecord::*;
    // clang-format off
    static const std::map<std::string, Unit, std::less<>> units = {
        {"roughness", &MaterialRecord::Roughness},   {"transparency", &MaterialRecord::Transparency},
        {"reflection", &MaterialRecord::Reflection}, {"filter", &MaterialRecord::Filter},
    };
    // clang-format on
    if (const auto unit = units.find(key); unit != units.end()) {
        float number = 0;
        if (std::string problem = UnitProblem(value, number); !problem.empty()) return problem;
        // The closure runs long after this call returns, so it holds the member pointer and the
        // number by value; a reference to number would dangle.
        change = [member = unit->second, number](MaterialRecord& m) { m.*member = number; };
        return {};
    }
    if (key == "highlight") {
        float number = 0;
        if (std::string problem = UnitProblem(value, number); !problem.empty()) return problem;
        // One number fills all three channels, so the highlight is always grey: 0.4 becomes {0.4,
        // 0.4, 0.4}.
        change = [number](MaterialRecord& m) { m.Specular = {number, number, number}; };
        return {};
    }
    if (key == "diffuse" || key == "ambient") {
        Rgb color{};
        if (std::string problem = ColorProblem(value, color); !problem.empty()) return problem;
        Rgb MaterialRecord::*member = key == "diffuse" ? &MaterialRecord::Diffuse : &MaterialRecord::Ambient;
        change = [member, color](MaterialRecord& m) { m.*member = color; };
        return {};
    }
    if (key == "metallic" || key == "blend") {
        const std::optional<bool> yes = YesNo(value);
        if (!yes) return "give yes or no (1 or 0), not \"" + value + "\"";
        std::uint8_t MaterialRecord::*member = key == "metallic" ? &MaterialRecord::Metallic : &MaterialRecord::Blend;
        change = [member, flag = static_cast<std::uint8_t>(*yes ? 1 : 0)](MaterialRecord& m) { m.*member = flag; };
        return {};
    }
    if (key == "texture" || key == "bump" || key == "transparency-map") {
        // An overlong name is refused rather than cut, since a cut name would point to another
        // file.
        if (value.size() > kNameCapacity) return "the file name is longer than 100 characters";
        const std::string type = Bounded(ImageTypeKeyword(value), kImageTypeCapacity);
        if (key == "texture") {
            change = [value, type](MaterialRecord& m) {
                // An empty value is accepted: "texture=" clears the flag and the file name, which
                // takes the image off the material. The bump and transparency-map branches do the
                // same.
                m.HasTexture = value.empty() ? 0 : 1;
                m.TextureFile = value;
                m.TextureType = type;
            };
        } else if (key == "bump") {
            change = [value, type](MaterialRecord& m) {
                m.HasBump = value.empty() ? 0 : 1;
                m.BumpFile = value;
                m.BumpType = type;
            };
        } else {
            change = [value, type](MaterialRecord& m) {
                m.HasMask = value.empty() ? 0 : 1;
                m.MaskFile = value;
                m.MaskType = type;
            };
        }
        return {};
    }
    if (key == "bump-size") {
        if (std::string problem = NumberProblem(value); !problem.empty()) return problem;
        // Unlike the sliders, this number has no 0 to 1 check here, so 2.5 or a negative value is
        // accepted.
        change = [number = ToFloat32(ParseNumber(value).value)](MaterialRecord& m) { m.BumpSize = number; };
        return {};
    }
    return "no such key";
}

// Must list the same keys as the branches of ReadSetting: a key missing here is refused before
// ReadSetting sees it, and one only listed here ends in "no such key".
bool KnownKey(const std::string& key) {
    static const std::set<std::string, std::less<>> keys = {
        "diffuse",  "ambient", "highlight", "roughness", "transparency", "reflection",       "filter",
        "metallic", "blend",   "texture",   "bump",      "bump-size",    "transparency-map",
    };
    return keys.count(key) != 0;
}

}  // namespace

// Returns an empty string on success. After a refusal option may already hold the text, the name
// and the earlier changes, so it must not be applied.
std::string ParseMaterialOption(const std::string& text, MaterialOption& option) {
    option.text = text;
    const std::size_t comma = text.find(',');
    option.name = text.substr(0, comma);
    if (option.name.empty()) return "--material needs a material name (or *) first, not \"" + text + "\"";
    if (comma == std::string::npos) return "--material " + text + " sets nothing: give NAME,key=value...";
    std::set<std::string> given;
    std::size_t start = comma + 1;
    for (;;) {
        // Commas always separate, so neither a name nor a value can contain one. A trailing comma
        // leaves an empty last part, refused for lacking "=".
        const std::size_t next = text.find(',', start);
        const std::string part = text.substr(start, next == std::string::npos ? std::string::npos : next - start);
        const std::size_t equals = part.find('=');
        if (equals == std::string::npos) return "--material expects key=value, not \"" + part + "\"";
        const std::string key = part.substr(0, equals);
        // Only the first "=" splits, so a value may contain more of them: texture=a=b.png names
        // the file a=b.png.
        const std::string value = part.substr(equals + 1);
        if (!KnownKey(key)) return "--material has no key \"" + key + "\" (keys: " + kMaterialKeys + ")";
        Change change;
        if (const std::string problem = ReadSetting(key, value, change); !problem.empty())
            return "--material " + key + "=" + value + ": " + problem;
        // The value is checked first, so a repeated key with a bad value is reported for its
        // value, not for the repetition.
        if (!given.insert(key).second) return "--material gives " + key + " twice in \"" + text + "\"";
        option.changes.push_back(std::move(change));
        if (next == std::string::npos) return {};
        start = next + 1;
    }
}

// Options run in the order given, so where two set the same field of a material the later one
// wins: "*,roughness=0.2" followed by "Glass,roughness=0" leaves Glass at 0.
std::vector<std::string> ApplyMaterialOptions(const std::vector<MaterialOption>& options, SceneModel& model) {
    std::vector<std::string> unmatched;
    for (const MaterialOption& option : options) {
        bool matched = false;
        for (MaterialRecord& material : model.MaterialList) {
            // Either of the record's two names will do, and several records may match one option;
            // all of them are changed.
            if (option.name != "*" && option.name != material.Name && option.name != material.SourceName) continue;
            matched = true;
            for (const Change& change : option.changes) change(material);
        }
        // "*" is not reported even when the model has no materials, as it names none in
        // particular.
        if (!matched && option.name != "*") {
            unmatched.push_back("--material " + option.text + ": the model has no material " + option.name);
        }
    }
    return unmatched;
}

}  // namespace kestrin::cli
