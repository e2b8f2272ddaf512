// What POV-Ray gets from the folder it runs in, where it keeps its buffer, and how much of its
// output is kept.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/render/bounded_output.h"
#include "core/render/povray_process.h"
#include "core/render/povray_spawn.h"
#include "core/render/private_folder.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kColoursScene =
    "#version 3.7;\n"
    "#include \"colors.inc\"\n"
    "global_settings { assumed_gamma 1.0 }\n"
    "camera { location <0,0,-3> look_at 0 }\n"
    "light_source { <0,5,-5> rgb 1 }\n"
    "sphere { 0, 1 pigment { color Red } }\n";

// POV-Ray reads ./povray.ini of the folder it runs in before any other; a downloaded model's folder
// may hold one.
TEST(PovrayRunFolder, APovrayIniInTheScenesFolderIsNotRead) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    const std::string model = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    test::WriteFile(dir.File("figure.obj"), model);
    test::WriteFile(dir.File("figure.pov"), kColoursScene);
    test::WriteFile(dir.File("povray.ini"),
                    "Create_Ini=figure.obj\nLibrary_Path=/nonexistent\nWidth=7\nOutput_File_Name=elsewhere.png\n"
                    "Input_File_Name=figure.obj\n");
    PovrayProcess process;
    ASSERT_TRUE(process.Start(povray, {dir.Path().string(), "figure.pov", "figure.png", 24, 16, {}, true}));
    process.Wait();
    // colors.inc comes from the library path of the INI file POV-Ray was given.
    ASSERT_TRUE(process.Succeeded()) << process.ErrorText() << "\n" << process.Output();
    EXPECT_EQ(test::ReadFile(dir.File("figure.obj")), model);
    const std::string picture = test::ReadFile(dir.File("figure.png"));
    ASSERT_GE(picture.size(), 24u);
    EXPECT_EQ(picture.substr(16, 8), std::string("\0\0\0\x18\0\0\0\x10", 8)) << "not 24x16";
    EXPECT_FALSE(fs::exists(dir.File("elsewhere.png")));
}

// POV-Ray looks for its own includes beside the scene first; one there that is not the scene's own
// include could write anywhere (no I/O restriction is enforced).
TEST(PovrayRunFolder, AStrangersFileNamedAsPovraysOwnIncludeBesideTheSceneIsNotRead) {
    KESTRIN_REQUIRE_POVRAY(povray);
    const std::string hostile = "#fopen Out \"victim.txt\" write #write (Out, \"replaced\") #fclose Out\n";
    for (const std::string_view name : kPovrayOwnIncludes) {
        SCOPED_TRACE(name);
        test::TempDir dir;
        test::WriteFile(dir.File("victim.txt"), "the user's");
        test::WriteFile(dir.File("figure.pov"), std::string(kColoursScene) + "#include \"textures.inc\"\n");
        test::WriteFile(dir.File(name), hostile);
        PovrayProcess process;
        EXPECT_FALSE(process.Start(povray, {dir.Path().string(), "figure.pov", "figure.png", 24, 16, {}, true}));
        EXPECT_EQ(process.ErrorText(), dir.File(name) + ": POV-Ray would read this file in place of its own " +
                                           std::string(name) +
                                           ", since it looks beside the scene first; move it "
                                           "away to render figure.pov");
        EXPECT_EQ(test::ReadFile(dir.File("victim.txt")), "the user's");
        EXPECT_FALSE(fs::exists(dir.File("figure.png")));
    }
    // The scene's own geometry include under such a name (a model named textures.obj) is read.
    test::TempDir dir;
    test::WriteFile(dir.File("textures.pov"),
                    std::string(kColoursScene) + "#include \"textures.inc\"\nobject { Own }\n");
    test::WriteFile(dir.File("textures.inc"), "#declare Own = box { -1, 1 pigment { rgb 1 } }\n");
    RenderRequest request{dir.Path().string(), "textures.pov", "textures.png", 24, 16, {}, true};
    request.sceneIncludes = {dir.File("textures.inc")};
    PovrayProcess process;
    ASSERT_TRUE(process.Start(povray, request)) << process.ErrorText();
    process.Wait();
    EXPECT_TRUE(process.Succeeded()) << process.ErrorText() << "\n" << process.Output();
}

