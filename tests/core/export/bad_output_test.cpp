// Outputs that cannot be written, and names from input files that land inside POV-Ray strings.
// Each refusal names the file and the reason, writes nothing and keeps the model for another try.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/export/export_driver.h"
#include "core/import/obj_reader.h"
#include "core/render/povray_runner.h"
#include "core/text/kestrin_error.h"
#include "support/expect_error.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

constexpr const char* kObj = "mtllib man.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl skin\nf 1 2 3\n";
constexpr const char* kMtl = "newmtl skin\nKd 0.8 0.6 0.5\n";

// A loaded model with its output names in one folder, as the window sets them.
struct Conversion {
    Conversion() {
        names = test::OutputNamesIn(dir.Path(), "man");
        test::WriteFile(names.obj, kObj);
        test::WriteFile(dir.File("man.mtl"), kMtl);
        LoadObjFile(names.obj, model, log);
    }

    // Every path below the folder with the contents of the files.
    std::map<std::string, std::string> Listing() const {
        std::map<std::string, std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
            entries[entry.path().string()] = entry.is_regular_file() ? test::ReadFile(entry.path().string()) : "";
        }
        return entries;
    }

    test::TempDir dir;
    OutputFileNames names;
    SceneModel model;
    MemoryLog log;
};

TEST(BadOutput, RefusedOutputsNameTheFileAndWriteNothing) {
    struct Case {
        const char* name;
        std::function<void(Conversion&)> change;
        // The names the error must hold; "@" is replaced by the folder of the conversion.
        std::vector<std::string> named;
        ErrorKind kind = ErrorKind::Write;  // refused names are usage errors
    };
    // clang-format off
    const Case cases[] = {
        {"folder that does not exist", [](Conversion& c) { c.names.pov = c.dir.File("missing/man.pov"); },
         {"@/missing/man.pov"}},
        // CI runs as root, so permission bits stop nothing; a plain file in the path does.
        {"folder that cannot be created",
         [](Conversion& c) {
             test::WriteFile(c.dir.File("plain.txt"), "not a folder");
             c.names.geometryInclude = c.dir.File("plain.txt/man.inc");
         },
         {"@/plain.txt/man.inc"}},
        {"a folder as the output", [](Conversion& c) { c.names.udo = c.dir.Path().string(); }, {"@"}},
        {"full disk", [](Conversion& c) { c.names.udo = "/dev/full"; }, {"/dev/full"}},
        {"two outputs with the same name", [](Conversion& c) { c.names.udo = c.names.pov; }, {"@/man.pov"},
         ErrorKind::Usage},
        {"the same file spelled two ways", [](Conversion& c) { c.names.udo = c.dir.File("./man.inc"); },
         {"@/man.inc", "@/./man.inc"}, ErrorKind::Usage},
        {"an output that is the OBJ input", [](Conversion& c) { c.names.geometryInclude = c.names.obj; },
         {"@/man.obj"}, ErrorKind::Usage},
        {"an output that is the MTL input", [](Conversion& c) { c.names.materialInclude = c.dir.File("man.mtl"); },
         {"@/man.mtl"}, ErrorKind::Usage},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Conversion conversion;
        c.change(conversion);
        const std::map<std::string, std::string> before = conversion.Listing();
        const std::vector<Vec3f> vertices = conversion.model.VertexList;
        const KestrinError error = test::ExpectError(
            c.kind, [&] { WriteOutputFiles(conversion.names, conversion.model, {}, {}, conversion.log); });
        const std::string text = error.what();
        for (std::string name : c.named) {
            if (name[0] == '@') name.replace(0, 1, conversion.dir.Path().string());
            EXPECT_NE(text.find(name), std::string::npos) << text << "\nshould name " << name;
        }
        EXPECT_EQ(conversion.Listing(), before) << "something was written or removed";
        EXPECT_EQ(test::ReadFile(conversion.names.obj), kObj);
        EXPECT_EQ(conversion.model.VertexList, vertices) << "the model must stay for another try";
    }
}

// Renders the scene of a conversion at a tiny size from its folder, as a user does.
void ExpectPovrayRenders(const Conversion& conversion) {
    KESTRIN_REQUIRE_POVRAY(povray);
    const std::string scene = fs::path(conversion.names.pov).filename().string();
    const test::PovrayRun result =
        test::RunPovrayIn(conversion.dir.Path().string(), {"+I" + scene, "+Orender.png", "+FN", "+W32", "+H24", "-D"});
    EXPECT_EQ(result.exitCode, 0) << PovrayErrorSummary(result.output) << "\n" << result.output;
}

// A model with nothing to write still gives files POV-Ray parses: an empty OBJ is an empty model.
TEST(BadOutput, EmptyModelWritesFilesPovrayParses) {
    Conversion conversion;
    test::WriteFile(conversion.names.obj, "");
    fs::remove(conversion.dir.File("man.mtl"));
    LoadObjFile(conversion.names.obj, conversion.model, conversion.log);
    ASSERT_TRUE(conversion.model.FaceList.empty());
    WriteOutputFiles(conversion.names, conversion.model, {}, {}, conversion.log);
    EXPECT_NE(test::ReadFile(conversion.names.geometryInclude).find("union {}"), std::string::npos);
    ExpectPovrayRenders(conversion);
}

// Texture and bump names come from the MTL file and the Materials page and go into POV-Ray strings:
// a quote or a folder separator must not end the string early or leave the include unparsable.
TEST(BadOutput, ImageNamesCannotBreakOutOfTheirStrings) {
    struct Case {
        const char* name;
        std::string textureFile;  // as the MTL file or the Materials page gives it
        std::string bumpFile;
        std::string imageOnDisk;  // what POV-Ray must then find beside the scene ("" for none)
        std::string bumpOnDisk;
    };
    // clang-format off
    const Case cases[] = {
        {"double quotes", "C:\\maps\\my \"best\" skin.ppm", "say\"cheese\".ppm", "my \"best\" skin.ppm",
         "say\"cheese\".ppm"},
        {"a quote that would close the string", "x\" #declare Hack = 1; \"y.ppm", "bump\".ppm",
         "x\" #declare Hack = 1; \"y.ppm", "bump\".ppm"},
        {"backslashes are folders", "C:\\maps\\\\deep\\\"skin.ppm", "D:\\b\\\\.ppm", "\"skin.ppm", ""},
        {"shell characters stay plain text", "$(touch pwned) `id`; skin.ppm", "a|b&c.ppm",
         "$(touch pwned) `id`; skin.ppm", "a|b&c.ppm"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Conversion conversion;
        MaterialRecord& skin = conversion.model.MaterialList.at(0);
        skin.HasTexture = 1;
        skin.TextureFile = c.textureFile;
        skin.TextureType = "ppm";
        skin.HasBump = 1;
        skin.BumpFile = c.bumpFile;
        skin.BumpType = "ppm";
        if (!c.imageOnDisk.empty()) test::WriteTinyPpm(conversion.dir.File(c.imageOnDisk));
        if (!c.bumpOnDisk.empty()) test::WriteTinyPpm(conversion.dir.File(c.bumpOnDisk));
        WriteOutputFiles(conversion.names, conversion.model, {}, {}, conversion.log);
        ExpectPovrayRenders(conversion);
        EXPECT_FALSE(fs::exists(conversion.dir.File("pwned")));
    }
}

}  // namespace
}  // namespace kestrin
