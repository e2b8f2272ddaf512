// kestrin-cli reads Poser's compressed files: a .obz or .obj.gz model and a .pzz scene give the
// files the plain ones give; bad compressed data is an error that writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/cli_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

using test::CliRun;
using test::Gzip;
using test::RunCli;

std::string Sample(const std::string& name) { return std::string(KESTRIN_SAMPLES) + "/" + name; }

// Each name starts with the stem "figure", which figure.obz and figure.obj.gz must both yield. The
// order also matters: position i here labels entry i of the lists ConvertBeside returns.
const char* const kOutputs[] = {"figure.pov", "figure.inc", "figure_mat.inc", "figure.udo"};

// The sample figure in its own folder under modelName, with its library and image beside it and
// its scene under sceneName, each compressed when its name says so; converted there, beside it.
std::vector<std::string> ConvertBeside(const fs::path& folder, const std::string& modelName,
                                       const std::string& sceneName) {
    fs::create_directories(folder);
    const auto put = [&](const std::string& name, const std::string& sample) {
        const std::string text = test::ReadFile(Sample(sample));
        // Only the last ending counts: figure.obj and figure.pz3 stay plain, while figure.obj.gz
        // ends in .gz and is packed, as are .obz and .pzz.
        const bool compressed = !name.ends_with(".obj") && !name.ends_with(".pz3");
        test::WriteFile((folder / name).string(), compressed ? Gzip(text) : text);
    };
    put(modelName, "figure.obj");
    put(sceneName, "figure.pz3");
    // copy_file throws when the target exists, so every call needs a folder not used before.
    for (const char* companion : {"figure.mtl", "face.ppm"}) fs::copy_file(Sample(companion), folder / companion);
    const std::string scene = (folder / sceneName).string();
    // No -o is given, so the outputs are looked for beside the model. One scene supplies both
    // camera and lights, which puts a .pzz through both options.
    const CliRun run =
        RunCli({"--strict", "--camera-from", scene, "--lights-from", scene, (folder / modelName).string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> files;
    for (const char* name : kOutputs) {
        const fs::path file = folder / name;
        // A missing output still takes its slot, so later entries keep their index and the
        // comparison cannot run out of step.
        files.push_back(fs::exists(file) ? test::ReadFile(file.string()) : std::string("(missing ") + name + ")");
    }
    return files;
}

TEST(CliCompressedTest, CompressedModelAndSceneGiveThePlainFiles) {
    test::TempDir dir;
    const std::vector<std::string> plain = ConvertBeside(dir.Path() / "plain", "figure.obj", "figure.pz3");
    const struct {
        const char* model;
        const char* scene;
        // clang-format off
    } cases[] = {
        {"figure.obz", "figure.pzz"},
        {"figure.obj.gz", "figure.pz3"},
        {"figure.obj", "figure.pzz"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.scene);
        // Both names go into the folder name, as in "figure.obj-figure.pzz", so no case meets
        // another's files.
        const fs::path folder = dir.Path() / (std::string(c.model) + "-" + c.scene);
        const std::vector<std::string> files = ConvertBeside(folder, c.model, c.scene);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both whole files; the output
        // name is enough.
        for (std::size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(files[i] == plain[i]) << kOutputs[i];
    }
}

TEST(CliCompressedTest, BadCompressedDataIsAReadErrorThatWritesNothing) {
    test::TempDir dir;
    const std::string packedModel = Gzip(test::ReadFile(Sample("figure.obj")));
    const std::string packedScene = Gzip(test::ReadFile(Sample("figure.pz3")));
    const std::string cutModel = dir.File("cut.obz");
    const std::string cutScene = dir.File("cut.pzz");
    const std::string emptyModel = dir.File("empty.obj.gz");
    test::WriteFile(cutModel, packedModel.substr(0, packedModel.size() / 2));
    // The packed scene must be longer than 100 bytes, or substr would return it whole and nothing
    // would be cut.
    test::WriteFile(cutScene, packedScene.substr(0, 100));
    test::WriteFile(emptyModel, "");
    // The same integer division as the cut itself, so the expected offset is the number of bytes
    // kept: 1001 packed bytes would give 500.
    const std::string cutAt = std::to_string(packedModel.size() / 2);
    const std::string out = dir.File("out");
    // The scene rows use the plain sample model, leaving the cut scene as the only bad input.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
        // clang-format off
    } cases[] = {
        {{"-o", out, cutModel}, cutModel + ": the gzip-compressed data ends early at byte " + cutAt + ": the file is cut short"},
        {{"-o", out, emptyModel}, emptyModel + ": the file is empty: no gzip-compressed data"},
        {{"-o", out, "--camera-from", cutScene, Sample("figure.obj")}, cutScene + ": the gzip-compressed data ends early"},
        {{"-o", out, "--lights-from", cutScene, Sample("figure.obj")}, cutScene + ": the gzip-compressed data ends early"},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.message);
        const CliRun run = RunCli(row.arguments);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        // A substring search, so the scene rows can leave out the byte offset.
        EXPECT_NE(run.output.find(row.message), std::string::npos) << run.output;
        // The test never creates this folder, so it may be absent or empty after a failed run.
        EXPECT_TRUE(!fs::exists(out) || fs::is_empty(out)) << "something was written";
    }
    // Catches files left beside the inputs, which the check on the output folder would not see.
    EXPECT_EQ(test::FolderFiles(dir.Path()).size(), 3u) << "only the three inputs";
}

}  // namespace
}  // namespace kestrin
