// Names from strangers' files on their way into POV-Ray files: each is written so POV-Ray reads it as
// the name it is and nothing else, and the scene renders with nothing injected.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/export_driver.h"
#include "core/import/obj_reader.h"
#include "core/povray/povray_text.h"
#include "core/render/povray_runner.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

// Both paths are resolved before they are compared: x/man.pov and x/../x/./man.inc lie in one
// folder, so the bare name is enough. From link, which leads to x/y, the way to z is ../../z;
// counting folders in the text alone would give ../z.
TEST(IncludeFileName, TheNameAloneBesideTheSceneElseThePathFromItsFolder) {
    test::TempDir dir;
    // The folder named "not yet" is not created, so its case shows that the path to a folder still
    // missing is worked out too.
    std::filesystem::create_directories(dir.File("x/y"));
    std::filesystem::create_directories(dir.File("z"));
    // "../z" from the link is taken from where the link leads, as the system resolves "..".
    std::filesystem::create_directory_symlink(dir.File("x/y"), dir.File("link"));
    const struct {
        std::string scene;
        std::string include;
        std::string name;
        // clang-format off
    } cases[] = {
        {dir.File("man.pov"), dir.File("man.inc"), "man.inc"},
        {dir.File("x/man.pov"), dir.File("x/../x/./man.inc"), "man.inc"},
        {dir.File("link/man.pov"), dir.File("x/y/man.inc"), "man.inc"},
        {dir.File("man.pov"), dir.File("x/y/man.inc"), "x/y/man.inc"},
        {dir.File("x/y/man.pov"), dir.File("z/man_mat.inc"), "../../z/man_mat.inc"},
        {dir.File("link/man.pov"), dir.File("z/man_mat.inc"), "../../z/man_mat.inc"},
        {dir.File("x/man.pov"), dir.File("not yet/man.inc"), "../not yet/man.inc"},
        {"man.pov", "man.inc", "man.inc"},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(IncludeFileName(c.scene, c.include), c.name) << c.scene << " " << c.include;
    }
}

// A name stays bare as long as nothing in it needs quoting; a dash at its start is fine, and so is
// a backslash that is not the last character. Otherwise double quotes come first, and single ones
// are used when the name itself holds a double quote. With both kinds in the name neither pair
// works, and the result is nullopt. The empty name still gives a pair of quotes.
TEST(PovrayOptionName, BareWhereNothingEndsTheOptionElseWithinQuotes) {
    const struct {
        std::string_view name;
        std::optional<std::string> text;
        // clang-format off
    } cases[] = {
        {"man.pov", "man.pov"},
        {"-man.pov", "-man.pov"},
        {"/home/u/a(1)+b,c%d@e~f!g{h}&i|j<k>*?`$\\.pov", "/home/u/a(1)+b,c%d@e~f!g{h}&i|j<k>*?`$\\.pov"},
        {"Figure 1.pov", "\"Figure 1.pov\""},
        {"a;b", "\"a;b\""},
        {"a=b", "\"a=b\""},
        {"a#b", "\"a#b\""},
        {"a[b]", "\"a[b]\""},
        {"it's", "\"it's\""},
        {"tab\there", "\"tab\there\""},
        {"line\nend", "\"line\nend\""},
        {"ends in \\", "\"ends in \\\""},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
        {"say \"hi\"", "'say \"hi\"'"},
        {"x\" +W64 \"", "'x\" +W64 \"'"},
        {"both \" and '", std::nullopt},
        {"", "\"\""},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(PovrayOptionName(c.name), c.text) << c.name;
    }
    // A library path may hold blanks and semicolons. The bytes of a non-ASCII letter are refused
    // here although PovrayOptionName quotes them, and so is the empty path, so the two functions
    // do not accept the same names.
    EXPECT_TRUE(PovrayTakesLibraryPath("/home/u/my models;v2"));
    EXPECT_FALSE(PovrayTakesLibraryPath("/home/u/caf\xc3\xa9"));
    EXPECT_FALSE(PovrayTakesLibraryPath("/home/u/\"it's\""));
    EXPECT_FALSE(PovrayTakesLibraryPath(""));
}

