// Names of the model that would give one POV-Ray identifier, and what the files make of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/export_driver.h"
#include "core/export/export_identifiers.h"
#include "core/import/obj_reader.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

// source stays empty when the file wrote the name exactly as name has it; a filled one is what
// tells apart materials whose cleaned names are equal, such as skin.001 and skin:001, both
// skin_001.
struct MaterialName {
    std::string name;
    std::string source;  // as the file wrote it, where that differs
};

// The expected lists run parallel to the inputs: materialIds has one entry for each of materials,
// runIds and runMaterialIds one for each of runs, in the same order. The cases fill the members by
// position, so reordering these fields would silently shift the expectations.
struct CollisionCase {
    const char* what;
    std::vector<MaterialName> materials;
    std::vector<GroupRecord> runs;
    std::vector<std::string> materialIds;
    std::vector<std::string> runIds;
    std::vector<std::string> runMaterialIds;
};

// Builds only what naming depends on: no vertices or faces are added. A run that carries a third
// value names its material by source as well, which decides between materials with equal names.
SceneModel ModelOf(const CollisionCase& c) {
    SceneModel model;
    for (const MaterialName& material : c.materials) {
        MaterialRecord record;
        record.Name = material.name;
        record.SourceName = material.source;
        model.MaterialList.push_back(record);
    }
    model.GroupList = c.runs;
    return model;
}

// Names that need no repair claim their identifiers first, and the rest take the lowest free
// suffix in order. With runs a.1, a, a_1 and a_1_2, the first is repaired to a_1, which the third
// already has; a_1_2 is held by the fourth, so it ends as a_1_3. Materials and runs share one set
// of identifiers, with materials served first: material skin takes skinmat, so a run called
// skinmat becomes skinmat_2.
TEST(IdentifierCollisionTest, DistinctNamesGetDistinctIdentifiers) {
    const std::string a100(100, 'a');
    // One character short of the limit of 255. Adding _2 to all 254 would give 256, so the
    // expected identifier keeps 253 letters and then the suffix, 255 in all.
    const std::string b254(254, 'b');
    // clang-format off
    const CollisionCase cases[] = {
        {"an umlaut spelled in ASCII meets the name spelled so",
         {{"\xC3\x84pfel", ""}, {"Aepfel", ""}},
         {{"g_\xC3\x84pfel_1", "\xC3\x84pfel"}, {"g_Aepfel_1", "Aepfel"}},
         {"Aepfelmat_2", "Aepfelmat"},
         {"g_Aepfel_1_2", "g_Aepfel_1"},
         {"Aepfelmat_2", "Aepfelmat"}},
        {"a name POV-Ray takes as it is keeps it, though written later",
         {{"skin_001", "skin.001"}, {"skin_001", ""}},
         {{"g_skin_001_1", "skin_001", "skin.001"}, {"g_skin_001_2", "skin_001"}},
         {"skin_001mat_2", "skin_001mat"},
         {"g_skin_001_1", "g_skin_001_2"},
         {"skin_001mat_2", "skin_001mat"}},
        {"three that clean alike, numbered in the order written",
         {{"x_y", "x.y"}, {"x_y", "x:y"}, {"x_y", "x y"}},
         {{"r_1", "x_y", "x y"}, {"r_2", "x_y", "x.y"}},
         {"x_ymat", "x_ymat_2", "x_ymat_3"},
         {"r_1", "r_2"},
         {"x_ymat_3", "x_ymat"}},
        {"identifiers are case-sensitive: no collision",
         {{"Skin", ""}, {"skin", ""}},
         {{"Skin", "Skin"}, {"skin", "skin"}},
         {"Skinmat", "skinmat"},
         {"Skin", "skin"},
         {"Skinmat", "skinmat"}},
        {"names alike in their first 100 characters, cut to 100",
         {{a100, a100 + "_hat_left"}, {a100, a100 + "_hat_right"}},
         {{a100, a100, a100 + "_hat_right"}, {a100, a100, a100 + "_hat_left"}},
         {a100 + "mat", a100 + "mat_2"},
         {a100, a100 + "_2"},
         {a100 + "mat_2", a100 + "mat"}},
        {"a run named like a material's identifier: the material include is read first",
         {{"skin", ""}},
         {{"skinmat", "skin"}},
         {"skinmat"},
         {"skinmat_2"},
         {"skinmat"}},
        {"a suffix never takes an identifier another name gives",
         {},
         {{"a.1", "m"}, {"a", "m"}, {"a_1", "m"}, {"a_1_2", "m"}},
         {},
         {"a_1_3", "a", "a_1", "a_1_2"},
         {"mmat", "mmat", "mmat", "mmat"}},
        {"a reserved word's repair meets a name that is already so",
         {},
         {{"sphere", "m"}, {"_sphere", "m"}},
         {},
         {"_sphere_2", "_sphere"},
         {"mmat", "mmat"}},
        {"one name twice is one material, declared twice as today",
         {{"skin", ""}, {"skin", ""}},
         {{"r_1", "skin"}},
         {"skinmat", "skinmat"},
         {"r_1"},
         {"skinmat"}},
        {"a suffix keeps the identifier within POV-Ray's 255 characters",
         {},
         {{b254, "m"}, {b254, "m"}, {std::string(300, 'c'), "m"}},
         {},
         {b254, std::string(253, 'b') + "_2", std::string(255, 'c')},
         {"mmat", "mmat", "mmat"}},
    };
    // clang-format on
    for (const CollisionCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The path only supplies the name of the whole object, which these cases leave unchecked.
        // The model is built afresh for both calls, so the second cannot profit from state left in
        // the first one's model.
        const ExportIdentifiers names = MakeExportIdentifiers(ModelOf(c), "/m/man.obj");
        EXPECT_EQ(names.materials, c.materialIds);
        EXPECT_EQ(names.groups, c.runIds);
        // Each run has to refer to the identifier its own material was given, suffix included.
        // Where the case lists no materials, the run still gets the plain form, so material m
        // yields mmat.
        EXPECT_EQ(names.groupMaterials, c.runMaterialIds);
        // Stable: the same model gives the same identifiers every time.
        const ExportIdentifiers again = MakeExportIdentifiers(ModelOf(c), "/m/man.obj");
        EXPECT_EQ(again.materials, names.materials);
        EXPECT_EQ(again.groups, names.groups);
    }
}

