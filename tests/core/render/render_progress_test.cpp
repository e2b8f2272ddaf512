// What the user is told while POV-Ray works, from a recorded POV-Ray output and from a real render.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/render/povray_process.h"
#include "core/render/render_progress_text.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

using Phase = RenderProgress::Phase;

TEST(RenderProgressText, SaysThePhaseThePercentAndTheTime) {
    struct Row {
        RenderProgress progress;
        double elapsed;
        const char* expected;
    };
    // clang-format off
    const Row rows[] = {
        {{Phase::Starting, 0, 0, 0}, 0.2, "starting POV-Ray... (0 s)"},
        {{Phase::Parsing, 12000, 0, 0}, 9.9, "parsing... (9 s)"},
        {{Phase::Rendering, 0, 0, 0}, 10, "rendering 0 % (10 s)"},
        {{Phase::Rendering, 0, 767, 76800}, 10, "rendering 0 % (10 s)"},
        {{Phase::Rendering, 0, 76799, 76800}, 59.99, "rendering 99 % (59 s)"},
        {{Phase::Rendering, 0, 76800, 76800}, 60, "rendering 100 % (1 min 0 s)"},
        {{Phase::Finished, 0, 0, 0}, 3725, "rendered (62 min 5 s)"},
        {{Phase::Parsing, 0, 0, 0}, -1, "parsing... (0 s)"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(RenderProgressText(row.progress, row.elapsed), row.expected);
    }
}

// Splits as POV-Ray ends its lines: CR for a progress line it overwrites on a terminal, LF otherwise.
std::vector<std::string_view> Lines(std::string_view text) {
    // The views point into the text passed in, so it must outlive them.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // Runs one step past the last byte so that a last line without an end is kept too. "a\rb\n"
    // gives "a", "b" and an empty view.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // The size test has to come first, since at the last step there is no byte to read.
        if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

// A 320x240 render of the 200,000-face figure by POV-Ray 3.7, its output as the preview reads it.
TEST(RenderProgressText, RecordedRenderGivesParsingThenEachQuarter) {
    const std::string output = test::ReadFile(std::string(KESTRIN_TEST_DATA) + "/povray/render_progress.txt");
    RenderProgress progress;
    progress.phase = Phase::Starting;
    ProgressLines lines;
    std::vector<std::string> told;
    // Asked once before any output is read, so that the starting text is the first one told.
    if (lines.Due(progress)) told.push_back(RenderProgressText(progress, 0));
    double lastFraction = 0;
    for (const std::string_view line : Lines(output)) {
        // Lines that carry no progress leave the loop here, before the fraction is compared or a
        // text is due.
        if (!ReadProgressLine(line, progress)) continue;
        EXPECT_GE(progress.Fraction(), lastFraction) << line;
        lastFraction = progress.Fraction();
        // The elapsed time is held at 0, so the texts depend on the recorded progress alone and
        // not on how fast the test runs.
        if (lines.Due(progress)) told.push_back(RenderProgressText(progress, 0));
    }
    // 320 x 240 pixels.
    EXPECT_EQ(progress.renderedPixels, 76800u);
    EXPECT_EQ(progress.totalPixels, 76800u);
    const std::vector<std::string> expected{
        "starting POV-Ray... (0 s)", "parsing... (0 s)",     "rendering 0 % (0 s)",   "rendering 25 % (0 s)",
        "rendering 50 % (0 s)",      "rendering 75 % (0 s)", "rendering 100 % (0 s)",
    };
    EXPECT_EQ(told, expected);
}

TEST(RenderProgressText, RealRenderIsToldWhileItRuns) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    test::WriteFile(dir.File("ball.pov"),
                    "#version 3.7;\nglobal_settings { assumed_gamma 1.0 }\ncamera { location <0,0,-3> look_at 0 }\n"
                    "light_source { <0,5,-5> rgb 1 }\nsphere { 0, 1 pigment { rgb <1,0,0> } }\n");
    RenderRequest request{dir.Path().string(), "ball.pov", "ball.png", 200, 150, {}, true};
    PovrayProcess process;
    ASSERT_TRUE(process.Start(povray, request));
    std::vector<Phase> phases;
    std::uint64_t lastRendered = 0;
    process.Wait(nullptr, [&](const RenderProgress& progress) {
        // Keeps a phase only when it differs from the one before, so the list holds the changes of
        // phase and not every look.
        if (phases.empty() || phases.back() != progress.phase) phases.push_back(progress.phase);
        EXPECT_GE(progress.renderedPixels, lastRendered);
        lastRendered = progress.renderedPixels;
    });
    ASSERT_TRUE(process.Succeeded()) << process.ErrorText() << "\n" << process.Output();
    // Parsing may pass between two looks; the render is always seen, and then its end.
    ASSERT_GE(phases.size(), 2u);
    EXPECT_EQ(phases.front(), Phase::Starting);
    EXPECT_NE(std::find(phases.begin(), phases.end(), Phase::Rendering), phases.end());
    EXPECT_EQ(phases.back(), Phase::Finished);
    // The count must still be the full 30000 pixels in the last report, when the phase is already
    // the finished one.
    EXPECT_EQ(lastRendered, 200u * 150u);
}

}  // namespace
}  // namespace kestrin
