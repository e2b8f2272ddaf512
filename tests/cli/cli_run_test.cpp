// Runs the kestrin-cli executable itself: exit codes, messages and the files it leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/cli_test_support.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

using test::CliRun;
using test::RunCli;

// Tests the converter from the outside: a test lays its inputs in a temporary folder, hands the
// arguments to RunCli, then judges the exit code, the captured text and the files left behind. The
// expected codes are 1 for refused settings, 2 for input that cannot be read as asked, 3 for
// output that cannot be written and 4 for a picture that was not rendered. Bundled samples are
// read in place, so successful runs on them send their outputs elsewhere with -o or the per-file
// options. Larger tests loop over a table of cases, where the message is a fragment searched for
// in the output.
std::string Sample(const char* name) { return std::string(KESTRIN_SAMPLES) + "/" + name; }

// The four files a default conversion of the sample writes, named after the model's stem. The
// parallel comparison further down counts on the same number per model, so a fifth output would
// have to be added in both places.
const char* const kOutputs[] = {"figure.pov", "figure.inc", "figure_mat.inc", "figure.udo"};

// The geometry comes from the OBJ, while the camera and the lights come from the Poser scene. That
// scene is named twice because the two options are independent of each other.
TEST(CliRunTest, ConvertsTheSampleWithItsPoserScene) {
    test::TempDir dir;
    const CliRun run = RunCli({"-o", dir.Path().string(), "--camera-from", Sample("figure.pz3"), "--lights-from",
                               Sample("figure.pz3"), Sample("figure.obj")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* name : kOutputs) EXPECT_TRUE(fs::exists(dir.Path() / name)) << name;
    const std::string scene = test::ReadFile(dir.File("figure.pov"));
    // The eight leading blanks and the CRLF belong to the searched text, so this also fails when
    // the indentation or the line ends of the scene change, not just when the angle does.
    EXPECT_NE(scene.find("        angle 33.78\r\n"), std::string::npos) << "focal 50 of the Poser camera";
    EXPECT_NE(scene.find("//KEYLIGHT\r\n"), std::string::npos);
    // Searched without a line end, unlike the key light above, so a comment that merely begins
    // with this name fails the test too.
    EXPECT_EQ(scene.find("//SPARE"), std::string::npos) << "a light that is off was taken";
}

// One row per way a run can fail on its settings, its input or its output. The rows share a
// folder, so a row added here must not leave files that a later row trips over.
TEST(CliRunTest, ExitCodesNameTheFile) {
    test::TempDir dir;
    // A regular file standing where the output rows need a folder. Nothing can be created below it
    // whoever runs the test, whereas a folder without write permission would not stop root.
    test::WriteFile(dir.File("plain"), "not a folder");
    test::WriteFile(dir.File("bad.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n");
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. The
    // program has to look at the kind of file before it opens it, or the test would hang instead
    // of failing. /dev/zero in the table is similar: it never reaches an end.
    ASSERT_EQ(::mkfifo(dir.File("pipe.obj").c_str(), 0600), 0);
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
        // clang-format off
    } cases[] = {
        {{dir.File("missing.obj")}, 2, dir.File("missing.obj") + ": Input OBJ file does not exist."},
        {{"-o", dir.File("plain") + "/out", Sample("figure.obj")}, 3, dir.File("plain") + "/out"},
        {{"--pov", dir.File("plain") + "/x.pov", "--force", Sample("figure.obj")}, 3, dir.File("plain") + "/x.pov"},
        {{"-o", dir.File("out"), dir.File("bad.obj")}, 2, dir.File("bad.obj") + ", line 4"},
        {{"--scale", "1,2", Sample("figure.obj")}, 1, "--scale needs three values"},
        {{"-o", dir.File("both"), "--megapov", "--pov37", Sample("figure.obj")}, 1, "exclude each other"},
        {{dir.Path().string()}, 2, dir.Path().string() + ": is a folder, not an OBJ file"},
        {{"/dev/zero"}, 2, "/dev/zero: is a character device, not an OBJ file"},
        {{dir.File("pipe.obj")}, 2, dir.File("pipe.obj") + ": is a named pipe (FIFO), not an OBJ file"},
        {{"-o", dir.File("out"), "--camera-from", dir.File("pipe.obj"), Sample("figure.obj")}, 2,
         dir.File("pipe.obj") + ": is a named pipe (FIFO), not a file"},
        {{"-o", dir.File("out"), "/bin/ls"}, 2, "/bin/ls: the file is an ELF executable or shared library"},
    };
    // clang-format on
    for (const auto& row : cases) {
        const CliRun run = RunCli(row.arguments);
        EXPECT_EQ(run.exitCode, row.exitCode) << run.output;
        EXPECT_NE(run.output.find(row.message), std::string::npos) << run.output;
    }
    // The folder did not exist before the run, so its absence shows that the clash of --megapov
    // and --pov37 was found before the output folder was made.
    EXPECT_FALSE(fs::exists(dir.File("both"))) << "refused before anything is written";
}

// Every refused setting exits 1, an unreadable scene 2, and the message names the option, the box or
// the file and line; nothing is written.
TEST(CliRunTest, RefusedSettingsAndUnreadableScenesWriteNothing) {
    test::TempDir dir;
    const std::string model = dir.File("m.obj");
    // The second x of 1e10 fits a float, whose largest value is about 3.4e38, so the model itself
    // is readable. Scaled by 1e30 it becomes 1e40, which does not fit: that row is refused at
    // vertex 2, while a scale of 1e39 is already too large by itself.
    test::WriteFile(model, "v 0 0 0\nv 1e10 0 0\nv 0 1 0\nf 1 2 3\n");
    // 1e260 fits a double but not a float. It stands on the fourth line, and the message writes it
    // with a capital E.
    test::WriteFile(dir.File("far.pz3"), "camera MAIN_CAMERA\n{\ntranslateX\nk 0 1e260\n}\n");
    test::WriteFile(dir.File("bright.pz3"), "light 1\n{\nlightOn 1\nkdIntensity\n{\nk 0 1e300\n}\n}\n");
    // Left uncreated on purpose of the checks below, which accept the folder missing or empty but
    // never with a file in it.
    const std::string out = dir.File("out");
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
        // clang-format off
    } cases[] = {
        {{"--force=no", model}, 1, "--force takes no value"},
        {{"--light", "spot,shadow=yes,x=1e300", model}, 1, "--light x=1e300: 1e300 is beyond the range"},
        {{"--scale", "1,1,l", model}, 1, "--scale needs three values X,Y,Z, not \"1,1,l\""},
        {{"--scale", "1e39,1,1", model}, 1, "--scale"},
        {{"--camera-scale", "1e400", model}, 1, "--camera-scale"},
        {{"--render", "10", model}, 1, "--render takes a size"},
        {{"--render", "0x0", model}, 1, "--render takes a size"},
        {{"-o", out, "--pov", model, model}, 1, "would overwrite the OBJ file"},
        {{"-o", out, "--pov", dir.File("out/x.pov"), "--udo", dir.File("out/x.pov"), model}, 1, "are the same file"},
        // a scale times a big coordinate: beyond the float range only after the transform
        {{"-o", out, "--scale", "1e30,1e30,1e30", model}, 1, "vertex 2"},
        {{"-o", out, "--camera-from", dir.File("far.pz3"), model}, 2, dir.File("far.pz3") + ", line 4: the number 1E260"},
        {{"-o", out, "--lights-from", dir.File("bright.pz3"), model}, 2, dir.File("bright.pz3") + ", line 6"},
        {{"-o", out, "--log", model, model}, 1, "--log " + model + " is also " + model},
        {{"-o", out, "--log", dir.File("out/m.udo"), model}, 1, "is also " + dir.File("out/m.udo")},
        {{"-o", out, "--log", dir.File("no/such/folder/log.txt"), model}, 3,
         dir.File("no/such/folder/log.txt") + ": Cannot write the log file: No such file or directory"},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.arguments.front());
        const CliRun run = RunCli(row.arguments);
        EXPECT_EQ(run.exitCode, row.exitCode) << run.output;
        EXPECT_NE(run.output.find(row.message), std::string::npos) << run.output;
        // Rows without -o would write beside the model, so this line watches that place; the next
        // one watches the folder named with -o.
        EXPECT_FALSE(fs::exists(dir.File("m.pov")));
        // The existence test has to come first: fs::is_empty throws when the path is missing.
        EXPECT_TRUE(!fs::exists(out) || fs::is_empty(out)) << "something was written";
        // Some rows name the model itself as the target of --pov or --log. Comparing its text
        // shows that the clash was noticed before the file was opened for writing, which would
        // have emptied it.
        EXPECT_EQ(test::ReadFile(model), "v 0 0 0\nv 1e10 0 0\nv 0 1 0\nf 1 2 3\n");
    }
}

