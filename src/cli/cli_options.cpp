#include "cli/cli_options.h"

#include <filesystem>
#include <optional>
#include <set>

#include "cli/cli_convert.h"
#include "cli/cli_option_table.h"
#include "cli/cli_values.h"
#include "core/export/derived_switches.h"

namespace kestrin::cli {
namespace {

// One name of a file in any spelling, links resolved as far as they exist.
std::filesystem::path Canonical(const std::string& name) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(name, error).lexically_normal();
    std::filesystem::path key = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute : key;
}

// The same file named twice is converted once, where it was first named, when both names write the
// same outputs; two links of other names to one file write their own.
std::vector<std::string> DistinctModels(const CliOptions& options) {
    std::vector<std::string> distinct;
    std::set<std::vector<std::filesystem::path>> seen;
    for (const std::string& model : options.models) {
        std::vector<std::filesystem::path> key{Canonical(model)};
        const OutputFileNames names = OutputNamesFor(model, options);
        for (const OutputFileRole& output : kOutputFiles) key.push_back(Canonical(names.*output.name));
        if (seen.insert(std::move(key)).second) distinct.push_back(model);
    }
    return distinct;
}

// Reads the arguments in order into options: an option with its value, or a model.
class ArgumentReader {
public:
    ArgumentReader(const std::vector<std::string>& arguments, CliOptions& options, HeaderChoices& choices)
        : arguments_(arguments), options_(options), table_(MakeOptionTable(choices)) {}

    // The first usage error; empty when every argument was taken.
    std::string ReadAll() {
        for (index_ = 0; index_ < arguments_.size(); ++index_) {
            if (std::string error = Read(arguments_[index_]); !error.empty()) return error;
        }
        return {};
    }

private:
    std::string Read(std::string argument) {
        if (modelsOnly_ || argument.empty() || argument[0] != '-' || argument == "-") {
            options_.models.push_back(argument);
            return {};
        }
        if (argument == "--") {
            modelsOnly_ = true;
            return {};
        }
        const std::optional<std::string> inlineValue = SplitInlineValue(argument);
        if (const auto flag = table_.flags.find(argument); flag != table_.flags.end()) {
            if (inlineValue) return argument + " takes no value, not \"" + *inlineValue + "\"";
            flag->second(options_);
            return {};
        }
        if (argument == "--render") {
            return ReadPicture(argument, inlineValue, options_.render, options_.renderWidth, options_.renderHeight);
        }
        if (argument == "--preview") {
            return ReadPicture(argument, inlineValue, options_.preview, options_.previewWidth, options_.previewHeight);
        }
        const auto option = table_.values.find(argument);
        if (option == table_.values.end()) return UnknownOption(argument);
        return ReadValue(argument, option->second, inlineValue);
    }

    // Short options are not bundled: of the flags, -q and -v exclude each other and -h and -V stop
    // the run, so no bundle would do anything, and a bundle with -o or -j would leave unclear which
    // word is the value. A bundle made only of short options is told so, with its options apart.
    std::string UnknownOption(const std::string& argument) const {
        if (argument.size() < 3 || argument[1] == '-') return "unknown option " + argument;
        std::string apart;
        for (const char letter : argument.substr(1)) {
            const std::string option{'-', letter};
            if (!table_.flags.contains(option) && !table_.values.contains(option)) return "unknown option " + argument;
            apart += (apart.empty() ? "" : " ") + option;
        }
        return "short options are not bundled: give " + argument + " as " + apart;
    }

    // "--option=value" is the same as "--option value"; "-j4" the same as "-j 4".
    static std::optional<std::string> SplitInlineValue(std::string& argument) {
        if (argument.rfind("--", 0) == 0) {
            const std::size_t equals = argument.find('=');
            if (equals == std::string::npos) return std::nullopt;
            std::string value = argument.substr(equals + 1);
            argument.resize(equals);
            return value;
        }
        if (argument.rfind("-j", 0) == 0 && argument.size() > 2) {
            std::string value = argument.substr(2);
            argument = "-j";
            return value;
        }
        return std::nullopt;
    }

