#include "cli_convert.h"

#include <unistd.h>

#include <filesystem>

#include "export/export_driver.h"
#include "export/output_names.h"
#include "import/obj_reader.h"
#include "render/povray_runner.h"
#include "text/kestrin_error.h"

namespace kestrin::cli {

namespace {

namespace fs = std::filesystem;

// Keeps the log, and on a terminal shows the latest progress line of a large model.
class CliLog : public MemoryLog {
public:
    explicit CliLog(bool statusLine) : statusLine_(statusLine) {}
    ~CliLog() override {
        if (shown_) Write("\r\x1b[K");
    }
    void AppendLine(std::string_view line) override {
        MemoryLog::AppendLine(line);
        if (statusLine_ && !line.empty() && line != kBlankLine && line != kSeparatorLine) {
            std::string text = "\r\x1b[K";
            text.append(line.substr(0, 78));
            Write(text);
            shown_ = true;
        }
    }

private:
    static void Write(const std::string& text) {
        [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
    }
    bool statusLine_;
    bool shown_ = false;
};

int ExitCodeOf(const KestrinError& error) { return error.Kind() == ErrorKind::Read ? kExitRead : kExitWrite; }

std::string ImageNameFor(const std::string& povFile) { return WithoutExtension(fs::path(povFile).filename().string()) + ".png"; }

}  // namespace

OutputFileNames OutputNamesFor(const std::string& model, const CliOptions& options) {
    OutputFileNames names = DeriveOutputNames(model);
    if (!options.outputDir.empty()) {
        const fs::path folder = options.outputDir;
        for (std::string* name : {&names.pov, &names.geometryInclude, &names.materialInclude, &names.udo}) {
            *name = (folder / fs::path(*name).filename()).string();
        }
    }
    if (!options.pov.empty()) names.pov = options.pov;
    if (!options.inc.empty()) names.geometryInclude = options.inc;
    if (!options.mat.empty()) names.materialInclude = options.mat;
    if (!options.udo.empty()) names.udo = options.udo;
    return names;
}

JobOutcome ConvertModel(const ModelJob& job, const CliOptions& options, const ExportSettings& settings,
                        const LightTable& lights) {
    JobOutcome outcome;
    const OutputFileNames& names = job.names;
    std::error_code ignored;
    if (!fs::is_regular_file(names.obj, ignored)) {
        outcome.exitCode = kExitRead;
        outcome.error = names.obj + ": Input OBJ file does not exist.";
        return outcome;
    }
    if (!options.force) {
        for (const std::string* output : {&names.pov, &names.geometryInclude, &names.materialInclude, &names.udo}) {
            if (fs::exists(*output, ignored)) {
                outcome.exitCode = kExitWrite;
                outcome.error = *output + ": already exists; use --force to overwrite it";
                return outcome;
            }
        }
    }
    CliLog log(job.showProgress);
    SceneModel model;
    try {
        LoadObjFile(names.obj, model, log);
        WriteOutputFiles(names, model, settings, lights, log);
    } catch (const KestrinError& error) {
        outcome.exitCode = ExitCodeOf(error);
        outcome.error = error.what();
        outcome.log = log.Lines();
        return outcome;
    } catch (const std::exception& error) {
        outcome.exitCode = kExitWrite;
        outcome.error = names.obj + ": " + error.what();
        outcome.log = log.Lines();
        return outcome;
    }
    outcome.log = log.Lines();
    outcome.notice = names.obj + " -> " + names.pov + ", " + names.geometryInclude + ", " + names.materialInclude +
                     ", " + names.udo;
    if (options.render) {
        const auto povray = FindPovray();
        if (!povray) {
            outcome.notice += "\n" + names.pov + ": not rendered, POV-Ray is not installed";
            return outcome;
        }
        const fs::path scene = fs::absolute(names.pov, ignored);
        RenderRequest request;
        request.folder = scene.parent_path().string();
        request.sceneFile = scene.filename().string();
        request.imageFile = ImageNameFor(names.pov);
        request.width = options.renderWidth;
        request.height = options.renderHeight;
        const RenderResult render = RenderScene(*povray, request);
        if (render.Succeeded()) {
            outcome.notice += "\n" + names.pov + ": rendered " + (scene.parent_path() / request.imageFile).string();
        } else {
            const std::string summary = PovrayErrorSummary(render.output);
            outcome.exitCode = kExitWrite;
            outcome.error = names.pov + ": POV-Ray failed" + (summary.empty() ? std::string() : ": " + summary);
            if (summary.empty() && !render.output.empty()) outcome.error += "\n" + render.output;
        }
    }
    return outcome;
}

}  // namespace kestrin::cli