TEST(PovFileNameString, PlainWhereALiteralOpensTheNameElseConcatOfEscapedPieces) {
    const std::string longName(300, 'x');
    // Each quote takes two characters when escaped, so one literal holds 127 of them, 254
    // characters; a 128th would make 256. The other 73 go into a second literal.
    const std::string quotes(200, '"');
    struct Case {
        std::string name;
        std::string written;
    };
    // clang-format off
    const Case cases[] = {
        {"man.inc", "\"man.inc\""},
        {"a#b//c/*d*/{e}}.inc", "\"a#b//c/*d*/{e}}.inc\""},
        {"q\"x.inc", "concat(\"q\\\"x.inc\")"},
        {"back\\slash.inc", "concat(\"back\\\\slash.inc\")"},
        // A lone literal would swallow its closing quote here.
        {"end\\", "concat(\"end\\\\\")"},
        {std::string(255, 'x'), "\"" + std::string(255, 'x') + "\""},
        // At most 255 characters a literal, an escape never cut in two.
        {longName, "concat(\"" + std::string(255, 'x') + "\",\"" + std::string(45, 'x') + "\")"},
        {quotes, "concat(\"" + [] {
             std::string piece;
             for (int i = 0; i < 127; ++i) piece += "\\\"";
             return piece;
         }() + "\",\"" + [] {
             std::string piece;
             for (int i = 0; i < 73; ++i) piece += "\\\"";
             return piece;
         }() + "\")"},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(PovFileNameString(c.name), c.written) << c.name;
    }
}

TEST(PovCommentText, OnlyTheLineEndsThatEndAPovrayCommentAreReplaced) {
    std::string comment = "//";
    AppendPovCommentText(comment, "a\rb\nc\x01#d /* e \xc3\xa4");
    EXPECT_EQ(comment, "//a b c\x01#d /* e \xc3\xa4");
}

// The base name is the stored name without its last extension: ".." loses its last dot and becomes
// ".", which counts as no name. Keep retains relative folders such as maps/, yet a drive path like
// C:\T\skin.jpg is cut to skin even then. The type is passed apart from the name, so a bad type
// gives UnreadableType while the base name is still worked out; an empty type raises no problem by
// itself.
TEST(PovrayImageMap, WrittenOnlyWhenPovrayCanOpenAndReadIt) {
    struct Case {
        std::string stored;
        std::string type;
        ImageFolders folders;
        std::string baseName;
        ImageMapProblem problem;
    };
    // clang-format off
    const Case cases[] = {
        {"C:\\T\\skin.jpg", "jpeg", ImageFolders::Keep, "skin", ImageMapProblem::None},
        {"maps/skin.png", "png", ImageFolders::Keep, "maps/skin", ImageMapProblem::None},
        {"maps/skin.png", "png", ImageFolders::Drop, "skin", ImageMapProblem::None},
        {"../../../../elsewhere/evil.png", "png", ImageFolders::Drop, "evil", ImageMapProblem::None},
        {"C:\\Poser\\..\\..\\evil.png", "png", ImageFolders::Drop, "evil", ImageMapProblem::None},
        {":Runtime:textures:skin.png", "png", ImageFolders::Drop, "skin", ImageMapProblem::None},
        {"skin", "", ImageFolders::Keep, "skin", ImageMapProblem::None},
        {"function 1,1{1}}} #fopen F write //.#debug \"", "#debug \"", ImageFolders::Keep,
         "function 1,1{1}}} #fopen F write //", ImageMapProblem::UnreadableType},
        {"skin.jpg # comment", "jpg # comm", ImageFolders::Keep, "skin", ImageMapProblem::UnreadableType},
        {"skin.psd", "psd", ImageFolders::Keep, "skin", ImageMapProblem::UnreadableType},
        {"skin.iff", "iff", ImageFolders::Keep, "skin", ImageMapProblem::UnreadableType},
        {"sk\xc3\xa4n.png", "png", ImageFolders::Keep, "sk\xc3\xa4n", ImageMapProblem::UnopenableName},
        {"..", "", ImageFolders::Keep, ".", ImageMapProblem::NoName},
        {"a/...", "", ImageFolders::Drop, "..", ImageMapProblem::NoName},
        {"C:\\maps\\", "png", ImageFolders::Keep, "", ImageMapProblem::NoName},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(PovrayImageBaseName(c.stored, c.folders), c.baseName);
        EXPECT_EQ(PovrayImageMapProblem(c.stored, c.type, c.folders), c.problem);
    }
}

