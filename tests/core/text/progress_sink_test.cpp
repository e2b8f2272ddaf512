#include "core/text/progress_sink.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace kestrin {
namespace {

// The one-pass answer is the line-by-line one: letter case aside, repeated texts each answered,
// a text that is only part of a line not found.
TEST(ProgressSinkTest, LinesAmongAnswersAsEachLineAskedInTurn) {
    MemoryLog log;
    for (const char* line : {"Textures needed:", "Skin.JPG", "", "bump.png extra"}) log.AppendLine(line);
    const std::vector<std::string_view> texts = {"skin.jpg", "SKIN.jpg",         "bump.png",
                                                 "",         "textures NEEDED:", "eyes.png"};
    const std::vector<bool> found = log.HasLinesIgnoringCase(texts);
    ASSERT_EQ(found.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(found[i], log.HasLineIgnoringCase(texts[i])) << texts[i];
    }
    EXPECT_EQ(found, (std::vector<bool>{true, true, false, true, true, false}));
}

}  // namespace
}  // namespace kestrin
