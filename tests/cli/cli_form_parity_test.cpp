// The command line converts exactly as the window does when "Finish" follows "Load...".
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_convert.h"
#include "cli/cli_options.h"
#include "core/export/setting_fields.h"
#include "core/text/numbers.h"
#include "form/scripted_platform.h"
#include "form/tform1.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

const char* const kSuffixes[] = {".pov", ".inc", "_mat.inc", ".udo"};

// A copy of the model in its own folder, so each face writes beside its own copy.
std::string CopyModel(const test::TempDir& dir, const std::string& folder, const std::string& obj,
                      const std::vector<std::string>& companions) {
    const fs::path target = dir.Path() / folder;
    fs::create_directories(target);
    const fs::path source = fs::path(obj).parent_path();
    for (const std::string& name : companions) fs::copy_file(source / name, target / name);
    fs::copy_file(obj, target / fs::path(obj).filename());
    return (target / fs::path(obj).filename()).string();
}

// Typed in: one spot light from "Create New" and the camera as it starts. Placed: "Frame the model"
// and "Add studio lights", which the command line does by itself when given no camera and no light.
enum class Scene { Typed, Placed };

// The header boxes: as they start; MegaPOV ticked (which unticks mesh2 and the 3.7 header); mesh2
// and the 3.7 header unticked, the older default output.
enum class Header { Default, MegaPov, BothOff };

void SetHeaderBoxes(TForm1& form, Header header) {
    if (header == Header::MegaPov) form.CheckBox8.Click();
    if (header == Header::BothOff) {
        form.CheckBox11.SetChecked(false);
        form.CheckBox12.SetChecked(false);
    }
}

std::vector<std::string> HeaderOptions(Header header) {
    if (header == Header::MegaPov) return {"--megapov"};
    if (header == Header::BothOff) return {"--no-mesh2", "--no-pov37"};
    return {};
}

void ConvertWithWindow(const std::string& obj, Scene scene, Header header) {
    ScriptedPlatform platform;
    TForm1 form(platform);
    platform.openAnswers.push_back(obj);
    form.BitBtn3.Click();
    ASSERT_EQ(form.State(), WorkflowState::Ready);
    form.CheckBox5.SetChecked(true);
    SetHeaderBoxes(form, header);
    // More decimals than the older output's camera scale keeps.
    form.Edit29.SetText("12.3456");
    form.Edit4.SetText("2.5");
    form.Edit9.SetText("-0.5");
    if (scene == Scene::Typed) {
        form.BitBtn8.Click();  // "Create New": one spot light
    } else {
        form.Edit18.SetText("10");
        form.FrameModelButton.Click();
        form.StudioLightsButton.Click();
    }
    form.BitBtn2.Click();
    ASSERT_EQ(form.State(), WorkflowState::Ready) << form.RichEdit1.Lines().back().text;
}

void ConvertWithCli(const std::string& obj, Scene scene, Header header) {
    std::vector<std::string> arguments{"--ground",    "--camera-scale", "12.3456",     "--scale",
                                       "2.5,1.0,1.0", "--translate",    "0.0,-0.5,0.0"};
    for (const std::string& option : HeaderOptions(header)) arguments.push_back(option);
    if (scene == Scene::Typed) {
        arguments.insert(arguments.end(), {"--light", "spot", "--camera-x", "1"});
    } else {
        arguments.insert(arguments.end(), {"--rotation", "10", "--frame"});
    }
    arguments.push_back(obj);
    const cli::ParseResult parsed = cli::ParseCommandLine(arguments);
    ASSERT_EQ(parsed.error, "");
    ExportSettings settings = parsed.options.settings;
    for (const auto& [box, text] : parsed.options.cameraTexts) settings.Camera.*box = text;
    LightTable lights;
    if (scene == Scene::Typed) lights.AddLight();
    cli::ModelJob job;
    job.names = cli::OutputNamesFor(obj, parsed.options);
    const cli::JobOutcome outcome = cli::ConvertModel(job, parsed.options, settings, lights);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.error;
}

struct ParityModel {
    std::string obj;
    std::vector<std::string> companions;
};

