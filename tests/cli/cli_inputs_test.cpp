// The run's inputs are never replaced by what it writes: --log and the four names against the
// model, its MTL file, the images found, the Poser scenes and each other, by any spelling or link.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/cli_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

using test::CliRun;
using test::RunCli;

constexpr const char* kObj = "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl skin\nf 1 2 3\n";
constexpr const char* kMtl = "newmtl skin\nKd 1 1 1\nmap_Kd skin.png\n";
constexpr const char* kImage = "\x89PNG\r\n\x1a\n not really the rest of a picture";
constexpr const char* kScene = "camera MAIN_CAMERA\n{\n}\nlight 1\n{\nlightOn 1\n}\n";

// A model with its library, its image and a Poser scene, and other names for them.
struct Inputs {
    test::TempDir dir;
    Inputs() {
        test::WriteFile(dir.File("m.obj"), kObj);
        test::WriteFile(dir.File("m.mtl"), kMtl);
        test::WriteFile(dir.File("skin.png"), kImage);
        test::WriteFile(dir.File("scene.pz3"), kScene);
        fs::create_symlink("m.mtl", dir.File("link.mtl"));
        fs::create_hard_link(dir.File("skin.png"), dir.File("hard.png"));
        fs::create_symlink("m.obj", dir.File("link.obj"));
    }
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.Path())) names.insert(entry.path().filename().string());
        return names;
    }
    void ExpectUnchanged() const {
        EXPECT_EQ(test::ReadFile(dir.File("m.obj")), kObj);
        EXPECT_EQ(test::ReadFile(dir.File("m.mtl")), kMtl);
        EXPECT_EQ(test::ReadFile(dir.File("skin.png")), kImage);
        EXPECT_EQ(test::ReadFile(dir.File("scene.pz3")), kScene);
    }
};

TEST(CliInputsTest, ALogThatIsAnInputOrAnOutputIsRefusedAndTheFileKept) {
    Inputs in;
    const std::string out = in.dir.File("out");
    fs::create_directories(out);
    test::WriteFile(in.dir.File("out/m.udo"), "an earlier UDO file");
    const std::string model = in.dir.File("m.obj");
    const struct {
        std::vector<std::string> arguments;
        std::string file;  // the one the log names, which must stay as it was
        std::string says;
        // clang-format off
    } cases[] = {
        {{"--log", in.dir.File("m.mtl")}, "m.mtl", "the MTL file of " + model},
        {{"--log", in.dir.File("link.mtl")}, "m.mtl", "the MTL file of " + model},
        {{"--log", in.dir.File("./sub/../m.mtl")}, "m.mtl", "the MTL file of " + model},
        {{"--log", in.dir.File("skin.png")}, "skin.png", "an image the materials of " + model + " name"},
        {{"--log", in.dir.File("hard.png")}, "skin.png", "an image the materials of " + model + " name"},
        {{"--camera-from", in.dir.File("scene.pz3"), "--log", in.dir.File("scene.pz3")}, "scene.pz3",
         "the scene of --camera-from"},
        {{"--lights-from", in.dir.File("scene.pz3"), "--log", in.dir.File("./scene.pz3")}, "scene.pz3",
         "the scene of --lights-from"},
        {{"--log", in.dir.File("link.obj")}, "m.obj", "a model of this run"},
        {{"--log", in.dir.File("out/m.udo")}, "out/m.udo", "an output of " + model},
        {{"--render", "--log", in.dir.File("out/m.png")}, "", "the picture --render makes of " + model},
    };
    // clang-format on
    fs::create_directories(in.dir.File("sub"));
    const std::set<std::string> before = in.Names();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[c.arguments.size() - 1]);
        std::vector<std::string> arguments = {"--force", "-o", out};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.push_back(model);
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("--log " + c.arguments.back() + " is also "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.says + ": the log would replace it"), std::string::npos) << run.output;
        in.ExpectUnchanged();
        EXPECT_EQ(test::ReadFile(in.dir.File("out/m.udo")), "an earlier UDO file");
        EXPECT_FALSE(fs::exists(in.dir.File("out/m.pov"))) << "a refused model wrote its files";
        EXPECT_FALSE(fs::exists(in.dir.File("out/m.png")));
        EXPECT_EQ(in.Names(), before) << "a temporary of the log stayed";
        EXPECT_EQ(fs::is_symlink(in.dir.File("link.mtl")), true);
    }
}

