#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/render/povray_runner.h"
#include "support/povray_test_support.h"

#include "form_fixture.h"

namespace kestrin::test {
namespace {

class SequenceTest : public FormTest {
protected:
    // A frame of the small model moved along x by step; its second face takes secondMaterial; a
    // frame with extra has one more vertex, which no face uses.
    std::string WriteFrame(int number, int step, const std::string& secondMaterial = "Cloth", bool extra = false) {
        const std::string x = std::to_string(step);
        const std::string x1 = std::to_string(step + 1);
        const std::string text = "mtllib small.mtl\nv " + x + " 0 0\nv " + x1 + " 0 0\nv " + x + " 1 0\nv " + x +
                                 " 0 1\n" + (extra ? "v " + x + " 1 1\n" : "") +
                                 "g body\nusemtl Skin\nf 1 2 3\nusemtl " + secondMaterial + "\nf 1 3 4\n";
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

    // The texts of the log from its last "Finish" section on.
    std::vector<std::string> LastSection() const {
        const std::vector<std::string> texts = form_->RichEdit1.Texts();
        std::size_t start = 0;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (texts[i].starts_with("Finish at ")) start = i;
        }
        return {texts.begin() + static_cast<std::ptrdiff_t>(start), texts.end()};
    }

    // Whether lines holds wanted in this order, other lines between them.
    static bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
        std::size_t next = 0;
        for (const std::string& line : lines) {
            if (next < wanted.size() && line == wanted[next]) ++next;
        }
        return next == wanted.size();
    }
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

// A later frame is read before anything is written: one with other materials, or one that is gone,
// refuses the clip by its name and leaves no file of it.
TEST_F(SequenceTest, AFrameWithOtherMaterialsOrGoneIsRefusedByNameBeforeAnyFileIsWritten) {
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "gone" : "other materials");
        LoadSequence({WriteFrame(1, 0), WriteFrame(2, 2, gone ? "Cloth" : "Leather"), WriteFrame(3, 4)});
        if (gone) std::filesystem::remove(Out("walk_0002.obj"));
        Finish();
        EXPECT_EQ(Form().State(), WorkflowState::Ready);
        const std::vector<std::string> messages = platform_.MessageTexts();
        ASSERT_FALSE(messages.empty());
        EXPECT_NE(messages.back().find("walk_0002.obj"), std::string::npos) << Describe(messages);
        for (const char* name : {"walk.pov", "walk_mat.inc", "walk.ini", "walk_0001.inc", "walk_0003.inc"})
            EXPECT_FALSE(std::filesystem::exists(Out(name))) << name;
    }
}

TEST_F(SequenceTest, LoadingOneModelAfterASequenceFinishesAsOneModel) {
    LoadSequence({WriteFrame(1, 0), WriteFrame(2, 2)});
    Load();
    EXPECT_TRUE(Form().SequenceFrames().empty());
    Finish();
    EXPECT_TRUE(std::filesystem::is_regular_file(Out("small.inc")));
    EXPECT_FALSE(std::filesystem::exists(Out("walk.ini")));
}

