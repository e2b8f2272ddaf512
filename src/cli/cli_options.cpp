#include "cli/cli_options.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string_view>

#include "core/export/derived_switches.h"
#include "core/export/setting_fields.h"
#include "core/text/numbers.h"

namespace kestrin::cli {

namespace {

constexpr const char* kLightKeys = "x, y, z, rotation, elevation, roll, radius, falloff, r, g, b, intensity, shadow";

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
    if (text[0] == ' ' || text[0] == '\t' || parsed.length != text.size()) {
        return "\"" + text + "\" is not a number";
    }
    if (parsed.outOfRange || std::isinf(ToFloat32(parsed.value))) {
        return text + " is beyond the range of a 32-bit number";
    }
    return {};
}

namespace {

std::optional<bool> ParseYesNo(const std::string& text) {
    static const std::map<std::string, bool, std::less<>> words = {
        {"1", true},   {"yes", true}, {"true", true},   {"on", true},
        {"0", false},  {"no", false}, {"false", false}, {"off", false},
    };
    const auto found = words.find(text);
    if (found == words.end()) return std::nullopt;
    return found->second;
}

bool ParsePositive(const std::string& text, int& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc{} && result.ptr == text.data() + text.size() && value > 0;
}

// "320x240"
bool ParseSize(const std::string& text, int& width, int& height) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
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
    LightRecord probe;
    std::set<std::string> given;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::size_t equals = parts[i].find('=');
        if (equals == std::string::npos) return "--light expects key=value, not \"" + parts[i] + "\"";
        std::string key = parts[i].substr(0, equals);
        std::string value = parts[i].substr(equals + 1);
        if (const std::string error = ApplyLightValue(probe, key, value); !error.empty()) return error;
        if (!given.insert(key).second) return "--light gives " + key + " twice in \"" + text + "\"";
        light.values.emplace_back(std::move(key), std::move(value));
    }
    return {};
}

// The same file named twice is converted once, where it was first named.
std::vector<std::string> DistinctModels(const std::vector<std::string>& models) {
    std::vector<std::string> distinct;
    std::set<std::filesystem::path> seen;
    for (const std::string& model : models) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(model, error).lexically_normal();
        std::filesystem::path key = std::filesystem::weakly_canonical(absolute, error);
        if (error) key = absolute;
        if (seen.insert(key).second) distinct.push_back(model);
    }
    return distinct;
}

}  // namespace

std::string ApplyLightValue(LightRecord& light, const std::string& key, const std::string& value) {
    if (key == "shadow") {
        const std::optional<bool> shadow = ParseYesNo(value);
        if (!shadow) return "--light shadow=" + value + ": give yes or no (1 or 0)";
        light.CastsShadow = *shadow ? 1 : 0;
        return {};
    }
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
    const auto setter = setters.find(key);
    if (setter == setters.end()) return "--light has no key \"" + key + "\" (keys: " + kLightKeys + ")";
    if (const std::string problem = NumberProblem(value); !problem.empty()) {
        return "--light " + key + "=" + value + ": " + problem;
    }
    setter->second(light, ParseNumber(value).value);
    return {};
}

