// Case-blind folder lookups: what a snapshot answers, and how a watched index follows a folder's
// changes without reading it again.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/textures/folder_index.h"
#include "core/textures/texture_check.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& file) { test::WriteFile(file.string(), "x"); }

// Without them a watched index reads a folder at each question, which the checks below would count.
constexpr const char* kNoReports = "the system gives this process no folder change reports (inotify)";

TEST(FolderIndex, FindsTheEntryDifferingOnlyInCase) {
    test::TempDir dir;
    Touch(dir.Path() / "Skin.JPG");
    Touch(dir.Path() / "skin.jpg.bak");
    Touch(dir.Path() / "\xC3\x84rm.png");  // bytes above 127 are matched as they are
    fs::create_directories(dir.Path() / "Textures");
    struct Case {
        const char* name;
        std::optional<std::string> found;
    };
    const std::vector<Case> cases{
        {"skin.jpg", "Skin.JPG"},         {"SKIN.JPG", "Skin.JPG"}, {"Skin.JPG", "Skin.JPG"},
        {"skin.jp", std::nullopt},        {"textures", "Textures"}, {"\xC3\x84RM.PNG", "\xC3\x84rm.png"},
        {"\xC3\xA4rm.png", std::nullopt}, {".", std::nullopt},      {"", std::nullopt},
    };
    FolderIndex index;
    for (const Case& c : cases) EXPECT_EQ(index.FindIgnoringCase(dir.Path(), c.name), c.found) << c.name;
    EXPECT_EQ(index.FolderReads(), 1u);
    EXPECT_EQ(index.FindIgnoringCase(dir.Path() / "missing", "a"), std::nullopt);
    EXPECT_EQ(index.FindIgnoringCase(dir.Path() / "Skin.JPG", "a"), std::nullopt);  // a file, not a folder
}

TEST(FolderIndex, OfSeveralSpellingsTakesTheSmallest) {
    test::TempDir dir;
    for (const char* name : {"skin.jpg", "SKIN.jpg", "Skin.jpg"}) Touch(dir.Path() / name);
    FolderIndex index;
    EXPECT_EQ(index.FindIgnoringCase(dir.Path(), "sKIN.JPG"), "SKIN.jpg");
}

TEST(FolderIndex, SnapshotKeepsWhatItRead) {
    test::TempDir dir;
    FolderIndex index;
    EXPECT_EQ(index.FindIgnoringCase(dir.Path(), "a.png"), std::nullopt);
    Touch(dir.Path() / "A.png");
    EXPECT_EQ(index.FindIgnoringCase(dir.Path(), "a.png"), std::nullopt);
}

TEST(FolderIndex, WatchedFollowsTheFolderWithoutReadingItAgain) {
    test::TempDir dir;
    for (int i = 0; i < 300; ++i) Touch(dir.Path() / ("other" + std::to_string(i)));
    Touch(dir.Path() / "Gone.png");
    Touch(dir.Path() / "Moved.png");
    FolderIndex index(FolderIndex::Mode::Watched);
    if (!index.StaysCurrent()) GTEST_SKIP() << kNoReports;
    EXPECT_EQ(index.FindIgnoringCase(dir.Path(), "gone.png"), "Gone.png");

    Touch(dir.Path() / "New.png");
    fs::remove(dir.Path() / "Gone.png");
    fs::rename(dir.Path() / "Moved.png", dir.Path() / "Renamed.png");
    // Many names come and go, as a batch's temporary files do: the table must not lose the rest.
    for (int i = 0; i < 2000; ++i) {
        const fs::path temporary = dir.Path() / ("t" + std::to_string(i));
        Touch(temporary);
        fs::remove(temporary);
    }
    EXPECT_EQ(index.FindIgnoringCase(dir.Path(), "NEW.PNG"), "New.png");
    EXPECT_EQ(index.FindIgnoringCase(dir.Path(), "gone.png"), std::nullopt);
    EXPECT_EQ(index.FindIgnoringCase(dir.Path(), "moved.png"), std::nullopt);
    EXPECT_EQ(index.FindIgnoringCase(dir.Path(), "renamed.PNG"), "Renamed.png");
    EXPECT_EQ(index.FindIgnoringCase(dir.Path(), "T7"), std::nullopt);
    EXPECT_EQ(index.FindIgnoringCase(dir.Path(), "OTHER299"), "other299");
    EXPECT_EQ(index.FolderReads(), 1u);
}

