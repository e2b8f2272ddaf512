// Where the texture check finds the images the materials name, what it tells, and how it copies them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/export_identifiers.h"
#include "core/export/material_writer.h"
#include "core/render/povray_runner.h"
#include "core/text/kestrin_error.h"
#include "core/textures/texture_check.h"
#include "support/expect_error.h"
#include "support/model_builder.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

using test::Textured;

// An output folder, the OBJ in another and the MTL in a third, so each search place is told apart.
class TextureFolders {
public:
    TextureFolders() {
        fs::create_directories(dir_.Path() / "out");
        fs::create_directories(dir_.Path() / "model");
        fs::create_directories(dir_.Path() / "lib");
        test::WriteFile(Path("model/man.obj"), "v 0 0 0\n");
        test::WriteFile(Path("lib/man.mtl"), "newmtl m\n");
    }

    std::string Path(std::string_view relative) const { return (dir_.Path() / relative).string(); }
    void Put(std::string_view relative, std::string_view bytes = "image") const {
        fs::create_directories(fs::path(Path(relative)).parent_path());
        test::WriteFile(Path(relative), test::ImageBytes(bytes));
    }

    TextureCheckResult Check(const std::vector<MaterialRecord>& materials, std::string outputFolder = {},
                             bool copyTextures = false) const {
        TextureCheckRequest request;
        request.copyTextures = copyTextures;
        request.materials = materials;
        request.objFile = Path("model/man.obj");
        request.materialLibraryFile = Path("lib/man.mtl");
        request.outputFolder = outputFolder.empty() ? Path("out") : std::move(outputFolder);
        return CheckTextures(request);
    }

private:
    test::TempDir dir_;
};

// Asks nothing it was not told to expect; records what it was asked.
class ScriptedQuestion : public OverwriteQuestion {
public:
    explicit ScriptedQuestion(std::vector<OverwriteAnswer> answers) : answers_(std::move(answers)) {}
    OverwriteAnswer AskOverwrite(const std::string& target, const std::string&) override {
        asked.push_back(target);
        if (asked.size() > answers_.size()) {
            ADD_FAILURE() << "unexpected question about " << target;
            return OverwriteAnswer::No;
        }
        return answers_[asked.size() - 1];
    }
    std::vector<std::string> asked;

private:
    std::vector<OverwriteAnswer> answers_;
};

TEST(TextureCheck, FindsEachImageWhereItLies) {
    struct Row {
        const char* stored;
        const char* type;
        std::vector<const char*> files;  // below the test folder
        const char* found;               // below the test folder; "" when missing
        const char* povrayName;          // what POV-Ray opens in the output folder
        bool present;
    };
    // clang-format off
    const Row rows[] = {
        {"skin.jpg", "jpeg", {"out/skin.jpg"}, "out/skin.jpg", "skin.jpg", true},
        {"skin.jpg", "jpeg", {"model/skin.jpg"}, "model/skin.jpg", "skin.jpg", false},
        {"skin.jpg", "jpeg", {"lib/skin.jpg"}, "lib/skin.jpg", "skin.jpg", false},
        // Beside the OBJ wins over beside the outputs, where an older copy may lie.
        {"skin.jpg", "jpeg", {"model/skin.jpg", "out/skin.jpg"}, "model/skin.jpg", "skin.jpg", true},
        // The stored folder below the MTL's folder: Poser's Mac form, Windows forms, and a tail of a drive path.
        {":Runtime:textures:skin.jpg", "jpeg", {"lib/Runtime/textures/skin.jpg"}, "lib/Runtime/textures/skin.jpg",
         "skin.jpg", false},
        {"maps\\skin.jpg", "jpeg", {"lib/maps/skin.jpg"}, "lib/maps/skin.jpg", "skin.jpg", false},
        {"C:\\Poser 4\\Runtime\\textures\\skin.jpg", "jpeg", {"lib/Runtime/textures/skin.jpg"},
         "lib/Runtime/textures/skin.jpg", "skin.jpg", false},
        // The folder part dropped: the file lies beside the OBJ itself.
        {"C:\\Poser 4\\Runtime\\textures\\skin.jpg", "jpeg", {"model/skin.jpg"}, "model/skin.jpg", "skin.jpg", false},
        // A forward slash is no separator in the material include, so POV-Ray opens maps/skin.png.
        {"maps/skin.png", "png", {"lib/maps/skin.png"}, "lib/maps/skin.png", "maps/skin.png", false},
        // Written on Windows, where letter case does not count.
        {"Skin.JPG", "jpeg", {"model/skin.jpg"}, "model/skin.jpg", "Skin.jpg", false},
        // POV-Ray tries .jpg before .jpeg: the one it opens is the one that counts.
        {"skin.jpeg", "jpeg", {"out/skin.jpeg"}, "out/skin.jpeg", "skin.jpeg", true},
        {"skin.jpeg", "jpeg", {"out/skin.jpeg", "out/skin.jpg"}, "out/skin.jpeg", "skin.jpg", true},
        {"skin.old.tif", "tiff", {"model/skin.old.tif"}, "model/skin.old.tif", "skin.old.tif", false},
        {"gone.png", "png", {"model/other.png"}, "", "gone.png", false},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        TextureFolders folders;
        for (const char* file : row.files) folders.Put(file);
        const TextureCheckResult result = folders.Check({Textured(row.stored, row.type)});
        ASSERT_EQ(result.images.size(), 1u);
        const TextureCheckImage& image = result.images[0];
        EXPECT_EQ(image.storedName, row.stored);
        EXPECT_EQ(image.foundPath, std::string_view(row.found).empty() ? "" : folders.Path(row.found));
        ASSERT_EQ(image.povrayNames.size(), 1u);
        EXPECT_EQ(image.povrayNames[0].name, row.povrayName);
        EXPECT_EQ(image.povrayNames[0].path, folders.Path(std::string("out/") + row.povrayName));
        EXPECT_EQ(image.povrayNames[0].present, row.present);
        EXPECT_TRUE(image.warnings.empty());
    }
}

