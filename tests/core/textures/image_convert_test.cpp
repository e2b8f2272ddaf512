#include "core/textures/image_convert.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/expect_error.h"
#include "support/png_reader.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

TEST(ImageConvert, ImagesPovrayCannotDecodeBecomePngsOfTheSamePixels) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"v5.bmp", test::TinyBmp(124)},
        {"v4.bmp", test::TinyBmp(108)},
        {"v3.bmp", test::TinyBmp(40)},
        {"layers.psd", test::TinyPsd()},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        test::WriteFile(dir.File(c.name), c.bytes);
        const std::string target = dir.File(std::string(c.name) + ".png");
        WriteConvertedImage(ConvertImageToPng(dir.File(c.name)), target, false);
        const auto picture = test::ReadPng(test::ReadFile(target));
        ASSERT_TRUE(picture.has_value()) << c.name;
        EXPECT_EQ(picture->width, 2) << c.name;
        EXPECT_EQ(picture->height, 2) << c.name;
        EXPECT_EQ(std::string(picture->rgb.begin(), picture->rgb.end()), test::kTinyRgbPixels) << c.name;
    }
}

TEST(ImageConvert, AHostileOrForeignFileIsAReadErrorNamingIt) {
    test::TempDir dir;
    // A header claiming 100,000 x 100,000 pixels over four bytes of them: refused before a byte is allocated.
    std::string huge = test::TinyBmp(124);
    huge[18] = '\xA0';
    huge[19] = '\x86';
    huge[20] = '\x01';
    huge[22] = '\xA0';
    huge[23] = '\x86';
    huge[24] = '\x01';
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"huge.bmp", huge, "larger than 8192 x 8192 pixels"},
        {"notes.bmp", "no picture at all", "cannot decode the image"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.File(c.name);
        test::WriteFile(path, c.bytes);
        const KestrinError error = test::ExpectError(ErrorKind::Read, path, 0, [&] { ConvertImageToPng(path); });
        EXPECT_TRUE(test::Contains(error.what(), c.reason)) << c.name;
    }
}

TEST(ImageConvert, AFileThatAppearedMeanwhileIsKeptWithoutReplacing) {
    test::TempDir dir;
    test::WriteFile(dir.File("face.bmp"), test::TinyBmp(124));
    const ConvertedImage converted = ConvertImageToPng(dir.File("face.bmp"));
    test::WriteFile(dir.File("face_bmp.png"), "the user's own");
    test::ExpectError(ErrorKind::Write, [&] { WriteConvertedImage(converted, dir.File("face_bmp.png"), false); });
    EXPECT_EQ(test::ReadFile(dir.File("face_bmp.png")), "the user's own");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left.size(), 2u) << "a temporary was left behind";
}

}  // namespace
}  // namespace kestrin
