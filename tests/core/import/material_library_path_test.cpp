// Which file a mtllib line means: names with blanks, Windows and Poser paths, and the warning when
// none of them is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/import/material_library_path.h"
#include "obj_test_helpers.h"

namespace kestrin::test {
namespace {

// Checks how the name on a mtllib line is turned into a library file beside the OBJ, and what is
// logged when nothing fits. Most tests write a small OBJ into a temporary folder and run
// LoadObjFile, then look at the model's library path, its materials and the log; the last one
// calls FindMaterialLibrary directly. Names are tried as written and with forward slashes, and
// finally by their last part in the OBJ's own folder.
TEST(MaterialLibraryPath, MtllibLineFindsTheLibrary) {
    struct Case {
        const char* line;
        const char* file;   // written under the OBJ's folder; nullptr: nothing is written
        const char* found;  // relative to the OBJ's folder; "" when none
    };
    // clang-format off
    const Case cases[] = {
        {"mtllib Figure 1.mtl", "Figure 1.mtl", "Figure 1.mtl"},
        {"mtllib  Figure 1.mtl  ", "Figure 1.mtl", "Figure 1.mtl"},
        {"mtllib fig.mtl extra.mtl", "fig.mtl", "fig.mtl"},
        {"mtllib sub\\fig.mtl", "sub/fig.mtl", "sub/fig.mtl"},
        {"mtllib C:\\Poser\\Runtime\\Geometries\\fig.mtl", "fig.mtl", "fig.mtl"},
        {"mtllib :Runtime:Geometries:fig.mtl", "fig.mtl", "fig.mtl"},
        {"mtllib C:\\Program Files\\Poser\\Figure 1.mtl", "Figure 1.mtl", "Figure 1.mtl"},
        {"mtllib /no/such/folder/fig.mtl", "fig.mtl", "fig.mtl"},
        {"mtllib sub\\fig.mtl", "fig.mtl", "fig.mtl"},
        {"mtllib Figure 1.mtl", nullptr, ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TempDir dir;
        const std::string objPath = dir.File("figure.obj");
        WriteFile(objPath, std::string(c.line) + "\nusemtl skin\n");
        if (c.file) {
            // A row such as sub/fig.mtl needs its folder first; for a bare name the parent is the
            // temporary folder, which already exists.
            std::filesystem::create_directories((dir.Path() / c.file).parent_path());
            WriteFile(dir.File(c.file), "newmtl skin\nKd 1 0 0\n");
        }
        SceneModel model;
        MemoryLog log;
        LoadObjFile(objPath, model, log);
        const std::string expected = *c.found ? dir.File(c.found) : "";
        EXPECT_EQ(model.MaterialLibraryFile, expected);
        // usemtl creates the material even when no library was found, so the count is 1 in both
        // outcomes.
        ASSERT_EQ(model.MaterialList.size(), 1u);
        // Red can come only from the library. The grey 0.5 is the default and shows that no block
        // was read.
        EXPECT_EQ(model.MaterialList[0].Diffuse, *c.found ? (Rgb{1, 0, 0}) : (Rgb{0.5f, 0.5f, 0.5f}));
    }
}

TEST(MaterialLibraryPath, MissingLibraryWarnsWithEveryPathTried) {
    TempDir dir;
    const std::string objPath = dir.File("figure.obj");
    WriteFile(objPath, "mtllib C:\\Poser\\Figure 1.mtl\nusemtl skin\n");
    SceneModel model;
    MemoryLog log;
    LoadObjFile(objPath, model, log);
    std::vector<LoggedLine> warnings;
    for (const LoggedLine& line : log.Lines()) {
        // rfind with position 0 tests the start of the text alone, so a prefix further along the
        // line does not count.
        if (line.text.rfind(kWarningPrefix, 0) == 0) warnings.push_back(line);
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].color, kInstructionRed);
    // The order of the paths is part of the contract: the first word before the whole name, each
    // as written and then with slashes, and last the bare file names Figure and Figure 1.mtl.
    const std::string expected = std::string(kWarningPrefix) +
                                 "the material library \"C:\\Poser\\Figure 1.mtl\" was not found; tried " +
                                 dir.File("C:\\Poser\\Figure") + ", " + dir.File("C:/Poser/Figure") + ", " +
                                 dir.File("C:\\Poser\\Figure 1.mtl") + ", " + dir.File("C:/Poser/Figure 1.mtl") + ", " +
                                 dir.File("Figure") + ", " + dir.File("Figure 1.mtl");
    EXPECT_EQ(warnings[0].text, expected);
    EXPECT_TRUE(log.HasLineIgnoringCase("Warnig! No material file found. "));
}

TEST(MaterialLibraryPath, NoMtllibLineAndNoLibraryIsNoWarning) {
    TempDir dir;
    const std::string objPath = dir.File("figure.obj");
    WriteFile(objPath, "usemtl skin\n");
    SceneModel model;
    MemoryLog log;
    LoadObjFile(objPath, model, log);
    // The default library name was a guess, not a request by the file, so its absence must not be
    // reported with the warning prefix.
    for (const LoggedLine& line : log.Lines()) EXPECT_NE(line.text.rfind(kWarningPrefix, 0), 0u) << line.text;
}

// A first word that is a folder does not hide the file the whole line names.
TEST(MaterialLibraryPath, FolderOfTheFirstWordGivesWayToTheWholeName) {
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "Figure");
    WriteFile(dir.File("Figure 1.mtl"), "newmtl skin\n");
    // The first word, Figure, does exist, so a mere existence test would stop at the folder. The
    // search has to ask for a file.
    EXPECT_EQ(FindMaterialLibrary(dir.File("figure.obj"), "Figure 1.mtl").path, dir.File("Figure 1.mtl"));
}

}  // namespace
}  // namespace kestrin::test