// The check reads each folder's listing once and asks the system only about names the listing
// holds: where the listing and the file itself tell different stories, the file wins.
TEST(TextureCheck, AListedNameIsStillNoImageUnlessItIsAFile) {
    struct Row {
        const char* why;
        const char* stored;
        const char* type;
        std::vector<const char*> files;    // below the test folder
        std::vector<const char*> folders;  // below the test folder
        std::vector<const char*> links;    // below the test folder, each to nothing
        const char* found;                 // below the test folder; "" when missing
        const char* povrayName;
        bool present;
    };
    // clang-format off
    const Row rows[] = {
        {"a dangling link", "skin.jpg", "jpeg", {}, {}, {"model/skin.jpg", "out/skin.jpg"}, "", "skin.jpg", false},
        {"a link past a dangling one", "skin.jpg", "jpeg", {"lib/skin.jpg"}, {}, {"model/skin.jpg"}, "lib/skin.jpg",
         "skin.jpg", false},
        {"a folder named like the image", "skin.jpg", "jpeg", {"lib/skin.jpg", "out/skin.jpeg"},
         {"model/skin.jpg", "out/skin.jpg"}, {}, "lib/skin.jpg", "skin.jpeg", true},
        {"a folder part", "maps/skin.png", "png", {"out/maps/skin.png"}, {}, {}, "out/maps/skin.png",
         "maps/skin.png", true},
        {"a folder part naming a file", "maps/skin.png", "png", {"out/maps"}, {}, {}, "", "maps/skin.png", false},
        {"a folder part going up", "../lib/skin.png", "png", {"lib/skin.png"}, {}, {}, "model/../lib/skin.png",
         "../lib/skin.png", true},
        {"another letter case", "Skin.JPG", "jpeg", {"out/skin.jpg"}, {}, {}, "out/skin.jpg", "Skin.jpg", false},
        {"the exact case among others", "Skin.jpg", "jpeg", {"out/skin.jpg", "out/Skin.jpg"}, {}, {},
         "out/Skin.jpg", "Skin.jpg", true},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        TextureFolders folders;
        for (const char* folder : row.folders) fs::create_directories(folders.Path(folder));
        for (const char* file : row.files) folders.Put(file);
        for (const char* link : row.links) fs::create_symlink(folders.Path("nowhere.jpg"), folders.Path(link));
        const TextureCheckResult result = folders.Check({Textured(row.stored, row.type)});
        ASSERT_EQ(result.images.size(), 1u);
        const TextureCheckImage& image = result.images[0];
        EXPECT_EQ(image.foundPath, std::string_view(row.found).empty() ? "" : folders.Path(row.found));
        ASSERT_EQ(image.povrayNames.size(), 1u);
        EXPECT_EQ(image.povrayNames[0].name, row.povrayName);
        EXPECT_EQ(image.povrayNames[0].present, row.present);
    }
}

