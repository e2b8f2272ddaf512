// The background POV-Ray run behind the preview, against the POV-Ray installed here.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/render/povray_process.h"
#include "core/render/povray_runner.h"
#include "core/text/stale_temporaries.h"
#include "support/png_reader.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

// Complete on its own and closed by a line end, so the library test can append an #include and a
// plane that start on a fresh line.
constexpr std::string_view kSmallScene =
    "#version 3.7;\n"
    "global_settings { assumed_gamma 1.0 }\n"
    "camera { location <0,0,-3> look_at 0 }\n"
    "light_source { <0,5,-5> rgb 1 }\n"
    "sphere { 0, 1 pigment { rgb <1,0,0> } }\n";

// Directory iteration has no fixed order, so the names are sorted before they are compared.
// Comparing the whole list also catches temporaries that a render left behind.
std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Signal 0 delivers nothing and only asks whether the process exists. A child that has ended but
// was not yet waited for still counts as existing, so a true result also shows that it was reaped.
// Another error, such as a lack of permission, does not count as gone.
bool ProcessGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

TEST(PovrayProcess, PreviewWritesAPictureOfTheRequestedSize) {
    KESTRIN_REQUIRE_POVRAY(povray);
    // A name that begins with "-" travels inside +I and +O, so POV-Ray never takes it for an option;
    // one with a blank (Poser's "Figure 1") is quoted there.
    for (const char* scene : {"man.pov", "-man.pov", "Figure 1.pov"}) {
        SCOPED_TRACE(scene);
        test::TempDir dir;
        test::WriteFile(dir.File(scene), kSmallScene);
        const std::string image = std::string(scene).substr(0, std::string(scene).size() - 4) + "_preview.png";
        PovrayProcess process;
        ASSERT_TRUE(process.Start(povray, {dir.Path().string(), scene, image, 64, 48, {}, true}));
        // As the window's timer would.
        while (!process.Finished()) {
            ::usleep(5000);
            process.Poll();
        }
        ASSERT_TRUE(process.Succeeded()) << process.ErrorText() << "\n" << process.Output();
        EXPECT_EQ(process.Progress().totalPixels, 64u * 48u) << process.Output();
        EXPECT_EQ(process.Progress().renderedPixels, 64u * 48u);
        EXPECT_EQ(process.ImagePath(), dir.File(image));
        EXPECT_EQ(test::PngSize(test::ReadFile(dir.File(image))), std::make_pair(64u, 48u));
        std::vector<std::string> expected{image, scene};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FolderNames(dir.Path()), expected);
        EXPECT_DOUBLE_EQ(process.Progress().Fraction(), 1.0);
    }
}