// A 2x2 binary PPM in its folder.
void WritePpm(const fs::path& path) {
    fs::create_directories(path.parent_path());
    test::WriteTinyPpm(path.string());
}

std::set<std::string> Listing(const fs::path& root) {
    std::set<std::string> entries;
    // Folders are listed as well as files, and paths are relative to the root, so two listings can
    // be compared as sets. Changed contents do not show, only added or missing names.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        entries.insert(fs::relative(entry.path(), root).string());
    }
    return entries;
}

// A model of two triangles, each with its own textured material, loaded from files as a user's
// would be: model/NAME.obj and its library, the outputs in out/.
struct HostileExport {
    // Declared first because model and out are initialised from dir.Path(), and members are
    // initialised in the order of their declaration. It is also destroyed last.
    test::TempDir dir;
    fs::path model = dir.Path() / "model";
    fs::path out = dir.Path() / "out";
    OutputFileNames names;
    MemoryLog log;

    HostileExport(const std::string& modelName, const std::vector<std::string>& images) {
        fs::create_directories(model);
        fs::create_directories(out);
        // The groups share these three vertices. Each image adds one group, one material and one
        // map_Kd line, so material m0 belongs to images[0].
        std::string obj = "mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n";
        std::string mtl;
        for (std::size_t i = 0; i < images.size(); ++i) {
            const std::string material = "m" + std::to_string(i);
            obj += "g part" + std::to_string(i) + "\nusemtl " + material + "\nf 1/1 2/2 3/3\n";
            mtl += "newmtl " + material + "\nKd 0.8 0.2 0.2\nmap_Kd " + images[i] + "\n";
        }
        test::WriteFile((model / (modelName + ".obj")).string(), obj);
        test::WriteFile((model / "lib.mtl").string(), mtl);
        names = test::OutputNamesIn(out, modelName, (model / (modelName + ".obj")).string());
    }

    // Goes the way of a whole conversion: load the OBJ file the constructor wrote, fill the
    // settings, add a light, write the output files. With copyTextures set, the pictures have to
    // be in place before the call, because the copying happens in it.
    void Export(bool copyTextures, std::vector<std::string> textureFolders = {}) {
        SceneModel loaded;
        LoadObjFile(names.obj, loaded, log);
        ExportSettings settings;
        settings.CopyTextures = copyTextures;
        settings.TextureFolders = std::move(textureFolders);
        LightTable lights;
        lights.AddLight();
        lights.Light(1).Name = "x\r#fopen";  // a name that would end its comment line
        WriteOutputFiles(names, loaded, settings, lights, log);
    }

    std::string MaterialInclude() const { return test::ReadFile(names.materialInclude); }

    // Rendered from the output folder; POV-Ray must make nothing there but the picture. POV-Ray 3.7
    // cannot be given a scene whose own name holds a blank, a quote or a backslash (its command line
    // and its input_file_name string read them), so such a scene is rendered as a copy: what is
    // tested is the files it includes.
    void ExpectRendersCreatingOnlyThePicture() const {
        std::string scene = fs::path(names.pov).filename().string();
        if (scene.find_first_of(" \"\\#{") != std::string::npos) {
            // The copy stays in the same folder, so the relative include names inside it still
            // lead to the same files.
            fs::copy_file(names.pov, out / "scene.pov");
            scene = "scene.pov";
        }
        // Taken after the copy, so that scene.pov does not count as a file POV-Ray made.
        const std::set<std::string> before = Listing(out);
        // +FN asks for a PNG, +W16 and +H12 keep the picture tiny, and -D turns the preview off,
        // so the run needs no display.
        const test::PovrayRun run =
            test::RunPovrayIn(out.string(), {"+I" + scene, "+Orender.png", "+FN", "+W16", "+H12", "-D", "-V"});
        EXPECT_EQ(run.exitCode, 0) << PovrayErrorSummary(run.output) << "\n" << MaterialInclude();
        std::set<std::string> after = Listing(out);
        after.erase("povray-output.txt");  // the test runner's own log
        std::set<std::string> expected = before;
        expected.insert("render.png");
        // Compared as whole sets: one extra file, such as one written by an injected #fopen, fails
        // the test, and so does a missing picture.
        EXPECT_EQ(after, expected);
    }
};