// A folder that may be entered but not read has no listing: its files are asked about one by one.
TEST(TextureCheck, FindsImagesInAFolderThatCannotBeListed) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser, who lists every folder";
    TextureFolders folders;
    folders.Put("out/skin.jpg");
    folders.Put("out/Bump.png");
    fs::permissions(folders.Path("out"), fs::perms::owner_exec);
    const TextureCheckResult result = folders.Check({Textured("skin.jpg", "jpeg"), Textured("bump.png", "png")});
    fs::permissions(folders.Path("out"), fs::perms::owner_all);
    ASSERT_EQ(result.images.size(), 2u);
    EXPECT_EQ(result.images[0].foundPath, folders.Path("out/skin.jpg"));
    EXPECT_TRUE(result.images[0].povrayNames[0].present);
    // Without a listing no other letter case can be found: only the name as stored is asked for.
    EXPECT_EQ(result.images[1].foundPath, "");
}

TEST(TextureCheck, ListsEachNameOnceIgnoringCaseButKeepsEveryNamePovrayOpens) {
    TextureFolders folders;
    folders.Put("model/skin.jpg");
    MaterialRecord bumpOff;
    bumpOff.BumpFile = "SKIN.JPG";
    bumpOff.BumpType = "jpeg";
    MaterialRecord unusedOnly;
    unusedOnly.TextureFile = "hair.png";
    unusedOnly.TextureType = "png";
    const TextureCheckResult result =
        folders.Check({Textured("Skin.jpg", "jpeg"), Textured("skin.jpg", "jpeg"), bumpOff, unusedOnly});
    ASSERT_EQ(result.images.size(), 2u);
    EXPECT_EQ(result.images[0].storedName, "Skin.jpg");
    EXPECT_TRUE(result.images[0].used);
    // POV-Ray on this system opens both spellings as two files.
    ASSERT_EQ(result.images[0].povrayNames.size(), 2u);
    EXPECT_EQ(result.images[0].povrayNames[0].name, "Skin.jpg");
    EXPECT_EQ(result.images[0].povrayNames[1].name, "skin.jpg");
    // A map that is switched off is never opened: nothing to find for POV-Ray.
    EXPECT_FALSE(result.images[1].used);
    EXPECT_TRUE(result.images[1].povrayNames.empty());
    const std::vector<TextureCheckLine> lines = TextureCheckLines(result);
    EXPECT_EQ(lines.back().text, "Missing: hair.png (not used: its map is off or names no file)");
}