// The third material repeats the source of the first, so it is the same material and adds no note,
// while skin:001 differs and is reported with its suffix. The second run called cut gets a note of
// its own, which gives two notes for three materials and two runs.
TEST(IdentifierCollisionTest, EachSuffixIsToldOnceInTheLog) {
    SceneModel model;
    for (const char* source : {"skin.001", "skin:001", "skin.001"}) {
        MaterialRecord material;
        material.Name = "skin_001";
        material.SourceName = source;
        model.MaterialList.push_back(material);
    }
    model.GroupList = {{"cut", "skin_001"}, {"cut", "skin_001"}};
    EXPECT_EQ(
        MakeExportIdentifiers(model, "/m/man.obj").notes,
        (std::vector<std::string>{
            "Material skin:001 gets the identifier skin_001mat_2: skin_001mat is taken by another material or group",
            "Group cut gets the identifier cut_2: cut is taken by another material or group"}));
    // Keeping just the first material and the first run removes both collisions, so the notes must
    // be empty: a log line appears only when a suffix was given.
    model.MaterialList.resize(1);
    model.GroupList.resize(1);
    EXPECT_TRUE(MakeExportIdentifiers(model, "/m/man.obj").notes.empty());
}

// The identifier each "#declare X=" of a file declares, with the line after it.
std::map<std::string, std::string> Declarations(const std::string& file) {
    std::map<std::string, std::string> declared;
    const std::vector<std::string> lines = test::CrlfLines(file);
    // Writing the bound as i + 2 < size keeps the unsigned arithmetic from wrapping on a file with
    // fewer than two lines, and guarantees that both following lines exist when they are read
    // below.
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!line.starts_with("#declare ")) continue;
        const std::size_t equals = line.find('=');
        // The prefix "#declare " is 9 characters long. In "#declare skinmat=" the equals sign is
        // at 16, so 7 characters are taken from position 9, which gives skinmat.
        const std::string name = line.substr(9, equals - 9);
        // A map would hide a second declaration by overwriting the first, so a duplicate is
        // reported here, before the assignment. EXPECT is used because ASSERT returns without a
        // value and cannot stand in a function that returns a map.
        EXPECT_FALSE(declared.contains(name)) << name << " is declared twice";
        declared[name] = lines[i + 1] + lines[i + 2];
    }
    return declared;
}