// The later frames are read, then written, on worker threads; each one's end is told on the window's
// thread in clip order, in the command line's words, and lets the window breathe, which takes no
// other load or Finish meanwhile.
TEST_F(SequenceTest, EachFrameIsToldInClipOrderAsItIsReadAndWrittenWhileTheWindowTakesNoOtherWork) {
    std::vector<std::string> frames;
    for (int number = 1; number <= 6; ++number) frames.push_back(WriteFrame(number, 2 * number));
    LoadSequence(frames);
    std::vector<WorkflowState> states;
    std::vector<int> barPositions;
    platform_.whilePending = [&] {
        states.push_back(Form().State());
        barPositions.push_back(Form().ProgressBar1.Position());
        platform_.openAnswers.push_back(ObjPath());
        Form().BitBtn3Click();
        Form().BitBtn2Click();
    };
    Finish();
    platform_.whilePending = nullptr;
    ASSERT_EQ(Form().State(), WorkflowState::Ready) << Describe(platform_.MessageTexts());
    std::vector<std::string> told;
    for (const char* what : {" read", " written"}) {
        for (int place = 1; place <= 6; ++place) told.push_back("frame " + std::to_string(place) + "/6" + what);
    }
    const std::vector<std::string> section = LastSection();
    EXPECT_TRUE(InOrder(section, told)) << Describe(section);
    EXPECT_TRUE(InOrder(
        section, {"Wrote " + Out("walk.pov").string() + ": an animation of 6 frames and " + Out("walk.ini").string()}))
        << Describe(section);
    // Neither the load nor the second Finish ran: the clip is still the one loaded, written once.
    EXPECT_EQ(Form().SequenceFrames().size(), 6u);
    EXPECT_EQ(std::count_if(section.begin(), section.end(),
                            [](const std::string& line) { return line.starts_with("Finish at "); }),
              1);
    ASSERT_FALSE(states.empty());
    EXPECT_TRUE(
        std::all_of(states.begin(), states.end(), [](WorkflowState state) { return state == WorkflowState::Writing; }));
    EXPECT_TRUE(std::is_sorted(barPositions.begin(), barPositions.end()));
    EXPECT_FALSE(Form().ProgressBar1.Visible());
    // Each frame's own geometry, under the object the one scene names.
    std::vector<std::string> includes;
    for (int place = 1; place <= 6; ++place) {
        includes.push_back(ReadFile(Out("walk_000" + std::to_string(place) + ".inc").string()));
        EXPECT_NE(includes.back().find("#declare walk_0001"), std::string::npos) << place;
    }
    std::sort(includes.begin(), includes.end());
    EXPECT_EQ(std::unique(includes.begin(), includes.end()), includes.end());
}

// A gap in the numbers is a warning of the load, listed by every Finish; a frame unlike the first is
// found by each Finish. Both are on the Warnings page with what the export found.
TEST_F(SequenceTest, TheWarningsPageListsTheGapsAndTheFramesUnlikeTheFirst) {
    LoadSequence({WriteFrame(1, 0), WriteFrame(2, 2), WriteFrame(4, 4, "Cloth", true)});
    for (int finish = 1; finish <= 2; ++finish) {
        SCOPED_TRACE(finish);
        Finish();
        ASSERT_EQ(Form().State(), WorkflowState::Ready) << Describe(platform_.MessageTexts());
        std::vector<std::pair<WarningKind, std::string>> listed;
        for (const WarningNotice& notice : Form().WarningNotices()) listed.emplace_back(notice.kind, notice.text);
        const std::vector<std::pair<WarningKind, std::string>> expected = {
            {WarningKind::ClipNumbering, "frame 3 is missing between walk_0002.obj and walk_0004.obj"},
            {WarningKind::ClipFrameUnlike,
             dir_.File("walk_0004.obj") + ": 5 vertices where " + dir_.File("walk_0001.obj") + " has 4"}};
        EXPECT_EQ(listed, expected);
        EXPECT_TRUE(Form().WarningsPage.TabVisible());
        EXPECT_EQ(Form().WarningsLabel.Caption(),
                  "2 warnings from the last Finish of walk_0001.obj to walk_0004.obj (the log on the Main page tells "
                  "more):");
        const std::vector<std::string> items = Form().WarningList.Items();
        EXPECT_EQ(items.size(), 2u);
    }
    // In the log as the load's and the export's own warnings are, in red.
    const std::vector<LoggedLine>& lines = Form().RichEdit1.Lines();
    EXPECT_NE(
        std::find(lines.begin(), lines.end(),
                  LoggedLine{"Warning: frame 3 is missing between walk_0002.obj and walk_0004.obj", kInstructionRed}),
        lines.end());
    // The files are whole: nothing of the clip is spoiled by its numbering.
    EXPECT_TRUE(std::filesystem::is_regular_file(Out("walk_0003.inc")));
}

