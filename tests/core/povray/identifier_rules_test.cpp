#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include "core/export/export_identifiers.h"
#include "core/model/scene_model.h"
#include "core/povray/povray_identifiers.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

struct IdentifierCase {
    std::string_view input;
    std::string_view expected;
};

TEST(PovIdentifierTest, KeepsAcceptedNamesAndRepairsTheOthers) {
    const std::string seventyTwo(72, 'q');
    // clang-format off
    const IdentifierCase cases[] = {
        {"Body_skin_3", "Body_skin_3"},      // accepted: unchanged
        {"_lead", "_lead"},                  // a leading underscore is fine
        {"Sphere", "Sphere"},                // keywords are lower case only
        {"spheres", "spheres"},
        {seventyTwo, seventyTwo},            // long names are accepted
        {"3rd_arm", "_3rd_arm"},             // digit first
        {"0", "_0"},
        {"", "_"},
        {"it's", "it_s"},                    // apostrophe
        {"arm[1]", "arm_1_"},                // brackets
        {"hat{2}", "hat_2_"},                // braces
        {"caf\xE9", "cafe"},                 // a Latin-1 letter, spelled in ASCII
        {"\xC3\xA9t\xC3\xA9", "ete"},        // the same in UTF-8
        {"M\xC3\xBCller", "Mueller"},
        {"\xE2\x82\xAC" "5", "_5"},          // no letter: "_"
        {"a b\tc", "a_b_c"},
        {"sphere", "_sphere"},               // reserved word
        {"union", "_union"},
        {"aa'level", "_aa_level"},           // becomes a reserved word once repaired
        {"9'", "_9_"},
    };
    // clang-format on
    for (const IdentifierCase& c : cases) {
        EXPECT_EQ(PovIdentifier(c.input), c.expected) << "input: " << c.input;
    }
}

TEST(PovIdentifierTest, ObjectNamesAvoidNamesTheSceneDeclaresLater) {
    // clang-format off
    const IdentifierCase cases[] = {
        {"Figure", "Figure"},
        {"Red", "_Red"},       // colors.inc
        {"Gold", "_Gold"},
        {"gold", "gold"},      // names are case-sensitive
        {"axiso", "_axiso"},   // the scene's axis icon
        {"axiso2", "axiso2"},
        {"sphere", "_sphere"}, // one underscore for a reserved word, no second one
        {"1man", "_1man"},
    };
    // clang-format on
    for (const IdentifierCase& c : cases) {
        EXPECT_EQ(PovObjectIdentifier(c.input), c.expected) << "input: " << c.input;
    }
    // Only the assembled object is placed after those includes.
    EXPECT_EQ(PovIdentifier("Red"), "Red");
}

const char* const kReservedWords[] = {
#include "core/povray/povray_reserved_words.inc"
};
const char* const kIncludeIdentifiers[] = {
#include "core/povray/povray_include_identifiers.inc"
};

// POV-Ray parses a one-line scene, and says what it prints.
test::PovrayRun ParseWithPovray(const test::TempDir& dir, const std::string& scene) {
    test::WriteFile(dir.File("names.pov"), scene);
    return test::RunPovrayIn(dir.Path().string(), {"+Inames.pov", "-D", "-F", "+W2", "+H2", "-GR"});
}

// The compiled-in tables are what POV-Ray itself does: a spread of the reserved words is refused as
// a name, names next to them are accepted, and every include identifier is defined by the includes.
TEST(PovIdentifierTest, NameTablesAreWhatPovrayDoes) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    for (std::size_t i = 0; i < std::size(kReservedWords); i += 25) {
        const std::string word = kReservedWords[i];
        EXPECT_TRUE(IsPovReservedWord(word)) << word;
        EXPECT_NE(ParseWithPovray(dir, "#declare " + word + " = 1;\n").exitCode, 0) << word << " was accepted";
        EXPECT_EQ(ParseWithPovray(dir, "#declare " + word + "_x = 1;\n").exitCode, 0) << word << "_x";
    }
    std::string scene =
        "#include \"colors.inc\"\n#include \"skies.inc\"\n#include \"textures.inc\"\n"
        "#include \"finish.inc\"\n";
    for (const char* name : kIncludeIdentifiers) {
        EXPECT_TRUE(IsPovIncludeIdentifier(name)) << name;
        scene += std::string("#ifndef(") + name + ") #error \"undefined " + name + "\" #end\n";
    }
    const test::PovrayRun run = ParseWithPovray(dir, scene);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(IsPovReservedWord("Figure"));
    EXPECT_FALSE(IsPovReservedWord(""));
}