TEST(FolderIndex, WatchedReadsAFolderReplacedUnderTheSamePath) {
    test::TempDir dir;
    const fs::path folder = dir.Path() / "out";
    fs::create_directories(folder);
    Touch(folder / "Old.png");
    FolderIndex index(FolderIndex::Mode::Watched);
    if (!index.StaysCurrent()) GTEST_SKIP() << kNoReports;
    EXPECT_EQ(index.FindIgnoringCase(folder, "old.png"), "Old.png");
    fs::rename(folder, dir.Path() / "before");
    fs::create_directories(folder);
    Touch(folder / "Fresh.png");
    EXPECT_EQ(index.FindIgnoringCase(folder, "old.png"), std::nullopt);
    EXPECT_EQ(index.FindIgnoringCase(folder, "fresh.png"), "Fresh.png");
    // The renamed folder is still the one read first, and still followed.
    Touch(dir.Path() / "before" / "Later.png");
    EXPECT_EQ(index.FindIgnoringCase(dir.Path() / "before", "LATER.png"), "Later.png");
    EXPECT_EQ(index.FolderReads(), 2u);
}

// A batch whose models lie in folders of their own: the output folder, asked about for every model,
// is read once, while the model folders pass through.
TEST(FolderIndex, TheFolderInUseStaysWhileManyOthersPass) {
    test::TempDir dir;
    fs::create_directories(dir.Path() / "out");
    Touch(dir.Path() / "out" / "Skin.png");
    FolderIndex index(FolderIndex::Mode::Watched);
    if (!index.StaysCurrent()) GTEST_SKIP() << kNoReports;
    constexpr int kModels = 150;
    for (int m = 0; m < kModels; ++m) {
        const fs::path model = dir.Path() / ("model" + std::to_string(m));
        fs::create_directories(model);
        EXPECT_EQ(index.FindIgnoringCase(dir.Path() / "out", "skin.png"), "Skin.png");
        EXPECT_EQ(index.FindIgnoringCase(model, "skin.png"), std::nullopt);
    }
    EXPECT_EQ(index.FolderReads(), 1u + kModels);
}

// A batch shares one index: an image put into the output folder between two checks, in another
// letter case than the material's, is found by the second.
TEST(FolderIndex, TextureChecksOfARunSeeImagesAddedBetweenThem) {
    test::TempDir dir;
    fs::create_directories(dir.Path() / "out");
    MaterialRecord material;
    material.Name = "m";
    material.HasTexture = 1;
    material.TextureFile = "C:\\Poser\\Textures\\skin.jpg";
    material.TextureType = "jpeg";
    const std::vector<MaterialRecord> materials{material};
    FolderIndex index(FolderIndex::Mode::Watched);
    TextureCheckRequest request;
    request.materials = materials;
    request.outputFolder = dir.File("out");
    request.folderIndex = &index;

    EXPECT_FALSE(CheckTextures(request).images.at(0).Found());
    fs::create_directories(dir.Path() / "out" / "TEXTURES");
    Touch(dir.Path() / "out" / "TEXTURES" / "Skin.JPG");
    EXPECT_EQ(CheckTextures(request).images.at(0).foundPath, (dir.Path() / "out" / "TEXTURES" / "Skin.JPG").string());
    fs::remove(dir.Path() / "out" / "TEXTURES" / "Skin.JPG");
    EXPECT_FALSE(CheckTextures(request).images.at(0).Found());
}

}  // namespace
}  // namespace kestrin