// POV-Ray's option parser takes each of these names whole, quoted as it expects; a name it cannot
// take is left out or refused, never read as options of its own.
TEST(PovrayProcess, LibraryPathsAndSceneNamesReachPovrayWhole) {
    KESTRIN_REQUIRE_POVRAY(povray);
    const struct {
        const char* folder;  // holds probe.inc, which the scene includes
        const char* scene;
        bool found;
        // clang-format off
    } cases[] = {
        {"plain", "s.pov", true},
        {"my models; v2 = [old] #1", "a;b=c#d[e].pov", true},
        {"it's", "it's.pov", true},
        {"say \"hi\"", "say \"hi\".pov", true},
        {"tab\there and \\", "s.pov", true},
        // Both quote marks: no spelling holds it, and its +W64 must not reach POV-Ray.
        {"x\" +W64 '", "s.pov", false},
        // POV-Ray 3.7 opens no name with bytes above 127.
        {"caf\xc3\xa9", "s.pov", false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        test::TempDir dir;
        fs::create_directories(dir.File("scene"));
        fs::create_directories(dir.File(c.folder));
        test::WriteFile(dir.File(std::string(c.folder) + "/probe.inc"), "#declare Probe = <1, 0, 0>;\n");
        test::WriteFile(dir.File(std::string("scene/") + c.scene),
                        std::string(kSmallScene) + "#include \"probe.inc\"\nplane { z, 2 pigment { rgb Probe } }\n");
        RenderRequest request{dir.File("scene"), c.scene, "s.png", 16, 12, {}, true};
        request.libraryPaths = {dir.File(c.folder)};
        PovrayProcess process;
        ASSERT_TRUE(process.Start(povray, request)) << process.ErrorText();
        process.Wait();
        EXPECT_EQ(process.Succeeded(), c.found) << process.ErrorText() << "\n" << process.Output();
        if (c.found) {
            EXPECT_EQ(test::PngSize(test::ReadFile(dir.File("scene/s.png"))), std::make_pair(16u, 12u));
        } else {
            EXPECT_NE(process.Output().find("probe.inc"), std::string::npos) << process.Output();
            EXPECT_EQ(process.Output().find("+W64"), std::string::npos) << process.Output();
        }
    }
}

// Names POV-Ray's command line drops or misreads reach it through links of plain names in the
// run's own folder: the picture lands under its own name, POV-Ray's error names the scene as
// given, and nothing of the links is left.
TEST(PovrayProcess, NamesThatPovraysCommandLineCannotTakeRenderThroughLinks) {
    KESTRIN_REQUIRE_POVRAY(povray);
    const char* const stems[] = {"a\"b'", " lead", "back\\slash", "caf\xc3\xa9", "\tx"};
    for (const char* stem : stems) {
        SCOPED_TRACE(stem);
        test::TempDir dir;
        const std::string scene = std::string(stem) + ".pov";
        const std::string picture = std::string(stem) + ".png";
        test::WriteFile(dir.File(scene), kSmallScene);
        PovrayProcess process;
        ASSERT_TRUE(process.Start(povray, {dir.Path().string(), scene, picture, 16, 12, {}, true}))
            << process.ErrorText();
        process.Wait();
        ASSERT_TRUE(process.Succeeded()) << process.ErrorText() << "\n" << process.Output();
        EXPECT_EQ(test::PngSize(test::ReadFile(dir.File(picture))), std::make_pair(16u, 12u));
        std::vector<std::string> expected{scene, picture};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FolderNames(dir.Path()), expected);

        test::WriteFile(dir.File(scene), std::string(kSmallScene) + "bogus_keyword 3\n");
        ASSERT_TRUE(process.Start(povray, {dir.Path().string(), scene, picture, 16, 12, {}, true}));
        process.Wait();
        EXPECT_FALSE(process.Succeeded());
        EXPECT_EQ(process.Error().file, scene) << process.Output();
        EXPECT_EQ(process.Error().line, 6u) << process.Output();
    }
}

// The sphere is never closed, so the parser stumbles over bogus_keyword on the fourth line. Lines
// count from 1, hence the 4 expected below.
TEST(PovrayProcess, SceneWithAnErrorFailsWithPovraysMessageAndLine) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    test::WriteFile(dir.File("bad.pov"),
                    "camera { location <0,0,-3> look_at 0 }\n"
                    "light_source { <0,5,-5> rgb 1 }\n"
                    "sphere { 0, 1 pigment { rgb 1 }\n"
                    "bogus_keyword 3\n");
    // The request allows this file to be replaced, so if it survives, that is because the render
    // failed and not because replacing was forbidden.
    test::WriteFile(dir.File("bad.png"), "the previous picture");
    PovrayProcess process;
    ASSERT_TRUE(process.Start(povray, {dir.Path().string(), "bad.pov", "bad.png", 32, 24, {}, true}));
    process.Wait();
    EXPECT_TRUE(process.Finished());
    EXPECT_FALSE(process.Succeeded());
    EXPECT_EQ(process.Error().file, "bad.pov");
    EXPECT_EQ(process.Error().line, 4u);
    // POV-Ray wraps this message onto a second line; the name it complains of is on that one.
    EXPECT_NE(process.Error().message.find("undeclared identifier 'bogus_keyword'"), std::string::npos)
        << process.Output();
    // rfind with start 0 can only match at the very beginning, so the result 0 means that the text
    // starts with this prefix.
    EXPECT_EQ(process.ErrorText().rfind("File 'bad.pov' line 4: Parse Error: ", 0), 0u) << process.ErrorText();
    // A failed render leaves the earlier picture, and no temporary, behind.
    EXPECT_EQ(test::ReadFile(dir.File("bad.png")), "the previous picture");
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"bad.png", "bad.pov"}));
}

