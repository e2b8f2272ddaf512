/*
 * Tests the step that condenses a list of export warnings into a few notices for the user.
 * Warnings built by hand go through SummarizeWarnings, which merges those of one cause into a
 * notice worded for the command line or the window. Where --strict matters, the same notices go on
 * to SpoiledCauses, which boils them down to one short string and skips the harmless kinds. The
 * expected texts are compared word for word, so a change of wording in the summary has to be made
 * here too. The shortening of folder paths is tested by itself at the end.
 */
#include "core/export/warning_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrin {
namespace {

// Goes into each missing-image warning as its last field; the summary prints it in brackets after
// the image names.
constexpr const char* kStops = "a missing map stops POV-Ray";

// Fills both the image and the folder field, as the summary takes the folder from there. The
// sentence itself, with its "but ...", appears in none of the expected notices.
Warning InLibrary(const std::string& image, const std::string& folder) {
    return {WarningKind::ImageInLibrary, "image " + image + " is in " + folder + "/" + image + ", but ...", image,
            folder};
}

// The folder stays empty, so missing images form one group wherever their paths point.
Warning Missing(const std::string& image) {
    return {WarningKind::MissingImage, "missing image " + image + " (POV-Ray will stop at it)", image, {}, kStops};
}

// Nine images of one library make one line, not nine; another library its own.
TEST(WarningSummary, ImagesAreGroupedByCauseAndFolderInTheOrderOfTheFirst) {
    const std::string vicky = "/home/ann/Poser/Runtime/textures/Vicky";
    std::vector<Warning> warnings;
    for (int i = 1; i <= 9; ++i) warnings.push_back(InLibrary("skin" + std::to_string(i) + ".jpg", vicky));
    // This path has backslashes and the other missing one has colons; the notice names both by
    // their last part, hair.png and lash.png. The /srv/lib image stands between them, so grouping
    // must also work for warnings that are not neighbours.
    warnings.push_back(Missing("C:\\Poser\\hair.png"));
    warnings.push_back(InLibrary("eyes.jpg", "/srv/lib"));
    warnings.push_back(Missing(":Runtime:textures:lash.png"));
    const std::vector<WarningNotice> notices = SummarizeWarnings(warnings, Audience::CommandLine);
    // Whole notices are compared: kind, text, count, flag and action. The flag is true just for
    // the missing images, which are also the one cause SpoiledCauses names below. With a count of
    // 1 the wording changes as well: "1 image" and "use it" instead of "9 images" and "use them".
    const std::vector<WarningNotice> expected{
        {WarningKind::ImageInLibrary,
         "9 images found in .../Runtime/textures/Vicky: --render and Preview use them; for POV-Ray run by hand add "
         "--copy-textures",
         9, false, WarningAction::CopyTextures},
        {WarningKind::MissingImage,
         "2 images missing: hair.png, lash.png (a missing map stops POV-Ray); give their folder with --texture-path", 2,
         true, WarningAction::AddTextureFolder},
        {WarningKind::ImageInLibrary,
         "1 image found in /srv/lib: --render and Preview use it; for POV-Ray run by hand add --copy-textures", 1,
         false, WarningAction::CopyTextures},
    };
    EXPECT_EQ(notices, expected);
    // The limit is in bytes and applies to the whole notice, advice included.
    for (const WarningNotice& notice : notices) EXPECT_LE(notice.text.size(), 160u) << notice.text;
    EXPECT_EQ(SpoiledCauses(notices), "2 images missing");
}

// The window names its controls, never an option; the command line names its options.
TEST(WarningSummary, EachAudienceReadsItsOwnWords) {
    // The last two warnings carry nothing but a kind and a text, and that text speaks to both
    // audiences at once. The summary has to keep the half that fits: "(replace it with --force, or
    // Yes in the window)" becomes "(replace it with --force)" on the command line and "(answer Yes
    // when Finish asks to replace it)" in the window.
    const std::vector<Warning> warnings{
        InLibrary("skin.jpg", "/lib"),
        Missing("hair.png"),
        {WarningKind::KeptImage,
         "image /out/a.png differs from /lib/a.png, the one found, and is kept: POV-Ray "
         "renders the one beside the scene (replace it with --force, or Yes in the window)"},
        {WarningKind::LibraryCut,
         "Only part of /lib was searched for textures (at most 4096 folders, 12 deep): a "
         "missing image may lie beyond; give its folder with --texture-path (Texture folders "
         "on the Output Files page)"},
    };
    struct Row {
        Audience audience;
        // One text per warning above and in the same order, since the four kinds differ and
        // nothing merges.
        std::vector<std::string> texts;
    };
    // clang-format off
    const Row rows[] = {
        {Audience::CommandLine, {
            "1 image found in /lib: --render and Preview use it; for POV-Ray run by hand add --copy-textures",
            "1 image missing: hair.png (a missing map stops POV-Ray); give its folder with --texture-path",
            "image /out/a.png differs from /lib/a.png, the one found, and is kept: POV-Ray renders the one beside the scene (replace it with --force)",
            "Only part of /lib was searched for textures (at most 4096 folders, 12 deep): a missing image may lie beyond; give its folder with --texture-path"}},
        {Audience::Window, {
            "1 image found in /lib: Preview uses it; for POV-Ray run by hand use \"Copy the textures now\"",
            "1 image missing: hair.png (a missing map stops POV-Ray); give its folder with \"Add texture folder...\"",
            "image /out/a.png differs from /lib/a.png, the one found, and is kept: POV-Ray renders the one beside the scene (answer Yes when Finish asks to replace it)",
            "Only part of /lib was searched for textures (at most 4096 folders, 12 deep): a missing image may lie beyond; add its folder to the Texture folders on the Output Files page"}},
    };
    // clang-format on
    for (const Row& row : rows) {
        // Collected first and compared as one list, so a lost, extra or misplaced notice fails
        // too.
        std::vector<std::string> texts;
        for (const WarningNotice& notice : SummarizeWarnings(warnings, row.audience)) {
            texts.push_back(notice.text);
            if (row.audience == Audience::Window) {
                // Holds apart from the exact texts: an option that slips into both a window text
                // and its expected row is still caught here.
                EXPECT_EQ(notice.text.find("--"), std::string::npos) << notice.text;
            }
        }
        EXPECT_EQ(texts, row.texts);
    }
}

TEST(WarningSummary, ManyOfOneCauseAreCountedAndTheFirstNamed) {
    std::vector<Warning> warnings;
    // Six warnings but five images, as a.png comes twice and counts once. Three are named, which
    // leaves 5 - 3 = 2 for "and 2 more".
    for (const char* image : {"a.png", "b.png", "c.png", "d.png", "e.png", "a.png"}) warnings.push_back(Missing(image));
    // Two names are few enough to be listed in full. The reason in each warning's text is left out
    // of the notice, which points to -v for it.
    for (const char* image : {"x.psd", "y.psd"}) {
        warnings.push_back(
            {WarningKind::MapLeftOut, std::string("POV-Ray 3.7 has no reader for psd images: ") + image, image});
    }
    // These have no image to list, so the notice quotes the first warning's text as it is and
    // counts the others: 3 - 1 = 2 more.
    for (int line : {3, 9, 12}) {
        warnings.push_back({WarningKind::MaterialLineUnused, "m.mtl line " + std::to_string(line) + ": map_d ..."});
    }
    const std::vector<WarningNotice> notices = SummarizeWarnings(warnings, Audience::CommandLine);
    // Must stop the test on failure, because the lines below index the notices.
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0].text,
              "5 images missing: a.png, b.png, c.png and 2 more (a missing map stops POV-Ray); give their folder "
              "with --texture-path");
    EXPECT_EQ(notices[1].text, "2 maps left out, as POV-Ray cannot read or open them: x.psd, y.psd (why: with -v)");
    EXPECT_EQ(notices[2].text, "m.mtl line 3: map_d ...; and 2 more like it, told with -v");
    // The causes do not follow the order of the notices: the MTL lines come first here although
    // their notice is the last.
    EXPECT_EQ(SpoiledCauses(notices), "3 MTL lines not used, 5 images missing, 2 maps left out");
}

