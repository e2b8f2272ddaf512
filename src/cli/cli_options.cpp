#include "cli_options.h"

#include <charconv>
#include <functional>
#include <map>

#include "text/numbers.h"

namespace kestrin::cli {

namespace {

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

bool ParsePositive(const std::string& text, int& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc{} && result.ptr == text.data() + text.size() && value > 0;
}

// "320x240"
bool ParseSize(const std::string& text, int& width, int& height) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    return ParsePositive(text.substr(0, x), width) && ParsePositive(text.substr(x + 1), height);
}

bool ParseTriple(const std::string& text, std::string& x, std::string& y, std::string& z) {
    const std::vector<std::string> parts = SplitCommas(text);
    if (parts.size() != 3) return false;
    x = parts[0];
    y = parts[1];
    z = parts[2];
    return true;
}

bool ParseLight(const std::string& text, LightOption& light, std::string& error) {
    const std::vector<std::string> parts = SplitCommas(text);
    if (parts[0] == "spot") {
        light.type = 1;
    } else if (parts[0] == "parallel") {
        light.type = 0;
    } else {
        error = "--light takes spot or parallel first, not \"" + parts[0] + "\"";
        return false;
    }
    LightRecord probe;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::size_t equals = parts[i].find('=');
        if (equals == std::string::npos) {
            error = "--light expects key=value, not \"" + parts[i] + "\"";
            return false;
        }
        std::string key = parts[i].substr(0, equals);
        std::string value = parts[i].substr(equals + 1);
        if (!ApplyLightValue(probe, key, value)) {
            error = "--light has no key \"" + key +
                    "\" (keys: x, y, z, rotation, elevation, roll, radius, falloff, r, g, b, intensity, shadow)";
            return false;
        }
        light.values.emplace_back(std::move(key), std::move(value));
    }
    return true;
}

}  // namespace

bool ApplyLightValue(LightRecord& light, const std::string& key, const std::string& value) {
    const double number = ParseNumberOrZero(value);
    static const std::map<std::string, std::function<void(LightRecord&, double)>> setters = {
        {"x", [](LightRecord& l, double v) { l.PositionX = v; }},
        {"y", [](LightRecord& l, double v) { l.PositionY = v; }},
        {"z", [](LightRecord& l, double v) { l.PositionZ = v; }},
        {"rotation", [](LightRecord& l, double v) { l.Rotation = v; }},
        {"elevation", [](LightRecord& l, double v) { l.Elevation = v; }},
        {"roll", [](LightRecord& l, double v) { l.Roll = v; }},
        {"radius", [](LightRecord& l, double v) { l.SpotRadius = v; }},
        {"falloff", [](LightRecord& l, double v) { l.SpotFalloff = v; }},
        {"r", [](LightRecord& l, double v) { l.Color[0] = static_cast<float>(v); }},
        {"g", [](LightRecord& l, double v) { l.Color[1] = static_cast<float>(v); }},
        {"b", [](LightRecord& l, double v) { l.Color[2] = static_cast<float>(v); }},
        {"intensity", [](LightRecord& l, double v) { l.Intensity = v; }},
        {"shadow", [](LightRecord& l, double v) { l.CastsShadow = v != 0 ? 1 : 0; }},
    };
    const auto setter = setters.find(key);
    if (setter == setters.end()) return false;
    setter->second(light, number);
    return true;
}