ParseResult ParseCommandLine(const std::vector<std::string>& arguments) {
    ParseResult result;
    CliOptions& options = result.options;
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    using Flag = std::function<void(CliOptions&)>;
    // Given on the command line; the defaults follow from --classic and --megapov.
    bool mesh2 = false, noMesh2 = false, pov37 = false, noPov37 = false;
    // Returns what is wrong with the value, naming the option as it was typed.
    using Setter = std::function<std::string(CliOptions&, const std::string& option, const std::string& value)>;
    struct ValueOption {
        const char* name;  // the one name of the option, whichever spelling was typed
        bool repeatable;
        Setter set;
    };
    auto setting = [](bool ExportSettings::*member) -> Flag {
        return [member](CliOptions& o) { o.settings.*member = true; };
    };
    auto file = [](std::string CliOptions::*member) -> Setter {
        return [member](CliOptions& o, const std::string&, const std::string& value) {
            o.*member = value;
            return std::string();
        };
    };
    auto camera = [](std::string CameraSettings::*box) -> Setter {
        return [box](CliOptions& o, const std::string& option, const std::string& value) {
            if (const std::string problem = NumberProblem(value); !problem.empty()) return option + ": " + problem;
            o.cameraTexts.emplace_back(box, value);
            return std::string();
        };
    };
    auto triple = [](std::string ExportSettings::*x, std::string ExportSettings::*y,
                     std::string ExportSettings::*z) -> Setter {
        return [=](CliOptions& o, const std::string& option, const std::string& value) {
            return ParseTriple(option, value, o.settings.*x, o.settings.*y, o.settings.*z);
        };
    };
    const Setter jobs = [](CliOptions& o, const std::string& option, const std::string& value) {
        return ParsePositive(value, o.jobs) ? std::string() : option + " needs a number above 0, not \"" + value + "\"";
    };
    const Setter light = [](CliOptions& o, const std::string&, const std::string& value) {
        LightOption parsed;
        const std::string error = ParseLight(value, parsed);
        if (error.empty()) o.lights.push_back(std::move(parsed));
        return error;
    };

    const Setter material = [](CliOptions& o, const std::string&, const std::string& value) {
        MaterialOption parsed;
        const std::string error = ParseMaterialOption(value, parsed);
        if (error.empty()) o.materials.push_back(std::move(parsed));
        return error;
    };

    const Setter texturePath = [](CliOptions& o, const std::string&, const std::string& value) {
        o.settings.TextureFolders.push_back(value);
        return std::string();
    };

    const std::map<std::string, Flag, std::less<>> flags = {
        {"-h", [](CliOptions& o) { o.help = true; }},
        {"--help", [](CliOptions& o) { o.help = true; }},
        {"--version", [](CliOptions& o) { o.version = true; }},
        {"--force", [](CliOptions& o) { o.force = true; }},
        {"--strict", [](CliOptions& o) { o.strict = true; }},
        {"--flat", [](CliOptions& o) { o.settings.SmoothTriangles = false; }},
        {"--orthographic", [](CliOptions& o) { o.orthographic = true; }},
        {"--frame", [](CliOptions& o) { o.frame = true; }},
        {"-q", [](CliOptions& o) { o.quiet = true; }},
        {"--quiet", [](CliOptions& o) { o.quiet = true; }},
        {"-v", [](CliOptions& o) { o.verbose = true; }},
        {"--verbose", [](CliOptions& o) { o.verbose = true; }},
        {"--bbox", setting(&ExportSettings::UdoBoundingBoxOnly)},
        {"--megapov", setting(&ExportSettings::MegaPovHeader)},
        {"--axis", setting(&ExportSettings::AxisIcon)},
        {"--ground", setting(&ExportSettings::Ground)},
        {"--sky", setting(&ExportSettings::Sky)},
        {"--mesh2", [&](CliOptions&) { mesh2 = true; }},
        {"--no-mesh2", [&](CliOptions&) { noMesh2 = true; }},
        {"--pov37", [&](CliOptions&) { pov37 = true; }},
        {"--no-pov37", [&](CliOptions&) { noPov37 = true; }},
        {"--classic", [](CliOptions& o) { o.classic = true; }},
        {"--compute-normals", setting(&ExportSettings::ComputeNormals)},
        {"--copy-textures", setting(&ExportSettings::CopyTextures)},
        {"--no-udo", setting(&ExportSettings::SkipUdo)},
    };
    std::map<std::string, ValueOption, std::less<>> valueOptions = {
        {"-o", {"--output-dir", false, file(&CliOptions::outputDir)}},
        {"--output-dir", {"--output-dir", false, file(&CliOptions::outputDir)}},
        {"--pov", {"--pov", false, file(&CliOptions::pov)}},
        {"--inc", {"--inc", false, file(&CliOptions::inc)}},
        {"--mat", {"--mat", false, file(&CliOptions::mat)}},
        {"--udo", {"--udo", false, file(&CliOptions::udo)}},
        {"--camera-from", {"--camera-from", false, file(&CliOptions::cameraFrom)}},
        {"--lights-from", {"--lights-from", false, file(&CliOptions::lightsFrom)}},
        {"--log", {"--log", false, file(&CliOptions::logFile)}},
        {"--light", {"--light", true, light}},
        {"--material", {"--material", true, material}},
        {"--texture-path", {"--texture-path", true, texturePath}},
        {"-j", {"-j", false, jobs}},
        {"--jobs", {"-j", false, jobs}},
    };

    // The Camera and Geometry boxes, one option each box (the Geometry rows: one option, X,Y,Z).
    for (const SettingField& field : kCameraFields) {
        valueOptions.emplace(std::string(field.option), ValueOption{field.option.data(), false, camera(field.camera)});
    }
    for (std::size_t i = 0; i + 2 < kGeometryFields.size(); i += 3) {
        const SettingField* row = &kGeometryFields[i];
        valueOptions.emplace(std::string(row->option),
                             ValueOption{row->option.data(), false,
                                         triple(row[0].geometry, row[1].geometry, row[2].geometry)});
    }

    std::set<std::string> given;  // value options already given, by their one name
    bool modelsOnly = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        if (modelsOnly || argument.empty() || argument[0] != '-' || argument == "-") {
            options.models.push_back(argument);
            continue;
        }
        if (argument == "--") {
            modelsOnly = true;
            continue;
        }
        // "--option=value" is the same as "--option value"; "-j4" the same as "-j 4".
        std::optional<std::string> inlineValue;
        if (argument.rfind("--", 0) == 0) {
            const std::size_t equals = argument.find('=');
            if (equals != std::string::npos) {
                inlineValue = argument.substr(equals + 1);
                argument.resize(equals);
            }
        } else if (argument.rfind("-j", 0) == 0 && argument.size() > 2) {
            inlineValue = argument.substr(2);
            argument = "-j";
        }
        if (const auto flag = flags.find(argument); flag != flags.end()) {
            if (inlineValue) return fail(argument + " takes no value, not \"" + *inlineValue + "\"");
            flag->second(options);
            continue;
        }
        if (argument == "--render") {
            if (!given.insert(argument).second) return fail("--render is given twice");
            options.render = true;
            std::string size;
            if (inlineValue) {
                size = *inlineValue;
            } else if (i + 1 < arguments.size() && LooksLikeSize(arguments[i + 1])) {
                size = arguments[++i];
            } else {
                continue;  // the default size
            }
            if (!ParseSize(size, options.renderWidth, options.renderHeight)) {
                return fail("--render takes a size WxH above 0x0 such as 640x480, not \"" + size + "\"");
            }
            continue;
        }
        const auto option = valueOptions.find(argument);
        if (option == valueOptions.end()) return fail("unknown option " + argument);
        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            return fail(argument + " needs a value");
        }
        // A forgotten value would otherwise swallow the next option.
        if (value.empty() || value.rfind("--", 0) == 0) {
            return fail(argument + " needs a value, not \"" + value + "\"");
        }
        const ValueOption& valueOption = option->second;
        if (!valueOption.repeatable && !given.insert(valueOption.name).second) {
            return fail(argument + " is given twice");
        }
        if (const std::string error = valueOption.set(options, argument, value); !error.empty()) return fail(error);
    }
    if (options.help || options.version) return result;
    if (mesh2 && noMesh2) return fail("--mesh2 and --no-mesh2 exclude each other");
    if (pov37 && noPov37) return fail("--pov37 and --no-pov37 exclude each other");
    // MegaPOV 0.7 reads neither the 3.7 header nor mesh2.
    const bool older = options.classic || options.settings.MegaPovHeader;
    options.settings.Mesh2 = mesh2 || (!noMesh2 && !older);
    options.settings.Pov37Header = pov37 || (!noPov37 && !older);
    DeriveOutputSwitches(options.settings);
    options.models = DistinctModels(options.models);
    if (options.models.empty()) return fail("no model given");
    const bool namesGiven = !options.pov.empty() || !options.inc.empty() || !options.mat.empty() || !options.udo.empty();
    if (namesGiven && options.models.size() > 1) return fail("--pov, --inc, --mat and --udo name the files of one model only");
    if (options.settings.SkipUdo && !options.udo.empty()) return fail("--udo and --no-udo exclude each other");
    if (options.quiet && options.verbose) return fail("-q and -v exclude each other");
    if (options.settings.MegaPovHeader && options.settings.Pov37Header) {
        return fail("--megapov and --pov37 exclude each other: POV-Ray 3.7 refuses the MegaPOV header");
    }
    return result;
}