constexpr const char* kSlowScene =
    "camera { location <0,0,-3> look_at 0 }\n"
    "light_source { <0,5,-5> rgb 1 }\n"
    "#declare I = 0;\n"
    "#while (I < 40)\n"
    "  sphere { <mod(I,8)-4, div(I,8)-2, 2>, 0.6 pigment { rgb 1 } finish { reflection 0.9 } }\n"
    "  #declare I = I + 1;\n"
    "#end\n";

// A render that takes seconds, in dir.
RenderRequest SlowRender(const test::TempDir& dir) {
    test::WriteFile(dir.File("slow.pov"), kSlowScene);
    return {dir.Path().string(), "slow.pov", "slow.png", 4000, 3000, {}, true};
}

// While POV-Ray renders, the picture's temporary name is ours and locked: a sweep of another run
// writing the same picture leaves it.
TEST(PovrayProcess, ARendersTemporaryIsOfOurFormAndNoSweepTakesIt) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    PovrayProcess process;
    ASSERT_TRUE(process.Start(povray, SlowRender(dir)));
    // POV-Ray's own files beside it may be there already.
    std::vector<std::string> temporaries;
    for (const std::string& name : FolderNames(dir.Path())) {
        if (!TemporaryTarget(name).empty()) temporaries.push_back(name);
    }
    ASSERT_EQ(temporaries.size(), 1u) << FolderNames(dir.Path()).size() << " files";
    EXPECT_EQ(TemporaryTarget(temporaries[0]), "slow.png");
    StaleTemporarySweep otherRun;
    EXPECT_TRUE(otherRun.Sweep({dir.File("slow.png")}).empty());
    EXPECT_TRUE(fs::exists(dir.Path() / temporaries[0]));
    process.Cancel();
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"slow.pov"});
}

TEST(PovrayProcess, CancelStopsASlowRender) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    PovrayProcess process;
    ASSERT_TRUE(process.Start(povray, SlowRender(dir)));
    const pid_t pid = process.ProcessId();
    // Cancel once the rendering has begun, so the test stops a render and not a start-up.
    while (process.Running() && process.Progress().renderedPixels == 0) {
        ::usleep(10000);
        process.Poll();
    }
    ASSERT_TRUE(process.Running()) << process.Output();
    // POV-Ray keeps the picture in a buffer named after itself (240 MB at this size), in the run's
    // own folder.
    std::vector<fs::path> buffers;
    const std::string runFolder = "kestrin-render-" + std::to_string(::getpid()) + "-";
    for (const auto& entry : fs::directory_iterator(TemporaryFolder())) {
        if (entry.path().filename().string().rfind(runFolder, 0) != 0) continue;
        if (fs::exists(entry.path() / ("pov" + std::to_string(pid)))) buffers.push_back(entry.path());
    }
    ASSERT_EQ(buffers.size(), 1u) << "no buffer in a folder " << runFolder << "XXXXXX";
    EXPECT_FALSE(fs::exists("/tmp/pov" + std::to_string(pid)));
    process.Cancel();
    EXPECT_TRUE(process.Finished());
    EXPECT_TRUE(process.Cancelled());
    EXPECT_FALSE(process.Succeeded());
    EXPECT_TRUE(ProcessGone(pid));
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"slow.pov"});
    EXPECT_FALSE(fs::exists(buffers.front())) << "the buffer was left";
}

