// The window reads Poser's compressed files as the plain ones: a .obz or .obj.gz model and a .pzz
// scene for the camera and the lights give the same four files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "form/scripted_platform.h"
#include "form/tform1.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using test::Gzip;
using test::ReadFile;
using test::TestDataPath;
using test::WriteFile;

const char* const kSuffixes[] = {".pov", ".inc", "_mat.inc", ".udo"};

struct Inputs {
    std::string model;  // the names in the folder, each written plain or compressed
    std::string camera;
    std::string lights;
    // Applies to the model and both scenes; the material library and the texture are written plain
    // in either case.
    bool compressed;
};

// Load, the camera and lights imported, Finish; returns the folder's files.
std::map<std::string, std::string> ConvertInWindow(const fs::path& folder, const Inputs& inputs) {
    fs::create_directories(folder / "maps");
    // The content comes from the fixture and the name from the inputs, so runs under different
    // names still convert the same data.
    const auto put = [&](const std::string& name, const std::string& fixture) {
        const std::string text = ReadFile(TestDataPath("form/" + fixture));
        WriteFile((folder / name).string(), inputs.compressed ? Gzip(text) : text);
    };
    put(inputs.model, "small.obj");
    put(inputs.camera, "camera.pz3");
    put(inputs.lights, "lights.pz3");
    WriteFile((folder / "small.mtl").string(), ReadFile(TestDataPath("form/small.mtl")));
    WriteFile((folder / "maps/cloth.png").string(), "not read: the export only looks for it");

    ScriptedPlatform platform;
    // A new platform and form for each conversion, so no camera, light or name carries over from
    // the run before.
    TForm1 form(platform);
    platform.openAnswers.push_back((folder / inputs.model).string());
    form.BitBtn3.Click();
    EXPECT_EQ(form.State(), WorkflowState::Ready);
    platform.openAnswers.push_back((folder / inputs.camera).string());
    form.BitBtn4.Click();
    platform.openAnswers.push_back((folder / inputs.lights).string());
    form.BitBtn7.Click();
    // Lights must be there before "Finish", as no answer is queued for a question about a scene
    // without them.
    EXPECT_GT(form.Lights.LightCount(), 0);
    form.BitBtn2.Click();
    EXPECT_EQ(form.State(), WorkflowState::Ready);
    for (const ScriptedPlatform::MessageCall& message : platform.messages) {
        // Other kinds of message may appear; just an error fails the run.
        EXPECT_NE(message.kind, MessageKind::Error) << message.text;
    }
    std::map<std::string, std::string> outputs;
    for (const char* suffix : kSuffixes) {
        // The base name is "small" for small.obj, small.obz and small.obj.gz alike, so both parts
        // of .obj.gz have to be dropped.
        const fs::path file = folder / (std::string("small") + suffix);
        // A lost output is recorded as a marker instead of stopping here, so the comparison shows
        // which file is absent.
        outputs[file.filename().string()] = fs::exists(file) ? ReadFile(file.string()) : "(missing)";
    }
    return outputs;
}

TEST(FormCompressedTest, CompressedModelAndScenesGiveThePlainFiles) {
    test::TempDir dir;
    const auto plain = ConvertInWindow(dir.Path() / "plain", {"small.obj", "camera.pz3", "lights.pz3", false});
    // Without this check, runs that all wrote nothing would hold equal markers and pass as the
    // same.
    for (const auto& [name, bytes] : plain) ASSERT_NE(bytes, "(missing)") << name;
    // clang-format off
    const Inputs compressed[] = {
        {"small.obz", "camera.pzz", "lights.pzz", true},
        {"small.obj.gz", "camera.pz3", "lights.pz3", true},
    };
    // clang-format on
    for (const Inputs& inputs : compressed) {
        SCOPED_TRACE(inputs.model);
        // Each run gets its own folder, named after its model. The maps are keyed by bare file
        // name, so they can be equal although the folders differ. The second case packs scenes
        // under the plain name .pz3, so compression has to be recognised from the content, not the
        // extension.
        EXPECT_EQ(ConvertInWindow(dir.Path() / inputs.model, inputs), plain);
    }
}

TEST(FormCompressedTest, ACorruptModelIsAnErrorAndWritesNothing) {
    test::TempDir dir;
    const std::string packed = Gzip(ReadFile(TestDataPath("form/small.obj")));
    const std::string path = dir.File("small.obz");
    // A gzip file ends with 8 bytes of checksum and length. Cutting 3 leaves the packed data whole
    // but that ending incomplete, so a reader that stopped at the end of the data would miss the
    // damage.
    WriteFile(path, packed.substr(0, packed.size() - 3));
    ScriptedPlatform platform;
    TForm1 form(platform);
    platform.openAnswers.push_back(path);
    form.BitBtn3.Click();
    EXPECT_EQ(form.State(), WorkflowState::Idle);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].kind, MessageKind::Error);
    EXPECT_NE(platform.messages[0].text.find(path + ": the gzip-compressed data ends early"), std::string::npos)
        << platform.messages[0].text;
    // Counts the files in the folder, so an output under an unexpected name would be noticed too.
    EXPECT_EQ(test::FolderFiles(dir.Path()).size(), 1u) << "only the model itself";
}

}  // namespace
}  // namespace kestrin