// "-" and a pipe on standard input are refused, not taken for a missing file; a file named "-" is
// read when its path says so.
TEST(CliRunTest, StandardInputIsRefusedAsTheModel) {
    test::TempDir dir;
    // The common part of the message. Each row puts the name in front as it was typed, so
    // "/dev/stdin" must not be reported as "-".
    const std::string refusal = "reading a model from standard input is not supported; give a file";
    // "--" ends the options and turns the "-" after it into a plain file argument, which is
    // refused all the same. The two device paths are other names for descriptor 0, so their rows
    // set pipedInput to make that descriptor a pipe.
    const struct {
        std::vector<std::string> arguments;
        bool pipedInput;
        std::string message;
        // clang-format off
    } cases[] = {
        {{"-o", dir.File("out"), "-"}, false, "-: " + refusal},
        {{"-o", dir.File("out"), "-"}, true, "-: " + refusal},
        {{"-o", dir.File("out"), "--", "-"}, false, "-: " + refusal},
        {{"-o", dir.File("out"), "/dev/stdin"}, true, "/dev/stdin: " + refusal},
        {{"-o", dir.File("out"), "/proc/self/fd/0"}, true, "/proc/self/fd/0: " + refusal},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.arguments.back());
        const CliRun run = RunCli(row.arguments, nullptr, row.pipedInput);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find(row.message), std::string::npos) << run.output;
        EXPECT_TRUE(!fs::exists(dir.File("out")) || fs::is_empty(dir.File("out"))) << "something was written";
    }
    // With a folder in front, the name "-" is an ordinary path. The outputs take the stem as they
    // would any other, which gives "-.pov".
    fs::copy_file(Sample("figure.obj"), dir.File("-"));
    const CliRun run = RunCli({"-o", dir.File("named"), dir.File("-")});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(fs::exists(dir.File("named/-.pov"))) << run.output;
}