// onDisk decides what a case expects. With a path, the picture is laid out in the output folder
// and the material has to use it; when it is empty, the material has to be written without
// image_map and a red warning logged. Both kinds are rendered, since the include file has to be
// valid either way.
TEST(HostileNames, EachSceneRendersWithNothingInjected) {
    KESTRIN_REQUIRE_POVRAY(povray);
    struct Case {
        const char* what;
        std::string modelName;
        std::string image;   // as the MTL file names it
        std::string onDisk;  // where it lies below the output folder; "" when the map is left out
    };
    // clang-format off
    const Case cases[] = {
        {"a type that writes a file", "man", "function 1,1{1}}} #fopen F concat(chr(80),chr(87),chr(78)) write #fclose F //.#debug \"", ""},
        {"a type that never ends", "man", "skin.#while(1)#end", ""},
        {"a Windows path", "man", "C:\\T\\skin.ppm", "skin.ppm"},
        {"a comment after the name", "man", "skin.ppm # comment", ""},
        {"a type POV-Ray does not read", "man", "skin.psd", ""},
        {"braces after the type", "man", "skin.ppm}}", ""},
        {"quotes", "man", "my \"best\" skin.ppm", "my \"best\" skin.ppm"},
        {"a quote that would end the string", "man", "x\" #declare Hack = 1; \"y.ppm", "x\" #declare Hack = 1; \"y.ppm"},
        {"a backslash before a quote", "man", "C:\\maps\\\"skin.ppm", "\"skin.ppm"},
        {"directive, comments and braces in the name", "man", "a#b//c/*d*/{e}}.ppm", "a#b//c/*d*/{e}}.ppm"},
        // The reader turns the tab into a blank.
        {"control bytes", "man", "sk\x01\x7fn\t1.ppm", "sk\x01\x7fn 1.ppm"},
        {"bytes above 127", "man", "sk\xc3\xa4n.ppm", ""},
        // The longest name a material holds.
        {"a very long name", "man", std::string(50, 'a') + "/" + std::string(45, '"') + ".ppm",
         std::string(50, 'a') + "/" + std::string(45, '"') + ".ppm"},
        {"a very long model name", std::string(100, '"') + std::string(100, 'x'), "skin.ppm", "skin.ppm"},
        {"a quote in the model's name", "q\"x", "skin.ppm", "skin.ppm"},
        {"a backslash in the model's name", "back\\slash", "skin.ppm", "skin.ppm"},
        {"a backslash ending the model's name", "end\\", "skin.ppm", "skin.ppm"},
        {"a directive in the model's name", "a #declare b{", "skin.ppm", "skin.ppm"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostileExport conversion(c.modelName, {c.image});
        // Put into the output folder, not beside the model: Export(false) copies nothing, and
        // POV-Ray looks the name up from the folder it runs in.
        if (!c.onDisk.empty()) WritePpm(conversion.out / c.onDisk);
        ASSERT_NO_THROW(conversion.Export(false));
        const std::string include = conversion.MaterialInclude();
        EXPECT_EQ(include.find("image_map") != std::string::npos, !c.onDisk.empty()) << include;
        if (c.onDisk.empty()) {
            // Left out with a warning in the reminder's red.
            bool warned = false;
            for (const LoggedLine& line : conversion.log.Lines()) {
                if (line.text.find("the material is written without this map") != std::string::npos) {
                    warned = line.color == kInstructionRed;
                }
            }
            EXPECT_TRUE(warned);
        }
        conversion.ExpectRendersCreatingOnlyThePicture();
    }
}

TEST(HostileNames, CopiedTexturesLandInTheOutputFolderUnderTheirBaseNames) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir elsewhere;
    // Built from a second temporary folder, so the name is absolute and leads outside the model's
    // folder.
    const std::string absolute = (elsewhere.Path() / "abs" / "shade.ppm").string();
    HostileExport conversion("man", {"../../../../elsewhere/evil.ppm", absolute, "C:\\Poser\\..\\win.ppm",
                                     ":Runtime:textures:poser.ppm", "..\\..\\up.ppm", "maps/sub/deep.ppm"});
    // Where the texture check finds each: the traversal's tail below the model, the absolute file
    // where it is, the rest by their bare or tail names beside the model.
    WritePpm(conversion.model / "elsewhere" / "evil.ppm");
    WritePpm(absolute);
    WritePpm(conversion.model / "win.ppm");
    WritePpm(conversion.model / "Runtime" / "textures" / "poser.ppm");
    WritePpm(conversion.model / "up.ppm");
    WritePpm(conversion.model / "maps" / "sub" / "deep.ppm");
    // Taken after the source pictures are written and before the export, so a difference found
    // later comes from the export.
    const std::set<std::string> outside = Listing(conversion.dir.Path());
    const std::set<std::string> outsideElsewhere = Listing(elsewhere.Path());

    // An absolute name leads out of the model's folder: copied only from a folder the user gave.
    ASSERT_NO_THROW(conversion.Export(true, {(elsewhere.Path() / "abs").string()}));

    // All six pictures land directly in the output folder: folders in a name, whether maps/sub/ or
    // ../.., are not rebuilt there.
    EXPECT_EQ(Listing(conversion.out),
              (std::set<std::string>{"man.pov", "man.inc", "man_mat.inc", "man.udo", "evil.ppm", "shade.ppm", "win.ppm",
                                     "poser.ppm", "up.ppm", "deep.ppm"}));
    std::set<std::string> besideOut = Listing(conversion.dir.Path());
    // erase returns the next element, so the set can be changed while it is walked. The test for a
    // leading "out" removes the output folder itself and everything below it, which leaves the
    // model folder and its files.
    for (auto it = besideOut.begin(); it != besideOut.end();)
        it = it->rfind("out", 0) == 0 ? besideOut.erase(it) : ++it;
    std::set<std::string> outsideBefore = outside;
    for (auto it = outsideBefore.begin(); it != outsideBefore.end();) {
        it = it->rfind("out", 0) == 0 ? outsideBefore.erase(it) : ++it;
    }
    EXPECT_EQ(besideOut, outsideBefore);
    EXPECT_EQ(Listing(elsewhere.Path()), outsideElsewhere);
    const std::string include = conversion.MaterialInclude();
    for (const char* name : {"evil", "shade", "win", "poser", "up", "deep"}) {
        EXPECT_NE(include.find(std::string("image_map{ppm \"") + name + "\""), std::string::npos) << name << "\n"
                                                                                                  << include;
    }
    conversion.ExpectRendersCreatingOnlyThePicture();
}

