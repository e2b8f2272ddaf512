#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/animation/clip_frames.h"
#include "core/animation/clip_ini.h"
#include "core/animation/clip_render.h"

namespace kestrin {
namespace {

struct OrderCase {
    std::vector<std::string> given;
    std::vector<std::string> ordered;
    std::vector<std::string> said;
};

TEST(ClipFramesTest, OrdersByTheNumbersInTheNamesAndSaysGaps) {
    // clang-format off
    const OrderCase cases[] = {
        {{"w_10.obj", "w_9.obj", "w_11.obj"}, {"w_9.obj", "w_10.obj", "w_11.obj"}, {}},
        {{"a/walk_0002.obj", "b/walk_0001.obj"}, {"b/walk_0001.obj", "a/walk_0002.obj"}, {}},
        {{"w_1.obj", "w_5.obj"}, {"w_1.obj", "w_5.obj"}, {"frames 2 to 4 are missing between w_1.obj and w_5.obj"}},
        {{"w_3.obj", "w_1.obj"}, {"w_1.obj", "w_3.obj"}, {"frame 2 is missing between w_1.obj and w_3.obj"}},
        {{"x/w_2.obj", "y/w_2.obj"}, {"x/w_2.obj", "y/w_2.obj"}, {"frame 2 is given twice: w_2.obj and w_2.obj"}},
        {{"still.obj", "w_1.obj"}, {"w_1.obj", "still.obj"}, {"1 frame has no number in its name and comes last"}},
        {{"v2_walk_3.obj", "v2_walk_1.obj", "v2_walk_2.obj"}, {"v2_walk_1.obj", "v2_walk_2.obj", "v2_walk_3.obj"}, {}},
    };
    // clang-format on
    for (const OrderCase& c : cases) {
        const std::vector<ClipFrame> frames = OrderClipFrames(c.given);
        std::vector<std::string> ordered;
        for (const ClipFrame& frame : frames) ordered.push_back(frame.model);
        EXPECT_EQ(ordered, c.ordered) << c.given.front();
        EXPECT_EQ(FrameGaps(frames), c.said) << c.given.front();
    }
}

TEST(ClipFramesTest, TheClipIsNamedAfterItsFirstFrameWithoutTheNumber) {
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        {"in/walk_0001.obj", "walk"},
        {"Walk-12.obz", "Walk"},
        {"run.0001.obj", "run"},
        {"take2 walk 001.obj", "take2 walk"},
        {"0001.obj", "clip"},
        {"walk.obj", "walk"},
    };
    // clang-format on
    for (const auto& [model, stem] : cases) EXPECT_EQ(ClipStem(model), stem) << model;
}

TEST(ClipFramesTest, PicturesAreNumberedAsPovrayNumbersAnAnimation) {
    // POV-Ray pads the frame number to as many digits as the last frame has.
    EXPECT_EQ(FramePictureName("walk", 1, 3), "walk1.png");
    EXPECT_EQ(FramePictureName("walk", 7, 24), "walk07.png");
    EXPECT_EQ(FramePictureName("walk", 37, 240), "walk037.png");
    EXPECT_EQ(FramePictureName("walk", 240, 240), "walk240.png");
    EXPECT_EQ(FrameIncludeName("walk", 37), "walk_0037.inc");
}

TEST(ClipFramesTest, TheIniRendersTheClipAtTheSizeAndQualityGiven) {
    const std::string ini = ClipIniText("walk.pov", 24, 640, 480, RenderQuality::Good);
    for (const char* line : {"Input_File_Name=\"walk.pov\"\n", "Initial_Frame=1\n", "Final_Frame=24\n", "Width=640\n",
                             "Height=480\n", "+A0.1\n", "+AM2\n", "+R3\n"}) {
        EXPECT_NE(ini.find(line), std::string::npos) << line;
    }
}

TEST(ClipFramesTest, RendersAreSpreadOverTheCoresWithoutMoreProcessesThanFrames) {
    struct Case {
        std::size_t frames;
        unsigned cores;
        unsigned processes;
        unsigned threads;
    };
    // clang-format off
    const Case cases[] = {
        {240, 15, 7, 2},
        {3, 15, 3, 5},
        {1, 15, 1, 15},
        {240, 1, 1, 1},
        {0, 8, 1, 8},
    };
    // clang-format on
    for (const Case& c : cases) {
        const RenderSpread spread = SpreadRenders(c.frames, c.cores, 2);
        EXPECT_EQ(spread.processes, c.processes) << c.frames << " on " << c.cores;
        EXPECT_EQ(spread.threadsEach, c.threads) << c.frames << " on " << c.cores;
    }
}

}  // namespace
}  // namespace kestrin