// A map POV-Ray cannot read or open would stop the render: the material include leaves it out and
// the check says so.
TEST(TextureCheck, WarnsAboutWhatPovrayCannotRead) {
    struct Row {
        std::string stored;
        const char* type;
        std::string warning;  // "" when none
    };
    // clang-format off
    const Row rows[] = {
        {"skin.iff", "iff", "POV-Ray 3.7 cannot read iff images: skin.iff; the material is written without this map"},
        {"skin.bmp", "sys", "POV-Ray 3.7 cannot read sys images: skin.bmp; the material is written without this map"},
        {"skin.psd", "psd", "POV-Ray 3.7 has no reader for psd images: skin.psd; the material is written without this map"},
        {"skin.png}}", "png}}",
         "POV-Ray 3.7 has no reader for png}} images: skin.png}}; the material is written without this map"},
        {"skin", "", "No image type for skin: POV-Ray will guess it from its output type"},
        {"sk\xe9n.png", "png",
         "POV-Ray 3.7 cannot open a file name with characters above code 127: sk\xe9n; the material is written "
         "without this map"},
        {std::string("sk\0n.png", 9), "png",
         "POV-Ray 3.7 cannot open a file name with a NUL character: " + std::string("sk\0n.png", 9) +
             "; the material is written without this map"},
        // Only the name POV-Ray opens matters; the dropped folder never reaches it.
        {"C:\\t\xe9xtures\\skin.png", "png", ""},
        {"skin.bmp", "bmp", ""},
        {"skin.exr", "exr", ""},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        TextureFolders folders;
        const TextureCheckResult result = folders.Check({Textured(row.stored, row.type)});
        ASSERT_EQ(result.images.size(), 1u);
        if (row.warning.empty()) {
            EXPECT_TRUE(result.images[0].warnings.empty());
        } else {
            ASSERT_EQ(result.images[0].warnings.size(), 1u);
            EXPECT_EQ(result.images[0].warnings[0], row.warning);
        }
        if (row.warning.find("without this map") != std::string::npos) {
            // Nothing for POV-Ray to open, so nothing to find or copy; the warning is the whole story.
            EXPECT_FALSE(result.images[0].used);
            const std::vector<TextureCheckLine> expected{{CheckLineKind::Warning, row.warning}};
            EXPECT_EQ(TextureCheckLines(result), expected);
        }
    }
    // The same for the scene and include names POV-Ray opens.
    TextureFolders folders;
    TextureCheckRequest request;
    request.outputFolder = folders.Path("out");
    request.povrayFileNames = {"man.pov", "man.inc", "m\xe4n_mat.inc"};
    const TextureCheckResult result = CheckTextures(request);
    EXPECT_EQ(
        result.warnings,
        std::vector<std::string>{"POV-Ray 3.7 cannot open a file name with characters above code 127: m\xe4n_mat.inc"});
}

// The render gives POV-Ray a folder below which the name the material include writes is the image.
TEST(TextureCheck, AnImageElsewhereGetsTheFolderPovrayFindsItIn) {
    const struct {
        const char* stored;
        const char* type;
        const char* put;     // where the image lies
        const char* folder;  // the library folder; empty: none serves
        // clang-format off
    } cases[] = {
        {"face.ppm", "ppm", "model/face.ppm", "model"},
        {"face.ppm", "ppm", "lib/face.PPM", "lib"},  // an extension POV-Ray tries
        {"maps/face.ppm", "ppm", "model/maps/face.ppm", "model"},
        {"C:\\Poser\\face.ppm", "ppm", "lib/face.ppm", "lib"},
        {"a b;c/face.ppm", "ppm", "model/a b;c/face.ppm", "model"},
        // Found ignoring letter case, but POV-Ray opens the exact name.
        {"face.ppm", "ppm", "model/Face.ppm", ""},
        // Found by its bare name: POV-Ray opens the name with its folder part.
        {"maps/face.ppm", "ppm", "model/face.ppm", ""},
        {"face.ppm", "ppm", "out/face.ppm", ""},  // beside the scene: nothing to give
        {"face.ppm", "ppm", "nowhere/face.ppm", ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " in " + c.put);
        TextureFolders folders;
        folders.Put(c.put);
        const TextureCheckResult result = folders.Check({Textured(c.stored, c.type)});
        ASSERT_EQ(result.images.size(), 1u);
        ASSERT_EQ(result.images[0].povrayNames.size(), 1u);
        const std::string expected = std::string(c.folder).empty() ? "" : folders.Path(c.folder);
        EXPECT_EQ(result.images[0].povrayNames[0].libraryFolder, expected);
        EXPECT_EQ(ImageLibraryFolders(result),
                  expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected});
    }
    // Two images in one folder give it once.
    TextureFolders folders;
    folders.Put("model/a.ppm");
    folders.Put("model/b.ppm");
    const TextureCheckResult result = folders.Check({Textured("a.ppm", "ppm"), Textured("b.ppm", "ppm")});
    EXPECT_EQ(ImageLibraryFolders(result), std::vector<std::string>{folders.Path("model")});
}

