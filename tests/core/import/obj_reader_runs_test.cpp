// Groups, material runs and the faces that belong to them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "obj_test_helpers.h"

namespace kestrin::test {
namespace {

// Checks how usemtl and g lines divide the faces of an OBJ file into runs, how those runs are
// named, and which materials they refer to. Each test loads a short inline text and reads
// GroupList, MaterialList and FaceList from the model; a face holds the index of its run in
// GroupList, which this helper collects in file order. A usemtl line opens a run, while a g line
// only changes the name that later runs take. Faces that come before any usemtl line get a run of
// their own with number 0.
std::vector<std::uint32_t> FaceRuns(const SceneModel& model) {
    std::vector<std::uint32_t> runs;
    for (const auto& face : model.FaceList) runs.push_back(face.Group);
    return runs;
}

// A name is group, material and number joined by underscores. The number counts usemtl lines
// through the whole file and does not restart with a group, hence body_hair_3 after two runs in
// head. Without a g line the group part is "group", but after a g line without a name it is
// "Group".
TEST(ObjReaderRuns, RunNamesJoinGroupMaterialAndUsemtlNumber) {
    struct Case {
        const char* name;
        const char* obj;
        std::vector<std::string> groups;
    };
    // clang-format off
    const Case cases[] = {
        {"groups and repeated materials", "g head\nusemtl skin\nusemtl skin\ng body\nusemtl hair\n",
         {"head_skin_1", "head_skin_2", "body_hair_3"}},
        {"no g line", "usemtl skin\n", {"group_skin_1"}},
        {"g without a name", "g\nusemtl skin\ng   \nusemtl skin\n", {"Group_skin_1", "Group_skin_2"}},
        {"names are cleaned", "g body part\nusemtl my skin.001\n", {"body_part_my_skin_001_1"}},
        {"tabs in names", "g\tleft\tarm\t\nusemtl\tskin\n", {"left_arm_skin_1"}},
        {"usemtl without a name", "usemtl\nusemtl  \n", {"group_Default_1", "group_Default_2"}},
        {"keywords in any case", "G Head\nUseMtl Skin\n", {"Head_Skin_1"}},
        {"g with a later name keeps the first runs", "g a\nusemtl m\ng b\nf 1 1 1\nusemtl m\n", {"a_m_1", "b_m_2"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedObj loaded;
        // The one vertex gives the case that contains a face something for its index 1 to name.
        LoadInline(loaded, std::string("v 0 0 0\n") + c.obj);
        EXPECT_EQ(GroupNames(loaded.model), c.groups);
        std::vector<std::string> logged;
        for (const auto& text : loaded.log.Texts()) {
            // A match at position 0 means the line starts with the prefix, which is 14 characters
            // long; the rest is the run name.
            if (text.rfind("Reading group ", 0) == 0) logged.push_back(text.substr(14));
        }
        EXPECT_EQ(logged, c.groups);
    }
}

TEST(ObjReaderRuns, FacesBelongToTheRunBeforeThem) {
    LoadedObj loaded;
    LoadInline(loaded,
               "v 0 0 0\ng head\nusemtl skin\nf 1 1 1\nf 1 1 1\nusemtl eyes\nf 1 1 1\n"
               "g body\nf 1 1 1\nusemtl skin\nf 1 1 1\n");
    EXPECT_EQ(GroupNames(loaded.model), (std::vector<std::string>{"head_skin_1", "head_eyes_2", "body_skin_3"}));
    // The fourth face follows "g body" but still belongs to run 1, head_eyes_2, because no usemtl
    // line came in between.
    EXPECT_EQ(FaceRuns(loaded.model), (std::vector<std::uint32_t>{0, 0, 1, 1, 2}));
    EXPECT_EQ(loaded.model.GroupList[1].MaterialName, "eyes");
}

TEST(ObjReaderRuns, FacesBeforeTheFirstUsemtlFormARunOfTheirOwn) {
    LoadedObj loaded;
    LoadInline(loaded, "v 0 0 0\ng head\nf 1 1 1\ng body\nf 1 1 1\nusemtl skin\nf 1 1 1\n");
    ASSERT_EQ(loaded.model.GroupList.size(), 2u);
    // The name uses the group in force at the first face. The later "g body" neither renames this
    // run nor starts another, so both early faces share it.
    EXPECT_EQ(loaded.model.GroupList[0], (GroupRecord{"head_Default_0", "Default"}));
    EXPECT_EQ(loaded.model.GroupList[1], (GroupRecord{"body_skin_1", "skin"}));
    EXPECT_EQ(FaceRuns(loaded.model), (std::vector<std::uint32_t>{0, 0, 1}));
    const auto texts = loaded.log.Texts();
    // The load ends with four more lines: a separator, a blank line, the closing hint and another
    // blank line. Leaving them off gives the five lines of the polygon pass.
    const std::vector<std::string> tail(texts.end() - 9, texts.end() - 4);
    EXPECT_EQ(tail,
              (std::vector<std::string>{"Reading polygons...", "Reading group head_Default_0",
                                        "Reading group body_skin_1", "2 groups loaded", "Number of polygons...3"}));
}

TEST(ObjReaderRuns, FileWithoutUsemtlKeepsEveryFace) {
    LoadedObj loaded;
    LoadInline(loaded, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 3 2 1\ng part\nf 1 3 2\n");
    // "g part" comes after the run has begun, so the default group name stays.
    EXPECT_EQ(GroupNames(loaded.model), (std::vector<std::string>{"group_Default_0"}));
    EXPECT_EQ(FaceRuns(loaded.model), (std::vector<std::uint32_t>{0, 0, 0}));
    EXPECT_EQ(MaterialNames(loaded.model), (std::vector<std::string>{"Default"}));
    // Three faces with three corners each.
    EXPECT_EQ(loaded.model.CornerTotal, 9);
}

TEST(ObjReaderRuns, LongNamesAreCutTo100Characters) {
    const std::string material(120, 'm');
    LoadedObj loaded;
    LoadInline(loaded, "v 0 0 0\ng " + std::string(30, 'g') + "\nusemtl " + material + "\nf 1 1 1\n",
               "newmtl " + material + "\n");
    ASSERT_EQ(loaded.model.MaterialList.size(), 1u);
    EXPECT_EQ(loaded.model.MaterialList[0].Name, std::string(100, 'm'));
    ASSERT_EQ(loaded.model.GroupList.size(), 1u);
    EXPECT_EQ(loaded.model.GroupList[0].MaterialName, std::string(100, 'm'));
    // The limit applies to the joined name: 30 characters, an underscore and 69 of the material
    // make 100, so the run number is cut off.
    EXPECT_EQ(loaded.model.GroupList[0].Name, std::string(30, 'g') + "_" + std::string(69, 'm'));
    // The source name keeps all 120 characters, so the full spelling is still available after the
    // cut.
    EXPECT_EQ(loaded.model.MaterialList[0].SourceName, material);
    EXPECT_EQ(loaded.model.GroupList[0].MaterialSourceName, material);
    // The run's material and the declared one agree, so no run is left without its material.
    EXPECT_EQ(MaterialLogLines(loaded.log), (std::vector<std::string>{"New Material [1]: " + std::string(100, 'm')}));
}

TEST(ObjReaderRuns, RunsKeepTheirMaterialNameAsWrittenWhereCleaningChangesIt) {
    LoadedObj loaded;
    LoadInline(loaded, "usemtl my skin.001 \nusemtl skin_001\nusemtl\n");
    std::vector<std::string> sources;
    for (const GroupRecord& group : loaded.model.GroupList) sources.push_back(group.MaterialSourceName);
    // The first name becomes my_skin_001 when cleaned, so its spelling is kept, without the
    // trailing space. The second is unchanged by cleaning and the third has no name, so both leave
    // the field empty.
    EXPECT_EQ(sources, (std::vector<std::string>{"my skin.001", "", ""}));
}

TEST(ObjReaderRuns, WithoutLibraryEachDistinctNameIsOneMaterial) {
    LoadedObj loaded;
    LoadInline(loaded, "usemtl skin\nusemtl Skin\nusemtl skin\nusemtl my skin\nusemtl my_skin\n");
    // Names are compared after cleaning and with regard to case: "my skin" and "my_skin" become
    // one material, "skin" and "Skin" stay two.
    EXPECT_EQ(MaterialNames(loaded.model), (std::vector<std::string>{"skin", "Skin", "my_skin"}));
}

}  // namespace
}  // namespace kestrin::test