TEST(CliRunTest, TheSameModelNamedTwiceIsConvertedOnce) {
    test::TempDir dir;
    // The second path leaves the samples folder and comes back into it, so the two strings differ
    // while the file is the same. Comparing the arguments as text would see two models.
    const CliRun run = RunCli({"-o", dir.Path().string(), Sample("figure.obj"), Sample("../samples/figure.obj")});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::size_t notices = 0;
    // Counts the " -> " notices, one for a converted model. Searching on from at + 1 steps past
    // the match just found; without it the loop would never end.
    for (std::size_t at = run.output.find(" -> "); at != std::string::npos; at = run.output.find(" -> ", at + 1)) {
        ++notices;
    }
    EXPECT_EQ(notices, 1u) << run.output;
}

// /dev/full can be opened like a file, but writing to it fails with "No space left on device", so
// the failure comes when the text is written, not when the stream is set up.
TEST(CliRunTest, AFullStandardOutputIsToldAtOnceWithItsReason) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
    test::TempDir dir;
    const CliRun run = RunCli({"-o", dir.Path().string(), Sample("figure.obj")}, "/dev/full");
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_NE(run.output.find("standard output: Cannot write: No space left on device"), std::string::npos)
        << run.output;
    // The two results are separate: the files are complete although the notice about them could
    // not be printed, and the exit code still reports the lost output.
    EXPECT_TRUE(fs::exists(dir.File("figure.pov"))) << "the conversion itself went ahead";
    // Help writes no files, so the text is its whole result and losing it has to end in the same
    // exit code 3.
    const CliRun help = RunCli({"--help"}, "/dev/full");
    EXPECT_EQ(help.exitCode, 3) << help.output;
}

TEST(CliRunTest, ExistingOutputsNeedForce) {
    test::TempDir dir;
    // One of the four outputs exists beforehand. That is enough to refuse the whole model, and the
    // check on figure.pov below shows that the outputs that were free are not written either.
    test::WriteFile(dir.File("figure.udo"), "earlier");
    const CliRun refused = RunCli({"-o", dir.Path().string(), Sample("figure.obj")});
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_NE(refused.output.find("use --force"), std::string::npos) << refused.output;
    EXPECT_EQ(test::ReadFile(dir.File("figure.udo")), "earlier");
    EXPECT_FALSE(fs::exists(dir.File("figure.pov"))) << "a refused model wrote something";
    const CliRun forced = RunCli({"-o", dir.Path().string(), "--force", Sample("figure.obj")});
    EXPECT_EQ(forced.exitCode, 0) << forced.output;
    EXPECT_NE(test::ReadFile(dir.File("figure.udo")), "earlier");
}