// Found images in green, apart from the red of what needs the user: a copy to make, a missing one.
// Each line comes with its kind, whatever its words.
TEST(TextureCheck, LogsFoundImagesInGreenTheRestInTheRemindersRed) {
    TextureFolders folders;
    folders.Put("out/skin.jpg");
    folders.Put("model/bump.png");
    folders.Put("model/hair.png");
    MaterialRecord material = Textured("skin.jpg", "jpeg");
    material.HasBump = 1;
    material.BumpFile = "bump.png";
    material.BumpType = "png";
    MaterialRecord unusedFound = Textured("hair.png", "png");
    MaterialRecord unusedMissing = Textured("wig.png", "png");
    unusedFound.HasTexture = unusedMissing.HasTexture = 0;
    const TextureCheckResult result =
        folders.Check({material, Textured("gone.png", "png"), unusedFound, unusedMissing, Textured("skin", "")});
    MemoryLog log;
    EXPECT_TRUE(AppendTextureCheck(log, result));
    const std::vector<LoggedLine> expected{
        {"Found skin.jpg as POV-Ray reads it: " + folders.Path("out/skin.jpg"), kSummaryGreen},
        {"Found bump.png in " + folders.Path("model/bump.png") + ", but POV-Ray looks for " +
             folders.Path("out/bump.png") + ": copy it there",
         kInstructionRed},
        {"Missing: gone.png (POV-Ray will stop at it)", kInstructionRed},
        {"Found hair.png in " + folders.Path("model/hair.png") + " (not used: its map is off or names no file)",
         kSummaryGreen},
        {"Missing: wig.png (not used: its map is off or names no file)", kInstructionRed},
        {"Missing: skin (POV-Ray will stop at it)", kInstructionRed},
        {"No image type for skin: POV-Ray will guess it from its output type", kInstructionRed},
    };
    EXPECT_EQ(log.Lines(), expected);
    const std::vector<TextureCheckLine> lines = TextureCheckLines(result);
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].text, expected[i].text);
        EXPECT_EQ(CheckLineColor(lines[i].kind), expected[i].color) << lines[i].text;
    }

    MemoryLog quiet;
    EXPECT_FALSE(AppendTextureCheck(quiet, folders.Check({})));
    EXPECT_TRUE(quiet.Lines().empty());
}

// The check must name the file the material include actually writes, or it reports the wrong file.
TEST(TextureCheck, BaseNameIsTheOneTheMaterialIncludeWrites) {
    const char* names[] = {"C:\\maps\\skin.old.jpg", "maps/skin.jpg", ":Runtime:tex:skin.tif",
                           "C:\\a.b\\tex",           "maps.v2/skin",  "plain"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        test::TempDir dir;
        SceneModel model;
        model.MaterialList.push_back(Textured(name, "jpeg"));
        const ExportIdentifiers ids{{"mmat"}, {}, {}, "o"};
        OutputFile out(dir.File("m_mat.inc"));
        WriteMaterialInclude(out, model, ids);
        out.Commit();
        const std::string text = test::ReadFile(dir.File("m_mat.inc"));
        const std::string written = "image_map{jpeg \"" + std::string(PovrayImageBaseName(name)) + "\"";
        EXPECT_NE(text.find(written), std::string::npos) << text;
    }
}

TEST(TextureCopy, CopiesFoundImagesUnderTheNamePovrayOpens) {
    TextureFolders folders;
    folders.Put("lib/maps/skin.jpg", "skin bytes");
    folders.Put("model/Bump.PNG", "bump bytes");
    folders.Put("lib/maps/tile.png", "tile bytes");
    MaterialRecord material = Textured("maps\\skin.jpg", "jpeg");
    material.HasBump = 1;
    material.BumpFile = "bump.png";
    material.BumpType = "png";
    const TextureCheckResult result =
        folders.Check({material, Textured("maps/tile.png", "png"), Textured("gone.png", "png")}, {}, true);
    ScriptedQuestion question({});
    const std::vector<TextureCopy> copies = CopyTextures(result, question);
    ASSERT_EQ(copies.size(), 4u);
    EXPECT_EQ(copies[0].action, CopyAction::Copied);
    EXPECT_EQ(copies[1].action, CopyAction::Copied);
    EXPECT_EQ(copies[2].action, CopyAction::Copied);
    EXPECT_EQ(copies[3].action, CopyAction::NotCopied);
    EXPECT_EQ(test::ReadFile(folders.Path("out/skin.jpg")), test::ImageBytes("skin bytes"));
    EXPECT_EQ(test::ReadFile(folders.Path("out/bump.png")), test::ImageBytes("bump bytes"));
    // Under its own name: the folder part is not made beside the outputs.
    EXPECT_EQ(test::ReadFile(folders.Path("out/tile.png")), test::ImageBytes("tile bytes"));
    // No temporary left behind.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folders.Path("out"))) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"bump.png", "skin.jpg", "tile.png"}));

    // Copying again finds the same bytes in place and asks nothing.
    const std::vector<TextureCopy> again = CopyTextures(result, question);
    ASSERT_EQ(again.size(), 4u);
    EXPECT_EQ(again[0].action, CopyAction::Identical);
    EXPECT_EQ(again[1].action, CopyAction::Identical);
    EXPECT_EQ(TextureCopyLines({again[0]}), std::vector<std::string>{"Already there: " + folders.Path("out/skin.jpg")});
}

