// Where the texture check looks besides the model's own folders: Poser content folders above the
// OBJ, the texture folders the user gives, the file Browse... chose; in which order; within which
// bounds; and what the copy then does with an older image beside the outputs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/export_driver.h"
#include "core/export/export_warnings.h"
#include "core/textures/folder_index.h"
#include "core/textures/folder_tree.h"
#include "core/textures/texture_check.h"
#include "support/model_builder.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

using test::Textured;

// A Poser content folder, "Poser", holding Runtime/textures/Figures, with the OBJ two folders
// below it (Poser/Exports/Fig/man.obj), the outputs beside Poser and a texture folder of the user's.
class ContentTree {
public:
    ContentTree() {
        for (const char* folder : {"Poser/runtime/Textures/Figures", "Poser/Exports/Fig", "out", "mine/deep"}) {
            fs::create_directories(dir_.Path() / folder);
        }
        test::WriteFile(Path("Poser/Exports/Fig/man.obj"), "v 0 0 0\n");
    }

    std::string Path(std::string_view relative) const { return (dir_.Path() / relative).string(); }
    void Put(std::string_view relative, std::string_view bytes = "image") const {
        fs::create_directories(fs::path(Path(relative)).parent_path());
        test::WriteFile(Path(relative), bytes);
    }

    TextureCheckRequest Request(const std::vector<MaterialRecord>& materials) const {
        TextureCheckRequest request;
        request.materials = materials;
        request.objFile = Path("Poser/Exports/Fig/man.obj");
        request.outputFolder = Path("out");
        return request;
    }
    std::string Found(const std::vector<MaterialRecord>& materials, std::vector<std::string> textureFolders = {},
                      FolderIndex* index = nullptr) const {
        TextureCheckRequest request = Request(materials);
        request.textureFolders = std::move(textureFolders);
        request.folderIndex = index;
        const TextureCheckResult result = CheckTextures(request);
        return result.images.empty() ? "(no image)" : result.images[0].foundPath;
    }

private:
    test::TempDir dir_;
};

TEST(TextureSearch, FindsImagesInTheRuntimeTexturesOfAContentFolderAboveTheObj) {
    struct Row {
        const char* stored;
        const char* found;  // below the test folder; "" when missing
    };
    const Row rows[] = {
        // Poser's Mac form, a Windows drive path, a bare name and a partial path, each in any letter case.
        {":Runtime:textures:Figures:Skin.jpg", "Poser/runtime/Textures/Figures/skin.jpg"},
        {"C:\\Program Files\\Poser\\Runtime\\Textures\\Figures\\SKIN.JPG", "Poser/runtime/Textures/Figures/skin.jpg"},
        {"skin.jpg", "Poser/runtime/Textures/Figures/skin.jpg"},
        {"Figures\\skin.jpg", "Poser/runtime/Textures/Figures/skin.jpg"},
        // The path's end decides between two files of one name, nearer the root or not.
        {"C:\\Poser\\Runtime\\Textures\\Other\\Deeper\\skin.jpg", "Poser/runtime/Textures/Other/Deeper/skin.jpg"},
        {"hair.png", "Poser/runtime/Textures/Figures/Hair/hair.png"},
        {"gone.jpg", ""},
    };
    ContentTree tree;
    tree.Put("Poser/runtime/Textures/Figures/skin.jpg");
    tree.Put("Poser/runtime/Textures/Other/Deeper/skin.jpg");
    tree.Put("Poser/runtime/Textures/Figures/Hair/hair.png");
    // Outside Runtime/textures: never searched, though it lies in the content folder.
    tree.Put("Poser/Geometries/gone.jpg");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        const std::string expected = std::string_view(row.found).empty() ? "" : tree.Path(row.found);
        EXPECT_EQ(tree.Found({Textured(row.stored)}), expected);
    }
}