// Faces of a part: "object{RUN material{MATERIAL}}" lines.
std::vector<std::pair<std::string, std::string>> Placements(const std::string& geometry) {
    // A vector keeps the file's order and any repeats, since the caller matches the entries by
    // index with the list of materials the parts should wear.
    std::vector<std::pair<std::string, std::string>> placed;
    for (const std::string& line : test::CrlfLines(geometry)) {
        if (!line.starts_with("object{")) continue;
        const std::size_t blank = line.find(' ');
        // Searching from the blank skips the brace of "object{" and finds the one after
        // "material".
        const std::size_t open = line.find('{', blank);
        // "object{" takes 7 characters, and the 3 subtracted are the opening brace and the two
        // closing ones. For "object{a_1 material{amat}}" the blank is at 10, the brace at 19 and
        // the size is 26, so the results are a_1 and the 4 characters amat.
        placed.emplace_back(line.substr(7, blank - 7), line.substr(open + 1, line.size() - open - 3));
    }
    return placed;
}

// POV-Ray 3.7 calls its missing-gamma warning a "Possible Parse Error".
bool HasParseError(std::string_view output) {
    // Every occurrence is looked at, because a harmless "Possible Parse Error" may come before a
    // real one. Starting again at at + 1 moves the search past the match just judged.
    for (std::size_t at = output.find("Parse Error"); at != std::string_view::npos;
         at = output.find("Parse Error", at + 1)) {
        if (!output.substr(0, at).ends_with("Possible ")) return true;
    }
    return false;
}