void ExpectSameFilesAsTheWindow(const std::vector<ParityModel>& models) {
    // clang-format off
    const std::pair<Header, const char*> headers[] = {
        {Header::Default, "default header"}, {Header::MegaPov, "MegaPOV"}, {Header::BothOff, "mesh2 and 3.7 header off"}};
    for (const auto& [header, headerName] : headers) {
        for (const Scene scene : {Scene::Typed, Scene::Placed}) {
            SCOPED_TRACE(std::string(scene == Scene::Typed ? "typed, " : "placed, ") + headerName);
            for (const auto& model : models) {
                test::TempDir dir;
                const std::string forWindow = CopyModel(dir, "window", model.obj, model.companions);
                const std::string forCli = CopyModel(dir, "cli", model.obj, model.companions);
                ConvertWithWindow(forWindow, scene, header);
                ConvertWithCli(forCli, scene, header);
                const std::string windowStem = forWindow.substr(0, forWindow.size() - 4);
                const std::string cliStem = forCli.substr(0, forCli.size() - 4);
                for (const char* suffix : kSuffixes) {
                    EXPECT_EQ(test::ReadFile(windowStem + suffix), test::ReadFile(cliStem + suffix))
                        << model.obj << suffix;
                }
            }
        }
    }
    // clang-format on
}

// A copy of the model's whole folder (its library, images and any other file beside it).
std::string CopyModelFolder(const test::TempDir& dir, const std::string& folder, const fs::path& obj) {
    const fs::path target = dir.Path() / folder;
    fs::create_directories(target);
    for (const auto& entry : fs::directory_iterator(obj.parent_path())) {
        if (entry.is_regular_file()) fs::copy_file(entry.path(), target / entry.path().filename());
    }
    return (target / obj.filename()).string();
}

std::vector<fs::path> ModelsOf(const std::vector<std::string>& corpora) {
    std::vector<fs::path> models;
    for (const std::string& corpus : corpora) {
        for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
            if (entry.path().extension() == ".obj") models.push_back(entry.path());
        }
    }
    std::sort(models.begin(), models.end());
    return models;
}

