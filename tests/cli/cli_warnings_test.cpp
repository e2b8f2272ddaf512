// Problems that will stop or spoil the render are told on standard error without -v, and --strict
// fails the model on them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/cli_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

using test::CliRun;
using test::RunCli;

// Case-sensitive. Matching fragments lets an expected text leave out the path of the temporary
// folder, as the crowd case does in front of crowd.pz3.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A Poser scene of count lights, all on but the one numbered off.
std::string CrowdScene(int count, int off) {
    std::string scene = "{\nversion\n{\nnumber 4\n}\n";
    for (int i = 1; i <= count; ++i) {
        const std::string number = std::to_string(i);
        scene +=
            "light LIGHT_" + number + "\n{\nname Light " + number + "\nlightOn " + (i == off ? "0" : "1") + "\n}\n";
    }
    return scene + "}\n";
}

// --strict fails what leaves the files short, and names it; dropped faces and an image the render
// finds in its library leave the picture as it should be.
TEST(CliWarnings, EachProblemIsToldWithoutVerboseAndStrictFailsWhatSpoilsTheFiles) {
    const struct {
        const char* name;
        const char* obj;
        const char* mtl;  // nullptr: no library beside the model
        std::vector<std::string> expected;
        const char* strictCause;      // nullptr: --strict lets the model pass
        std::string lights = {};      // a Poser scene for --lights-from; empty: none
        const char* image = nullptr;  // an image file made below the model's folder
        // clang-format off
    } cases[] = {
        {"clean", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n", "newmtl a\nKd 1 0 0\n", {}, nullptr},
        {"nomtl", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", nullptr,
         {"nomtl.obj: 1 warning:", "warning: no MTL file (no mtllib line, no ", "the materials get default colours"},
         "1 material library missing"},
        {"unfound", "mtllib elsewhere.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", nullptr,
         {"unfound.obj: 1 warning:", "warning: the material library \"elsewhere.mtl\" was not found; tried "},
         "1 material library missing"},
        {"dropped", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 2 0 0\nusemtl a\nf 1 2 3\nf 1 2\nf 1 2 4\nf 2 4 1\n",
         "newmtl a\nKd 1 0 0\n",
         {"dropped.obj: 2 warnings:", "warning: 1 face dropped: fewer than three corners",
          "warning: 2 faces dropped: no area (POV-Ray drops such triangles)"}, nullptr},
        {"empty", "mtllib m.mtl\nv 0 0 0\n", "newmtl a\nKd 1 0 0\n",
         {"empty.obj: 1 warning:", "warning: the model has no faces"}, "nothing to render"},
        {"alldropped", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 2 0 0\nusemtl a\nf 1 2\nf 1 2 3\n", "newmtl a\nKd 1 0 0\n",
         {"alldropped.obj: 3 warnings:", "warning: 1 face dropped: fewer than three corners",
          "warning: 1 face dropped: no area", "warning: no face of the model is left after dropping: the picture shows nothing of it"}, "nothing to render"},
        {"texture", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nusemtl a\nf 1/1 2/1 3/1\n",
         "newmtl a\nKd 1 1 1\nmap_Kd skin.png\nnewmtl b\nmap_Kd C:\\Poser\\hair.png\n",
         {"texture.obj: 1 warning:", "warning: 2 images missing: skin.png, hair.png (", "; give their folder with --texture-path"},
         "2 images missing"},
        {"library", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nusemtl a\nf 1/1 2/1 3/1\n",
         "newmtl a\nKd 1 1 1\nmap_Kd :Runtime:textures:Vicky:skin.png\n",
         // Named by its path from the scene's folder: POV-Ray finds it however it is run.
         {}, nullptr, {}, "Runtime/textures/Vicky/skin.png"},
        {"psd", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nusemtl a\nf 1/1 2/1 3/1\n",
         "newmtl a\nKd 1 1 1\nmap_Kd skin.psd\n",
         {"psd.obj: 1 warning:", "warning: POV-Ray 3.7 has no reader for psd images: skin.psd; the material is written "
                                 "without this map"}, "1 map left out"},
        // Light 103 is off: four lights that are on come after the 100th.
        {"crowd", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n", "newmtl a\nKd 1 0 0\n",
         {"crowd.obj: 1 warning:", "warning: 4 lights that are on in ", "crowd.pz3 come after the 100th and are left out"},
         "1 light left out", CrowdScene(105, 103)},
        {"a hundred lights", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n", "newmtl a\nKd 1 0 0\n",
         {}, nullptr, CrowdScene(101, 101)},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string obj = dir.File(std::string(c.name) + ".obj");
        test::WriteFile(obj, c.obj);
        if (c.mtl != nullptr) test::WriteFile(dir.File("m.mtl"), c.mtl);
        if (c.image != nullptr) {
            std::filesystem::create_directories(std::filesystem::path(dir.File(c.image)).parent_path());
            test::WriteFile(dir.File(c.image), test::ImageBytes("not a real picture"));
        }
        std::vector<std::string> lights;
        if (!c.lights.empty()) {
            test::WriteFile(dir.File("crowd.pz3"), c.lights);
            lights = {"--lights-from", dir.File("crowd.pz3")};
        }
        auto run = [&](std::vector<std::string> arguments) {
            arguments.insert(arguments.end() - 1, lights.begin(), lights.end());
            return RunCli(arguments);
        };
        const CliRun plain = run({obj});
        EXPECT_EQ(plain.exitCode, 0) << plain.output;
        for (const std::string& part : c.expected) EXPECT_TRUE(Contains(plain.output, part)) << plain.output;
        if (c.expected.empty()) {
            EXPECT_FALSE(Contains(plain.output, "warning")) << plain.output;
        }
        const CliRun quiet = run({"-q", "--force", obj});
        EXPECT_FALSE(Contains(quiet.output, "warning:")) << quiet.output;

        const CliRun strict = run({"--strict", "--force", "--render", "16x12", obj});
        if (c.strictCause == nullptr) {
            // --strict changes nothing (a render may still fail without POV-Ray, or on a false image).
            EXPECT_NE(strict.exitCode, 5) << strict.output;
            EXPECT_FALSE(Contains(strict.output, "failed by --strict")) << strict.output;
        } else {
            EXPECT_EQ(strict.exitCode, 5) << strict.output;
            EXPECT_TRUE(Contains(strict.output, std::string("failed by --strict: ") + c.strictCause +
                                                    " (not rendered; the files are written)"))
                << strict.output;
            EXPECT_FALSE(std::filesystem::exists(dir.File(std::string(c.name) + ".png")));
        }
    }
}

TEST(CliWarnings, StrictExitCodeIsTheHighestOfABatch) {
    test::TempDir dir;
    test::WriteFile(dir.File("good.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    test::WriteFile(dir.File("good.mtl"), "newmtl default\nKd 1 1 1\n");
    test::WriteFile(dir.File("bad.obj"), "v 0 0 0\n");
    test::WriteFile(dir.File("bad.mtl"), "newmtl default\nKd 1 1 1\n");
    // The good model has a face and a library of its own base name, so it gets no warning; the bad
    // one has no faces. The batch must return the 5 of the bad model, not the 0 of the good one.
    const CliRun run = RunCli({"--strict", dir.File("good.obj"), dir.File("bad.obj")});
    EXPECT_EQ(run.exitCode, 5) << run.output;
    EXPECT_FALSE(Contains(run.output, "good.obj: 1 warning")) << run.output;
    EXPECT_TRUE(Contains(run.output, "bad.obj: 1 warning:")) << run.output;
}

}  // namespace
}  // namespace kestrin
