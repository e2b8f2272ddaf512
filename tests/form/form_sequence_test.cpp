#include <filesystem>
#include <string>
#include <vector>

#include "form_fixture.h"

namespace kestrin::test {
namespace {

class SequenceTest : public FormTest {
protected:
    // A frame of the small model moved along x by step; its second face takes secondMaterial.
    std::string WriteFrame(int number, int step, const std::string& secondMaterial = "Cloth") {
        const std::string x = std::to_string(step);
        const std::string x1 = std::to_string(step + 1);
        const std::string text = "mtllib small.mtl\nv " + x + " 0 0\nv " + x1 + " 0 0\nv " + x + " 1 0\nv " + x +
                                 " 0 1\ng body\nusemtl Skin\nf 1 2 3\nusemtl " + secondMaterial + "\nf 1 3 4\n";
        const std::string name = dir_.File("walk_000" + std::to_string(number) + ".obj");
        WriteFile(name, text);
        return name;
    }

    // "Load sequence..." with the files given in this order.
    void LoadSequence(const std::vector<std::string>& files) {
        platform_.openManyAnswers.push_back(files);
        Form().LoadSequenceClick();
        ASSERT_EQ(Form().State(), WorkflowState::Ready) << Describe(platform_.MessageTexts());
    }

    bool LogHas(const std::string& line) const {
        const std::vector<std::string> texts = form_->RichEdit1.Texts();
        return std::find(texts.begin(), texts.end(), line) != texts.end();
    }

    std::filesystem::path Out(const std::string& name) const { return dir_.Path() / name; }
};

TEST_F(SequenceTest, LoadsTheFirstFrameInNumberOrderAndFinishWritesTheClip) {
    // Chosen out of order: the numbers in the names put them in order.
    LoadSequence({WriteFrame(3, 4), WriteFrame(1, 0), WriteFrame(2, 2)});
    EXPECT_EQ(Form().Edit1.Text(), dir_.File("walk_0001.obj"));
    EXPECT_TRUE(LogHas("Loaded sequence of 3 frames: walk_0001.obj to walk_0003.obj"));
    ASSERT_EQ(Form().SequenceFrames().size(), 3u);

    Finish();
    ASSERT_EQ(Form().State(), WorkflowState::Ready) << Describe(platform_.MessageTexts());
    for (const char* name : {"walk.pov", "walk.ini", "walk_mat.inc", "walk_0001.inc", "walk_0002.inc", "walk_0003.inc"})
        EXPECT_TRUE(std::filesystem::is_regular_file(Out(name))) << name;
    EXPECT_FALSE(std::filesystem::exists(Out("walk.inc")));
    const std::string scene = ReadFile(Out("walk.pov").string());
    EXPECT_NE(scene.find("frame_number"), std::string::npos) << scene;
    const std::string ini = ReadFile(Out("walk.ini").string());
    EXPECT_NE(ini.find("Final_Frame=3"), std::string::npos) << ini;
    // Each frame's include holds that frame's own geometry.
    EXPECT_NE(ReadFile(Out("walk_0001.inc").string()), ReadFile(Out("walk_0003.inc").string()));
}

// A file of the clip's names that is there already and was not written here is asked about, as the
// four files of one model are; No keeps it and writes nothing. The window's own files are not asked about.
TEST_F(SequenceTest, AFileInTheClipsWayIsAskedAboutAndKeptOnNo) {
    LoadSequence({WriteFrame(1, 0), WriteFrame(2, 2)});
    WriteFile(Out("walk.ini").string(), "the user's own settings\n");
    platform_.messageAnswers = {MessageResult::Yes, MessageResult::No};
    Finish();
    EXPECT_EQ(ReadFile(Out("walk.ini").string()), "the user's own settings\n");
    EXPECT_FALSE(std::filesystem::exists(Out("walk_0002.inc")));
    const std::vector<std::string> messages = platform_.MessageTexts();
    EXPECT_TRUE(std::find(messages.begin(), messages.end(),
                          "File " + Out("walk.ini").string() + " already exists. Overwrite?") != messages.end())
        << Describe(messages);

    std::filesystem::remove(Out("walk.ini"));
    platform_.messageAnswers = {MessageResult::Yes};
    Finish();
    ASSERT_TRUE(std::filesystem::exists(Out("walk_0002.inc")));
    const std::size_t asked = platform_.MessageTexts().size();
    platform_.messageAnswers = {MessageResult::Yes};
    Finish();
    EXPECT_EQ(platform_.MessageTexts().size(), asked + 1) << Describe(platform_.MessageTexts());
}

TEST_F(SequenceTest, AFrameWithOtherMaterialsIsRefusedByName) {
    LoadSequence({WriteFrame(1, 0), WriteFrame(2, 2, "Leather")});
    Finish();
    EXPECT_EQ(Form().State(), WorkflowState::Ready);
    const std::vector<std::string> messages = platform_.MessageTexts();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("walk_0002.obj"), std::string::npos) << Describe(messages);
    EXPECT_FALSE(std::filesystem::exists(Out("walk.pov")));
    EXPECT_FALSE(std::filesystem::exists(Out("walk_0001.inc")));
}

TEST_F(SequenceTest, LoadingOneModelAfterASequenceFinishesAsOneModel) {
    LoadSequence({WriteFrame(1, 0), WriteFrame(2, 2)});
    Load();
    EXPECT_TRUE(Form().SequenceFrames().empty());
    Finish();
    EXPECT_TRUE(std::filesystem::is_regular_file(Out("small.inc")));
    EXPECT_FALSE(std::filesystem::exists(Out("walk.ini")));
}

}  // namespace
}  // namespace kestrin::test