std::string UsageText() {
    return R"(usage: kestrin-cli [OPTIONS] MODEL.obj...

Converts each OBJ model (with its MTL library) into a POV-Ray scene file (.pov), a geometry
include (.inc), a material include (_mat.inc) and a Moray UDO file (.udo). Models and scenes
may be gzip-compressed: Poser's .obz and .pzz, or a .obj.gz.

Output
  -o, --output-dir DIR     write the files into DIR (default: beside each model)
  --pov FILE, --inc FILE, --mat FILE, --udo FILE
                           name the four files of a single model
  --force                  overwrite existing output files (and, with --copy-textures, images)
  --copy-textures          copy the images the materials name, where they are found, next to the
                           scene file under the names POV-Ray opens; a different file of the same
                           name is kept, and named in a warning, unless --force; only images, and
                           none through a link out of the model's, MTL's and texture folders
  --texture-path DIR       also look for the images in DIR and every folder below it (for a Poser
                           content folder, its Runtime/textures); repeatable, searched in order
Geometry
  --scale X,Y,Z            scale factors (default 1.0,1.0,1.0)
  --translate X,Y,Z        offset, applied before the scale (default 0.0,0.0,0.0)
  --flat                   triangle{} instead of smooth_triangle{}
  --mesh2                  one mesh2{} per run (much faster for POV-Ray to read; the default)
  --no-mesh2               a mesh of triangle{}s per run, as before mesh2 was the default
  --compute-normals        smooth normals for faces the model gives none
  --axis, --ground, --sky  add an axis icon, a flat ground, a clouded sky
  --megapov                add the MegaPOV 0.7 header (then no mesh2 and no 3.7 header, which
                           MegaPOV cannot read, unless asked for)
  --pov37                  write a POV-Ray 3.7 header (#version 3.7, assumed_gamma 1.0, sRGB
                           colours); the default; not with --megapov
  --no-pov37               no 3.7 header
  --classic                the older default output: no automatic framing or studio lights, no
                           3.7 header, no mesh2, the camera scale with two decimals
  --bbox                   the UDO file holds only the bounding box
  --no-udo                 write no Moray UDO file (the other three files only)
Camera
  --camera-from SCENE.pz3  take the camera from a Poser scene (.pz3 or .pzz)
  --aperture MM, --camera-scale PERCENT, --camera-x X, --camera-y Y, --camera-z Z,
  --rotation DEG, --elevation DEG, --roll DEG
                           camera boxes, one number each (defaults 100, 100, 1, 1, 1, 0, 45, 0)
  --orthographic           orthographic camera
  --frame                  set the camera's position (and an orthographic camera's scale) so the
                           model fills the picture, keeping its angles and aperture; done anyway
                           when no camera is given (no --camera-from, no camera text)
