// "Save picture as...": the picture copied whole, or nothing in place of the file before.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/render/picture_save.h"
#include "support/expect_error.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

TEST(PictureSave, CopiesThePictureOverAnEarlierFile) {
    test::TempDir dir;
    // Larger than one read, so the copy is joined from several.
    std::string picture(200000, '\0');
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 7);
    test::WriteFile(dir.File("preview.png"), picture);
    test::WriteFile(dir.File("kept.png"), "an earlier picture");
    SavePicture(dir.File("preview.png"), dir.File("kept.png"));
    EXPECT_EQ(test::ReadFile(dir.File("kept.png")), picture);
}

TEST(PictureSave, AFailureNamesTheFileAndLeavesTheEarlierOne) {
    test::TempDir dir;
    test::WriteFile(dir.File("preview.png"), "picture");
    test::WriteFile(dir.File("kept.png"), "an earlier picture");
    test::ExpectError(ErrorKind::Read, dir.File("gone.png"), 0,
                      [&] { SavePicture(dir.File("gone.png"), dir.File("kept.png")); });
    EXPECT_EQ(test::ReadFile(dir.File("kept.png")), "an earlier picture");
    const std::string nowhere = dir.File("no folder/kept.png");
    test::ExpectError(ErrorKind::Write, nowhere, 0, [&] { SavePicture(dir.File("preview.png"), nowhere); });
    EXPECT_FALSE(fs::exists(dir.File("no folder")));
}

}  // namespace
}  // namespace kestrin
