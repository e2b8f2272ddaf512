// The command line's option parser. The input is the argument list, split on NUL or newline bytes.
// Whatever it holds, the parser answers without a crash: either a usage error with a message, or
// options the run takes as they are (each light value applies, each model gets its four names, the
// export's plan of the settings refuses only with the program's error).
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cli_convert.h"
#include "cli/cli_materials.h"
#include "cli/cli_options.h"
#include "cli/cli_values.h"
#include "core/export/export_plan.h"
#include "core/text/kestrin_error.h"
#include "fuzz_files.h"

namespace {

std::vector<std::string> Arguments(std::string_view input) {
    std::vector<std::string> arguments;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= input.size(); ++i) {
        if (i == input.size() || input[i] == '\0' || input[i] == '\n') {
            // The end of the input ends the last argument only when it holds something.
            if (i < input.size() || i > start) arguments.emplace_back(input.substr(start, i - start));
            start = i + 1;
        }
    }
    return arguments;
}

// Two materials as a reader leaves them, for the --material options to find or miss.
kestrin::SceneModel SmallModel() {
    kestrin::SceneModel model;
    for (const char* name : {"skin", "Hair 2"}) {
        kestrin::MaterialRecord material;
        material.Name = name;
        model.MaterialList.push_back(material);
    }
    return model;
}

void CheckOptions(const kestrin::cli::CliOptions& options) {
    using namespace kestrin;
    if (options.models.empty()) std::abort();
    if (options.jobs < 0 || options.renderWidth <= 0 || options.renderHeight <= 0) std::abort();
    if (options.settings.MegaPovHeader && options.settings.Pov37Header) std::abort();
    LightTable lights;
    for (const cli::LightOption& light : options.lights) {
        if (light.type != 0 && light.type != 1) std::abort();
        LightRecord record;
        // Checked by the parser, so applying them cannot fail.
        for (const auto& [key, value] : light.values) {
            if (!cli::ApplyLightValue(record, key, value).empty()) std::abort();
        }
        if (lights.AddLight()) lights.Light(lights.LightCount()) = record;
    }
    SceneModel model = SmallModel();
    cli::ApplyMaterialOptions(options.materials, model);
    ExportSettings settings = options.settings;
    for (const auto& [box, text] : options.cameraTexts) settings.Camera.*box = text;
    if (options.orthographic) settings.Camera.OrthographicCamera = true;
    for (const std::string& name : options.models) {
        const OutputFileNames names = cli::OutputNamesFor(name, options);
        if (names.obj != name) std::abort();
        try {
            PlanExport(names, model, settings, lights);
        } catch (const KestrinError& error) {
            if (std::string(error.what()).empty()) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> arguments = Arguments(kestrin::fuzz::AsText(data, size));
    const kestrin::cli::ParseResult parsed = kestrin::cli::ParseCommandLine(arguments);
    if (!parsed.error.empty()) return 0;  // a usage error, with its message
    if (parsed.options.help || parsed.options.version) return 0;
    CheckOptions(parsed.options);
    return 0;
}