// The MTL file of the second model is known only once it is read, after the first model has
// logged: the log is put in place at the end, so that file is still whole when it turns out to
// be an input.
TEST(CliInputsTest, ALogThatALaterModelReadsIsNeverWritten) {
    Inputs in;
    const std::string later = in.dir.File("later.obj");
    test::WriteFile(later, "mtllib old.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    test::WriteFile(in.dir.File("old.mtl"), "# a library\n");
    const CliRun run =
        RunCli({"-j", "1", "-o", in.dir.File("out"), "--log", in.dir.File("old.mtl"), in.dir.File("m.obj"), later});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("the MTL file of " + later), std::string::npos) << run.output;
    EXPECT_EQ(test::ReadFile(in.dir.File("old.mtl")), "# a library\n");
    EXPECT_TRUE(fs::exists(in.dir.File("out/m.pov"))) << "the first model is converted";
    EXPECT_FALSE(fs::exists(in.dir.File("out/later.pov")));
    in.ExpectUnchanged();
}

// A model refused before it is read (here: an output is a link already there) never tells its MTL
// file: the log then replaces no file but an earlier log.
TEST(CliInputsTest, ALogIsNotWrittenOverAFileThatAnUnreadModelMayRead) {
    Inputs in;
    fs::create_directories(in.dir.File("out"));
    test::WriteFile(in.dir.File("out/earlier.udo"), "an earlier UDO file");
    fs::create_symlink("earlier.udo", in.dir.File("out/m.udo"));
    test::WriteFile(in.dir.File("earlier.log"), "---------------------------------------- \nOpening object file\n");
    const struct {
        const char* log;
        int exitCode;
        bool replaced;
    } cases[] = {{"m.mtl", 3, false}, {"skin.png", 3, false}, {"earlier.log", 3, true}, {"new.log", 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        const std::string log = in.dir.File(c.log);
        const std::string before = fs::exists(log) ? test::ReadFile(log) : "";
        const CliRun run = RunCli({"-o", in.dir.File("out"), "--log", log, in.dir.File("m.obj")});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find("already exists"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("is not written") != std::string::npos, !c.replaced) << run.output;
        EXPECT_EQ(fs::exists(log), c.replaced || !before.empty());
        if (!c.replaced) {
            EXPECT_EQ(test::ReadFile(log), before);
        }
        in.ExpectUnchanged();
    }
}

// The four names are checked against the same inputs: none replaces a Poser scene read or an
// image a material names, even with --force.
TEST(CliInputsTest, AnOutputThatIsASceneOrAnImageIsRefused) {
    Inputs in;
    const std::string model = in.dir.File("m.obj");
    const struct {
        std::vector<std::string> arguments;
        std::string says;
        // clang-format off
    } cases[] = {
        {{"--pov", in.dir.File("scene.pz3"), "--camera-from", in.dir.File("scene.pz3")},
         "the scene file would overwrite the Poser scene " + in.dir.File("scene.pz3")},
        {{"--udo", in.dir.File("./scene.pz3"), "--lights-from", in.dir.File("scene.pz3")},
         "the UDO file would overwrite the Poser scene"},
        {{"--mat", in.dir.File("hard.png")}, "the material include file would overwrite the image"},
        {{"--inc", in.dir.File("skin.png")}, "the geometry include file would overwrite the image"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        std::vector<std::string> arguments = {"--force"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.push_back(model);
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        in.ExpectUnchanged();
        EXPECT_FALSE(fs::exists(in.dir.File("m.pov")));
    }
}

TEST(CliInputsTest, AGoodLogReplacesAnEarlierOneWhenTheRunEnds) {
    Inputs in;
    test::WriteFile(in.dir.File("run.log"), "the log of an earlier run\n");
    const CliRun run = RunCli({"-q", "-o", in.dir.File("out"), "--log", in.dir.File("run.log"), in.dir.File("m.obj")});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string log = test::ReadFile(in.dir.File("run.log"));
    EXPECT_EQ(log.find("earlier run"), std::string::npos) << log;
    EXPECT_NE(log.find("Done. Thanks for using Kestrin."), std::string::npos) << log;
}

}  // namespace
}  // namespace kestrin