// Ordinary names: the files are as they always were.
TEST(HostileNames, OrdinaryNamesAreWrittenAsBefore) {
    // The extension jpg becomes the POV-Ray type jpeg. Without copying, the relative folder maps/
    // is kept, while the drive path is reduced to skin. No picture exists on disk here, as only
    // the written text is checked.
    HostileExport conversion("man", {"C:\\Poser\\Runtime\\textures\\skin.jpg", "maps/cloth.png"});
    conversion.Export(false);
    const std::string include = conversion.MaterialInclude();
    EXPECT_NE(include.find("pigment {image_map{jpeg \"skin\" interpolate 2"), std::string::npos) << include;
    EXPECT_NE(include.find("pigment {image_map{png \"maps/cloth\" interpolate 2"), std::string::npos) << include;
    // Whole lines are searched for, so extra text on the same line would fail the test.
    const std::vector<std::string> scene = test::CrlfLines(test::ReadFile(conversion.names.pov));
    EXPECT_NE(std::find(scene.begin(), scene.end(), "#include \"man.inc\""), scene.end());
    // Export names the light x\r#fopen; the carriage return has become a blank, so #fopen stays
    // inside the comment.
    EXPECT_NE(std::find(scene.begin(), scene.end(), "//x #fopen"), scene.end());
    const std::vector<std::string> geometry = test::CrlfLines(test::ReadFile(conversion.names.geometryInclude));
    // The includes form a chain: the scene includes man.inc, and that file includes man_mat.inc.
    EXPECT_NE(std::find(geometry.begin(), geometry.end(), "#include \"man_mat.inc\""), geometry.end());
}

}  // namespace
}  // namespace kestrin