TEST(TextureSearch, LooksInTheModelsFoldersFirstAndBesideTheOutputsLast) {
    struct Row {
        const char* what;
        std::vector<const char*> files;  // each holds skin.jpg, below the test folder
        const char* found;
    };
    // clang-format off
    const Row rows[] = {
        {"beside the OBJ first", {"Poser/Exports/Fig", "mine", "Poser/runtime/Textures", "out"}, "Poser/Exports/Fig"},
        {"then the texture folders", {"mine/deep", "Poser/runtime/Textures", "out"}, "mine/deep"},
        {"then the content folders", {"Poser/runtime/Textures/Figures", "out"}, "Poser/runtime/Textures/Figures"},
        {"the output folder last", {"out"}, "out"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ContentTree tree;
        for (const char* folder : row.files) tree.Put(std::string(folder) + "/skin.jpg");
        EXPECT_EQ(tree.Found({Textured("skin.jpg")}, {tree.Path("mine")}),
                  tree.Path(std::string(row.found) + "/skin.jpg"));
    }
}

TEST(TextureSearch, TextureFoldersAreSearchedInOrderAndAContentFolderByItsRuntimeTextures) {
    ContentTree tree;
    tree.Put("lib1/a/skin.jpg");
    tree.Put("lib2/skin.jpg");
    tree.Put("Other/RUNTIME/textures/x/hair.png");
    tree.Put("Other/face.png");  // beside Runtime: not in the library
    const std::vector<std::string> folders{tree.Path("lib1"), tree.Path("lib2"), tree.Path("Other")};
    EXPECT_EQ(tree.Found({Textured("skin.jpg")}, folders), tree.Path("lib1/a/skin.jpg"));
    EXPECT_EQ(tree.Found({Textured("skin.jpg")}, {tree.Path("lib2"), tree.Path("lib1")}), tree.Path("lib2/skin.jpg"));
    EXPECT_EQ(tree.Found({Textured("hair.png", "png")}, folders), tree.Path("Other/RUNTIME/textures/x/hair.png"));
    EXPECT_EQ(tree.Found({Textured("face.png", "png")}, folders), "");
    // A folder that is not there is passed over.
    EXPECT_EQ(tree.Found({Textured("skin.jpg")}, {tree.Path("none"), tree.Path("lib2")}), tree.Path("lib2/skin.jpg"));
}

TEST(TextureSearch, TheWalkStopsAtLoopsLinksOutOfTheLibraryAndItsDepth) {
    ContentTree tree;
    const fs::path textures = tree.Path("Poser/runtime/Textures");
    // A loop back to the library's own root, and a link to a folder elsewhere.
    fs::create_directory_symlink(textures, textures / "Figures" / "again");
    tree.Put("elsewhere/outside.jpg");
    fs::create_directory_symlink(tree.Path("elsewhere"), textures / "link");
    // A link inside the library is followed (once).
    tree.Put("Poser/runtime/Textures/real/inside.jpg");
    fs::create_directory_symlink(textures / "real", textures / "Figures" / "alias");
    std::string deep = "Poser/runtime/Textures";
    for (std::size_t level = 0; level <= FolderTree::kMostDepth; ++level) deep += "/d";
    tree.Put(deep + "/deep.jpg");

    EXPECT_EQ(tree.Found({Textured("outside.jpg")}), "");
    EXPECT_NE(tree.Found({Textured("inside.jpg")}), "");
    EXPECT_EQ(tree.Found({Textured("deep.jpg")}), "");
    // The cut is told in the log, naming the library, where an image was not found.
    const TextureCheckResult result = CheckTextures(tree.Request({Textured("deep.jpg")}));
    const std::string note = "Only part of " + textures.string() +
                             " was searched for textures (at most 4096 folders, 12 deep): a missing image may lie "
                             "beyond; give its folder with --texture-path (Texture folders on the Output Files page)";
    EXPECT_EQ(result.notes, std::vector<std::string>{note});
    EXPECT_EQ(TextureCheckLines(result).back(), (TextureCheckLine{CheckLineKind::Warning, note}));
    // A warning too, told without -v and failed by --strict.
    const std::vector<Warning> warnings = TextureCheckWarnings(result);
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), Warning{WarningKind::LibraryCut, note}), warnings.end());
    EXPECT_TRUE(CheckTextures(tree.Request({Textured("inside.jpg")})).notes.empty());
}

TEST(TextureSearch, TheWalkStopsAtItsFolderCount) {
    test::TempDir dir;
    for (const char* folder : {"a/b", "a/c", "d", "e/f/g"}) fs::create_directories(dir.Path() / folder);
    for (const std::size_t most : {std::size_t{3}, std::size_t{8}}) {
        SCOPED_TRACE(most);
        std::size_t seen = 0;
        const auto tree = FolderTree::Walk(dir.Path(),
                                           [&](const fs::path&) {
                                               ++seen;
                                               return true;
                                           },
                                           {FolderTree::kMostDepth, most});
        ASSERT_NE(tree, nullptr);
        // Eight folders in all, the root among them.
        EXPECT_EQ(tree->Cut(), most < 8);
        EXPECT_EQ(seen, std::min<std::size_t>(most, 8));
    }
}

TEST(TextureSearch, AWatchedIndexWalksALibraryOnceAndFollowsItsChanges) {
    ContentTree tree;
    tree.Put("Poser/runtime/Textures/Figures/skin.jpg");
    FolderIndex index(FolderIndex::Mode::Watched);
    if (!index.StaysCurrent()) GTEST_SKIP() << "the system gives this process no folder change reports (inotify)";
    EXPECT_NE(tree.Found({Textured("skin.jpg")}, {}, &index), "");
    const std::size_t reads = index.FolderReads();
    EXPECT_NE(tree.Found({Textured("skin.jpg")}, {}, &index), "");
    EXPECT_EQ(index.FolderReads(), reads) << "the second check read folders again";
    // An image added deep in the library is found by the next check.
    tree.Put("Poser/runtime/Textures/Figures/Hair/hair.png");
    EXPECT_EQ(tree.Found({Textured("hair.png", "png")}, {}, &index),
              tree.Path("Poser/runtime/Textures/Figures/Hair/hair.png"));
}