// Images the render and the preview convert are one notice that says so, in each audience's words,
// and no cause for --strict: the pictures have them.
TEST(WarningSummary, ImagesTheRenderConvertsAreToldAsConvertedNotLeftOut) {
    std::vector<Warning> warnings;
    for (const char* image : {"face.bmp", "mask.psd"}) {
        warnings.push_back({WarningKind::ImageConverted, std::string("image ") + image + " cannot be read ...", image});
    }
    const std::vector<WarningNotice> line = SummarizeWarnings(warnings, Audience::CommandLine);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0].text,
              "2 images POV-Ray cannot read: face.bmp, mask.psd; --render and Preview use a PNG of each; for POV-Ray "
              "run by hand add --copy-textures");
    EXPECT_EQ(SpoiledCauses(line), "");
    const std::vector<WarningNotice> window = SummarizeWarnings(warnings, Audience::Window);
    ASSERT_EQ(window.size(), 1u);
    EXPECT_EQ(window[0].text,
              "2 images POV-Ray cannot read: face.bmp, mask.psd; Preview uses a PNG of each; for POV-Ray run by hand "
              "use \"Copy the textures now\"");
    // The action is the same one that library images get, matching the button named in the text.
    EXPECT_EQ(window[0].action, WarningAction::CopyTextures);
}