std::set<std::string> ReadNameList(const std::string& path) {
    std::ifstream in(path);
    std::set<std::string> names;
    std::string name;
    while (std::getline(in, name)) {
        if (!name.empty() && name.back() == '\r') name.pop_back();
        if (!name.empty()) names.insert(name);
    }
    return names;
}

// The compiled-in tables agree with the lists measured for the shared data, where those are at hand:
// the same reserved words; include identifiers all among the listed ones (the list also holds a few
// names the includes only mention in comments).
TEST(PovIdentifierTest, NameTablesMatchTheSharedLists) {
    const std::string folder = KESTRIN_POVRAY_NAMES;
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "the shared POV-Ray name lists are not at " << folder;
    const std::set<std::string> reserved = ReadNameList(folder + "/reserved_words.txt");
    ASSERT_GT(reserved.size(), 100u);
    for (const std::string& name : reserved) {
        EXPECT_TRUE(IsPovReservedWord(name)) << name;
        EXPECT_FALSE(IsPovReservedWord(name + "x")) << name << "x";
    }
    EXPECT_EQ(std::size(kReservedWords), reserved.size());
    const std::set<std::string> included = ReadNameList(folder + "/include_identifiers.txt");
    ASSERT_GT(included.size(), 100u);
    for (const char* name : kIncludeIdentifiers) EXPECT_EQ(included.count(name), 1u) << name;
}

TEST(ObjFileStemTest, DropsFolderAndLastExtension) {
    // clang-format off
    const IdentifierCase cases[] = {
        {"C:\\poser\\Figure 1.obj", "C:\\poser\\Figure 1"},  // "/" alone separates folders
        {"/home/u/models/man.obj", "man"},
        {"/home/u/v1.2/man", "man"},  // a point in a folder is no extension
        {"mixed/dir\\a.b.obj", "dir\\a.b"},
        {"man.obj", "man"},
        {"/m/man.obz", "man"},
        {"/m/man.obj.gz", "man"},
        {"/m/man.OBJ.GZ", "man"},
        {"/x/.obj", ""},
        {"", ""},
    };
    // clang-format on
    for (const IdentifierCase& c : cases) {
        EXPECT_EQ(ObjFileStem(c.input), c.expected) << "input: " << c.input;
    }
}

TEST(MakeExportIdentifiersTest, ObjectNameFromTheObjFileName) {
    // clang-format off
    const IdentifierCase cases[] = {
        {"C:\\poser\\Figure 1.obj", "C__poser_Figure_1"},
        {"/tmp/out/x\\y.z.obj", "x_y_z"},
        {"/tmp/out/M\xC3\xBCller.obj", "Mueller"},
        {"/tmp/out/man.obj", "man"},
        {"/tmp/out/a.b.obj", "a_b"},
        {"/tmp/out/2men.obj", "_2men"},
        {"/tmp/out/sphere.obj", "_sphere"},
        {"/tmp/out/White.obj", "_White"},
        {"/tmp/out/axiso.obj", "_axiso"},
        {"/tmp/out/Bob's.obj", "Bob_s"},
        {"/tmp/out/.obj", "_"},
    };
    // clang-format on
    const SceneModel model;
    for (const IdentifierCase& c : cases) {
        EXPECT_EQ(MakeExportIdentifiers(model, c.input).object, c.expected) << "input: " << c.input;
    }
}

TEST(MakeExportIdentifiersTest, MaterialDeclarationsAndReferencesAgree) {
    SceneModel model;
    for (const char* name : {"skin", "1skin", "it's", "sphere", ""}) {
        MaterialRecord material;
        material.Name = name;
        model.MaterialList.push_back(material);
    }
    model.GroupList = {{"Body_skin_1", "skin"},
                       {"3_1skin_2", "1skin"},
                       {"hat_it's_3", "it's"},
                       {"sphere", "sphere"},
                       {"group__5", ""}};

    const ExportIdentifiers names = MakeExportIdentifiers(model, "/m/man.obj");

    const std::vector<std::string> materials = {"skinmat", "_1skinmat", "it_smat", "spheremat", "mat"};
    EXPECT_EQ(names.materials, materials);
    EXPECT_EQ(names.groupMaterials, materials);  // each run names the material it uses
    const std::vector<std::string> groups = {"Body_skin_1", "_3_1skin_2", "hat_it_s_3", "_sphere", "group__5"};
    EXPECT_EQ(names.groups, groups);
}

}  // namespace
}  // namespace kestrin