// The same clean-up as after Cancel, but asked of the destructor, as when the owner goes away in
// the middle of a render.
TEST(PovrayProcess, DestroyingItWhileItRunsStopsPovray) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    test::WriteFile(dir.File("man.pov"), kSmallScene);
    // Declared outside the inner block, since it is needed after the process object has been
    // destroyed.
    pid_t pid = -1;
    {
        PovrayProcess process;
        // Six million pixels, so the render is still under way when the block ends a moment later.
        ASSERT_TRUE(process.Start(povray, {dir.Path().string(), "man.pov", "man.png", 3000, 2000, {}, true}));
        pid = process.ProcessId();
        process.Poll();
    }
    EXPECT_TRUE(ProcessGone(pid));
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"man.pov"});
    EXPECT_FALSE(fs::exists("/tmp/pov" + std::to_string(pid))) << "the buffer was left";
}

TEST(PovrayProcess, AProgramThatCannotRunFailsAtStart) {
    test::TempDir dir;
    PovrayProcess process;
    EXPECT_FALSE(
        process.Start(dir.File("no-such-povray"), {dir.Path().string(), "man.pov", "man.png", 32, 24, {}, true}));
    EXPECT_TRUE(process.Finished());
    EXPECT_FALSE(process.Succeeded());
    EXPECT_NE(process.ErrorText().find("no-such-povray"), std::string::npos) << process.ErrorText();
    EXPECT_FALSE(process.Poll());
}

TEST(RenderProgress, ReadsPovraysStatusLines) {
    using Phase = RenderProgress::Phase;
    struct Row {
        const char* line;
        // What ReadProgressLine returns: whether it took the line as a status text. The columns
        // after it give the state the progress must then have.
        bool isProgress;
        Phase phase;
        std::uint64_t tokens, rendered, total;
    };
    // The texts POV-Ray 3.7 prints on its status stream, each ended by CR.
    // clang-format off
    const Row rows[] = {
        {"==== [Parsing...] ==========================================================", true, Phase::Parsing, 0, 0, 0},
        {"Parsing 123K tokens", true, Phase::Parsing, 123000, 0, 0},
        {"Parsing 7 tokens", true, Phase::Parsing, 7, 0, 0},
        {"==== [Rendering...] ========================================================", true, Phase::Rendering, 0, 0, 0},
        {"Rendered 1024 of 480000 pixels (0%)", true, Phase::Rendering, 0, 1024, 480000},
        {"Rendered 480000 of 480000 pixels (100%)", true, Phase::Rendering, 0, 480000, 480000},
        {"Rendered -5 of 480000 pixels", false, Phase::Starting, 0, 0, 0},
        {"Rendered 5 of pixels", false, Phase::Starting, 0, 0, 0},
        {"Render Options", false, Phase::Starting, 0, 0, 0},
        {"  Parsing Options", false, Phase::Starting, 0, 0, 0},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        RenderProgress progress;
        // Set by hand so that a refused line can be seen to leave the phase alone. Every row
        // starts from a new object, so no figure carries over from the row before.
        progress.phase = Phase::Starting;
        EXPECT_EQ(ReadProgressLine(row.line, progress), row.isProgress);
        EXPECT_EQ(progress.phase, row.phase);
        EXPECT_EQ(progress.parsedTokens, row.tokens);
        EXPECT_EQ(progress.renderedPixels, row.rendered);
        EXPECT_EQ(progress.totalPixels, row.total);
    }
    // Fraction is rendered over total, here 600 / 1200. While parsing, the total is still 0, and
    // the answer must then be 0 and not the result of 0 / 0.
    RenderProgress half{Phase::Rendering, 0, 600, 1200};
    EXPECT_DOUBLE_EQ(half.Fraction(), 0.5);
    const RenderProgress parsing{Phase::Parsing, 5000, 0, 0};
    EXPECT_DOUBLE_EQ(parsing.Fraction(), 0.0);
}