// --strict fails the files as written, not a picture that is right.
TEST(WarningSummary, OnlyWhatSpoilsTheFilesIsACauseForStrict) {
    const std::vector<Warning> harmless{
        InLibrary("skin.jpg", "/lib"),
        {WarningKind::DroppedFaces, "2 faces dropped: no area (POV-Ray drops such triangles)"},
    };
    const std::vector<WarningNotice> notices = SummarizeWarnings(harmless, Audience::CommandLine);
    // Harmless warnings still reach the user as notices; only the list of causes leaves them out.
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(SpoiledCauses(notices), "");
    // clang-format off
    const struct {
        // The number in a cause counts warnings, not what their text mentions: "3 lights ... are
        // left out" is a single warning and gives "1 light left out".
        Warning warning;
        const char* cause;
    } rows[] = {
        {{WarningKind::EmptyModel, "the model has no faces"},                         "nothing to render"},
        {{WarningKind::NoMaterialFile, "no MTL file"},                                "1 material library missing"},
        {{WarningKind::LightsLeftOut, "3 lights ... are left out"},                   "1 light left out"},
        {{WarningKind::UnopenableName, "POV-Ray 3.7 cannot open ..."},               "1 name POV-Ray cannot open"},
        {{WarningKind::SettingUnused, "--material Hair: no such material"},           "1 setting that changed nothing"},
    };
    // clang-format on
    for (const auto& row : rows) {
        // A fresh copy for each row, so that a cause from one row cannot show up in the next. The
        // harmless warnings stay in front to show that they add nothing to the cause.
        std::vector<Warning> warnings = harmless;
        warnings.push_back(row.warning);
        EXPECT_EQ(SpoiledCauses(SummarizeWarnings(warnings, Audience::CommandLine)), row.cause) << row.warning.text;
    }
}

TEST(WarningSummary, ShortFolderKeepsTheLastThreeParts) {
    // clang-format off
    const struct {
        // Exactly three parts stay as they are, leading slash included; from four on, "..."
        // replaces what comes before the last three. A slash at the end is no part of its own:
        // "/a/b/c/d/" keeps b, c and d and loses that slash.
        const char* folder;
        const char* expected;
    } rows[] = {
        {"/home/ann/Poser/Runtime/textures/Vicky", ".../Runtime/textures/Vicky"},
        {"/Runtime/textures/Vicky",                "/Runtime/textures/Vicky"},
        {"/lib",                                   "/lib"},
        {"relative/a/b/c",                         ".../a/b/c"},
        {"/a/b/c/d/",                              ".../b/c/d"},
        {"",                                       ""},
    };
    // clang-format on
    for (const auto& row : rows) EXPECT_EQ(ShortFolder(row.folder), row.expected) << row.folder;
}

}  // namespace
}  // namespace kestrin