Lights
  --lights-from SCENE.pz3  take the lights that are on from a Poser scene (.pz3 or .pzz)
  --light spot|parallel[,key=value...]
                           add a light (repeatable); keys x, y, z, rotation, elevation, roll,
                           radius, falloff, r, g, b, intensity, shadow (yes or no)
                           without any light, each scene gets studio lights (a key spot light
                           and a soft fill) placed from its model and camera
Materials
  --material NAME|*,key=value...
                           set a material's settings after the model is read (repeatable, in
                           order; * for every material); keys diffuse, ambient (R/G/B such as
                           0.8/0.6/0.5), highlight, roughness, transparency, reflection, filter
                           (0 to 1), metallic, blend (yes or no), texture, bump (a file name;
                           empty for none), bump-size
Running
  -j N, --jobs N           convert N models at once (default: all cores)
  --strict                 fail a model that has any warning (exit 5; its files are written,
                           it is not rendered)
  -q, --quiet              print errors only
  -v, --verbose            print the whole progress log
  --log FILE               write the whole progress log to FILE (put in place when the run
                           ends; never one of the run's inputs or outputs)
  --render[=WxH]           render each scene with POV-Ray into MODEL.png beside it, as the
                           window's preview does (default 320x240); "--render 640x480" also
                           gives the size
  -h, --help               this text
  --version                the program's version

Numbers are plain decimals (1.5, -2, 1e3) within the 32-bit float range; yes/no values take
yes, no, true, false, on, off, 1 or 0. A model named twice is converted once.

Exit codes: 0 all done, 1 usage error or refused setting, 2 a model or scene could not be read,
3 an output could not be written, 4 a render failed (POV-Ray missing included), 5 a model
had warnings and --strict was given.
)";
}

}  // namespace kestrin::cli
