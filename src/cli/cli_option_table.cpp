/*
 * Builds the lookup tables that turn each option word into an action on CliOptions. Small
 * factories bind a pointer to member into a flag or setter, so options that differ only in the
 * field they fill share one body. ArgumentReader looks a word up among the flags first, then among
 * the value options, and runs what it finds. A setter returns an empty string on success or the
 * message that ends the reading. Rules between options are not checked here, because they can only
 * be judged once every argument has been read.
 */
#include "cli/cli_option_table.h"

#include <optional>

#include "cli/cli_values.h"
#include "core/export/setting_fields.h"

namespace kestrin::cli {

namespace {

// Only ever turns the member on, so repeating the flag or moving it changes nothing. A flag that
// turns a setting off, as --flat does, needs a lambda of its own.
Flag Setting(bool ExportSettings::*member) {
    return [member](CliOptions& o) { o.settings.*member = true; };
}

// Takes the text as it stands and cannot fail. ReadValue has already refused an empty value, so
// later rules can read an empty member as "not given".
Setter File(std::string CliOptions::*member) {
    return [member](CliOptions& o, const std::string&, const std::string& value) {
        o.*member = value;
        return std::string();
    };
}

// Checks the number now, while the typed option name is at hand for the message, but keeps the
// text with its box instead of writing it to a camera. The boxes are applied after --camera-from,
// so --aperture 50 holds whether it stands before or after that option. A non-empty cameraTexts
// also makes SceneGivenBy count the camera as given.
Setter Camera(std::string CameraSettings::*box) {
    return [box](CliOptions& o, const std::string& option, const std::string& value) {
        if (const std::string problem = NumberProblem(value); !problem.empty()) return option + ": " + problem;
        o.cameraTexts.emplace_back(box, value);
        return std::string();
    };
}

// One value fills three boxes: the captured member pointers pick the strings in o.settings that
// ParseTriple receives, in X, Y, Z order.
Setter Triple(std::string ExportSettings::*x, std::string ExportSettings::*y, std::string ExportSettings::*z) {
    return [=](CliOptions& o, const std::string& option, const std::string& value) {
        return ParseTriple(option, value, o.settings.*x, o.settings.*y, o.settings.*z);
    };
}

// The 0 that jobs starts with means all cores and is reached only by leaving the option out.
std::string SetJobs(CliOptions& o, const std::string& option, const std::string& value) {
    return ParsePositive(value, o.jobs) ? std::string() : option + " needs a number above 0, not \"" + value + "\"";
}

std::string SetFps(CliOptions& o, const std::string& option, const std::string& value) {
    // The value alone cannot show that --fps was typed, since --fps 24 equals the default.
    // AnimationRules needs this mark to refuse the option without --animation.
    o.fpsGiven = true;
    return ParsePositive(value, o.fps) ? std::string() : option + " needs a number above 0, not \"" + value + "\"";
}

std::string AddLight(CliOptions& o, const std::string&, const std::string& value) {
    LightOption parsed;
    const std::string error = ParseLight(value, parsed);
    // Appended only when the whole text parsed, so the list holds no half-read light.
    if (error.empty()) o.lights.push_back(std::move(parsed));
    return error;
}

// Options add up in the order typed, and that order matters: they are applied in turn, so a later
// one can override an earlier one for the same material.
std::string AddMaterial(CliOptions& o, const std::string&, const std::string& value) {
    MaterialOption parsed;
    const std::string error = ParseMaterialOption(value, parsed);
    if (error.empty()) o.materials.push_back(std::move(parsed));
    return error;
}

std::string SetQuality(CliOptions& o, const std::string& option, const std::string& value) {
    const std::optional<RenderQuality> quality = QualityFromName(value);
    if (!quality) return option + " needs draft, good or final, not \"" + value + "\"";
    // A quality other than draft clashes with --classic, but ApplyDefaultRules tells that later,
    // since --classic may still follow on the command line.
    o.settings.Quality = *quality;
    return std::string();
}

std::string AddTexturePath(CliOptions& o, const std::string&, const std::string& value) {
    // The order typed is the order searched, so folders are appended and never sorted.
    o.settings.TextureFolders.push_back(value);
    return std::string();
}

}  // namespace

// The mesh2 and pov37 flags keep a reference to choices, so choices must outlive the returned
// table. Each yes and no has its own mark, which lets ApplyDefaultRules tell "both given" from
// "neither given". In the value rows, spellings of one option share one name: "-j 2 --jobs 4" is
// refused as given twice because both rows carry "-j".
OptionTable MakeOptionTable(HeaderChoices& choices) {
    OptionTable table;
    // clang-format off
    table.flags = {
        {"-h", [](CliOptions& o) { o.help = true; }},
        {"--help", [](CliOptions& o) { o.help = true; }},
        {"--version", [](CliOptions& o) { o.version = true; }},
        {"-V", [](CliOptions& o) { o.version = true; }},
        {"--force", [](CliOptions& o) { o.force = true; }},
        {"--strict", [](CliOptions& o) { o.strict = true; }},
        {"--flat", [](CliOptions& o) { o.settings.SmoothTriangles = false; }},
        {"--orthographic", [](CliOptions& o) { o.orthographic = true; }},
        {"--frame", [](CliOptions& o) { o.frame = true; }},
        {"-q", [](CliOptions& o) { o.quiet = true; }},
        {"--quiet", [](CliOptions& o) { o.quiet = true; }},
        {"-v", [](CliOptions& o) { o.verbose = true; }},
        {"--verbose", [](CliOptions& o) { o.verbose = true; }},
        {"--bbox", Setting(&ExportSettings::UdoBoundingBoxOnly)},
        {"--megapov", Setting(&ExportSettings::MegaPovHeader)},
        {"--axis", Setting(&ExportSettings::AxisIcon)},
        {"--ground", Setting(&ExportSettings::Ground)},
        {"--sky", Setting(&ExportSettings::Sky)},
        {"--mesh2", [&choices](CliOptions&) { choices.mesh2 = true; }},
        {"--no-mesh2", [&choices](CliOptions&) { choices.noMesh2 = true; }},
        {"--pov37", [&choices](CliOptions&) { choices.pov37 = true; }},
        {"--no-pov37", [&choices](CliOptions&) { choices.noPov37 = true; }},
        {"--classic", [](CliOptions& o) { o.classic = true; }},
        {"--compute-normals", Setting(&ExportSettings::ComputeNormals)},
        {"--copy-textures", Setting(&ExportSettings::CopyTextures)},
        {"--no-udo", Setting(&ExportSettings::SkipUdo)},
        {"--animation", [](CliOptions& o) { o.animation = true; }},
        {"--shared-folder", [](CliOptions& o) { o.sharedFolder = true; }},
    };
    // clang-format on
    table.values = {
        {"-o", {"--output-dir", false, File(&CliOptions::outputDir)}},
        {"--output-dir", {"--output-dir", false, File(&CliOptions::outputDir)}},
        {"--pov", {"--pov", false, File(&CliOptions::pov)}},
        {"--inc", {"--inc", false, File(&CliOptions::inc)}},
        {"--mat", {"--mat", false, File(&CliOptions::mat)}},
        {"--udo", {"--udo", false, File(&CliOptions::udo)}},
        {"--camera-from", {"--camera-from", false, File(&CliOptions::cameraFrom)}},
        {"--lights-from", {"--lights-from", false, File(&CliOptions::lightsFrom)}},
        {"--log", {"--log", false, File(&CliOptions::logFile)}},
        {"--light", {"--light", true, AddLight}},
        {"--material", {"--material", true, AddMaterial}},
        {"--texture-path", {"--texture-path", true, AddTexturePath}},
        {"-j", {"-j", false, SetJobs}},
        {"--jobs", {"-j", false, SetJobs}},
        {"--quality", {"--quality", false, SetQuality}},
        {"--video", {"--video", false, File(&CliOptions::video)}},
        {"--fps", {"--fps", false, SetFps}},
        {"--hosts", {"--hosts", false, File(&CliOptions::hosts)}},
    };

    // The Camera and Geometry boxes, one option each box (the Geometry rows: one option, X,Y,Z).
    for (const SettingField& field : kCameraFields) {
        // ValueOption keeps only the pointer, and ReadValue later reads it as a C string, so the
        // option's text must end in a null character and outlive the table.
        table.values.emplace(std::string(field.option), ValueOption{field.option.data(), false, Camera(field.camera)});
    }
    // Walks the fields three at a time, so each row must list its X, Y and Z boxes together, with
    // the option's name on the first. With six fields, i takes 0 and 3 and stops at 6. Adding 2 to
    // i, rather than subtracting from the unsigned size, keeps the test right for a very short
    // list.
    for (std::size_t i = 0; i + 2 < kGeometryFields.size(); i += 3) {
        const SettingField* row = &kGeometryFields[i];
        table.values.emplace(
            std::string(row->option),
            ValueOption{row->option.data(), false, Triple(row[0].geometry, row[1].geometry, row[2].geometry)});
    }
    return table;
}

}  // namespace kestrin::cli