// Nothing set: "Finish", with "Add studio lights" as the answer to the no-lights question, writes
// what the command line writes given no option, the Camera page shows the automatic view and the log
// says what was placed. Every model is loaded into the one window after the one before, as a user
// goes through a folder: each is placed anew. Preview renders the files Finish wrote with the
// command line's render code, so the same files are the same picture.
void ExpectThePlacedSceneOfTheCommandLine(const std::vector<fs::path>& models) {
    test::TempDir dir;
    ScriptedPlatform platform;
    TForm1 form(platform);
    bool asked = false;
    int compared = 0;
    for (std::size_t i = 0; i < models.size(); ++i) {
        SCOPED_TRACE(models[i].string());
        const std::string forWindow = CopyModelFolder(dir, "window" + std::to_string(i), models[i]);
        const std::string forCli = CopyModelFolder(dir, "cli" + std::to_string(i), models[i]);
        const cli::ParseResult parsed = cli::ParseCommandLine({forCli});
        ASSERT_EQ(parsed.error, "");
        cli::ModelJob job;
        job.names = cli::OutputNamesFor(forCli, parsed.options);
        const cli::JobOutcome outcome = cli::ConvertModel(job, parsed.options, parsed.options.settings, LightTable{});

        platform.openAnswers.push_back(forWindow);
        form.BitBtn3.Click();
        if (outcome.exitCode == 2) {
            // A model neither face reads: the window keeps the model before, the command line says why.
            EXPECT_NE(outcome.error, "");
            continue;
        }
        ASSERT_EQ(outcome.exitCode, 0) << outcome.error;
        ASSERT_EQ(form.State(), WorkflowState::Ready);
        // Only the first model has no light yet; the next ones get their own studio lights unasked.
        if (!asked) platform.messageAnswers.push_back(MessageResult::StudioLights);
        asked = true;
        form.BitBtn2.Click();
        ASSERT_EQ(form.State(), WorkflowState::Ready) << form.RichEdit1.Lines().back().text;
        int questions = 0;
        for (const std::string& text : platform.MessageTexts()) questions += text == "There are no lights. Continue?";
        EXPECT_EQ(questions, 1);
        EXPECT_EQ(form.Lights.LightCount(), 2);
        EXPECT_EQ(form.Edit19.Text(), "45");
        bool toldFraming = false;
        for (const auto& line : form.RichEdit1.Lines()) {
            toldFraming = toldFraming || line.text.starts_with("camera framed on the model, at <" + form.Edit15.Text());
        }
        EXPECT_TRUE(toldFraming);
        const std::string windowStem = forWindow.substr(0, forWindow.size() - 4);
        const std::string cliStem = forCli.substr(0, forCli.size() - 4);
        for (const char* suffix : kSuffixes) {
            EXPECT_EQ(test::ReadFile(windowStem + suffix), test::ReadFile(cliStem + suffix)) << suffix;
        }
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

TEST(CliFormParityTest, WithNothingSetTheWindowPlacesTheSceneAsTheCommandLine) {
    ExpectThePlacedSceneOfTheCommandLine(ModelsOf({KESTRIN_SAMPLES, test::CorpusPath("")}));
}

TEST(CliFormParityTest, WithNothingSetTheWindowPlacesRealWorldScenesAsTheCommandLine) {
    KESTRIN_REQUIRE_REALWORLD();
    ExpectThePlacedSceneOfTheCommandLine(ModelsOf({test::RealWorldPath("")}));
}

TEST(CliFormParityTest, SameFilesAsTheWindow) {
    // clang-format off
    ExpectSameFilesAsTheWindow({
        {std::string(KESTRIN_SAMPLES) + "/figure.obj", {"figure.mtl"}},
        {test::CorpusPath("mixed_ends/mixed.obj"), {"mixed.mtl"}},
        {test::CorpusPath("negative/negative.obj"), {}},
    });
    // clang-format on
}

TEST(CliFormParityTest, SameFilesAsTheWindowForRealWorldFiles) {
    KESTRIN_REQUIRE_REALWORLD();
    // clang-format off
    ExpectSameFilesAsTheWindow({
        {test::RealWorldPath("spider/spider.obj"), {"spider.mtl"}},
        {test::RealWorldPath("neverball-post/post.obj"), {}},
    });
    // clang-format on
}

// Every Camera and Geometry box: the window starts it as the command line does, and a number typed
// into it alone reaches the same field, and only that one, as its option given alone.
TEST(CliFormParityTest, EachCameraAndGeometryBoxSetsTheFieldItsOptionSets) {
    std::vector<const SettingField*> fields;
    for (const SettingField& field : kCameraFields) fields.push_back(&field);
    for (const SettingField& field : kGeometryFields) fields.push_back(&field);
    const ExportSettings defaults = cli::ParseCommandLine({"m.obj"}).options.settings;
    for (const SettingField* field : fields) {
        SCOPED_TRACE(std::string(field->box) + " " + std::string(field->option));
        ScriptedPlatform platform;
        TForm1 form(platform);
        EXPECT_EQ(BoxNumberText(form.SettingBox(*field).Text()), FieldText(defaults, *field));
        form.SettingBox(*field).SetText("7,25");  // as a decimal-comma user types it

        // A Geometry option takes its row of three, the others as they start.
        std::string value;
        for (const SettingField* other : fields) {
            if (other->option != field->option) continue;
            if (!value.empty()) value += ",";
            value += other == field ? std::string("7.25") : FieldText(defaults, *other);
        }
        const cli::ParseResult parsed = cli::ParseCommandLine({std::string(field->option), value, "m.obj"});
        ASSERT_EQ(parsed.error, "");
        ExportSettings given = parsed.options.settings;
        for (const auto& [box, text] : parsed.options.cameraTexts) given.Camera.*box = text;

        const ExportSettings typed = form.CurrentExportSettings();
        for (const SettingField* other : fields) {
            EXPECT_EQ(FieldText(typed, *other), other == field ? "7.25" : FieldText(defaults, *other)) << other->box;
            EXPECT_EQ(FieldText(given, *other), FieldText(typed, *other)) << other->box;
        }
    }
}

}  // namespace
}  // namespace kestrin
