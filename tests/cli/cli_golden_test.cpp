// The four files of a few whole conversions, byte for byte against files kept in tests/data/golden.
// KESTRIN_UPDATE_GOLDEN=1 rewrites those files from this build, for review in a diff;
// KESTRIN_KEEP_OUTPUT=1 keeps the output of a failing case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/cli_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

struct GoldenCase {
    const char* name;   // folder below tests/data/golden
    const char* model;  // below tests/data
    std::vector<std::string> options;
};

// clang-format off
const GoldenCase kCases[] = {
    {"mixed_camera_spot",
     "corpus/mixed_ends/mixed.obj",
     {"--classic", "--camera-from", "form/side_camera.pz3", "--light", "spot"}},
    // Today's defaults: framed, studio lights, the 3.7 header, mesh2.
    {"mixed_defaults", "corpus/mixed_ends/mixed.obj", {}},
    {"mixed_mesh2_pov37_scene_lights",
     "corpus/mixed_ends/mixed.obj",
     {"--mesh2", "--pov37", "--lights-from", "form/lights.pz3", "--ground", "--sky", "--axis"}},
    {"cube_flat_bbox_transformed",
     "corpus/crlf_library_after_group/cube.obj",
     {"--no-mesh2", "--no-pov37", "--flat", "--bbox", "--scale", "2,1,0.5", "--translate", "1,0,0", "--orthographic", "--light",
      "parallel,rotation=30,r=0.5"}},
    // Map options, a transparency mask and the further MTL keys; --classic reads the options only.
    // Copied, so the material include names the images beside the scene wherever the checkout is.
    {"lash_card_defaults", "corpus/lash_card/lash_card.obj", {"--copy-textures"}},
    {"lash_card_classic", "corpus/lash_card/lash_card.obj", {"--classic", "--light", "spot"}},
    {"ngon_computed_normals_megapov", "corpus/ngon/ngon.obj", {"--compute-normals", "--megapov", "--light", "spot"}},
    {"negative_mirrored_mesh2", "corpus/negative/negative.obj", {"--mesh2", "--no-pov37", "--scale", "-1,1,1", "--light", "spot"}},
    // Every Camera box typed: the angle and the scale as numbers, the rest written as typed.
    {"mixed_typed_camera",
     "corpus/mixed_ends/mixed.obj",
     {"--aperture", "35", "--camera-scale", "80", "--camera-x", "2.5", "--camera-y", "-1", "--camera-z", "0.50",
      "--rotation", "30", "--elevation", "-12.5", "--roll", "5", "--translate", "0,0.25,0", "--light", "spot"}},
};
// clang-format on

bool Switch(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && std::string(value) == "1";
}

TEST(CliGoldenTest, FourFilesAsKept) {
    const bool update = Switch("KESTRIN_UPDATE_GOLDEN");
    for (const GoldenCase& c : kCases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        std::vector<std::string> arguments = {"-q", "-o", dir.Path().string()};
        for (std::string option : c.options) {
            if (option.ends_with(".pz3")) option = test::TestDataPath(option);
            arguments.push_back(option);
        }
        arguments.push_back(test::TestDataPath(c.model));
        const test::CliRun run = test::RunCli(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.output;

        const fs::path kept = fs::path(test::TestDataPath("golden")) / c.name;
        if (update) {
            fs::remove_all(kept);
            fs::create_directories(kept);
            for (const auto& entry : fs::directory_iterator(dir.Path()))
                fs::copy_file(entry.path(), kept / entry.path().filename());
            continue;
        }
        ASSERT_TRUE(fs::is_directory(kept)) << kept << " is missing: run with KESTRIN_UPDATE_GOLDEN=1";
        std::vector<std::string> written;
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            written.push_back(entry.path().filename().string());
        std::vector<std::string> expected;
        for (const auto& entry : fs::directory_iterator(kept)) expected.push_back(entry.path().filename().string());
        std::sort(written.begin(), written.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(written, expected);
        bool same = true;
        for (const std::string& file : expected) {
            const fs::path output = dir.Path() / file;
            if (!fs::exists(output)) continue;
            const bool equal = test::ReadFile(output.string()) == test::ReadFile((kept / file).string());
            EXPECT_TRUE(equal) << file << " differs from " << (kept / file);
            same = same && equal;
        }
        if (!same && Switch("KESTRIN_KEEP_OUTPUT")) {
            const fs::path keep = fs::temp_directory_path() / (std::string("kestrin-golden-") + c.name);
            fs::remove_all(keep);
            fs::copy(dir.Path(), keep);
            ADD_FAILURE() << "output kept in " << keep;
        }
    }
}

}  // namespace
}  // namespace kestrin