// Checked as for a scene that keeps the folders, the names POV-Ray opens lie below other folders:
// copying them would make folders or write beside the outputs' folder.
TEST(TextureCopy, NeverCopiesToANameWithAFolderPart) {
    TextureFolders folders;
    folders.Put("lib/maps/tile.png", "tile bytes");
    folders.Put("model/up.png", "up bytes");
    ScriptedQuestion question({});
    const std::vector<TextureCopy> copies =
        CopyTextures(folders.Check({Textured("maps/tile.png", "png"), Textured("../up.png", "png")}), question);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].action, CopyAction::NotCopied);
    EXPECT_EQ(copies[1].action, CopyAction::NotCopied);
    EXPECT_TRUE(fs::is_empty(folders.Path("out")));
    EXPECT_FALSE(fs::exists(folders.Path("up.png")));
}

TEST(TextureCopy, AsksBeforeReplacingADifferentFile) {
    struct Row {
        std::vector<OverwriteAnswer> answers;
        std::size_t questions;
        const char* skinAfter;
        const char* bumpAfter;
        CopyAction action;
    };
    // clang-format off
    const Row rows[] = {
        {{OverwriteAnswer::No, OverwriteAnswer::No}, 2, "old skin", "old bump", CopyAction::Kept},
        {{OverwriteAnswer::Yes, OverwriteAnswer::Yes}, 2, "new skin", "new bump", CopyAction::Replaced},
        {{OverwriteAnswer::All}, 1, "new skin", "new bump", CopyAction::Replaced},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.questions);
        TextureFolders folders;
        folders.Put("model/skin.jpg", "new skin");
        folders.Put("model/bump.png", "new bump");
        MaterialRecord material = Textured("skin.jpg", "jpeg");
        material.HasBump = 1;
        material.BumpFile = "bump.png";
        material.BumpType = "png";
        // Checked before the old files appear, so the images come from the OBJ's folder.
        const TextureCheckResult result = folders.Check({material});
        folders.Put("out/skin.jpg", "old skin");
        folders.Put("out/bump.png", "old bump");
        ScriptedQuestion question(row.answers);
        const std::vector<TextureCopy> copies = CopyTextures(result, question);
        EXPECT_EQ(question.asked.size(), row.questions);
        EXPECT_EQ(question.asked.front(), folders.Path("out/skin.jpg"));
        ASSERT_EQ(copies.size(), 2u);
        EXPECT_EQ(copies[0].action, row.action);
        EXPECT_EQ(copies[1].action, row.action);
        EXPECT_EQ(test::ReadFile(folders.Path("out/skin.jpg")), test::ImageBytes(row.skinAfter));
        EXPECT_EQ(test::ReadFile(folders.Path("out/bump.png")), test::ImageBytes(row.bumpAfter));
    }
}

TEST(TextureCopy, LeavesAnImageFoundUnderItsOwnNameAlone) {
    TextureFolders folders;
    folders.Put("out/skin.jpg", "skin");
    ScriptedQuestion question({});
    const std::vector<TextureCopy> copies = CopyTextures(folders.Check({Textured("skin.jpg", "jpeg")}), question);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].action, CopyAction::SameFile);
    EXPECT_TRUE(TextureCopyLines(copies).empty());
}