// The first error wins, and the lines that continue it are joined on: "undeclared", a line end and
// " identifier" become "undeclared identifier", the blank coming from the second line. In the
// m.pov row the later image file error is therefore ignored.
TEST(PovrayErrorText, TakesTheFirstErrorWithItsPlace) {
    struct Row {
        const char* output;
        const char* file;
        // 0 with an empty file name means that the error carried no place, as with a lone "Fatal
        // error" line. When the output holds no error, the message is empty as well.
        std::uint64_t line;
        const char* message;
    };
    // Outputs as POV-Ray 3.7 prints them, cut to the lines that matter.
    // clang-format off
    const Row rows[] = {
        {"==== [Parsing...] ====\r\n"
         "File 'err.pov' line 4: Parse Error: No matching } in 'sphere', undeclared\n"
         " identifier 'bogus_keyword' found instead\n"
         "Fatal error in parser: Cannot parse input.\nRender failed\n",
         "err.pov", 4, "Parse Error: No matching } in 'sphere', undeclared identifier 'bogus_keyword' found instead"},
        {"File 'm.pov' line 1: Possible Parse Error: Cannot find file 'nothere', even\n"
         " after trying to append file type extension.\n"
         "File 'm.pov' line 1: Possible Parse Error: Cannot find image file.\n"
         "Fatal error in parser: Cannot open file.\n",
         "m.pov", 1, "Possible Parse Error: Cannot find file 'nothere', even after trying to append file type extension."},
        // A warning names its line too, but is no error.
        {"File 'w.pov' line 2: Parse Warning: Something odd\n"
         "File 'w.pov' line 9: Parse Error: Expected 'object', } found instead\n",
         "w.pov", 9, "Parse Error: Expected 'object', } found instead"},
        {"Fatal error in parser: Cannot open file.\n", "", 0, "Fatal error in parser: Cannot open file."},
        {"POV-Ray finished\n", "", 0, ""},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.output);
        const PovrayError error = ParsePovrayError(row.output);
        EXPECT_EQ(error.file, row.file);
        EXPECT_EQ(error.line, row.line);
        EXPECT_EQ(error.message, row.message);
    }
    // Summary puts the place back in front of the joined message, so the two output lines of the
    // first row come out as one.
    EXPECT_EQ(ParsePovrayError(rows[0].output).Summary(),
              "File 'err.pov' line 4: Parse Error: No matching } in 'sphere', undeclared identifier 'bogus_keyword' "
              "found instead");
}

}  // namespace
}  // namespace kestrin

namespace kestrin {
namespace {

// The picture's folder apart from the scene's (the window's preview), and a picture that appears
// during a render that may not replace it (the command line without --force).
TEST(PovrayProcess, PictureGoesToItsOwnFolderAndAFileThatAppearedMeanwhileIsKept) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    fs::create_directories(dir.Path() / "scene");
    fs::create_directories(dir.Path() / "pictures");
    test::WriteFile(dir.File("scene/man.pov"), kSmallScene);
    RenderRequest request{dir.File("scene"), "man.pov", "man.png", 64, 48, dir.File("pictures"), false};
    PovrayProcess process;
    ASSERT_TRUE(process.Start(povray, request));
    process.Wait();
    ASSERT_TRUE(process.Succeeded()) << process.Output();
    EXPECT_EQ(process.ImagePath(), dir.File("pictures/man.png"));
    EXPECT_EQ(test::PngSize(test::ReadFile(dir.File("pictures/man.png"))), std::make_pair(64u, 48u));
    EXPECT_EQ(FolderNames(dir.File("scene")), std::vector<std::string>{"man.pov"});

    fs::remove(dir.File("pictures/man.png"));
    ASSERT_TRUE(process.Start(povray, request));
    test::WriteFile(dir.File("pictures/man.png"), "another program's");
    process.Wait();
    EXPECT_FALSE(process.Succeeded());
    EXPECT_EQ(process.ErrorText(), dir.File("pictures/man.png") +
                                       ": another program created this file during the "
                                       "render; it is kept");
    EXPECT_EQ(test::ReadFile(dir.File("pictures/man.png")), "another program's");
    EXPECT_EQ(FolderNames(dir.File("pictures")), std::vector<std::string>{"man.png"});
}

}  // namespace
}  // namespace kestrin
