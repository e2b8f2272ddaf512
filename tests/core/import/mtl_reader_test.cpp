// Materials from a library: one record per newmtl block, and how the library is found.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/import/mtl_reader.h"
#include "core/text/kestrin_error.h"
#include "obj_test_helpers.h"
#include "support/expect_error.h"

namespace kestrin::test {
namespace {

// The materials of a library named by a one-line OBJ file.
std::vector<MaterialRecord> MaterialsOf(const std::string& mtl) {
    LoadedObj loaded;
    LoadInline(loaded, "mtllib model.mtl\n", mtl);
    return loaded.model.MaterialList;
}

TEST(MtlReader, BlockSettingsAndDefaults) {
    const auto materials = MaterialsOf(
        "Kd 0 0 0\n"  // before the first block: belongs to nothing
        "newmtl skin\nKa 0.1 0.2 0.3\nKd  0.4   0.5 0.6\nKs 0.7\nKd 0.9 0.9 0.9\n"
        "newmtl plain\n");
    ASSERT_EQ(materials.size(), 2u);
    MaterialRecord skin = DefaultMaterial("skin");
    skin.Ambient = {0.1f, 0.2f, 0.3f};
    skin.Diffuse = {0.9f, 0.9f, 0.9f};  // the later line wins
    skin.Specular = {0.7f, 0, 0};
    EXPECT_EQ(materials[0], skin);
    EXPECT_EQ(materials[1], DefaultMaterial("plain"));
    const MaterialRecord& plain = materials[1];
    EXPECT_FLOAT_EQ(plain.Roughness, 0.05f);
    EXPECT_EQ(plain.Ambient, (Rgb{0, 0, 0}));
    EXPECT_EQ(plain.Diffuse, (Rgb{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(plain.Specular, (Rgb{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(plain.BumpSize, 0.5f);
    EXPECT_EQ(plain.Filter, 1.0f);
    EXPECT_EQ(plain.Blend, 1);
    EXPECT_EQ(plain.HasTexture, 0);
    EXPECT_EQ(plain.HasBump, 0);
    EXPECT_EQ(plain.Metallic, 0);
    EXPECT_TRUE(plain.TextureFile.empty());
}

TEST(MtlReader, SpecularExponentBecomesRoughness) {
    struct Case {
        const char* line;
        double roughness;
    };
    // clang-format off
    const Case cases[] = {
        {"Ns 1", 0.1},
        {"Ns 100", 0.0005},
        {"Ns 50.5", 0.05025},
        {"Ns 0", 0.1010050505},
        // Held to the Materials page's range: below it POV-Ray renders a white glare (a negative
        // roughness) or no highlight (0).
        {"Ns 100.4", 0.0005},
        {"Ns 100.6", 0.0005},
        {"Ns 1000", 0.0005},
        {"Ns -500", 0.603530303},
        {"Ns -2000", 1.0},
        {"Ns", 0.1010050505},
        {"NS  20", 0.0809040404},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto materials = MaterialsOf(std::string("newmtl a\n") + c.line + "\n");
        ASSERT_EQ(materials.size(), 1u);
        EXPECT_FLOAT_EQ(materials[0].Roughness, static_cast<float>(c.roughness));
    }
}

TEST(MtlReader, TextureFileAndItsType) {
    struct Case {
        std::string line;
        std::string file;
        std::string type;
    };
    const std::string longName = std::string(100, 'x') + ".png";
    // clang-format off
    const Case cases[] = {
        {"map_Kd skin.jpg", "skin.jpg", "jpeg"},
        {"MAP_KD  textures/My Skin.TIF  ", "textures/My Skin.TIF", "tiff"},
        {"map_kd\tC:\\figures\\hair.PNG", "C:\\figures\\hair.PNG", "png"},
        {"map_Kd .\\wal67ar_small.jpg", ".\\wal67ar_small.jpg", "jpeg"},
        {"map_Kd noextension", "noextension", ""},
        {"map_Kd " + longName, std::string(100, 'x'), ""},  // cut before the type is taken
        {"map_Kd a." + std::string(20, 'p'), "a." + std::string(20, 'p'), std::string(10, 'p')},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto materials = MaterialsOf("newmtl a\n" + c.line + "\n");
        ASSERT_EQ(materials.size(), 1u);
        EXPECT_EQ(materials[0].HasTexture, 1);
        EXPECT_EQ(materials[0].TextureFile, c.file);
        EXPECT_EQ(materials[0].TextureType, c.type);
    }
}

// Transparency, bump map and bump size fill the settings the Materials page shows.
TEST(MtlReader, TransparencyAndBumpLines) {
    struct Case {
        std::string lines;
        float transparency;
        const char* bumpFile;  // nullptr: no bump map
        const char* bumpType;
        float bumpSize;
    };
    // clang-format off
    const Case cases[] = {
        {"d 1", 0, nullptr, "", 0.5f},
        {"d 0.3", 0.7f, nullptr, "", 0.5f},
        {"d 0", 1, nullptr, "", 0.5f},
        {"d -halo 0.25", 0.75f, nullptr, "", 0.5f},
        {"d 1.5", 0, nullptr, "", 0.5f},  // beyond the range: held to it
        {"d", 0, nullptr, "", 0.5f},      // no number: no change, not wholly clear
        {"d -halo", 0, nullptr, "", 0.5f},
        {"Tr 0.4\nd", 0.4f, nullptr, "", 0.5f},
        {"Tr 0.7", 0.7f, nullptr, "", 0.5f},
        {"Tr 0", 0, nullptr, "", 0.5f},
        {"Tr 1", 0, nullptr, "", 0.5f},  // d's meaning: nothing is wholly invisible on purpose
        {"d 0.3\nTr 0", 0.7f, nullptr, "", 0.5f},
        {"Tr 0\nd 0.3", 0.7f, nullptr, "", 0.5f},
        {"bump skin_b.jpg", 0, "skin_b.jpg", "jpeg", 0.5f},
        {"map_Bump -bm 0.8 C:\\Poser\\Runtime\\textures\\My Bump.TIF", 0, "C:\\Poser\\Runtime\\textures\\My Bump.TIF",
         "tiff", 0.8f},
        {"BUMP -clamp on -o 0 0 -s 1 1 1 -bm 2 -mm 0 1 b.png", 0, "b.png", "png", 2},
        {"map_bump -o 0.5 -bm 0.1 -x.png", 0, "-x.png", "png", 0.1f},
        {"bump -bm 0.3", 0, nullptr, "", 0.5f},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        const auto materials = MaterialsOf("newmtl a\n" + c.lines + "\n");
        ASSERT_EQ(materials.size(), 1u);
        const MaterialRecord& material = materials[0];
        EXPECT_FLOAT_EQ(material.Transparency, c.transparency);
        EXPECT_EQ(material.HasBump, c.bumpFile ? 1 : 0);
        EXPECT_EQ(material.BumpFile, c.bumpFile ? c.bumpFile : "");
        EXPECT_EQ(material.BumpType, c.bumpType);
        EXPECT_FLOAT_EQ(material.BumpSize, c.bumpSize);
        EXPECT_EQ(material.HasTexture, 0);
    }
}

TEST(MtlReader, BadTransparencyOrBumpSizeNamesFileAndLine) {
    for (const char* line : {"d 1e39", "bump -bm x.png"}) {
        SCOPED_TRACE(line);
        const KestrinError error =
            test::ExpectError(ErrorKind::Read, [&] { MaterialsOf(std::string("newmtl a\nKd 1 1 1\n") + line + "\n"); });
        EXPECT_NE(error.File().find("model.mtl"), std::string::npos);
        EXPECT_EQ(error.Line(), 3u);
    }
}

TEST(MtlReader, TransparencyMapIsNamedInAWarning) {
    LoadedObj loaded;
    LoadInline(loaded, "mtllib model.mtl\n", "newmtl hair\nmap_Kd hair.png\nmap_d hair_a.png\n");
    EXPECT_EQ(loaded.model.MaterialList.at(0).Transparency, 0);
    bool warned = false;
    for (const LoggedLine& line : loaded.log.Lines()) {
        if (line.text.find("map_d hair_a.png") == std::string::npos) continue;
        warned = true;
        EXPECT_EQ(line.text.rfind(kWarningPrefix, 0), 0u) << line.text;
        EXPECT_NE(line.text.find("model.mtl line 3: material hair"), std::string::npos) << line.text;
        EXPECT_EQ(line.color, kInstructionRed);
    }
    EXPECT_TRUE(warned);
}

// The texture's own alpha channel is what POV-Ray can show: the texture then goes without the colour
// layer under it, which would hide what the alpha lets through.
TEST(MtlReader, TransparencyMapThatIsTheTextureItselfDropsTheColourLayer) {
    struct Case {
        const char* lines;
        int blend;
        bool warned;
    };
    // clang-format off
    const Case cases[] = {
        {"map_Kd hair.png\nmap_d hair.png", 0, false},
        {"map_d -imfchan m C:\\Hair.TGA\nmap_Kd c:\\hair.tga", 0, false},
        {"map_Kd hair.jpg\nmap_d hair.jpg", 1, true},  // no alpha channel
        {"map_d hair.png", 1, true},                     // no texture
        {"map_Kd hair.png", 1, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        LoadedObj loaded;
        LoadInline(loaded, "mtllib model.mtl\n", std::string("newmtl hair\n") + c.lines + "\nnewmtl skin\n");
        EXPECT_EQ(loaded.model.MaterialList.at(0).Blend, c.blend);
        EXPECT_EQ(loaded.model.MaterialList.at(1).Blend, 1) << "the next block starts afresh";
        bool warned = false;
        for (const LoggedLine& line : loaded.log.Lines()) warned = warned || line.text.rfind(kWarningPrefix, 0) == 0;
        EXPECT_EQ(warned, c.warned);
    }
}

TEST(MtlReader, BlockNamesAndTheirNumbers) {
    LoadedObj loaded;
    LoadInline(
        loaded, "mtllib model.mtl\n",
        "newmtl skin\nnewmtl\nnewmtl   \nnewmtl skin\nNEWMTL my skin.001\nnewmtl " + std::string(120, 'n') + "\n");
    EXPECT_EQ(MaterialNames(loaded.model),
              (std::vector<std::string>{"skin", "Mat_2", "Mat_3", "skin", "my_skin_001", std::string(100, 'n')}));
    EXPECT_EQ(MaterialLogLines(loaded.log),
              (std::vector<std::string>{"New Material [1]: skin", "New Material [2]: Mat_2", "New Material [3]: Mat_3",
                                        "New Material [4]: skin", "New Material [5]: my_skin_001",
                                        "New Material [6]: " + std::string(100, 'n')}));
    // Where cleaning or the cut changed a name, the name as written tells it from others.
    std::vector<std::string> sources;
    for (const MaterialRecord& material : loaded.model.MaterialList) sources.push_back(material.SourceName);
    EXPECT_EQ(sources, (std::vector<std::string>{"", "", "", "", "my skin.001", std::string(120, 'n')}));
}

TEST(MtlReader, LibraryIsFoundNextToTheObjFileNotInTheWorkingFolder) {
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "figure");
    const std::string objPath = dir.File("figure/man.obj");
    WriteFile(objPath, "mtllib lib/man.mtl\nusemtl skin\n");
    std::filesystem::create_directories(dir.Path() / "figure/lib");
    WriteFile(dir.File("figure/lib/man.mtl"), "newmtl skin\nKd 1 0 0\n");
    SceneModel model;
    MemoryLog log;
    LoadObjFile(objPath, model, log);
    EXPECT_EQ(MaterialNames(model), (std::vector<std::string>{"skin"}));
    EXPECT_EQ(model.MaterialList[0].Diffuse, (Rgb{1, 0, 0}));
    EXPECT_TRUE(log.HasLineIgnoringCase("Reading material properties from file lib/man.mtl"));
    EXPECT_EQ(model.MaterialLibraryFile, dir.File("figure/lib/man.mtl"));
}

TEST(MtlReader, WhichLibraryTheObjFileNames) {
    struct Case {
        const char* name;
        const char* obj;
        const char* logged;  // after "Reading material properties from file "
        bool found;
    };
    // clang-format off
    const Case cases[] = {
        {"default name from the OBJ file", "usemtl skin\n", "model.mtl", true},
        {"mtllib line", "mtllib other.mtl\n", "other.mtl", false},
        {"last mtllib wins", "mtllib other.mtl\nmtllib model.mtl\n", "model.mtl", true},
        {"first of two names", "mtllib model.mtl extra.mtl\n", "model.mtl extra.mtl", true},
        {"keyword in upper case", "MTLLIB Model.mtl\n", "Model.mtl", false},
        {"two blanks before the name", "mtllib  model.mtl\n", "model.mtl", true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedObj loaded;
        LoadInline(loaded, c.obj, "newmtl skin\n");
        EXPECT_TRUE(loaded.log.HasLineIgnoringCase(std::string("Reading material properties from file ") + c.logged));
        EXPECT_EQ(loaded.log.HasLineIgnoringCase("Warnig! No material file found. "), !c.found);
        EXPECT_EQ(loaded.model.MaterialLibraryFile.empty(), !c.found);
    }
}

TEST(MtlReader, LibraryThatIsAFolderIsAnErrorNotAMissingFile) {
    LoadedObj loaded;
    std::filesystem::create_directories(loaded.dir.Path() / "model.mtl");
    const KestrinError error = test::ExpectError(ErrorKind::Read, [&] { LoadInline(loaded, "v 0 0 0\n"); });
    EXPECT_EQ(error.File(), loaded.dir.File("model.mtl"));
    EXPECT_FALSE(loaded.log.HasLineIgnoringCase("Warnig! No material file found. "));
    EXPECT_TRUE(loaded.model.VertexList.empty());
}

TEST(MtlReader, UnreadableLibraryIsAnErrorNamingIt) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser";
    TempDir dir;
    const std::string path = dir.File("locked.mtl");
    WriteFile(path, "newmtl a\n");
    std::filesystem::permissions(path, std::filesystem::perms::none);
    const KestrinError error = test::ExpectError(ErrorKind::Usage, [&] { MaterialFileExists(path); });
    EXPECT_EQ(error.File(), path);
}

TEST(MtlReader, MissingLibraryIsNoError) {
    TempDir dir;
    EXPECT_FALSE(MaterialFileExists(dir.File("absent.mtl")));
    EXPECT_FALSE(MaterialFileExists(dir.File("absent/deeper.mtl")));
}

}  // namespace
}  // namespace kestrin::test