TEST(TextureCopy, IntoAFolderBelowAPlainFileFailsAsAWarningNamingTheFile) {
    TextureFolders folders;
    folders.Put("model/skin.jpg", "skin");
    folders.Put("plain", "a file, not a folder");
    const std::string outputFolder = folders.Path("plain/out");
    const TextureCheckResult result = folders.Check({Textured("skin.jpg", "jpeg")}, outputFolder);
    ScriptedQuestion question({});
    const std::vector<TextureCopy> copies = CopyTextures(result, question);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].action, CopyAction::Failed);
    EXPECT_NE(copies[0].problem.find(outputFolder + "/skin.jpg: Cannot create file: Not a directory"),
              std::string::npos)
        << copies[0].problem;
    EXPECT_EQ(CopyWarnings(copies), (std::vector<Warning>{{WarningKind::ImageNotCopied, copies[0].problem}}));
}

// The proof that the check names the file POV-Ray opens: copied under that name, POV-Ray renders.
TEST(TextureCopy, PovrayRendersWithTheCopiedImage) {
    KESTRIN_REQUIRE_POVRAY(povray);
    TextureFolders folders;
    // A real PNG, made by POV-Ray itself beside the OBJ.
    test::WriteFile(folders.Path("model/maker.pov"), "sphere { 0, 1 pigment { rgb <1,0,0> } }\n");
    ASSERT_EQ(
        test::RunPovrayIn(folders.Path("model"), {"+Imaker.pov", "+Omade.png", "+FN", "+W4", "+H4", "-D"}).exitCode, 0);
    // Stored as Windows spelt it; on disk in other letter case, as POV-Ray here would not find it.
    fs::rename(folders.Path("model/made.png"), folders.Path("model/skin.png"));
    const MaterialRecord material = Textured("C:\\Maps\\Skin.PNG", "png");
    const TextureCheckResult result = folders.Check({material});
    ASSERT_EQ(result.images.size(), 1u);
    EXPECT_EQ(result.images[0].foundPath, folders.Path("model/skin.png"));
    FixedOverwriteAnswer refuse(false);
    CopyTextures(result, refuse);

    const std::string scene =
        "camera { location <0.5,0.5,-2> look_at <0.5,0.5,0> }\n"
        "plane { -z, 0 pigment { image_map { png \"" +
        std::string(PovrayImageBaseName(material.TextureFile)) + "\" } } }\n";
    test::WriteFile(folders.Path("out/scene.pov"), scene);
    const test::PovrayRun render =
        test::RunPovrayIn(folders.Path("out"), {"+Iscene.pov", "+Oscene.png", "+FN", "+W8", "+H6", "-D"});
    EXPECT_EQ(render.exitCode, 0) << PovrayErrorSummary(render.output);
    EXPECT_TRUE(CheckTextures({std::span(&material, 1), "", "", folders.Path("out"), {}}).images[0].Ready());
}

}  // namespace
}  // namespace kestrin