ParseResult ParseCommandLine(const std::vector<std::string>& arguments) {
    ParseResult result;
    CliOptions& options = result.options;
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    const std::map<std::string, std::string CameraSettings::*> cameraBoxes = {
        {"--aperture", &CameraSettings::Aperture},    {"--camera-scale", &CameraSettings::Scale},
        {"--camera-x", &CameraSettings::PositionX},   {"--camera-y", &CameraSettings::PositionY},
        {"--camera-z", &CameraSettings::PositionZ},   {"--rotation", &CameraSettings::Rotation},
        {"--elevation", &CameraSettings::Elevation},  {"--roll", &CameraSettings::Roll},
    };
    const std::map<std::string, std::string CliOptions::*> fileOptions = {
        {"-o", &CliOptions::outputDir},          {"--output-dir", &CliOptions::outputDir},
        {"--pov", &CliOptions::pov},             {"--inc", &CliOptions::inc},
        {"--mat", &CliOptions::mat},             {"--udo", &CliOptions::udo},
        {"--camera-from", &CliOptions::cameraFrom}, {"--lights-from", &CliOptions::lightsFrom},
        {"--log", &CliOptions::logFile},
    };
    const std::map<std::string, bool ExportSettings::*> settingFlags = {
        {"--bbox", &ExportSettings::UdoBoundingBoxOnly}, {"--megapov", &ExportSettings::MegaPovHeader},
        {"--axis", &ExportSettings::AxisIcon},           {"--ground", &ExportSettings::Ground},
        {"--sky", &ExportSettings::Sky},                 {"--mesh2", &ExportSettings::Mesh2},
        {"--pov37", &ExportSettings::Pov37Header},       {"--compute-normals", &ExportSettings::ComputeNormals},
        {"--copy-textures", &ExportSettings::CopyTextures},
    };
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
        // "--option=value" is the same as "--option value".
        std::optional<std::string> inlineValue;
        if (argument.rfind("--", 0) == 0) {
            const std::size_t equals = argument.find('=');
            if (equals != std::string::npos) {
                inlineValue = argument.substr(equals + 1);
                argument.resize(equals);
            }
        }
        auto value = [&](std::string& out) -> bool {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= arguments.size()) return false;
            out = arguments[++i];
            return true;
        };
        std::string text;
        if (argument == "-h" || argument == "--help") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--force") {
            options.force = true;
        } else if (argument == "--flat") {
            options.settings.SmoothTriangles = false;
        } else if (argument == "--orthographic") {
            options.orthographic = true;
        } else if (argument == "-q" || argument == "--quiet") {
            options.quiet = true;
        } else if (argument == "-v" || argument == "--verbose") {
            options.verbose = true;
        } else if (const auto flag = settingFlags.find(argument); flag != settingFlags.end()) {
            options.settings.*(flag->second) = true;
        } else if (const auto file = fileOptions.find(argument); file != fileOptions.end()) {
            if (!value(text)) return fail(argument + " needs a value");
            options.*(file->second) = text;
        } else if (const auto box = cameraBoxes.find(argument); box != cameraBoxes.end()) {
            if (!value(text)) return fail(argument + " needs a value");
            options.cameraTexts.emplace_back(box->second, text);
        } else if (argument == "--scale" || argument == "--translate") {
            if (!value(text)) return fail(argument + " needs X,Y,Z");
            ExportSettings& s = options.settings;
            const bool ok = argument == "--scale" ? ParseTriple(text, s.ScaleX, s.ScaleY, s.ScaleZ)
                                                  : ParseTriple(text, s.TranslateX, s.TranslateY, s.TranslateZ);
            if (!ok) return fail(argument + " needs three values X,Y,Z, not \"" + text + "\"");
        } else if (argument == "--light") {
            if (!value(text)) return fail("--light needs spot or parallel");
            LightOption light;
            std::string error;
            if (!ParseLight(text, light, error)) return fail(error);
            options.lights.push_back(std::move(light));
        } else if (argument == "-j" || argument == "--jobs") {
            if (!value(text) || !ParsePositive(text, options.jobs)) return fail(argument + " needs a number above 0");
        } else if (argument.rfind("-j", 0) == 0 && argument.size() > 2) {
            if (!ParsePositive(argument.substr(2), options.jobs)) return fail("-j needs a number above 0");
        } else if (argument == "--render") {
            options.render = true;
            // An optional size such as 640x480 may follow.
            std::string size = inlineValue.value_or("");
            if (!inlineValue && i + 1 < arguments.size() &&
                ParseSize(arguments[i + 1], options.renderWidth, options.renderHeight)) {
                ++i;
            } else if (inlineValue && !ParseSize(size, options.renderWidth, options.renderHeight)) {
                return fail("--render takes a size such as 320x240, not \"" + size + "\"");
            }
        } else {
            return fail("unknown option " + argument);
        }
    }
    if (options.help || options.version) return result;
    if (options.models.empty()) return fail("no model given");
    const bool namesGiven = !options.pov.empty() || !options.inc.empty() || !options.mat.empty() || !options.udo.empty();
    if (namesGiven && options.models.size() > 1) return fail("--pov, --inc, --mat and --udo name the files of one model only");
    if (options.quiet && options.verbose) return fail("-q and -v exclude each other");
    if (options.settings.MegaPovHeader && options.settings.Pov37Header) {
        return fail("--megapov and --pov37 exclude each other: POV-Ray 3.7 refuses the MegaPOV header");
    }
    return result;
}

std::string UsageText() {
    return R"(usage: kestrin-cli [OPTIONS] MODEL.obj...

Converts each OBJ model (with its MTL library) into a POV-Ray scene file (.pov), a geometry
include (.inc), a material include (_mat.inc) and a Moray UDO file (.udo).

Output
  -o, --output-dir DIR     write the files into DIR (default: beside each model)
  --pov FILE, --inc FILE, --mat FILE, --udo FILE
                           name the four files of a single model
  --force                  overwrite existing output files (and, with --copy-textures, images)
  --copy-textures          copy the images the materials name, where they are found, next to the
                           scene file under the names POV-Ray opens; a different file of the same
                           name is kept unless --force
Geometry
  --scale X,Y,Z            scale factors (default 1.0,1.0,1.0)
  --translate X,Y,Z        offset, applied before the scale (default 0.0,0.0,0.0)
  --flat                   triangle{} instead of smooth_triangle{}
  --mesh2                  one mesh2{} per run (much faster for POV-Ray to read)
  --compute-normals        smooth normals for faces the model gives none
  --axis, --ground, --sky  add an axis icon, a flat ground, a clouded sky
  --megapov                add the MegaPOV 0.7 header
  --pov37                  write a POV-Ray 3.7 header (#version 3.7, assumed_gamma 1.0, sRGB
                           colours); not with --megapov
  --bbox                   the UDO file holds only the bounding box
Camera
  --camera-from SCENE.pz3  take the camera from a Poser scene
  --aperture MM, --camera-scale PERCENT, --camera-x X, --camera-y Y, --camera-z Z,
  --rotation DEG, --elevation DEG, --roll DEG
                           camera texts (defaults 100, 100, 1, 1, 1, 0, 45, 0)
  --orthographic           orthographic camera
Lights
  --lights-from SCENE.pz3  take the lights that are on from a Poser scene
  --light spot|parallel[,key=value...]
                           add a light (repeatable); keys x, y, z, rotation, elevation, roll,
                           radius, falloff, r, g, b, intensity, shadow
Running
  -j N                     convert N models at once (default: all cores)
  -q, --quiet              print errors only
  -v, --verbose            print the whole progress log
  --log FILE               write the whole progress log to FILE
  --render [WxH]           render each scene with POV-Ray into MODEL.png beside it, as the
                           window's preview does (default 320x240)
  -h, --help               this text
  --version                the program's version

Exit codes: 0 all done, 1 usage error, 2 a model could not be read, 3 an output could not be written.
)";
}

}  // namespace kestrin::cli
