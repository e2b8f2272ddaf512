// The quality presets' names and the anti-aliasing each gives POV-Ray.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/povray/render_quality.h"
#include "core/render/povray_runner.h"

namespace kestrin {
namespace {

TEST(RenderQuality, NamesReadBackAndNothingElseIsAQuality) {
    // Each preset goes to its name and back, so two presets sharing a name would fail here, as
    // would a name that reads back as an empty optional.
    for (const RenderQuality quality : kRenderQualities) {
        EXPECT_EQ(QualityFromName(QualityName(quality)), quality);
    }
    // Near misses must give an empty optional, not a default preset: a capital, a trailing blank,
    // a number or an extra letter is enough to be refused.
    for (const char* text : {"", "Draft", "best", "good ", "1", "finals"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(QualityFromName(text).has_value());
    }
}

// Draft renders as the preview always did; the finer presets sample more, never less.
TEST(RenderQuality, RenderOptionsCarryTheAntialiasingOfTheQuality) {
    // Only the option list is built, so this runs without POV-Ray. The quality is set by name
    // after the positional fields.
    const auto options = [](RenderQuality quality) {
        RenderRequest request{"/tmp", "man.pov", "man.png", 320, 240, {}, true};
        request.quality = quality;
        return PovrayOptions(request);
    };
    // Compares whole options by content, so "+A0.3" is not found in a longer option such as
    // "+A0.35".
    const auto has = [](const std::vector<std::string>& list, const char* option) {
        return std::find(list.begin(), list.end(), option) != list.end();
    };
    const std::vector<std::string> draft = options(RenderQuality::Draft);
    EXPECT_TRUE(has(draft, "+A0.3"));
    EXPECT_FALSE(has(draft, "+AM2"));
    for (const RenderQuality quality : {RenderQuality::Good, RenderQuality::Final}) {
        SCOPED_TRACE(std::string(QualityName(quality)));
        const std::vector<std::string> finer = options(quality);
        EXPECT_FALSE(has(finer, "+A0.3"));
        EXPECT_TRUE(has(finer, "+AM2"));
        // Ties the preset's own list to the full command line. An empty list would pass this loop
        // unnoticed, so the fixed "+AM2" check above is still needed.
        for (const std::string& option : AntialiasOptions(quality)) EXPECT_TRUE(has(finer, option.c_str()));
    }
}

}  // namespace
}  // namespace kestrin