namespace kestrin {
namespace {

// What a copy may read: an image, reached without a link out of the folders of the model, its
// MTL file, the texture folders given and the output folder. Everything else stays where it is,
// named in a warning that says how to allow it.
TEST(TextureCopy, CopiesOnlyImagesReachedWithoutALinkOut) {
    struct Row {
        const char* what;
        std::function<void(const TextureFolders&)> setup;
        const char* stored;
        bool trustElsewhere;  // "elsewhere" given as a texture folder
        bool copied;
        std::string says;  // in the warning; "@" stands for the test folder
    };
    const std::string key = "-----BEGIN PRIVATE KEY-----\n";
    // clang-format off
    const Row rows[] = {
        {"a link to a private file", [&](const TextureFolders& f) {
             test::WriteFile(f.Path("elsewhere/id_rsa"), key);
             fs::create_symlink("../elsewhere/id_rsa", f.Path("model/skin.jpg"));
         }, "skin.jpg", false, false, "image @/model/skin.jpg is a link to @/elsewhere/id_rsa, outside the folders"},
        {"a link to an image out of the folders", [](const TextureFolders& f) {
             f.Put("elsewhere/real.png");
             fs::create_symlink(f.Path("elsewhere/real.png"), f.Path("model/skin.jpg"));
         }, "skin.jpg", false, false, "add the folder it is in to the texture folders: --texture-path"},
        {"the same, its folder given", [](const TextureFolders& f) {
             f.Put("elsewhere/real.png");
             fs::create_symlink(f.Path("elsewhere/real.png"), f.Path("model/skin.jpg"));
         }, "skin.jpg", true, true, ""},
        {"a folder link out", [](const TextureFolders& f) {
             f.Put("elsewhere/skin.jpg");
             fs::create_symlink("../elsewhere", f.Path("model/maps"));
         }, "maps/skin.jpg", false, false, "image @/model/maps/skin.jpg is a link to @/elsewhere/skin.jpg"},
        {"a link inside the folder", [](const TextureFolders& f) {
             f.Put("model/maps/real.png");
             fs::create_symlink("maps/real.png", f.Path("model/skin.jpg"));
         }, "skin.jpg", false, true, ""},
        {"no image, named as one", [&](const TextureFolders& f) { test::WriteFile(f.Path("model/skin.jpg"), key); },
         "skin.jpg", false, false, "image @/model/skin.jpg is no picture: its content is none of the formats"},
        {"an empty file", [](const TextureFolders& f) { test::WriteFile(f.Path("model/skin.jpg"), ""); },
         "skin.jpg", false, false, "is no picture"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TextureFolders folders;
        fs::create_directories(folders.Path("elsewhere"));
        row.setup(folders);
        const std::vector<MaterialRecord> materials{Textured(row.stored, "jpeg")};
        TextureCheckRequest request;
        request.copyTextures = true;
        request.materials = materials;
        request.objFile = folders.Path("model/man.obj");
        request.materialLibraryFile = folders.Path("lib/man.mtl");
        request.outputFolder = folders.Path("out");
        if (row.trustElsewhere) request.textureFolders = {folders.Path("elsewhere")};
        const TextureCheckResult result = CheckTextures(request);
        ASSERT_TRUE(result.images[0].Found()) << "the check reports it as POV-Ray would read it";
        ScriptedQuestion question({});
        const std::vector<TextureCopy> copies = CopyTextures(result, question);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(copies[0].action, row.copied ? CopyAction::Copied : CopyAction::Refused) << copies[0].problem;
        EXPECT_EQ(fs::exists(folders.Path("out/skin.jpg")), row.copied);
        if (row.copied) {
            EXPECT_FALSE(fs::is_symlink(folders.Path("out/skin.jpg")));
            EXPECT_EQ(test::ReadFile(folders.Path("out/skin.jpg")), test::ImageBytes("image"));
            EXPECT_TRUE(CopyWarnings(copies).empty());
            continue;
        }
        std::string says = row.says;
        for (std::size_t at; (at = says.find('@')) != std::string::npos;) says.replace(at, 1, folders.Path(""));
        for (std::size_t at; (at = says.find("//")) != std::string::npos;) says.replace(at, 2, "/");
        const std::vector<Warning> warnings = CopyWarnings(copies);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].kind, WarningKind::ImageNotCopied);
        EXPECT_NE(warnings[0].text.find(says), std::string::npos) << warnings[0].text;
        EXPECT_EQ(TextureCopyLines(copies), std::vector<std::string>{warnings[0].text});
        EXPECT_TRUE(fs::is_empty(folders.Path("out")));
    }
}

// A private image stays private in its copy: the copy's mode is the source's, within the umask.
// (Modes are kept and read alike for root, so this holds in CI too.)
TEST(TextureCopy, TheCopyIsReadableByNoOneTheSourceIsNot) {
    const mode_t umaskNow = ::umask(022);
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0644}, mode_t{0755}}) {
        SCOPED_TRACE(mode);
        TextureFolders folders;
        folders.Put("model/skin.jpg");
        ASSERT_EQ(::chmod(folders.Path("model/skin.jpg").c_str(), mode), 0);
        ScriptedQuestion question({});
        const std::vector<TextureCopy> copies =
            CopyTextures(folders.Check({Textured("skin.jpg", "jpeg")}, {}, true), question);
        ASSERT_EQ(copies[0].action, CopyAction::Copied) << copies[0].problem;
        struct stat copied {};
        ASSERT_EQ(::stat(folders.Path("out/skin.jpg").c_str(), &copied), 0);
        EXPECT_EQ(copied.st_mode & 0777, mode & 0666 & ~mode_t{022});
    }
    ::umask(umaskNow);
}

}  // namespace
}  // namespace kestrin