// Read by the reader from files, written, and rendered from the output folder: each part keeps the
// colour of its own material.
TEST(IdentifierCollisionTest, LoadedPartsKeepTheirOwnMaterialsAndTheSceneRenders) {
    KESTRIN_REQUIRE_POVRAY(povray);
    const std::string long1 = std::string(100, 'h') + "_left";
    const std::string long2 = std::string(100, 'h') + "_right";
    // With "_" the material name has 97 characters, and "mat" brings its identifier to exactly
    // 100. A run name that starts with p96, "_mat" and a number, once cut to 100 characters, is
    // that same text, so the run has to become p96 + "_mat_2".
    const std::string p96(96, 'p');
    const std::string p96Material = p96 + "_";  // declared as p96 + "_mat"
    // Each material's red component tells it apart.
    const char* const reds[] = {"0.11", "0.12", "0.13", "0.14", "0.15", "0.16",
                                "0.17", "0.18", "0.19", "0.21", "0.22", "0.23"};
    // Entry i belongs to reds[i], so both arrays must change together. The c_str() pointers stay
    // valid because the strings they come from are constants that live until the end of the test.
    const char* const materialNames[] = {"\xC3\x84pfel", "\xC3\x96pfel", "skin.001",    "skin_001",
                                         "Skin",         long1.c_str(),  long2.c_str(), "a",
                                         "a_1",          "a.1",          "mat",         p96Material.c_str()};
    std::string mtl;
    std::string obj = "mtllib parts.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n";
    for (std::size_t i = 0; i < std::size(materialNames); ++i) {
        mtl += std::string("newmtl ") + materialNames[i] + "\nKd " + reds[i] + " 0 0\n";
        // No g line has been written yet, so these faces fall into the default group, and each
        // usemtl starts a new run in it.
        obj += std::string("usemtl ") + materialNames[i] + "\nf 1 2 3\nf 2 4 3\n";
    }
    // A group name of 100 characters: its runs' names lose their numbers.
    obj += "g " + std::string(100, 'g') + "\nusemtl a\nf 1 2 3\nusemtl Skin\nf 2 4 3\n";
    // Cut to 100 characters, this run's name is the identifier of the material p96Material.
    obj += "g " + p96 + "\nusemtl mat\nf 1 2 3\n";
    // The material each part wears, in the order written: one part per material, then the three above.
    std::vector<std::size_t> wears;
    for (std::size_t i = 0; i < std::size(materialNames); ++i) wears.push_back(i);
    // Indices into materialNames: 7 is a and 4 is Skin, for the two runs of the 100-character
    // group, and 10 is mat, for the run of the p96 group.
    wears.insert(wears.end(), {7, 4, 10});

    // Lives outside the loop so that the second export can be compared with the bytes of the
    // first.
    std::map<std::string, std::string> first;
    const char* const runs[] = {"first export", "second export", "mesh2"};
    // The first two rounds use the same settings and must agree byte for byte. The third switches
    // to mesh2 output, where names and colours must hold just as well but the bytes are not
    // compared.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(runs[run]);
        test::TempDir dir;
        test::WriteFile(dir.File("parts.mtl"), mtl);
        test::WriteFile(dir.File("parts.obj"), obj);
        const test::TempDir outputs;
        const OutputFileNames names = test::OutputNamesIn(outputs.Path(), "parts", dir.File("parts.obj"));
        SceneModel model;
        MemoryLog log;
        LoadObjFile(names.obj, model, log);
        ExportSettings settings;
        settings.Mesh2 = run == 2;
        ASSERT_NO_THROW(WriteOutputFiles(names, model, settings, LightTable{}, log));

        const std::string materialInclude = test::ReadFile(names.materialInclude);
        const std::string geometry = test::ReadFile(names.geometryInclude);
        const std::map<std::string, std::string> materials = Declarations(materialInclude);
        const std::map<std::string, std::string> meshes = Declarations(geometry);
        EXPECT_EQ(materials.size(), std::size(materialNames));
        const auto placed = Placements(geometry);
        // This has to stop the test on a mismatch, since the loop below uses the index of a placed
        // part to read wears.
        ASSERT_EQ(placed.size(), wears.size());
        for (std::size_t i = 0; i < placed.size(); ++i) {
            const auto& [mesh, material] = placed[i];
            EXPECT_TRUE(meshes.contains(mesh)) << mesh;
            // POV-Ray keeps materials and objects in one set of declared names, so a mesh that
            // reused a material's identifier would replace the material for whatever is read
            // afterwards.
            EXPECT_FALSE(materials.contains(mesh)) << mesh << " is a material's identifier too";
            // A missing identifier ends the test here, because at() below would throw.
            ASSERT_TRUE(materials.contains(material)) << material;
            const std::size_t which = wears[i];
            // Part 12, the first after the twelve plain ones, has wears[12] = 7 and reds[7] =
            // 0.18, so its declaration must contain "rgb <0.18,0,0>". A part that was given its
            // neighbour's material fails on the number.
            EXPECT_NE(materials.at(material).find(std::string("rgb <") + reds[which] + ",0,0>"), std::string::npos)
                << "part " << i << " (" << materialNames[which] << ") wears " << material << ": "
                << materials.at(material);
        }
        // Today's identifiers where nothing collides.
        EXPECT_TRUE(materials.contains("Skinmat"));
        EXPECT_TRUE(materials.contains("amat"));
        EXPECT_TRUE(materials.contains("a_1mat"));
        // Material a_1 is the ninth in the list, hence the run number 9; the run of a.1 comes
        // after it.
        EXPECT_TRUE(meshes.contains("group_a_1_9"));
        EXPECT_TRUE(meshes.contains(p96 + "_mat_2"));

        // The input is named without a folder, so the includes must be found from the output
        // folder too. The small picture keeps the render short, and -D and -V turn off the preview
        // window and the progress messages.
        const test::PovrayRun render =
            test::RunPovrayIn(outputs.Path().string(), {"+Iparts.pov", "+W32", "+H24", "-D", "-V", "+Oparts.png"});
        EXPECT_EQ(render.exitCode, 0) << render.output;
        EXPECT_FALSE(HasParseError(render.output)) << render.output;

        // Stable from run to run: a second export writes the same bytes.
        for (const std::string* name : {&names.pov, &names.geometryInclude, &names.materialInclude, &names.udo}) {
            // The key is the bare file name, because the output folder is created anew in each
            // round and full paths need not match.
            const std::string file = std::filesystem::path(*name).filename().string();
            if (run == 0) {
                first[file] = test::ReadFile(*name);
            } else if (run == 1) {
                EXPECT_EQ(test::ReadFile(*name), first[file]) << file << " changed";
            }
        }
    }
}

}  // namespace
}  // namespace kestrin
