/*
 * Checks the rules that turn names from a model into text POV-Ray can parse, one table of inputs
 * and expected results per rule. Single names are repaired first, then the stricter form for the
 * assembled object, and after that the word tables these decisions rest on. The later tests follow
 * the same rules through MakeExportIdentifiers, where the OBJ path gives the object name and the
 * model gives the material and group names. Quoted strings are covered last, since they need
 * escaping and not repair.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>

#include "export/povray_identifiers.h"
#include "model/scene_model.h"

namespace kestrin {
namespace {

// Both members are views, so whatever text they point to must outlive the table; string literals
// do.
struct IdentifierCase {
    std::string_view input;
    std::string_view expected;
};

// Bytes are replaced one for one, and the reserved-word test comes after that: aa'level first
// becomes aa_level, which is reserved, and so ends as _aa_level. A name such as 9' needs both
// repairs and gives _9_.
TEST(PovIdentifierTest, KeepsAcceptedNamesAndRepairsTheOthers) {
    // A named string, not a temporary, because the table holds views of it.
    const std::string seventyTwo(72, 'q');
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
        {"caf\xE9", "caf_"},                 // byte above 127
        {"\xC3\xA9t\xC3\xA9", "__t__"},      // each byte counts
        {"a b\tc", "a_b_c"},
        {"sphere", "_sphere"},               // reserved word
        {"union", "_union"},
        {"aa'level", "_aa_level"},           // becomes a reserved word once repaired
        {"9'", "_9_"},
    };
    for (const IdentifierCase& c : cases) {
        EXPECT_EQ(PovIdentifier(c.input), c.expected) << "input: " << c.input;
    }
}

// The object gets an extra underscore when its name is one the standard includes or the scene
// declare, on top of the ordinary repair. A name that was already repaired, such as _sphere, gets
// no second one.
TEST(PovIdentifierTest, ObjectNamesAvoidNamesTheSceneDeclaresLater) {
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
    for (const IdentifierCase& c : cases) {
        EXPECT_EQ(PovObjectIdentifier(c.input), c.expected) << "input: " << c.input;
    }
    // Only the assembled object is placed after those includes.
    EXPECT_EQ(PovIdentifier("Red"), "Red");
}

// The compiled-in tables must match the lists measured with POV-Ray.
TEST(PovIdentifierTest, NameTablesMatchTheMeasuredLists) {
    struct List {
        const char* file;
        bool (*contains)(std::string_view);
    };
    const List lists[] = {{"/reserved_words.txt", IsPovReservedWord},
                          {"/include_identifiers.txt", IsPovIncludeIdentifier}};
    for (const List& list : lists) {
        std::ifstream in(std::string(KESTRIN_POVRAY_NAMES) + list.file);
        // Without the file the loop would run zero times and check no name, so the test stops
        // here.
        ASSERT_TRUE(in) << list.file;
        std::string name;
        int count = 0;
        while (std::getline(in, name)) {
            // getline removes only the line feed; a list saved with CRLF endings would otherwise
            // hand over names ending in a carriage return, and none would be found.
            if (!name.empty() && name.back() == '\r') name.pop_back();
            if (name.empty()) continue;
            EXPECT_TRUE(list.contains(name)) << list.file << ": " << name;
            // The lengthened name must be refused, which shows that the lookup compares whole
            // words and not just their beginnings. This relies on no list holding both a word and
            // that word followed by x.
            EXPECT_FALSE(list.contains(name + "x")) << list.file << ": " << name << "x";
            ++count;
        }
        // Guards against an empty or cut-off list, which would pass the loop with little or
        // nothing compared.
        EXPECT_GT(count, 100) << list.file;
    }
    EXPECT_FALSE(IsPovReservedWord("Figure"));
    EXPECT_FALSE(IsPovReservedWord(""));
}

// Both slash styles separate folders, whichever comes last. For mixed/dir\a.b.obj the file part is
// a.b.obj, and only the last extension goes, leaving a.b.
TEST(ObjFileStemTest, DropsFolderAndLastExtension) {
    const IdentifierCase cases[] = {
        {"C:\\poser\\Figure 1.obj", "Figure 1"},
        {"/home/u/models/man.obj", "man"},
        {"/home/u/v1.2/man", "man"},  // a point in a folder is no extension
        {"mixed/dir\\a.b.obj", "a.b"},
        {"man.obj", "man"},
        {"/x/.obj", ""},
        {"", ""},
    };
    for (const IdentifierCase& c : cases) {
        EXPECT_EQ(ObjFileStem(c.input), c.expected) << "input: " << c.input;
    }
}

// The stem is taken first and repaired afterwards: C:\poser\Figure 1.obj gives Figure 1 and then
// Figure_1. An empty stem, as from .obj, still yields a usable identifier, a single underscore.
TEST(MakeExportIdentifiersTest, ObjectNameFromTheObjFileName) {
    const IdentifierCase cases[] = {
        {"C:\\poser\\Figure 1.obj", "Figure_1"},
        {"/tmp/out/man.obj", "man"},
        {"/tmp/out/a.b.obj", "a_b"},
        {"/tmp/out/2men.obj", "_2men"},
        {"/tmp/out/sphere.obj", "_sphere"},
        {"/tmp/out/White.obj", "_White"},
        {"/tmp/out/axiso.obj", "_axiso"},
        {"/tmp/out/Bob's.obj", "Bob_s"},
        {"/tmp/out/.obj", "_"},
    };
    const SceneModel model;
    for (const IdentifierCase& c : cases) {
        EXPECT_EQ(MakeExportIdentifiers(model, c.input).object, c.expected) << "input: " << c.input;
    }
}

// The ending mat is added before the name is judged, so sphere becomes spheremat and needs no
// underscore, while the run called sphere turns into _sphere. Even an empty material name gives
// the valid identifier mat.
TEST(MakeExportIdentifiersTest, MaterialDeclarationsAndReferencesAgree) {
    SceneModel model;
    for (const char* name : {"skin", "1skin", "it's", "sphere", ""}) {
        MaterialRecord material;
        material.Name = name;
        model.MaterialList.push_back(material);
    }
    // The runs use the materials in list order, one each, which is why a single expected list
    // serves for both declarations and references below.
    model.GroupList = {{"Body_skin_1", "skin"}, {"3_1skin_2", "1skin"}, {"hat_it's_3", "it's"},
                       {"sphere", "sphere"}, {"group__5", ""}};

    const ExportIdentifiers names = MakeExportIdentifiers(model, "/m/man.obj");

    const std::vector<std::string> materials = {"skinmat", "_1skinmat", "it_smat", "spheremat", "mat"};
    EXPECT_EQ(names.materials, materials);
    EXPECT_EQ(names.groupMaterials, materials);  // each run names the material it uses
    const std::vector<std::string> groups = {"Body_skin_1", "_3_1skin_2", "hat_it_s_3", "_sphere", "group__5"};
    EXPECT_EQ(names.groups, groups);
}

TEST(PovStringTextTest, EscapesQuoteAndBackslash) {
    const IdentifierCase cases[] = {
        {"skin", "skin"},
        {"my\"skin\"", "my\\\"skin\\\""},
        {"a\\b", "a\\\\b"},
        {"maps/skin", "maps/skin"},
    };
    for (const IdentifierCase& c : cases) {
        // The function appends, so each case needs a fresh string.
        std::string out;
        AppendPovStringText(out, c.input);
        EXPECT_EQ(out, c.expected) << "input: " << c.input;
    }
}

}  // namespace
}  // namespace kestrin