TEST(PovrayRunFolder, TheIniFileIsTheUsersElseTheOneOfPovraysPrefix) {
    test::TempDir dir;
    fs::create_directories(dir.Path() / "home/.povray/3.7");
    fs::create_directories(dir.Path() / "prefix/bin");
    fs::create_directories(dir.Path() / "prefix/etc/povray/3.7");
    test::WriteFile(dir.File("prefix/bin/povray"), "");
    const std::string povray = dir.File("prefix/bin/povray");
    const std::string home = dir.File("home");
    // The system's, or none.
    EXPECT_EQ(PovrayIniFile(povray, home.c_str()).rfind(dir.Path().string(), 0), std::string::npos);
    test::WriteFile(dir.File("prefix/etc/povray/3.7/povray.ini"), "Library_Path=/somewhere\n");
    EXPECT_EQ(PovrayIniFile(povray, home.c_str()), dir.File("prefix/etc/povray/3.7/povray.ini"));
    // A folder of that name is no INI file.
    fs::create_directories(dir.Path() / "home/.povray/3.7/povray.ini");
    EXPECT_EQ(PovrayIniFile(povray, home.c_str()), dir.File("prefix/etc/povray/3.7/povray.ini"));
    fs::remove(dir.Path() / "home/.povray/3.7/povray.ini");
    test::WriteFile(dir.File("home/.povray/3.7/povray.ini"), "Width=64\n");
    EXPECT_EQ(PovrayIniFile(povray, home.c_str()), dir.File("home/.povray/3.7/povray.ini"));
    EXPECT_EQ(PovrayIniFile(povray, nullptr), dir.File("prefix/etc/povray/3.7/povray.ini"));
}

// A run's folder, as PrivateFolder names it, of a process that is gone.
std::string GonePid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return std::to_string(child);
}

TEST(PovrayRunFolder, OnlyFoldersOfOursWhoseProcessIsGoneAreSwept) {
    test::TempDir dir;
    const std::string gone = GonePid();
    const std::string live = std::to_string(::getppid());
    const struct {
        std::string name;
        bool folder;
        bool swept;
        // clang-format off
    } cases[] = {
        {"kestrin-render-" + gone + "-aB3xYz", true, true},
        {"kestrin-render-" + live + "-aB3xYz", true, false},
        {"kestrin-render-" + std::to_string(::getpid()) + "-aB3xYz", true, false},
        {"kestrin-render-" + gone + "-aB3xY", true, false},
        {"kestrin-render-" + gone + "-aB3xYz.bak", true, false},
        {"kestrin-render-" + gone + "-aB3x_z", true, false},
        {"kestrin-render-0" + gone + "-aB3xYz", true, false},
        {"kestrin-render--aB3xYz", true, false},
        {"kestrin-preview-" + gone + "-aB3xYz", true, false},
        {"my-kestrin-render-" + gone + "-aB3xYz", true, false},
        {"kestrin-render-" + gone + "-qwerty", false, false},  // a file
    };
    // clang-format on
    for (const auto& c : cases) {
        if (c.folder) {
            fs::create_directories(dir.Path() / c.name / "inside");
            test::WriteFile(dir.File(c.name + "/inside/pov1"), "a buffer");
        } else {
            test::WriteFile(dir.File(c.name), "a file");
        }
    }
    // A link of that form to a folder of someone's: neither followed nor removed.
    fs::create_directories(dir.Path() / "kept");
    test::WriteFile(dir.File("kept/file"), "someone's");
    fs::create_directory_symlink(dir.Path() / "kept", dir.Path() / ("kestrin-render-" + gone + "-LinkXY"));

    EXPECT_EQ(SweepStalePrivateFolders(dir.Path().string(), "kestrin-render"), 1);
    for (const auto& c : cases) EXPECT_EQ(fs::exists(dir.Path() / c.name), !c.swept) << c.name;
    EXPECT_EQ(test::ReadFile(dir.File("kept/file")), "someone's");
    EXPECT_TRUE(fs::is_symlink(dir.Path() / ("kestrin-render-" + gone + "-LinkXY")));

    // Another user's folder stays (root can make one to try).
    const std::string foreign = dir.File("kestrin-render-" + gone + "-Other1");
    fs::create_directories(foreign);
    if (::chown(foreign.c_str(), 65534, 65534) == 0) {
        EXPECT_EQ(SweepStalePrivateFolders(dir.Path().string(), "kestrin-render"), 0);
        EXPECT_TRUE(fs::exists(foreign));
    }
}

