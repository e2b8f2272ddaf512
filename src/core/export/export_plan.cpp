/*
 * Turns export settings into a plan of switches, transform and camera, and refuses exports whose
 * names or values cannot work. PlanExport checks and reads everything in one go, while
 * ReadExportPlan only reads the settings. CheckPlanForModel adds the checks that depend on a
 * loaded model, and CheckOutputsAreNoImages those that need the list of images found. The path
 * checks share one form, a path paired with its role, so that a refusal can say which file
 * collides with which.
 */
#include "core/export/export_plan.h"

#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "core/export/material_writer.h"
#include "core/export/plan_boxes.h"
#include "core/export/scene_writer.h"
#include "core/text/kestrin_error.h"
#include "core/text/same_file.h"

namespace kestrin {

namespace {

namespace fs = std::filesystem;

// Borrows the path, so the string it points to must outlive it. The role and readBy are spliced
// into messages, which is why readBy starts with a space.
struct NamedPath {
    std::string role;
    const std::string* path;
    const char* readBy = " that is being converted";  // why the run needs it as it is
};

// An output that is one of inputs would be replaced by what is made from it.
void CheckOutputIsNoInput(const NamedPath& output, std::span<const NamedPath> inputs) {
    // The output's identity is built once and compared with each input. Inputs with an empty path
    // name no file and are passed over.
    const FileIdentity identity(*output.path);
    for (const NamedPath& input : inputs) {
        if (!input.path->empty() && identity.SameAs(FileIdentity(*input.path))) {
            throw KestrinError(ErrorKind::Usage, *output.path, 0,
                               std::string("the ") + output.role + " would overwrite the " + input.role + " " +
                                   *input.path + input.readBy);
        }
    }
}

std::vector<NamedPath> Outputs(const OutputFileNames& names, bool skipUdo) {
    std::vector<NamedPath> outputs;
    // Each entry of kOutputFiles selects its name through a pointer to member, so the result
    // points into names and must not outlive it. Skipping the UDO file leaves the outputs that
    // POV-Ray reads.
    for (const OutputFileRole& output : kOutputFiles) {
        if (!skipUdo || output.readByPovray) outputs.push_back({std::string(output.role), &(names.*output.name)});
    }
    return outputs;
}

// A folder of that name would only fail at the final rename, after other outputs had replaced
// their targets. (A device is written in place by OutputFile.)
void CheckTargetKind(const NamedPath& output) {
    // With the error code, a path that cannot be examined counts as no folder and passes, instead
    // of throwing a filesystem exception in place of a KestrinError.
    std::error_code error;
    if (fs::is_directory(*output.path, error)) {
        throw KestrinError(ErrorKind::Write, *output.path, 0,
                           std::string("the name of the ") + output.role + " is a folder");
    }
}

void CheckOutputNames(const OutputFileNames& names, const SceneModel& model, const ExportSettings& settings) {
    const std::vector<NamedPath> outputs = Outputs(names, settings.SkipUdo);
    std::vector<NamedPath> inputs{{"OBJ file", &names.obj}};
    if (!model.MaterialLibraryFile.empty()) inputs.push_back({"MTL file", &model.MaterialLibraryFile});
    for (const std::string& scene : settings.SceneFiles) {
        inputs.push_back({"Poser scene", &scene, " that the camera or the lights are taken from"});
    }

    // Emptiness is checked for all outputs first, so the comparisons below work on real names
    // only.
    for (const NamedPath& output : outputs) {
        if (output.path->empty()) {
            throw KestrinError(ErrorKind::Usage, *output.path, 0, std::string("no name given for the ") + output.role);
        }
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        // Starting at i + 1 compares each pair once and never an output with itself.
        for (std::size_t j = i + 1; j < outputs.size(); ++j) {
            if (SameFile(*outputs[i].path, *outputs[j].path)) {
                throw KestrinError(ErrorKind::Usage, *outputs[i].path, 0,
                                   std::string("the ") + outputs[i].role + " and the " + outputs[j].role + " " +
                                       *outputs[j].path + " are the same file; each output needs its own name");
            }
        }
        CheckOutputIsNoInput(outputs[i], inputs);
        CheckTargetKind(outputs[i]);
    }
}

}  // namespace

ExportPlan ReadExportPlan(const ExportSettings& settings, std::string_view objFileName) {
    ExportPlan plan;
    // Copies just the ExportFlags part of the settings, so a switch added there reaches the plan
    // without a change here. The box texts are not copied but converted by the two reads below.
    static_cast<ExportFlags&>(plan) = settings;
    plan.Transform = ReadGeometryTransform(settings, objFileName);
    plan.Camera = ReadCameraPlan(settings.Camera);
    return plan;
}

ExportPlan PlanExport(const OutputFileNames& names, const SceneModel& model, const ExportSettings& settings,
                      const LightTable& lights) {
    // Contradictory switches are refused before any path is looked at or any box is read.
    if (settings.MegaPovHeader && settings.Pov37Header) {
        throw KestrinError(ErrorKind::Usage, names.pov, 0,
                           "the MegaPOV 0.7 header and the POV-Ray 3.7 header exclude each other (POV-Ray 3.7 "
                           "refuses the MegaPOV header, MegaPOV 0.7 does not know #version 3.7); choose one");
    }
    if (settings.MegaPovHeader && settings.Quality != RenderQuality::Draft) {
        throw KestrinError(ErrorKind::Usage, names.pov, 0,
                           "the " + std::string(QualityName(settings.Quality)) +
                               " quality is written for POV-Ray 3.7, whose area lights and radiosity MegaPOV 0.7 "
                               "does not read; choose draft or leave the MegaPOV header off");
    }
    // Runs before the boxes are read, so a bad name is reported ahead of a bad value.
    CheckOutputNames(names, model, settings);
    ExportPlan plan;
    static_cast<ExportFlags&>(plan) = settings;
    plan.Transform = ReadGeometryTransform(settings, names.obj);
    plan.Camera = PlanCamera(settings.Camera, names.pov);
    // Light values are checked against the scene file and material values against the material
    // include, the files that hold them. Neither check adds to the plan.
    CheckLightValues(lights, names.pov);
    CheckMaterialValues(model, names.materialInclude);
    return plan;
}

void CheckPlanForModel(const ExportPlan& plan, const OutputFileNames& names, const SceneModel& model) {
    // A model without a library leaves nothing to compare. The comparisons among outputs and with
    // the OBJ file are not repeated here.
    if (!model.MaterialLibraryFile.empty()) {
        const NamedPath library{"MTL file", &model.MaterialLibraryFile};
        // Passes the single library as a span of one element. The plan carries SkipUdo, so a
        // skipped UDO name is not checked.
        for (const NamedPath& output : Outputs(names, plan.SkipUdo)) CheckOutputIsNoInput(output, {&library, 1});
    }
    CheckMaterialValues(model, names.materialInclude);
}

// The paths point into the caller's images, which must stay in place during the call. With no
// images nothing is refused.
void CheckOutputsAreNoImages(const OutputFileNames& names, bool skipUdo, std::span<const std::string> images) {
    std::vector<NamedPath> inputs;
    for (const std::string& image : images) inputs.push_back({"image", &image, " that a material names"});
    for (const NamedPath& output : Outputs(names, skipUdo)) CheckOutputIsNoInput(output, inputs);
}

}  // namespace kestrin