    // --render and --preview, each with an optional size.
    std::string ReadPicture(const std::string& argument, const std::optional<std::string>& inlineValue, bool& asked,
                            int& width, int& height) {
        if (!given_.insert(argument).second) return argument + " is given twice";
        asked = true;
        std::string size;
        if (inlineValue) {
            size = *inlineValue;
        } else if (index_ + 1 < arguments_.size() && LooksLikeSize(arguments_[index_ + 1])) {
            size = arguments_[++index_];
        } else {
            return {};  // the default size
        }
        if (!ParseSize(size, width, height)) {
            return argument + " takes a size WxH above 0x0 such as 640x480, not \"" + size + "\"";
        }
        return {};
    }

    std::string ReadValue(const std::string& argument, const ValueOption& option,
                          const std::optional<std::string>& inlineValue) {
        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (index_ + 1 < arguments_.size()) {
            value = arguments_[++index_];
        } else {
            return argument + " needs a value";
        }
        // A forgotten value would otherwise swallow the next option.
        if (value.empty() || value.rfind("--", 0) == 0) return argument + " needs a value, not \"" + value + "\"";
        if (!option.repeatable && !given_.insert(option.name).second) return argument + " is given twice";
        return option.set(options_, argument, value);
    }

    const std::vector<std::string>& arguments_;
    CliOptions& options_;
    const OptionTable table_;
    std::set<std::string> given_;  // value options already given, by their one name
    std::size_t index_ = 0;
    bool modelsOnly_ = false;
};

// An animation's files are named after its scene: --pov, or its first frame.
std::string AnimationRules(const CliOptions& options) {
    if (!options.animation) {
        if (!options.video.empty()) return "--video assembles the frames of --animation";
        if (options.fpsGiven) return "--fps is the frame rate of --animation --video";
        if (!options.hosts.empty()) return "--hosts renders the frames of --animation --render";
        if (options.sharedFolder) return "--shared-folder is for --animation --render --hosts";
        return {};
    }
    if (!options.inc.empty() || !options.mat.empty() || !options.udo.empty())
        return "--animation names its files after its scene (--pov or the first frame): --inc, --mat and --udo "
               "name the files of one model";
    if (!options.video.empty() && !options.render) return "--video needs --render: it assembles the rendered frames";
    if (!options.hosts.empty() && !options.render) return "--hosts needs --render: it renders the frames";
    if (options.sharedFolder && options.hosts.empty())
        return "--shared-folder needs --hosts: it says the hosts see the output folder";
    return {};
}

// The defaults that follow from the options given, and the options that exclude each other.
std::string ApplyDefaultRules(CliOptions& options, const HeaderChoices& choices) {
    if (choices.mesh2 && choices.noMesh2) return "--mesh2 and --no-mesh2 exclude each other";
    if (choices.pov37 && choices.noPov37) return "--pov37 and --no-pov37 exclude each other";
    // MegaPOV 0.7 reads neither the 3.7 header nor mesh2.
    const bool older = options.classic || options.settings.MegaPovHeader;
    options.settings.Mesh2 = choices.mesh2 || (!choices.noMesh2 && !older);
    options.settings.Pov37Header = choices.pov37 || (!choices.noPov37 && !older);
    DeriveOutputSwitches(options.settings, options.classic);
    options.models = DistinctModels(options);
    if (options.models.empty()) return "no model given";
    if (const std::string problem = AnimationRules(options); !problem.empty()) return problem;
    const bool namesGiven =
        !options.pov.empty() || !options.inc.empty() || !options.mat.empty() || !options.udo.empty();
    if (namesGiven && options.models.size() > 1 && !options.animation)
        return "--pov, --inc, --mat and --udo name the files of one model only";
    if (options.settings.SkipUdo && !options.udo.empty()) return "--udo and --no-udo exclude each other";
    if (options.quiet && options.verbose) return "-q and -v exclude each other";
    if (options.classic && options.settings.Quality != RenderQuality::Draft) {
        return "--quality " + std::string(QualityName(options.settings.Quality)) +
               " does not go with --classic, the older output, which is draft";
    }
    if (options.settings.MegaPovHeader && options.settings.Pov37Header) {
        return "--megapov and --pov37 exclude each other: POV-Ray 3.7 refuses the MegaPOV header";
    }
    return {};
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& arguments) {
    ParseResult result;
    HeaderChoices choices;
    result.error = ArgumentReader(arguments, result.options, choices).ReadAll();
    if (result.error.empty() && !result.options.help && !result.options.version) {
        result.error = ApplyDefaultRules(result.options, choices);
    }
    return result;
}

}  // namespace kestrin::cli
