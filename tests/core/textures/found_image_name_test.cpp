// The default output's names for the images the check finds: where they are, or the PNG an image
// POV-Ray cannot decode becomes.
#include "core/textures/found_image_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/textures/texture_check.h"
#include "support/model_builder.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

TEST(FoundImageName, EachFoundImageIsNamedWhereItWasFoundOrAsThePngItBecomes) {
    const struct {
        const char* what;
        const char* stored;  // as the MTL holds it
        const char* type;
        const char* file;  // below the test folder, where the image lies
        std::string bytes;
        bool copy;
        const char* mapBase;  // what the material include writes; "" for the stored name's own base
        const char* mapType;
        bool libraryFolder;  // POV-Ray needs the image's folder as +L
        bool pending;        // the render converts it
        // clang-format off
    } cases[] = {
        {"beside the model, a Windows path", "C:/Documents and Settings/x/Desktop/WoodFine.jpg", "jpeg", "model/WoodFine.jpg", test::ImageBytes("w"), false, "../model/WoodFine", "jpeg", false, false},
        {"another letter case of the extension", "skin.jpg", "jpeg", "model/skin.JPG", test::ImageBytes("s"), false, "../model/skin", "jpeg", false, false},
        {"an extension POV-Ray does not add", "skin.jpg", "jpeg", "model/skin.jpg.bak/skin.jpg", test::ImageBytes("s"), false, "../model/skin.jpg.bak/skin", "jpeg", false, false},
        {"below the output folder", "maps\\face.png", "png", "out/maps/face.png", test::ImageBytes("f"), false, "maps/face", "png", false, false},
        {"a folder with a colon: by its name and +L", "face.png", "png", "model/a:b/face.png", test::ImageBytes("f"), false, "face", "png", true, false},
        {"copied: the copy's own name", "face.png", "png", "model/face.png", test::ImageBytes("f"), true, "", "", false, false},
        {"a version-5 BMP", "face.bmp", "bmp", "model/face.bmp", test::TinyBmp(124), false, "face_bmp", "png", false, true},
        {"a version-5 BMP, copied", "face.bmp", "bmp", "model/face.bmp", test::TinyBmp(124), true, "face_bmp", "png", false, false},
        {"a PSD, a type POV-Ray has no reader for", "skin.psd", "psd", "model/skin.psd", test::TinyPsd(), false, "skin_psd", "png", false, true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        fs::create_directories(dir.Path() / "out");
        fs::create_directories(dir.Path() / "model");
        fs::create_directories((dir.Path() / c.file).parent_path());
        test::WriteFile(dir.File(c.file), c.bytes);
        test::WriteFile(dir.File("model/man.obj"), "v 0 0 0\n");
        const std::vector<MaterialRecord> materials{test::Textured(c.stored, c.type)};
        TextureCheckRequest request;
        request.materials = materials;
        request.objFile = dir.File("model/man.obj");
        request.outputFolder = dir.File("out");
        request.copyTextures = c.copy;
        request.namesAsFound = true;
        request.textureFolders = {dir.File("model")};
        TextureCheckResult result = CheckTextures(request);
        if (c.copy) {
            FixedOverwriteAnswer keep(false);
            MarkCopied(result, CopyTextures(result, keep));
        }
        ASSERT_EQ(result.images.size(), 1u);
        const TextureCheckImage& image = result.images.front();
        ASSERT_TRUE(image.Found());
        EXPECT_TRUE(image.used);
        EXPECT_EQ(image.mapBaseName, c.mapBase);
        EXPECT_EQ(image.mapType, c.mapType);
        EXPECT_EQ(ImageLibraryFolders(result).size(), c.libraryFolder ? 1u : 0u);
        EXPECT_EQ(PendingConversions(result).size(), c.pending ? 1u : 0u);
    }
}

}  // namespace
}  // namespace kestrin