// As the command line leaves them: a frame include (or any file of the clip) that holds the bytes
// Finish would write is neither asked about nor replaced, so pictures rendered from it stay
// current; one that differs is asked about, named.
TEST_F(SequenceTest, AFileHoldingTheBytesItWouldGetIsLeftAsItWasAndNotAskedAbout) {
    LoadSequence({WriteFrame(1, 0), WriteFrame(2, 2), WriteFrame(3, 4)});
    Finish();
    ASSERT_TRUE(std::filesystem::is_regular_file(Out("walk_0003.inc")));
    // Touched by someone else: no longer as this window left them, with the same bytes.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    const char* clip[] = {"walk.pov",      "walk_mat.inc",  "walk.udo", "walk_0001.inc",
                          "walk_0002.inc", "walk_0003.inc", "walk.ini"};
    for (const char* name : clip) std::filesystem::last_write_time(Out(name), old);
    const std::size_t asked = platform_.MessageTexts().size();
    Finish();
    ASSERT_EQ(Form().State(), WorkflowState::Ready) << Describe(platform_.MessageTexts());
    EXPECT_EQ(platform_.MessageTexts().size(), asked + 1) << Describe(platform_.MessageTexts());  // the lights
    for (const char* name : clip) EXPECT_EQ(std::filesystem::last_write_time(Out(name)), old) << name;
    EXPECT_TRUE(InOrder(LastSection(), {"Wrote " + Out("walk.pov").string() + ": an animation of 3 frames and " +
                                        Out("walk.ini").string() + "; 3 frames unchanged, left as they were"}))
        << Describe(LastSection());

    const std::string written = ReadFile(Out("walk_0002.inc").string());
    WriteFile(Out("walk_0002.inc").string(), "// the user's own\n");
    platform_.messageAnswers = {MessageResult::Yes, MessageResult::Yes};
    Finish();
    const std::vector<std::string> messages = platform_.MessageTexts();
    ASSERT_EQ(messages.size(), asked + 3) << Describe(messages);
    EXPECT_EQ(messages.back(), "File " + Out("walk_0002.inc").string() + " already exists. Overwrite?");
    EXPECT_EQ(ReadFile(Out("walk_0002.inc").string()), written);
    EXPECT_EQ(std::filesystem::last_write_time(Out("walk_0003.inc")), old);
}

// The clip's scene rendered alone has no frame to include: the preview renders the first frame, the
// one the pages show, and says so on its page.
TEST_F(SequenceTest, PreviewRendersTheClipsFirstFrameAndSaysSo) {
    KESTRIN_REQUIRE_POVRAY(povray);
    platform_.povray = povray;
    // Without the Cloth material's image, which POV-Ray would need.
    WriteFile(dir_.File("small.mtl"), "newmtl Skin\nKd 0.5 0.5 0.5\nnewmtl Cloth\nKd 0.2 0.4 0.6\n");
    LoadSequence({WriteFrame(1, 0), WriteFrame(2, 2), WriteFrame(3, 4)});
    Finish();
    ASSERT_TRUE(Form().BitBtn9.Enabled()) << Form().Label98.Caption();
    Form().BitBtn9.Click();
    PollPreviewUntilEnd();
    ASSERT_FALSE(Form().PreviewRunning());
    EXPECT_TRUE(LogHas("Rendering a preview of frame 1 of 3 of " + Out("walk.pov").string() + "..."));
    EXPECT_EQ(Form().PreviewMessageLabel.Caption(),
              "Frame 1 of 3 (walk_0001.obj); povray walk.ini in its folder renders every frame");
    EXPECT_TRUE(std::filesystem::is_regular_file(Form().Image1.PicturePath())) << Describe(platform_.MessageTexts());

    // Saved as POV-Ray names the frame's picture in the clip.
    platform_.saveAnswers.push_back(std::nullopt);
    Form().SavePictureButton.Click();
    ASSERT_FALSE(platform_.fileDialogs.empty());
    EXPECT_EQ(platform_.fileDialogs.back().request.fileName, Out("walk1.png").string());
}

}  // namespace
}  // namespace kestrin::test