// An output name that is a symbolic link is never written through: one that leads out of the output
// folder refuses the model even with --force, before anything is written; one inside it (or to no
// file) is an existing output, replaced itself with --force. Each message says where it leads.
TEST(CliRunTest, AnOutputThatIsALinkIsReplacedItselfOrRefusedWhenItLeadsOut) {
    // linkText is stored in the link as it stands and is resolved from work/out, so
    // "../../home/.bashrc" climbs two folders and ends at home/.bashrc in the test's folder.
    // leadsTo spells the same target from the test's folder; rows that succeed leave it and the
    // message empty, as they do not use them.
    const struct {
        const char* what;
        const char* name;
        const char* linkText;
        std::vector<std::string> options;
        int exitCode;
        const char* message;  // after the output's path
        const char* leadsTo;  // relative to the test folder
        // clang-format off
    } cases[] = {
        {"out of the folder, forced", "figure.pov", "../../home/.bashrc", {"--force"}, 3,
         ": is a symbolic link to ", "home/.bashrc"},
        {"the picture out of the folder, forced", "figure.png", "../../home/.bashrc", {"--force", "--render", "32x24"},
         3, ": is a symbolic link to ", "home/.bashrc"},
        {"inside", "figure.inc", "old/figure.inc", {}, 3, ": already exists as a symbolic link to ",
         "work/out/old/figure.inc"},
        {"inside, to no file", "figure.udo", "gone.udo", {}, 3, ": already exists as a symbolic link to ",
         "work/out/gone.udo"},
        {"inside, forced", "figure.inc", "old/figure.inc", {"--force"}, 0, "", ""},
        {"inside, to no file, forced", "figure.udo", "gone.udo", {"--force"}, 0, "", ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each row, since a forced run replaces the link and adds outputs that
        // would change what the next row meets.
        test::TempDir dir;
        const fs::path out = dir.Path() / "work" / "out";
        fs::create_directories(out / "old");
        fs::create_directories(dir.Path() / "home");
        test::WriteFile(dir.File("home/.bashrc"), "the user's own");
        test::WriteFile((out / "old" / "figure.inc").string(), "an earlier version");
        const std::string link = (out / c.name).string();
        // A symbolic link may name a target that does not exist, which is how the gone.udo rows
        // get a link to no file.
        fs::create_symlink(c.linkText, link);
        // Taken after the link is made, so that the later comparison starts from exactly what the
        // program found.
        const std::map<std::string, std::string> before = test::FolderEntries(dir.Path());
        std::vector<std::string> arguments = {"-q", "-o", out.string()};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(Sample("figure.obj"));
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        const std::map<std::string, std::string> after = test::FolderEntries(dir.Path());
        if (c.exitCode != 0) {
            // weakly_canonical resolves the part of the path that exists and keeps the rest, so it
            // also works for gone.udo, where canonical would throw. It resolves links above the
            // test's folder as well, as the path in the message does.
            const std::string leadsTo = fs::weakly_canonical(dir.Path() / c.leadsTo).string();
            EXPECT_NE(run.output.find(link + c.message + leadsTo), std::string::npos) << run.output;
            EXPECT_EQ(after, before) << "a refused model wrote something";
            continue;
        }
        // is_symlink looks at the name itself and does not follow it; exists would also be true
        // for a link that was written through.
        EXPECT_FALSE(fs::is_symlink(link));
        for (const auto& [name, bytes] : before) {
            // The link's own name is left out because --force replaces it by a regular file.
            // Everything else has to keep its content, above all old/figure.inc, the target that a
            // write through the link would have changed. A missing name makes at() throw, which
            // fails the test too.
            if (name == (fs::path("work/out") / c.name).string()) continue;
            EXPECT_EQ(after.at(name), bytes) << name;
        }
        // Writing through the link to no file would have created its target, so that file must
        // still be missing.
        EXPECT_FALSE(fs::exists(out / "gone.udo"));
    }
}

// Converts the models in one run with four jobs and again one at a time, then compares the two
// folders file by file. The models need different stems, because they share an output folder and
// the files are paired by name. A failing ASSERT leaves this function but not its caller, so a
// caller should not go on to use the results.
void ExpectParallelJobsWriteWhatSingleJobsWrite(const std::vector<std::string>& models) {
    test::TempDir dir;
    std::vector<std::string> arguments = {"-q", "-o", dir.File("parallel"), "-j", "4", "--light", "spot"};
    for (const auto& model : models) arguments.push_back(model);
    const CliRun parallel = RunCli(arguments);
    ASSERT_EQ(parallel.exitCode, 0) << parallel.output;
    for (const auto& model : models) {
        const CliRun single = RunCli({"-q", "-o", dir.File("single"), "-j", "1", "--light", "spot", model});
        ASSERT_EQ(single.exitCode, 0) << single.output;
    }
    std::size_t compared = 0;
    for (const auto& entry : fs::directory_iterator(dir.File("single"))) {
        const fs::path other = fs::path(dir.File("parallel")) / entry.path().filename();
        EXPECT_EQ(test::ReadFile(entry.path().string()), test::ReadFile(other.string())) << other;
        ++compared;
    }
    // Guards the loop above, which would pass without comparing anything if the folder were empty.
    // It also catches a missing or an additional file, as each model must account for four.
    EXPECT_EQ(compared, 4 * models.size());
}

// Five models with the stems cube, mixed, negative, ngon and figure, so 20 files are compared.
TEST(CliRunTest, ParallelJobsWriteWhatSingleJobsWrite) {
    ExpectParallelJobsWriteWhatSingleJobsWrite(
        {test::CorpusPath("crlf_library_after_group/cube.obj"), test::CorpusPath("mixed_ends/mixed.obj"),
         test::CorpusPath("negative/negative.obj"), test::CorpusPath("ngon/ngon.obj"), Sample("figure.obj")});
}

// Kept apart from the corpus test because it depends on files that may not be at hand, while that
// comparison can run without them. Four models here, so 16 files.
TEST(CliRunTest, ParallelJobsWriteWhatSingleJobsWriteForRealWorldFiles) {
    KESTRIN_REQUIRE_REALWORLD();
    ExpectParallelJobsWriteWhatSingleJobsWrite(
        {test::RealWorldPath("cube-crlf/cube_mtllib_after_g.obj"), test::RealWorldPath("spider/spider.obj"),
         test::RealWorldPath("trimesh-negative/negative_indices.obj"), test::RealWorldPath("regr01/regr01.obj")});
}

// Each model's log is written as it ends: the --log file of a parallel run is that of a run with
// one job, which is every model's own log in turn, and -v prints each model's log in one piece.
TEST(CliRunTest, ParallelLogIsEachModelsLogInTurn) {
    test::TempDir dir;
    // The copies below name their library as the sample does, so the library and its image have to
    // lie beside them.
    for (const char* name : {"figure.mtl", "face.ppm"}) test::WriteFile(dir.File(name), test::ReadFile(Sample(name)));
    std::vector<std::string> models;
    for (int i = 0; i < 6; ++i) {
        models.push_back(dir.File("m" + std::to_string(i) + ".obj"));
        test::WriteFile(models.back(), test::ReadFile(Sample("figure.obj")));
    }
    // A model that fails takes the third place. Its log must appear between those of its
    // neighbours, and the models after it must still be converted.
    models[2] = dir.File("bad.obj");
    test::WriteFile(models[2], "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n");
    // --force is needed because the same models are converted into the same folder three times:
    // alone, with one job and with four.
    const std::vector<std::string> common = {"--force", "-o", dir.File("out"), "--light", "spot"};
    std::string eachInTurn;
    std::vector<std::string> ownLogs;
    for (const std::string& model : models) {
        std::vector<std::string> arguments = common;
        arguments.insert(arguments.end(), {"-q", "--log", dir.File("own.log"), model});
        // The result is ignored here because the run on bad.obj is meant to fail; what counts is
        // the log, which is read before the next run uses the same file name.
        RunCli(arguments);
        ownLogs.push_back(test::ReadFile(dir.File("own.log")));
        eachInTurn += ownLogs.back();
    }
    // Without this the comparisons below could pass on empty logs, since an empty text equals
    // another and is found in any output.
    ASSERT_NE(ownLogs[0].find("Done."), std::string::npos) << ownLogs[0];
    for (const char* jobs : {"1", "4"}) {
        std::vector<std::string> arguments = common;
        arguments.insert(arguments.end(), {"-v", "-j", jobs, "--log", dir.File("run.log")});
        arguments.insert(arguments.end(), models.begin(), models.end());
        const CliRun run = RunCli(arguments);
        // One unreadable model decides the exit code of the run, although the other five are
        // converted.
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_EQ(test::ReadFile(dir.File("run.log")), eachInTurn) << "-j " << jobs;
        // Looks for each log as one unbroken piece. Lines of two models mixed together by parallel
        // jobs would fail here; the order of the pieces on the terminal is not checked, only that
        // in the log file.
        for (const std::string& own : ownLogs) EXPECT_NE(run.output.find(own), std::string::npos) << own;
    }
}

TEST(CliRunTest, CopyTexturesPutsTheSamplesImageWhereTheRenderFindsIt) {
    test::TempDir dir;
    const CliRun run = RunCli({"-o", dir.File("copied"), "--copy-textures", Sample("figure.obj")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(test::ReadFile(dir.File("copied/face.ppm")), test::ReadFile(Sample("face.ppm")));
    EXPECT_FALSE(fs::exists(Sample("figure.png"))) << "nothing is written beside the sample";
    // The checks on copying stand before this line because they need no POV-Ray; what follows
    // starts it.
    KESTRIN_REQUIRE_POVRAY(povray);

    // The render finds the image beside the model without a copy: POV-Ray gets its folder. Where
    // there is no image, the classic form would stop POV-Ray at it, so it is not started and the
    // message names the image; today's form renders the colour instead and says why.
    fs::create_directories(dir.File("no image"));
    // face.ppm is left out, so the library names an image that is nowhere beside this model.
    for (const char* name : {"figure.obj", "figure.mtl"})
        fs::copy_file(Sample(name), dir.File(std::string("no image/") + name));
    const std::string sample = Sample("figure.obj");
    const std::string imageless = dir.File("no image/figure.obj");
    // folder is the output folder as well as the label of the row. The "copied" row goes into the
    // folder that the first run already filled, hence its --force; the others start in a new one.
    const struct {
        const char* folder;
        std::string model;
        std::vector<std::string> extra;
        int exitCode;
        std::string message;
        // clang-format off
    } cases[] = {
        {"plain", sample, {"--classic"}, 0, "figure.pov: rendered " + dir.File("plain/figure.png")},
        {"missing", imageless, {"--classic"}, 4, "figure.pov: not rendered: POV-Ray would stop at the missing image face.ppm"},
        {"guarded", imageless, {}, 0, "figure.pov: rendered " + dir.File("guarded/figure.png")},
        {"copied", sample, {"--force", "--copy-textures"}, 0, "figure.pov: rendered " + dir.File("copied/figure.png")},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        std::vector<std::string> arguments{"-o", dir.File(c.folder), "--render", "64x48"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        arguments.push_back(c.model);
        const CliRun render = RunCli(arguments);
        EXPECT_EQ(render.exitCode, c.exitCode) << render.output;
        EXPECT_NE(render.output.find(c.message), std::string::npos) << render.output;
        // Ties the picture to the exit code in both directions: a run that reports 4 must not
        // leave a picture, and one that reports 0 must have made it.
        EXPECT_EQ(fs::exists(dir.File(std::string(c.folder) + "/figure.png")), c.exitCode == 0);
    }
}

// Scene and includes in three folders: the include lines name them from the scene's folder, where
// the render runs POV-Ray, and the sample's image comes from its own folder.
TEST(CliRunTest, SceneAndIncludesInDifferentFoldersRender) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    for (const char* folder : {"scene", "parts of it", "mat"}) fs::create_directories(dir.File(folder));
    // The four outputs are placed one by one, with blanks in one folder name to show that the
    // include lines carry them. No -o is given, and the picture is expected beside the scene, not
    // beside the model.
    const CliRun run = RunCli({"--pov", dir.File("scene/figure.pov"), "--inc", dir.File("parts of it/figure.inc"),
                               "--mat", dir.File("mat/figure_mat.inc"), "--udo", dir.File("figure.udo"), "--classic",
                               "--render", "32x24", Sample("figure.obj")});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(fs::exists(dir.File("scene/figure.png"))) << run.output;
    // From scene/ the way is one folder up and then down into "parts of it". The second include is
    // written from the scene's folder too; as the folders are siblings, it also starts with one
    // step up.
    EXPECT_NE(test::ReadFile(dir.File("scene/figure.pov")).find("#include \"../parts of it/figure.inc\"\r\n"),
              std::string::npos);
    EXPECT_NE(test::ReadFile(dir.File("parts of it/figure.inc")).find("#include \"../mat/figure_mat.inc\"\r\n"),
              std::string::npos);
}

// The classic form stops POV-Ray at an image it cannot find, so the render tells whether POV-Ray
// got the model's folder.
TEST(CliRunTest, RenderFindsTheImageBesideTheModelInAnyFolderPovrayCanBeGiven) {
    KESTRIN_REQUIRE_POVRAY(povray);
    // The first name is full of marks that have a meaning in POV-Ray's INI files, and the third
    // looks like a width option if its quote marks are taken apart. A name with one kind of quote
    // mark works, one with both kinds does not, and neither does the fourth, whose last letter is
    // two bytes above 127.
    const struct {
        const char* folder;
        int exitCode;
        const char* warning;
        // clang-format off
    } cases[] = {
        {"my models; v2 = [old] #1", 0, ": --render and Preview use it; for POV-Ray run by hand add --copy-textures"},
        {"say \"hi\"", 0, ": --render and Preview use it; for POV-Ray run by hand add --copy-textures"},
        {"x\" +W64 '", 4, ", where POV-Ray cannot read it (the folder's name holds both quote marks; "},
        {"caf\xc3\xa9", 4, ", where POV-Ray cannot read it (the folder's name holds characters above code 127; "},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        test::TempDir dir;
        const std::string folder = dir.File(c.folder);
        fs::create_directories(folder);
        for (const char* name : {"figure.obj", "figure.mtl", "face.ppm"})
            fs::copy_file(Sample(name), folder + "/" + name);
        // The outputs go to a folder with a plain name and no --copy-textures is given, so the
        // image can be found only through the model's folder and the row tests that name alone.
        const CliRun run = RunCli({"-o", dir.File("out"), "--classic", "--render", "32x24", folder + "/figure.obj"});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.warning), std::string::npos) << run.output;
        EXPECT_EQ(fs::exists(dir.File("out/figure.png")), c.exitCode == 0);
        // Holds for the rows that end with 4 as well: the refusal must not be a parse failure
        // passed on from POV-Ray.
        EXPECT_EQ(run.output.find("Failed to parse"), std::string::npos) << run.output;
    }
}

TEST(CliRunTest, CopyTexturesKeepsADifferentImageUnlessForced) {
    // The library keeps a Windows folder: the image is found below the output folder, while
    // POV-Ray opens the bare name beside the scene, where an older image lies.
    test::TempDir dir;
    test::WriteFile(dir.File("m.obj"), "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Face\nf 1 2 3\n");
    // The backslash path is followed to out/maps/face.ppm, while the copy would go to
    // out/face.ppm. The two files made below differ in content, so the copy would destroy an
    // image.
    test::WriteFile(dir.File("m.mtl"), "newmtl Face\nKd 1 1 1\nmap_Kd maps\\face.ppm\n");
    fs::create_directories(dir.File("out/maps"));
    test::WriteFile(dir.File("out/maps/face.ppm"), test::ImageBytes("new face"));
    test::WriteFile(dir.File("out/face.ppm"), "older face");

    const CliRun kept = RunCli({"-o", dir.File("out"), "--copy-textures", dir.File("m.obj")});
    // Keeping the older image is a warning and not a failure: the conversion succeeds, and only
    // the copy is left undone.
    EXPECT_EQ(kept.exitCode, 0) << kept.output;
    EXPECT_EQ(test::ReadFile(dir.File("out/face.ppm")), "older face");
    // A warning naming both files, without -v.
    EXPECT_NE(kept.output.find("warning: image " + dir.File("out/face.ppm") + " differs from " +
                               dir.File("out/maps/face.ppm") + ", the one found, and is kept"),
              std::string::npos)
        << kept.output;

    const CliRun forced = RunCli({"-o", dir.File("out"), "--copy-textures", "--force", dir.File("m.obj")});
    EXPECT_EQ(forced.exitCode, 0) << forced.output;
    EXPECT_EQ(test::ReadFile(dir.File("out/face.ppm")), test::ImageBytes("new face"));
    EXPECT_EQ(forced.output.find("is kept"), std::string::npos) << forced.output;
}

// Both models have the stem m, so with one output folder both would write out/m.pov. Unlike one
// file named twice, these are two files, so neither is dropped and the run is refused as a
// settings error.
TEST(CliRunTest, TwoModelsMayNotShareAnOutput) {
    test::TempDir dir;
    fs::create_directories(dir.File("a"));
    fs::create_directories(dir.File("b"));
    test::WriteFile(dir.File("a/m.obj"), "v 0 0 0\n");
    test::WriteFile(dir.File("b/m.obj"), "v 0 0 0\n");
    const CliRun run = RunCli({"-o", dir.File("out"), dir.File("a/m.obj"), dir.File("b/m.obj")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("written by both"), std::string::npos) << run.output;
}

// A file that is no model, or no scene, is a read error (exit 2) saying what it is; an empty model
// converts.
TEST(CliRunTest, InputThatIsNoModelExitsWithTwo) {
    test::TempDir dir;
    // A compressed file is judged by what it holds.
    const std::string gzip = test::Gzip(std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    // The same packed bytes are given as a model and as a scene, to show that both readers look
    // inside the compression before they name what they found.
    test::WriteFile(dir.File("packed.obj"), gzip);
    test::WriteFile(dir.File("packed.pz3"), gzip);
    // The length is passed because the bytes contain zeros; without it the string would end at the
    // first one, after 8 of the 16 bytes.
    test::WriteFile(dir.File("picture.obj"), std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    test::WriteFile(dir.File("empty.obj"), "");
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
        // clang-format off
    } cases[] = {
        {{dir.File("packed.obj")}, 2, dir.File("packed.obj") + ": the file is gzip-compressed; unpacked, it is a PNG image"},
        {{dir.File("picture.obj")}, 2, dir.File("picture.obj") + ": the file is a PNG image"},
        {{Sample("figure.pz3")}, 2, Sample("figure.pz3") + ": the file is a Poser scene file"},
        {{"--camera-from", dir.File("packed.pz3"), Sample("figure.obj")}, 2, dir.File("packed.pz3") + ": the file is gzip-compressed; unpacked, it is a PNG"},
        {{"--lights-from", dir.File("packed.pz3"), Sample("figure.obj")}, 2, dir.File("packed.pz3") + ": the file is gzip-compressed; unpacked, it is a PNG"},
        {{"-v", dir.File("empty.obj")}, 0, "no geometry"},
    };
    // clang-format on
    for (const auto& row : cases) {
        const CliRun run = RunCli(row.arguments);
        EXPECT_EQ(run.exitCode, row.exitCode) << run.output;
        EXPECT_NE(run.output.find(row.message), std::string::npos) << run.output;
    }
    EXPECT_FALSE(fs::exists(dir.File("packed.pov")));
    EXPECT_FALSE(fs::exists(Sample("figure.pov"))) << "a scene given as the model wrote beside it";
}

TEST(CliRunTest, NoUdoWritesThreeFilesAndKeepsAUdoThere) {
    test::TempDir dir;
    // This file would refuse the run if it were an output, as no --force is given. With --no-udo
    // it is not one, so the run succeeds and the file stays as it was.
    test::WriteFile(dir.File("figure.udo"), "earlier");
    const CliRun run = RunCli({"-o", dir.Path().string(), "--no-udo", "-v", Sample("figure.obj")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* name : {"figure.pov", "figure.inc", "figure_mat.inc"}) {
        EXPECT_TRUE(fs::exists(dir.Path() / name)) << name;
    }
    EXPECT_EQ(test::ReadFile(dir.File("figure.udo")), "earlier");
    EXPECT_NE(run.output.find("Moray UDO file skipped (not written)"), std::string::npos) << run.output;
    // The file name must not be mentioned, so that the log does not seem to announce it. The
    // notice checked above passes because it speaks of the "Moray UDO file" without that name.
    EXPECT_EQ(run.output.find("figure.udo"), std::string::npos) << run.output;
}

// A library the OBJ names but nobody has is told on the terminal without -v, and not with -q.
TEST(CliRunTest, AMissingLibraryIsWarnedWithoutVerbose) {
    test::TempDir dir;
    // The path belongs to another system and its last part contains a blank. The checks below
    // expect that last part, "Figure 1.mtl", to be looked for beside the model.
    test::WriteFile(dir.File("m.obj"),
                    "mtllib C:\\Poser\\Figure 1.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl skin\nf 1 2 3\n");
    const CliRun run = RunCli({"--light", "spot", dir.File("m.obj")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("warning: the material library \"C:\\Poser\\Figure 1.mtl\" was not found; tried "),
              std::string::npos)
        << run.output;
    // The places tried are named, or counted when they would not fit in two lines; -v names them.
    EXPECT_TRUE(run.output.find(dir.File("Figure 1.mtl")) != std::string::npos ||
                run.output.find(" places (named with -v)") != std::string::npos)
        << run.output;
    // --force is needed from here on, because the first run has written its outputs beside the
    // model.
    const CliRun verbose = RunCli({"-v", "--force", "--light", "spot", dir.File("m.obj")});
    EXPECT_NE(verbose.output.find(dir.File("Figure 1.mtl")), std::string::npos) << verbose.output;
    const CliRun quiet = RunCli({"-q", "--force", "--light", "spot", dir.File("m.obj")});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.output;
    // The library is still missing, but with -q a successful run has to print nothing at all,
    // warnings included.
    EXPECT_EQ(quiet.output, "");
}

TEST(CliRunTest, MaterialOptionReachesTheMaterialInclude) {
    test::TempDir dir;
    test::WriteFile(dir.File("m.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl hair\nf 1 2 3\nusemtl skin\nf 1 2 3\n");
    // The entry for "*" applies to both materials, and the one for hair adds keys of its own. No
    // material is called lips, which is worth a warning but does not stop the run.
    const CliRun run =
        RunCli({"--classic", "--light", "spot", "--material", "*,reflection=0.25", "--material",
                "hair,transparency=0.7,diffuse=0.5/0.25/0", "--material", "lips,metallic=yes", dir.File("m.obj")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("warning: " + dir.File("m.obj") +
                              ": --material lips,metallic=yes: the model has no material lips"),
              std::string::npos)
        << run.output;
    const std::string materials = test::ReadFile(dir.File("m_mat.inc"));
    // Hair has the colour and the transparency of its own entry. Skin, on the next line, has
    // neither and no library, so it keeps the grey of 0.5 and stays opaque.
    EXPECT_NE(materials.find("pigment {color rgb <0.5,0.25,0> transmit 0.7}"), std::string::npos) << materials;
    EXPECT_NE(materials.find("pigment {color rgb <0.5,0.5,0.5> transmit 0}"), std::string::npos) << materials;
    std::size_t reflections = 0;
    for (std::size_t at = materials.find("reflection{0.25}"); at != std::string::npos;
         at = materials.find("reflection{0.25}", at + 1)) {
        ++reflections;
    }
    // Two, one for each material: hair keeps the reflection given to "*", because its own entry
    // sets other keys and does not replace the whole setting.
    EXPECT_EQ(reflections, 2u) << materials;

    // The outputs of the first run are still there and --force is missing, yet the code is 1 and
    // not 3: the unknown key is noticed before existing files are looked at.
    const CliRun refused = RunCli({"--material", "hair,shine=1", dir.File("m.obj")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("--material has no key \"shine\""), std::string::npos) << refused.output;
}

// A figure saved in Poser as "Figure 1": a blank in the library's name, Windows paths for the
// library and the image, and see-through hair. It converts and renders with only --copy-textures.
TEST(CliRunTest, APoserFigureWithABlankInItsLibraryNameRendersWithItsHair) {
    test::TempDir dir;
    // Both Windows folders exist nowhere here; the library and the image lie beside the model
    // under their bare names. The two faces split one square between skin and hair, so both
    // materials are used.
    test::WriteFile(dir.File("Figure 1.obj"),
                    "mtllib C:\\Poser\\Runtime\\Geometries\\Figure 1.mtl\n"
                    "v -1 0 -1\nv -1 0 1\nv 1 0 1\nv 1 0 -1\nvt 0 0\nvt 0 1\nvt 1 1\nvt 1 0\n"
                    "usemtl skin\nf 1/1 2/2 3/3\nusemtl hair\nf 1/1 3/3 4/4\n");
    test::WriteFile(dir.File("Figure 1.mtl"),
                    "newmtl skin\nKd 0.9 0.7 0.6\nmap_Kd C:\\Poser\\Runtime\\textures\\skin.ppm\n"
                    "newmtl hair\nKd 0.3 0.2 0.1\nd 0.3\n");
    // The header takes 11 bytes and the 2 by 2 pixels 12, which makes 23. The length has to be
    // given because the data ends in zero bytes, which would otherwise be cut off.
    test::WriteFile(dir.File("skin.ppm"),
                    std::string("P6\n2 2\n255\n\xC8\x78\x64\x20\x40\xE0\xFF\xFF\xFF\x00\x00\x00", 23));
    const CliRun run = RunCli({"-o", dir.File("out"), "--copy-textures", dir.File("Figure 1.obj")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("was not found"), std::string::npos) << run.output;
    EXPECT_EQ(test::ReadFile(dir.File("out/skin.ppm")), test::ReadFile(dir.File("skin.ppm")));
    const std::string materials = test::ReadFile(dir.File("out/Figure 1_mat.inc"));
    // The library gives hair an opacity of d 0.3, and the include states the opposite measure: 1 -
    // 0.3 = 0.7.
    EXPECT_NE(materials.find("transmit 0.7"), std::string::npos) << materials;
    EXPECT_NE(materials.find("image_map{ppm \"skin\""), std::string::npos) << materials;

    KESTRIN_REQUIRE_POVRAY(povray);
    // The same command as above with --render, and with --force because its outputs are already
    // there.
    const CliRun render =
        RunCli({"-o", dir.File("out"), "--copy-textures", "--force", "--render", "64x48", dir.File("Figure 1.obj")});
    EXPECT_EQ(render.exitCode, 0) << render.output;
    EXPECT_TRUE(fs::exists(dir.File("out/Figure 1.png"))) << render.output;
}

}  // namespace
}  // namespace kestrin