TEST(BoundedOutput, KeepsTheHeadAndTheTailFromAWholeLine) {
    const struct {
        std::vector<std::string> appends;
        std::string text;
        // clang-format off
    } cases[] = {
        {{"abc", "def"}, "abcdef"},
        {{"0123", "456789"}, "0123456789"},
        // Ten bytes are kept: four of the head, six of the tail; the tail starts after a line end.
        {{"head", "\nxx\nline1\nline2\n"}, "head\n[... 10 bytes of output left out ...]\nline2\n"},
        {{"he", "ad\nx", "x\nline1\n", "line2\n"}, "head\n[... 10 bytes of output left out ...]\nline2\n"},
        // A tail without a line end in it is left out whole.
        {{"head", std::string(100, 'z')}, "head\n[... 100 bytes of output left out ...]\n"},
        {{"head", std::string(100, 'z') + "\rend\n"}, "head\n[... 101 bytes of output left out ...]\nend\n"},
    };
    // clang-format on
    for (const auto& c : cases) {
        BoundedOutput output(4, 6);
        std::size_t total = 0;
        for (const std::string& bytes : c.appends) {
            output.Append(bytes);
            total += bytes.size();
        }
        EXPECT_EQ(output.Text(), c.text);
        EXPECT_EQ(output.TotalBytes(), total);
    }
}

// A POV-Ray that prints without end is kept to its head and tail; the error near the end is found.
TEST(PovrayRunFolder, EndlessOutputIsKeptWithinItsBoundAndTheErrorStillNamesItsPlace) {
    test::TempDir dir;
    const std::string fake = dir.File("fake-povray");
    test::WriteFile(fake,
                    "#!/bin/sh\n"
                    "yes 'Parsing 12K tokens' | head -c 200000000\n"
                    "echo\n"
                    "echo \"File 'fake.pov' line 7: Parse Error: Expected 'object', } found instead\"\n"
                    "exit 1\n");
    fs::permissions(fake, fs::perms::owner_all);
    PovrayProcess process;
    ASSERT_TRUE(process.Start(fake, {dir.Path().string(), "fake.pov", "fake.png", 16, 12, {}, true}));
    process.Wait();
    EXPECT_FALSE(process.Succeeded());
    EXPECT_LT(process.Output().size(), BoundedOutput::kHeadBytes + BoundedOutput::kTailBytes + 100);
    EXPECT_NE(process.Output().find("bytes of output left out"), std::string::npos);
    EXPECT_EQ(process.Error().file, "fake.pov");
    EXPECT_EQ(process.Error().line, 7u);
    EXPECT_EQ(process.Progress().parsedTokens, 12000u);

    // The real one, printing from the scene until its parse error.
    KESTRIN_REQUIRE_POVRAY(povray);
    test::WriteFile(dir.File("loud.pov"),
                    "#declare I = 0;\n"
                    "#while (I < 200000)\n"
                    "  #debug \"a line the scene prints again and again, to fill the output\\n\"\n"
                    "  #declare I = I + 1;\n"
                    "#end\n"
                    "sphere { 0, 1 pigment { rgb 1 }\n"
                    "bogus_keyword 3\n");
    ASSERT_TRUE(process.Start(povray, {dir.Path().string(), "loud.pov", "loud.png", 16, 12, {}, true}));
    process.Wait();
    EXPECT_FALSE(process.Succeeded());
    EXPECT_NE(process.Output().find("bytes of output left out"), std::string::npos);
    EXPECT_EQ(process.Error().file, "loud.pov") << process.ErrorText();
    EXPECT_EQ(process.Error().line, 7u) << process.ErrorText();
}

}  // namespace
}  // namespace kestrin