TEST(TextureSearch, ABrowsedFileIsTakenFromWhereItWasChosen) {
    ContentTree tree;
    tree.Put("chosen/Skin.JPG", "chosen");
    tree.Put("Poser/Exports/Fig/Skin.JPG", "beside the OBJ");
    MaterialRecord material = Textured("Skin.JPG");
    material.TexturePath = tree.Path("chosen/Skin.JPG");
    EXPECT_EQ(tree.Found({material}), tree.Path("chosen/Skin.JPG"));
    // Gone since: looked for by its name as any other.
    fs::remove(tree.Path("chosen/Skin.JPG"));
    EXPECT_EQ(tree.Found({material}), tree.Path("Poser/Exports/Fig/Skin.JPG"));
}

// An older copy beside the outputs, left by an earlier run, no longer counts as the image: the one
// found at its source replaces it when asked to, and is named beside it when not.
TEST(TextureSearch, AnOlderCopyBesideTheOutputsIsReplacedOnlyWhenAsked) {
    struct Row {
        bool overwrite;
        const char* after;
        CopyAction action;
    };
    for (const Row& row : {Row{false, "old skin", CopyAction::Kept}, Row{true, "new skin", CopyAction::Replaced}}) {
        SCOPED_TRACE(row.overwrite);
        ContentTree tree;
        tree.Put("Poser/runtime/Textures/Figures/skin.jpg", test::ImageBytes("new skin"));
        tree.Put("out/skin.jpg", "old skin");
        const std::vector<MaterialRecord> materials{Textured("C:\\Poser\\Runtime\\Textures\\Figures\\skin.jpg")};
        TextureCheckRequest request = tree.Request(materials);
        request.copyTextures = true;
        const TextureCheckResult result = CheckTextures(request);
        FixedOverwriteAnswer answer(row.overwrite);
        const std::vector<TextureCopy> copies = CopyTextures(result, answer);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(copies[0].action, row.action);
        EXPECT_EQ(test::ReadFile(tree.Path("out/skin.jpg")), row.overwrite ? test::ImageBytes(row.after) : row.after);
        const std::vector<std::string> warnings = KeptImageWarnings(copies);
        if (row.overwrite) {
            EXPECT_TRUE(warnings.empty());
        } else {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0], "image " + tree.Path("out/skin.jpg") + " differs from " +
                                       tree.Path("Poser/runtime/Textures/Figures/skin.jpg") +
                                       ", the one found, and is kept: POV-Ray renders the one beside the scene "
                                       "(replace it with --force, or Yes in the window)");
        }
        // Nothing else beside the outputs: no temporary, no second name.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(tree.Path("out"))) names.push_back(entry.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"skin.jpg"});
    }
    // The same bytes: nothing to do, nothing to ask.
    ContentTree tree;
    tree.Put("Poser/runtime/Textures/Figures/skin.jpg", "skin");
    tree.Put("out/skin.jpg", "skin");
    const std::vector<MaterialRecord> materials{Textured("skin.jpg")};
    TextureCheckRequest request = tree.Request(materials);
    request.copyTextures = true;
    FixedOverwriteAnswer answer(true);
    const std::vector<TextureCopy> copies = CopyTextures(CheckTextures(request), answer);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].action, CopyAction::Identical);
}

// The export searches the settings' texture folders.
TEST(TextureSearch, TheExportSearchesTheTextureFolders) {
    ContentTree tree;
    tree.Put("Poser/Exports/Fig/skin.ppm");
    tree.Put("mine/deep/bump.png");
    SceneModel model;
    model.MaterialList.push_back(Textured("skin.ppm", "ppm"));
    model.MaterialList[0].HasBump = 1;
    model.MaterialList[0].BumpFile = "C:\\maps\\bump.png";
    model.MaterialList[0].BumpType = "png";
    const OutputFileNames names = test::OutputNamesIn(tree.Path("out"), "man", tree.Path("Poser/Exports/Fig/man.obj"));
    ExportSettings settings;
    settings.TextureFolders = {tree.Path("mine")};
    MemoryLog log;
    WriteOutputFiles(names, model, settings, LightTable{}, log);
    EXPECT_TRUE(log.HasLineIgnoringCase("Found skin.ppm in " + tree.Path("Poser/Exports/Fig/skin.ppm") +
                                        ", but POV-Ray looks for " + tree.Path("out/skin.ppm") + ": copy it there"));
    EXPECT_TRUE(log.HasLineIgnoringCase("Found C:\\maps\\bump.png in " + tree.Path("mine/deep/bump.png") +
                                        ", but POV-Ray looks for " + tree.Path("out/bump.png") + ": copy it there"));
}

}  // namespace
}  // namespace kestrin
