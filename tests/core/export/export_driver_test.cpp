/*
 * Runs the export in temporary folders and checks what it leaves behind: the four output files,
 * the coloured log lines and the caller's model. SmallModel supplies the geometry, Outputs or
 * SplitFolders the names, and a MemoryLog gathers what is said. Refusals and failures are judged
 * by comparing the folder before and after, so a forgotten temporary or lock file fails a test as
 * surely as a damaged output. The expected log is built in one place, ExpectedLogUpToSummary, on
 * top of the line LogAfterLoad puts first. Later tests add image copies, overwrite rules, stale
 * temporaries and the lock held while files are put in place.
 */
#include "core/export/export_driver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/text/kestrin_error.h"
#include "core/text/output_lock.h"
#include "support/expect_error.h"
#include "support/model_compare.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using test::ExpectAsLoaded;

// Two runs: a textured quad and a plain triangle.
SceneModel SmallModel() {
    SceneModel model;
    // Vertices 1 to 4 are the quad and 5 is the tip of the triangle. No bounds are set here, so
    // they keep their starting values, which later tests use to see that an export did not fill
    // them in.
    model.VertexList = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 2, 0}};
    model.NormalList = {{0, 0, 1}};
    model.TexCoordList = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    MaterialRecord skin;
    skin.Name = "Skin";
    MaterialRecord hair;
    hair.Name = "Hair";
    model.MaterialList = {skin, hair};
    model.GroupList = {{"body_Skin_1", "Skin"}, {"head_Hair_2", "Hair"}};
    // Indices count from 1 and 0 means none: {4, 4, 1} is vertex 4 with texture coordinate 4 and
    // normal 1, while {5, 0, 0} has a position alone.
    model.Corners = {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {4, 4, 1}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}};
    // The first face takes 4 corners from offset 0 and the second 3 from offset 4. The offsets,
    // the counts and CornerTotal (4 + 3 = 7) must be changed together.
    model.FaceList = {{0, 4, 0, 1, 1}, {4, 3, 1, 0, 0}};
    model.CornerTotal = 7;
    return model;
}

struct Outputs {
    explicit Outputs(const test::TempDir& dir) : names(test::OutputNamesIn(dir.Path(), "man")) {
        // The model comes from SmallModel, so this OBJ just has to exist: it is the input that no
        // output may replace, and it appears in each folder listing.
        test::WriteFile(names.obj, "v 0 0 0\r\n");
    }
    // Tests index into this order and compare contents by these names, so it has to stay in step
    // with the order in which the files are put in place.
    std::vector<std::string> Targets() const {
        return {names.pov, names.geometryInclude, names.materialInclude, names.udo};
    }
    OutputFileNames names;
};

// Hidden names are listed too, so a leftover such as .man.pov.kestrin-Ab12Cd shows up. Folders
// below are named but not entered.
std::set<std::string> FolderListing(const fs::path& folder) {
    std::set<std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder)) entries.insert(entry.path().filename().string());
    return entries;
}

std::map<std::string, std::string> Contents(const std::vector<std::string>& files) {
    std::map<std::string, std::string> contents;
    for (const std::string& file : files) contents[file] = test::ReadFile(file);
    return contents;
}

std::vector<LoggedLine> Colored(LogColor color, std::initializer_list<const char*> texts) {
    std::vector<LoggedLine> lines;
    for (const char* text : texts) lines.push_back({text, color});
    return lines;
}

void Append(std::vector<LoggedLine>& to, const std::vector<LoggedLine>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// The trailing space belongs to the line and is compared with it.
const char* const kSeparator = "---------------------------------------- ";

// Compared first, so a failure shows the texts rather than the bytes of the lines.
std::vector<std::string> TextsOf(const std::vector<LoggedLine>& lines) {
    std::vector<std::string> texts;
    for (const LoggedLine& line : lines) texts.push_back(line.text);
    return texts;
}

std::string Describe(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& text : texts) all += "[" + text + "] ";
    return all;
}

// Holds for the two runs of SmallModel, which give one mesh line each, and for a log that came
// from LogAfterLoad. Callers append what follows the summary, since that depends on images and
// warnings.
std::vector<LoggedLine> ExpectedLogUpToSummary(const OutputFileNames& names) {
    std::vector<LoggedLine> lines =
        Colored(kProgressBlue, {"Select/change options above and then press finish to complete conversion", " ",
                                "Scaling and translating...", kSeparator, " ", "Writing POV-RAY file", kSeparator, " ",
                                "Writing material include file...", kSeparator, " ", "Writing geometry include file...",
                                "Generating POV-Ray mesh for group body_Skin_1",
                                "Generating POV-Ray mesh for group head_Hair_2", " ", "Writing UDO file...", " ", " "});
    Append(lines, {{kSeparator, kSummaryGreen},
                   {"POV file file stored in " + names.pov, kSummaryGreen},
                   {"POV geometry include file file stored in " + names.geometryInclude, kSummaryGreen},
                   {"POV material include file file stored in " + names.materialInclude, kSummaryGreen},
                   {"Moray UDO file file stored in " + names.udo, kSummaryGreen},
                   {kSeparator, kSummaryGreen},
                   {" ", kSummaryGreen}});
    return lines;
}

// Gives the log the state it has when an export begins: the blue colour is current, and one line
// is already there, which the expected log counts as its first.
MemoryLog LogAfterLoad() {
    MemoryLog log;
    log.SetColor(kProgressBlue);
    log.AppendLine("Select/change options above and then press finish to complete conversion");
    return log;
}

TEST(ExportDriverTest, LogWithoutTexturesEndsInGreenAndModelIsKept) {
    test::TempDir dir;
    const Outputs out(dir);
    SceneModel model = SmallModel();
    MemoryLog log = LogAfterLoad();

    // Default settings and an empty light table make this the plain case that the other tests
    // vary.
    WriteOutputFiles(out.names, model, ExportSettings{}, LightTable{}, log);

    std::vector<LoggedLine> expected = ExpectedLogUpToSummary(out.names);
    Append(expected, Colored(kSummaryGreen, {" ", "Done. Thanks for using Kestrin."}));
    EXPECT_EQ(log.Texts(), [&] {
        std::vector<std::string> texts;
        for (const auto& line : expected) texts.push_back(line.text);
        return texts;
    }());
    EXPECT_EQ(log.Lines(), expected);
    // Once before the scene file, once per run's mesh, once before the four are put in place.
    EXPECT_EQ(log.PendingMessageCalls(), 4);
    // Whether the model stays loaded is the caller's choice (the window releases it).
    ExpectAsLoaded(model, SmallModel());
    // The listing is exact, so a temporary or a lock file left beside the outputs would fail here.
    EXPECT_EQ(FolderListing(dir.Path()),
              (std::set<std::string>{"man.obj", "man.pov", "man.inc", "man_mat.inc", "man.udo"}));
    // Both searched texts include the carriage return, so they also pin the line ends of the scene
    // file.
    EXPECT_NE(test::ReadFile(out.names.pov).find("#include \"man.inc\"\r\n"), std::string::npos);
    EXPECT_NE(test::ReadFile(out.names.pov).find("\r\nobject{man}\r\n"), std::string::npos);
}

TEST(ExportDriverTest, TextureReminderListsEachFileOnceIgnoringCase) {
    test::TempDir dir;
    const Outputs out(dir);
    SceneModel model = SmallModel();
    model.MaterialList[0].TextureFile = "C:\\maps\\skin.ppm";
    model.MaterialList[0].BumpFile = "Bumps.PPM";
    // Differs from the first texture in case alone, and "bumps.ppm" below likewise from
    // "Bumps.PPM", so neither may add a second entry.
    model.MaterialList[1].TextureFile = "c:\\MAPS\\SKIN.ppm";  // same file, other case
    model.MaterialList[1].BumpFile = "bumps.ppm";
    MaterialRecord eyes;
    eyes.Name = "Eyes";
    eyes.TextureFile = "eyes.ppm";  // already a line of the log
    eyes.BumpFile = "";
    model.MaterialList.push_back(eyes);
    MemoryLog log = LogAfterLoad();
    // Stands in the log before the export begins, which is why the reminder leaves out eyes.ppm
    // although no other material uses it.
    log.AppendLine("EYES.PPM");

    WriteOutputFiles(out.names, model, ExportSettings{}, LightTable{}, log);

    std::vector<LoggedLine> expected = ExpectedLogUpToSummary(out.names);
    // The extra line was appended after the load's own line, so it belongs at index 1, in the blue
    // that was current then.
    expected.insert(expected.begin() + 1, {"EYES.PPM", kProgressBlue});
    Append(expected, Colored(kInstructionRed, {"Textures needed (PNG format required only if alpha transp. is used):",
                                               "C:\\maps\\skin.ppm", "Bumps.PPM"}));
    Append(expected,
           Colored(kProgressBlue, {" ", "Read the help file for troubleshooting textures and transparency", " ",
                                   "Place the textures in the directory where the pov and inc files are", kSeparator}));
    // The check after it tells of every image, the eyes' too, in the reminder's red; the last line
    // is blue again, as after the reminder alone.
    Append(expected,
           Colored(kInstructionRed, {"Missing: C:\\maps\\skin.ppm (not used: its map is off or names no file)",
                                     "Missing: Bumps.PPM (not used: its map is off or names no file)",
                                     "Missing: eyes.ppm (not used: its map is off or names no file)"}));
    Append(expected, Colored(kProgressBlue, {kSeparator, " ", "Done. Thanks for using Kestrin."}));
    // The texts go first because a mismatch there is readable; the next check adds the colours.
    EXPECT_EQ(log.Texts(), TextsOf(expected));
    EXPECT_EQ(log.Lines(), expected);
}

// A sink that keeps nothing, like a log printed line by line.
class ForgetfulLog : public MemoryLog {
public:
    // Both queries have to deny knowing a line, as the export may use either. The second still
    // returns one answer for each text asked, so that its result matches the question in size.
    bool HasLineIgnoringCase(std::string_view) const override { return false; }
    std::vector<bool> HasLinesIgnoringCase(std::span<const std::string_view> texts) const override {
        return std::vector<bool>(texts.size(), false);
    }
};

TEST(ExportDriverTest, TextureReminderDedupesItsOwnLinesWhenTheSinkForgets) {
    test::TempDir dir;
    const Outputs out(dir);
    SceneModel model = SmallModel();
    model.MaterialList[0].TextureFile = "skin.ppm";
    // Three mentions of one file in different cases: with a log that remembers nothing, the export
    // must notice the repeats by itself.
    model.MaterialList[0].BumpFile = "SKIN.PPM";
    model.MaterialList[1].BumpFile = "skin.ppm";
    ForgetfulLog log;

    WriteOutputFiles(out.names, model, ExportSettings{}, LightTable{}, log);

    const std::vector<std::string> texts = log.Texts();
    const auto reminder =
        std::find(texts.begin(), texts.end(), "Textures needed (PNG format required only if alpha transp. is used):");
    ASSERT_NE(reminder, texts.end());
    EXPECT_EQ(*(reminder + 1), "skin.ppm");
    // The blank line directly after the first name proves that the list ended there.
    EXPECT_EQ(*(reminder + 2), " ");
}

struct FailureCase {
    const char* what;
    OutputKind kind;
    // The number of bytes that output accepts before writing fails; 0 fails it at the first byte.
    std::uint64_t failAfter;
};

// Without the Moray file the other three are written as always, and a UDO name that meets another
// output is no matter.
TEST(ExportDriverTest, SkippedUdoWritesThreeFilesAndSaysSo) {
    // The second round gives the UDO the scene's own name, which is refused when a UDO is written
    // but must not matter when it is skipped.
    for (const bool udoInTheWay : {false, true}) {
        SCOPED_TRACE(udoInTheWay);
        test::TempDir dir;
        Outputs out(dir);
        // A complete export in a second folder supplies the files and log to compare with, so the
        // test needs no copy of either.
        test::TempDir plainDir;
        const Outputs plain(plainDir);
        if (udoInTheWay) {
            out.names.udo = out.names.pov;
        }
        SceneModel model = SmallModel();
        SceneModel plainModel = SmallModel();
        MemoryLog log = LogAfterLoad();
        MemoryLog plainLog = LogAfterLoad();
        ExportSettings settings;
        settings.SkipUdo = true;
        WriteOutputFiles(out.names, model, settings, LightTable{}, log);
        WriteOutputFiles(plain.names, plainModel, ExportSettings{}, LightTable{}, plainLog);

        EXPECT_EQ(FolderListing(dir.Path()), (std::set<std::string>{"man.obj", "man.pov", "man.inc", "man_mat.inc"}));
        EXPECT_EQ(test::ReadFile(out.names.pov), test::ReadFile(plain.names.pov));
        EXPECT_EQ(test::ReadFile(out.names.geometryInclude), test::ReadFile(plain.names.geometryInclude));
        EXPECT_EQ(test::ReadFile(out.names.materialInclude), test::ReadFile(plain.names.materialInclude));

        // The expected log is derived from the full export: the UDO's progress line and its
        // summary line both turn into the skipped line, and the rest must be the same.
        std::vector<std::string> expected = plainLog.Texts();
        std::replace(expected.begin(), expected.end(), std::string("Writing UDO file..."),
                     std::string(kUdoSkippedLine));
        // This must run before the folder is exchanged below, because it looks for the UDO path in
        // the plain folder.
        std::replace(expected.begin(), expected.end(), "Moray UDO file file stored in " + plain.names.udo,
                     std::string(kUdoSkippedLine));
        for (std::string& line : expected) {
            // A line that names a file carries the other run's temporary folder, so that part is
            // swapped for this run's folder before comparing.
            const std::size_t at = line.find(plainDir.Path().string());
            if (at != std::string::npos) line.replace(at, plainDir.Path().string().size(), dir.Path().string());
        }
        EXPECT_EQ(log.Texts(), expected);
    }
}

TEST(ExportDriverTest, FailedWriteLeavesEarlierFilesAndModelAsTheyWere) {
    // clang-format off
    const FailureCase cases[] = {
        {"scene file at its first byte", OutputKind::Scene, 0},
        {"scene file midway", OutputKind::Scene, 100},
        {"material include", OutputKind::MaterialInclude, 40},
        {"geometry include", OutputKind::GeometryInclude, 300},
        {"UDO file, the last one", OutputKind::Udo, 100},
    };
    // clang-format on
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const Outputs out(dir);
        // Each target gets a text of its own, so a file that was replaced, emptied or mixed up
        // with another is noticed.
        for (const std::string& target : out.Targets()) test::WriteFile(target, "earlier " + target + "\r\n");
        const auto before = Contents(out.Targets());
        const std::set<std::string> listing = FolderListing(dir.Path());
        const SceneModel loaded = SmallModel();
        SceneModel model = SmallModel();
        MemoryLog log;
        ExportSettings settings;
        // Scaling and moving make a model that was changed and not put back differ from the loaded
        // one.
        settings.ScaleX = "2";
        settings.TranslateY = "5";

        // Maps the output chosen to fail to the name the error must carry, which is the target's
        // own name and not that of a temporary.
        const std::map<OutputKind, std::string> targetOf{{OutputKind::Scene, out.names.pov},
                                                         {OutputKind::GeometryInclude, out.names.geometryInclude},
                                                         {OutputKind::MaterialInclude, out.names.materialInclude},
                                                         {OutputKind::Udo, out.names.udo}};
        ExportOptions options;
        // Makes one chosen output report a full disk after the given number of bytes, with no need
        // for a disk that is really full.
        options.failingOutput = c.kind;
        options.failAfterBytes = c.failAfter;
        const KestrinError error = test::ExpectError(
            ErrorKind::Write, [&] { WriteOutputFiles(out.names, model, settings, LightTable{}, log, options); });
        EXPECT_EQ(error.File(), targetOf.at(c.kind)) << error.what();
        EXPECT_NE(error.Message().find("No space left on device"), std::string::npos) << error.what();
        // Holds even for the UDO case, where the other three were written before the failure: no
        // target may change until all four are complete.
        EXPECT_EQ(Contents(out.Targets()), before);
        EXPECT_EQ(FolderListing(dir.Path()), listing);
        ExpectAsLoaded(model, loaded);
        // Searching backwards from position 0 tests the start of the line alone, so this says that
        // the log does not end in the success line.
        EXPECT_EQ(log.Texts().back().rfind("Done.", 0), std::string::npos);

        // The user fixes the cause and presses "Finish" again.
        WriteOutputFiles(out.names, model, settings, LightTable{}, log);
        EXPECT_NE(Contents(out.Targets()), before);
        EXPECT_EQ(log.Texts().back(), "Done. Thanks for using Kestrin.");
        // Vertex 2 is (1, 0, 0). Scaled by 2 and moved by 5 it becomes (2, 5, 0); transformed a
        // second time it would be (4, 10, 0), so a model left changed by the failed try would be
        // seen.
        EXPECT_NE(test::ReadFile(out.names.udo).find("\r\n2 5 0 \r\n"), std::string::npos)
            << "the second export writes the transformed model once";
    }
}

TEST(ExportDriverTest, TargetThatCannotBeCreatedFailsWithoutTouchingTheOthers) {
    for (int which = 0; which < 4; ++which) {
        // Two ways to fail that also work for root: a plain file where a folder is needed, and a
        // folder that does not exist.
        for (const char* below : {"plain.txt/", "missing/"}) {
            test::TempDir dir;
            Outputs out(dir);
            test::WriteFile(dir.File("plain.txt"), "a plain file\r\n");
            // Pointers into the names, so that one entry can be redirected below by its index
            // while the rest stay as they are.
            std::string* targets[] = {&out.names.pov, &out.names.geometryInclude, &out.names.materialInclude,
                                      &out.names.udo};
            // Done before the redirection, so all four usual names hold old files and a stray
            // write to any of them is visible.
            for (std::string* target : targets) test::WriteFile(*target, "earlier\r\n");
            *targets[which] = dir.File(std::string(below) + "out.file");
            const std::set<std::string> listing = FolderListing(dir.Path());
            std::vector<std::string> others;
            for (int i = 0; i < 4; ++i) {
                if (i != which) others.push_back(*targets[i]);
            }
            const auto before = Contents(others);
            SceneModel model = SmallModel();
            MemoryLog log;
            ExportSettings settings;
            // Moves every x by 1, so positions that were not restored would differ from SmallModel
            // at the end.
            settings.TranslateX = "1";
            const KestrinError error = test::ExpectError(
                ErrorKind::Write, [&] { WriteOutputFiles(out.names, model, settings, LightTable{}, log); });
            EXPECT_EQ(error.File(), *targets[which]) << error.what();
            EXPECT_EQ(Contents(others), before) << below << which;
            EXPECT_EQ(FolderListing(dir.Path()), listing) << below << which;
            EXPECT_EQ(model.VertexList, SmallModel().VertexList);
        }
    }
}

TEST(ExportDriverTest, FullDiskAsLastOutputLeavesTheOthersAndTheDeviceAlone) {
    test::TempDir dir;
    Outputs out(dir);
    for (const std::string& target : out.Targets()) test::WriteFile(target, "earlier\r\n");
    // The three names are listed by hand because reading /dev/full yields zero bytes without end,
    // which would keep a read of all targets from returning.
    const auto before = Contents({out.names.pov, out.names.geometryInclude, out.names.materialInclude});
    const std::set<std::string> listing = FolderListing(dir.Path());
    // On Linux this device refuses each write with "No space left on device", so the error arises
    // from the system and not from a failure set in the options.
    out.names.udo = "/dev/full";
    SceneModel model = SmallModel();
    MemoryLog log;
    const KestrinError error = test::ExpectError(
        ErrorKind::Write, [&] { WriteOutputFiles(out.names, model, ExportSettings{}, LightTable{}, log); });
    EXPECT_EQ(error.File(), "/dev/full");
    EXPECT_NE(error.Message().find("No space left on device"), std::string::npos) << error.what();
    struct stat device {};
    ASSERT_EQ(stat("/dev/full", &device), 0);
    // Putting a file in place by renaming over this path would turn the device into a regular
    // file, so the target must still be a character device afterwards.
    EXPECT_TRUE(S_ISCHR(device.st_mode)) << "the device node was replaced";
    // Looks for a temporary named after the device, which a writer that prepares its file beside
    // the target would leave in /dev.
    for (const auto& entry : fs::directory_iterator("/dev")) {
        EXPECT_NE(entry.path().filename().string().rfind("full.", 0), 0u) << entry.path();
    }
    EXPECT_EQ(Contents({out.names.pov, out.names.geometryInclude, out.names.materialInclude}), before);
    EXPECT_EQ(FolderListing(dir.Path()), listing);
    // This is the starting value of bounds that no vertex has narrowed. Bounds computed during the
    // export must not end up in the caller's model.
    EXPECT_EQ(model.Bounds.MinCorner, (Vec3f{1e10f, 1e10f, 1e10f})) << "the bounds stay those of the load";
}

TEST(ExportDriverTest, FolderAsTargetIsRefusedBeforeAnythingIsWritten) {
    test::TempDir dir;
    Outputs out(dir);
    // Takes the UDO's name, the last of the four, so a check made file by file while writing would
    // be too late.
    fs::create_directory(dir.File("man.udo"));
    const std::set<std::string> listing = FolderListing(dir.Path());
    SceneModel model = SmallModel();
    MemoryLog log;
    const KestrinError error = test::ExpectError(
        ErrorKind::Write, [&] { WriteOutputFiles(out.names, model, ExportSettings{}, LightTable{}, log); });
    EXPECT_EQ(error.File(), out.names.udo);
    EXPECT_EQ(FolderListing(dir.Path()), listing);
    // An empty log shows that the refusal comes before the first progress line, not just before
    // the first file.
    EXPECT_TRUE(log.Lines().empty());
}

TEST(ExportDriverTest, NamesThatMeetTheSameFileAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        // Pointers to members let one loop vary which two names collide. The first is null for the
        // MTL row, where the name comes from the model instead.
        std::string OutputFileNames::*first;
        std::string OutputFileNames::*second;
        const char* secondName;  // relative to the folder; "=" copies the first name
        bool mtlInput = false;
    };
    // clang-format off
    const Case cases[] = {
        {"scene and UDO the same name", &OutputFileNames::pov, &OutputFileNames::udo, "="},
        {"two spellings of one name", &OutputFileNames::geometryInclude, &OutputFileNames::materialInclude,
         "sub/../man.inc"},
        {"geometry include over the OBJ", &OutputFileNames::obj, &OutputFileNames::geometryInclude, "./man.obj"},
        {"material include over the MTL", nullptr, &OutputFileNames::materialInclude, "man.mtl", true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        // The spelling "sub/../man.inc" can be resolved by the file system only if this folder
        // exists.
        fs::create_directory(dir.Path() / "sub");
        Outputs out(dir);
        SceneModel model = SmallModel();
        model.MaterialLibraryFile = dir.File("man.mtl");
        test::WriteFile(model.MaterialLibraryFile, "newmtl Skin\r\n");
        const std::set<std::string> listing = FolderListing(dir.Path());
        // The MTL path is a property of the model, not of the output names, so it is picked here
        // and the null member pointer is not used.
        const std::string firstName = c.mtlInput ? model.MaterialLibraryFile : out.names.*c.first;
        // "=" repeats the first name exactly; other entries are placed in the test folder and
        // reach the same file by another spelling.
        out.names.*c.second = std::string(c.secondName) == "=" ? firstName : dir.File(c.secondName);
        MemoryLog log;
        const KestrinError error = test::ExpectError(
            ErrorKind::Usage, [&] { WriteOutputFiles(out.names, model, ExportSettings{}, LightTable{}, log); });
        const std::string text = error.what();
        // Both names must appear as they were given, so that someone who typed two spellings can
        // recognise each.
        EXPECT_NE(text.find(firstName), std::string::npos) << text;
        EXPECT_NE(text.find(out.names.*c.second), std::string::npos) << text;
        EXPECT_EQ(FolderListing(dir.Path()), listing);
        EXPECT_EQ(test::ReadFile(out.names.obj), "v 0 0 0\r\n");
        EXPECT_TRUE(log.Lines().empty());
        EXPECT_EQ(model.VertexList.size(), 5u);
    }
}

TEST(ExportDriverTest, HardLinkedOutputsAreTheSameFile) {
    test::TempDir dir;
    Outputs out(dir);
    test::WriteFile(out.names.pov, "earlier\r\n");
    out.names.udo = dir.File("linked.udo");
    // A hard link gives one file two unrelated names. Comparing the paths as text cannot reveal
    // that; the file's identity has to be compared.
    ASSERT_EQ(link(out.names.pov.c_str(), out.names.udo.c_str()), 0);
    SceneModel model = SmallModel();
    MemoryLog log;
    EXPECT_THROW(WriteOutputFiles(out.names, model, ExportSettings{}, LightTable{}, log), KestrinError);
    EXPECT_EQ(test::ReadFile(out.names.pov), "earlier\r\n");
}

TEST(ExportDriverTest, ValuesThatWouldWriteInfinityAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        const char* field;
        ExportSettings settings;
        double lightIntensity;
        float vertexX;
    };
    ExportSettings hugeScale;
    // The largest float is about 3.4e38, so 1e39 is a valid number in the text but overflows as a
    // float.
    hugeScale.ScaleZ = "1e39";
    ExportSettings overflowing;
    // This scale fits a float by itself. It overflows with the position in the third case: 1e30
    // times 1e10 is 1e40, so checking the settings alone is not enough.
    overflowing.ScaleX = "1e30";
    // clang-format off
    const Case cases[] = {
        {"a geometry box", "Scale Geometry z", hugeScale, 1, 0},
        {"a light field", "Intensity", ExportSettings{}, std::numeric_limits<double>::infinity(), 0},
        {"a transformed position", "Scale Geometry x", overflowing, 1, 1e10f},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        Outputs out(dir);
        SceneModel model = SmallModel();
        // The first two cases set 0, the value this vertex has anyway, so each case has a single
        // cause for its refusal.
        model.VertexList[3].x = c.vertexX;
        const std::vector<Vec3f> loaded = model.VertexList;
        LightTable lights;
        lights.AddLight();
        lights.Light(1).Intensity = c.lightIntensity;
        MemoryLog log;
        const KestrinError error =
            test::ExpectError(ErrorKind::Usage, [&] { WriteOutputFiles(out.names, model, c.settings, lights, log); });
        // The message has to name the field to correct. For the position that is the scale that
        // pushed it out of range.
        EXPECT_NE(error.Message().find(c.field), std::string::npos) << error.what();
        EXPECT_EQ(FolderListing(dir.Path()), (std::set<std::string>{"man.obj"}));
        EXPECT_EQ(model.VertexList, loaded);
    }
}

// What the window asks before its overwrite questions: the same refusals, and nothing written.
TEST(ExportDriverTest, TheRequestCheckRefusesWhatTheExportWouldWithoutWriting) {
    test::TempDir dir;
    Outputs out(dir);
    SceneModel model = SmallModel();
    ASSERT_FALSE(model.MaterialList.empty());
    LightTable lights;
    // Shows that the unchanged request is accepted, so the refusals below come from the values set
    // there.
    EXPECT_NO_THROW(CheckExportRequest(out.names, model, ExportSettings{}, lights));

    model.MaterialList.back().BumpSize = std::numeric_limits<float>::infinity();
    const KestrinError error =
        test::ExpectError(ErrorKind::Usage, [&] { CheckExportRequest(out.names, model, ExportSettings{}, lights); });
    EXPECT_EQ(error.File(), out.names.materialInclude);
    EXPECT_NE(error.Message().find("material " + model.MaterialList.back().Name + ": Bump size"), std::string::npos)
        << error.what();
    MemoryLog log;
    EXPECT_THROW(WriteOutputFiles(out.names, model, ExportSettings{}, lights, log), KestrinError);
    // Put back to a finite value, or the next check would stop at the material again and not reach
    // the position.
    model.MaterialList.back().BumpSize = 0.5f;

    ExportSettings overflowing;
    overflowing.ScaleY = "1e30";
    // -1e10 times the scale 1e30 is -1e40, below the float range. Index 2 is reported as vertex 3,
    // since the message counts from 1 as the OBJ format does.
    model.VertexList[2].y = -1e10f;
    const KestrinError positionError =
        test::ExpectError(ErrorKind::Usage, [&] { CheckExportRequest(out.names, model, overflowing, lights); });
    EXPECT_NE(positionError.Message().find("vertex 3: its y leaves the range"), std::string::npos)
        << positionError.what();
    // Covers the checks and the refused export together: none of them may leave a file.
    EXPECT_EQ(FolderListing(dir.Path()), (std::set<std::string>{"man.obj"}));
}

TEST(ExportDriverTest, IndexErrorInAWriterRestoresTheModel) {
    test::TempDir dir;
    Outputs out(dir);
    SceneModel model = SmallModel();
    // The model has five vertices, so the last corner of the triangle points past the end. The
    // triangle is the second face, so writing can already be under way when this is met.
    model.Corners[6].Vertex = 99;
    const std::vector<Vec3f> loaded = model.VertexList;
    MemoryLog log;
    ExportSettings settings;
    // With a move of 3, positions left in their transformed state would not equal the saved ones.
    settings.TranslateX = "3";
    EXPECT_THROW(WriteOutputFiles(out.names, model, settings, LightTable{}, log), KestrinError);
    EXPECT_EQ(model.VertexList, loaded);
    // The untouched starting value of the upper bound: a model without computed bounds must come
    // back without them even when the export ends in an exception.
    EXPECT_EQ(model.Bounds.MaxCorner.x, -1e10f);
    EXPECT_EQ(FolderListing(dir.Path()), (std::set<std::string>{"man.obj"}));
}

// ---- the texture check and the copy after the four files

// The OBJ in model/, the four outputs in out/: an image beside the OBJ is not yet where POV-Ray looks.
struct SplitFolders {
    explicit SplitFolders(const test::TempDir& dir) : dir_(dir) {
        fs::create_directories(dir.Path() / "model");
        fs::create_directories(dir.Path() / "out");
        // The OBJ gets a folder of its own, so searching beside the input and searching beside the
        // scene give different answers.
        names = test::OutputNamesIn(dir.Path() / "out", "man", dir.File("model/man.obj"));
        test::WriteFile(names.obj, "v 0 0 0\r\n");
    }
    std::string Path(std::string_view relative) const { return dir_.File(relative); }
    // Missing parents are created first. Putting "out/skin.ppm/inside" therefore makes a folder
    // named skin.ppm, which the test of a failing copy relies on.
    void Put(std::string_view relative, std::string_view bytes) const {
        fs::create_directories(fs::path(Path(relative)).parent_path());
        test::WriteFile(Path(relative), bytes);
    }
    OutputFileNames names;

private:
    // A reference, not a copy: the caller's folder must outlive this object.
    const test::TempDir& dir_;
};

// Skin's texture map and Hair's bump map, both switched on.
SceneModel TexturedModel(const std::string& texture, const std::string& bump) {
    SceneModel model = SmallModel();
    // The switch matters as much as the name. With it off, as in the reminder tests above, the
    // check reports an image as not used instead of saying that POV-Ray will stop at it.
    model.MaterialList[0].HasTexture = 1;
    model.MaterialList[0].TextureFile = texture;
    model.MaterialList[0].TextureType = "ppm";
    model.MaterialList[1].HasBump = 1;
    model.MaterialList[1].BumpFile = bump;
    model.MaterialList[1].BumpType = "png";
    return model;
}

// Answers from a list and remembers what it was asked.
class ListedAnswers : public OverwriteQuestion {
public:
    explicit ListedAnswers(std::vector<OverwriteAnswer> answers) : answers_(std::move(answers)) {}
    OverwriteAnswer AskOverwrite(const std::string& target, const std::string&) override {
        // Recorded before answering, so the size already counts this question.
        asked.push_back(target);
        // The first question takes answer 0, the second answer 1, and so on; once the list is used
        // up the answer is No, so an unexpected question cannot replace a file.
        return asked.size() <= answers_.size() ? answers_[asked.size() - 1] : OverwriteAnswer::No;
    }
    std::vector<std::string> asked;

private:
    std::vector<OverwriteAnswer> answers_;
};

std::vector<LoggedLine> LinesAfterReminder(const MemoryLog& log) {
    const std::vector<LoggedLine>& lines = log.Lines();
    const auto place = std::find_if(lines.begin(), lines.end(), [](const LoggedLine& line) {
        return line.text == "Place the textures in the directory where the pov and inc files are";
    });
    // The reminder is followed by a separator, and adding 2 steps over both. Without a reminder
    // the result is empty, so the comparison in the caller fails instead of reading past the end.
    if (place == lines.end() || place + 2 > lines.end()) return {};
    return {place + 2, lines.end()};
}

TEST(ExportDriverTest, TextureCheckTellsWhereEachImageIsAfterTheReminder) {
    test::TempDir dir;
    const SplitFolders folders(dir);
    folders.Put("out/skin.ppm", "skin");    // where the scene is: POV-Ray finds it
    folders.Put("model/bump.png", "bump");  // beside the OBJ only
    SceneModel model = TexturedModel("skin.ppm", "bump.png");
    // Borrows the first material of another textured model to get a third image, one that exists
    // in neither folder.
    model.MaterialList.push_back(TexturedModel("gone.ppm", "").MaterialList[0]);
    const SceneModel loaded = model;
    MemoryLog log;

    WriteOutputFiles(folders.names, model, ExportSettings{}, LightTable{}, log);

    // One line for each outcome: in place is green, while found elsewhere and not found are red
    // because the user has to act.
    std::vector<LoggedLine> expected{
        {"Found skin.ppm as POV-Ray reads it: " + folders.Path("out/skin.ppm"), kSummaryGreen},
        {"Found bump.png in " + folders.Path("model/bump.png") + ", but POV-Ray looks for " +
             folders.Path("out/bump.png") + ": copy it there",
         kInstructionRed},
        {"Missing: gone.ppm (POV-Ray will stop at it)", kInstructionRed},
    };
    Append(expected, Colored(kProgressBlue, {kSeparator, " ", "Done. Thanks for using Kestrin."}));
    const std::vector<LoggedLine> after = LinesAfterReminder(log);
    EXPECT_EQ(TextsOf(after), TextsOf(expected));
    EXPECT_EQ(after, expected);
    // CopyTextures was not set, so the advice to copy must remain advice.
    EXPECT_FALSE(fs::exists(folders.Path("out/bump.png"))) << "copied without being asked to";
    ExpectAsLoaded(model, loaded);
}

// The older output writes no mask: one warning tells, for every material that has one.
TEST(ExportDriverTest, TransparencyMapsTheOlderOutputLeavesOutAreWarnedOnce) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "newer output" : "older output");
        test::TempDir dir;
        const SplitFolders folders(dir);
        SceneModel model = SmallModel();
        for (MaterialRecord& material : model.MaterialList) {
            // Both materials get a mask with a name of its own, so one warning for the two cannot
            // be explained by a shared file name.
            material.HasMask = 1;
            material.MaskFile = material.Name + "_a.png";
            material.MaskType = "png";
        }
        ExportSettings settings;
        settings.FullMaterials = full;
        MemoryLog log;
        WriteOutputFiles(folders.names, model, settings, LightTable{}, log);
        std::vector<std::string> warnings;
        // Counts warnings of this kind alone; the mask files do not exist here, and other warnings
        // are not what this test is about.
        for (const Warning& warning : log.Warnings()) {
            if (warning.kind == WarningKind::MaterialLineUnused) warnings.push_back(warning.text);
        }
        if (full) {
            EXPECT_TRUE(warnings.empty()) << Describe(warnings);
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u) << Describe(warnings);
        // Names the first material with its mask and counts the rest: two materials give "and 1
        // other".
        EXPECT_EQ(warnings[0], "material " + model.MaterialList[0].Name + " and 1 other: the transparency map (" +
                                   model.MaterialList[0].MaskFile +
                                   ") is not cut out; the older output (--classic, MegaPOV, or the POV-Ray 3.7 "
                                   "header and mesh2 both off) takes transparency only from the texture's own "
                                   "alpha channel");
    }
}

TEST(ExportDriverTest, FileNamesPovrayCannotOpenAreWarnedWithoutAnyImage) {
    test::TempDir dir;
    Outputs out(dir);
    // The byte e4 is code 228, above the limit of 127. The escape ends by itself before the n,
    // which is no hexadecimal digit.
    out.names.materialInclude = dir.File("m\xe4n_mat.inc");
    SceneModel model = SmallModel();
    MemoryLog log = LogAfterLoad();

    WriteOutputFiles(out.names, model, ExportSettings{}, LightTable{}, log);

    // After the green summary, then green again for the last line.
    std::vector<LoggedLine> expected = ExpectedLogUpToSummary(out.names);
    // The model has no images, so this line comes straight after the summary, with no reminder or
    // image check between them.
    expected.push_back(
        {"POV-Ray 3.7 cannot open a file name with characters above code 127: m\xe4n_mat.inc", kInstructionRed});
    Append(expected, Colored(kSummaryGreen, {kSeparator, " ", "Done. Thanks for using Kestrin."}));
    EXPECT_EQ(TextsOf(log.Lines()), TextsOf(expected));
    EXPECT_EQ(log.Lines(), expected);
}

TEST(ExportDriverTest, CopyingPlacesFoundImagesAndAsksBeforeReplacingADifferentFile) {
    using Answer = OverwriteAnswer;
    // The rows differ in whether copying is on and how the one question is answered. The bytes
    // bump.png holds afterwards tell whether it was replaced.
    const struct {
        const char* what;
        bool copy;
        std::vector<Answer> answers;
        bool skinCopied;
        std::string bumpAfter;
        std::vector<std::string> copyLines;  // "@" stands for the temporary folder
        // clang-format off
    } cases[] = {
        {"copying off", false, {}, false, "older bump", {}},
        {"no keeps the different file",
         true,
         {Answer::No},
         true,
         "older bump",
         {"Copied @/model/skin.ppm to @/out/skin.ppm", "Not copied: a different @/out/bump.png is kept"}},
        {"yes replaces it",
         true,
         {Answer::Yes},
         true,
         test::ImageBytes("bump"),
         {"Copied @/model/skin.ppm to @/out/skin.ppm", "Copied @/out/maps/bump.png to @/out/bump.png"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const SplitFolders folders(dir);
        // The bump map keeps the folder of the machine it was made on, and is found below the
        // output folder; POV-Ray opens only its bare name there, where an older one lies.
        folders.Put("model/skin.ppm", test::ImageBytes("skin"));
        folders.Put("out/maps/bump.png", test::ImageBytes("bump"));
        folders.Put("out/bump.png", "older bump");
        // A Windows path on purpose: the image is found as maps/bump.png below the output folder,
        // but its copy goes to out/bump.png, where the older file is.
        SceneModel model = TexturedModel("skin.ppm", "maps\\bump.png");
        ExportSettings settings;
        settings.CopyTextures = c.copy;
        ListedAnswers question(c.answers);
        ExportOptions options;
        options.overwriteQuestion = &question;
        MemoryLog log;

        WriteOutputFiles(folders.names, model, settings, LightTable{}, log, options);

        EXPECT_EQ(fs::exists(folders.Path("out/skin.ppm")), c.skinCopied);
        EXPECT_EQ(test::ReadFile(folders.Path("out/bump.png")), c.bumpAfter);
        // The skin has no file at its target, so copying it replaces nothing and raises no
        // question. With copying off nobody is asked.
        EXPECT_EQ(question.asked,
                  c.copy ? std::vector<std::string>{folders.Path("out/bump.png")} : std::vector<std::string>{});
        // The copies follow the check's two lines, in its red.
        std::vector<LoggedLine> after = LinesAfterReminder(log);
        // Two lines of the image check, the copy lines, then the separator, the blank line and the
        // closing line. This makes the erase and resize below valid.
        ASSERT_GE(after.size(), 2u + c.copyLines.size() + 3u);
        std::vector<LoggedLine> expected;
        for (std::string line : c.copyLines) {
            // Runs until no "@" is left, as a copy line names both its source and its target.
            for (std::size_t at; (at = line.find('@')) != std::string::npos;) line.replace(at, 1, dir.Path().string());
            expected.push_back({line, kInstructionRed});
        }
        after.erase(after.begin(), after.begin() + 2);
        // Cuts off the closing lines, so that exactly the copy lines are compared.
        after.resize(c.copyLines.size());
        EXPECT_EQ(TextsOf(after), TextsOf(expected));
        EXPECT_EQ(after, expected);
    }
}

TEST(ExportDriverTest, CopyWithoutAQuestionNeverReplacesADifferentFile) {
    test::TempDir dir;
    const SplitFolders folders(dir);
    folders.Put("out/maps/bump.png", test::ImageBytes("bump"));
    folders.Put("out/bump.png", "older bump");
    // The empty texture name leaves the bump map as the one image that could be copied.
    SceneModel model = TexturedModel("", "maps\\bump.png");
    ExportSettings settings;
    settings.CopyTextures = true;
    MemoryLog log;
    // Called without options, so there is no one to ask. The different file then stays and the log
    // says so, just as after the answer No.
    WriteOutputFiles(folders.names, model, settings, LightTable{}, log);
    EXPECT_EQ(test::ReadFile(folders.Path("out/bump.png")), "older bump");
    EXPECT_TRUE(log.HasLineIgnoringCase("Not copied: a different " + folders.Path("out/bump.png") + " is kept"));
}

// A copy that fails is a warning (told without -v, failed by --strict, in the window's box) and
// the four files stay.
TEST(ExportDriverTest, FailedCopyIsAWarningAndTheFourFilesStay) {
    test::TempDir dir;
    const SplitFolders folders(dir);
    folders.Put("model/maps/skin.ppm", test::ImageBytes("skin"));
    // Makes skin.ppm in the output folder a folder with something in it, which a file cannot be
    // renamed over, so the copy must fail even for root.
    folders.Put("out/skin.ppm/inside", "a folder where the copy goes");
    SceneModel model = TexturedModel("maps/skin.ppm", "");
    ExportSettings settings;
    settings.CopyTextures = true;
    MemoryLog log;
    // Agrees to replacing, so that the failure comes from the folder in the way and not from a
    // declined question.
    FixedOverwriteAnswer replace(true);
    ExportOptions options;
    options.overwriteQuestion = &replace;

    const SceneModel loaded = model;
    // A failing copy must not throw: by then the four outputs are in place and the export counts
    // as done.
    ASSERT_NO_THROW(WriteOutputFiles(folders.names, model, settings, LightTable{}, log, options));

    const std::string start = "image " + folders.Path("model/maps/skin.ppm") + " not copied: ";
    const std::vector<LoggedLine> after = LinesAfterReminder(log);
    const auto failure = std::find_if(after.begin(), after.end(),
                                      [&](const LoggedLine& line) { return line.text.rfind(start, 0) == 0; });
    ASSERT_NE(failure, after.end()) << Describe(TextsOf(after));
    EXPECT_EQ(failure->color, kInstructionRed);
    EXPECT_NE(failure->text.find(folders.Path("out/skin.ppm")), std::string::npos) << failure->text;
    // The same text has to be both a red log line and a warning of its own kind, so that callers
    // who look at warnings alone learn of it.
    const auto warned = std::find_if(log.Warnings().begin(), log.Warnings().end(), [&](const Warning& warning) {
        return warning.kind == WarningKind::ImageNotCopied && warning.text == failure->text;
    });
    EXPECT_NE(warned, log.Warnings().end());
    EXPECT_EQ(log.Lines().back(), (LoggedLine{"Done. Thanks for using Kestrin.", kProgressBlue}));
    // The skin.ppm listed here is the folder made above. No half-written copy may remain beside
    // it.
    EXPECT_EQ(FolderListing(dir.Path() / "out"),
              (std::set<std::string>{"man.pov", "man.inc", "man_mat.inc", "man.udo", "skin.ppm"}));
    ExpectAsLoaded(model, loaded);
}

}  // namespace
}  // namespace kestrin

namespace kestrin {
namespace {

// The id of a process that has ended and been reaped.
// As when another run creates the file between the check and the last step: each of the four in
// the order they are put in place, so a refused one takes back those before it.
TEST(ExportDriverTest, WithoutReplacingAFileInTheWayIsKeptAndNoneOfTheFourIsPlaced) {
    for (std::size_t inTheWay = 0; inTheWay < 4; ++inTheWay) {
        test::TempDir dir;
        const Outputs out(dir);
        const std::vector<std::string> targets = out.Targets();
        const std::string& other = targets[inTheWay];
        SCOPED_TRACE(other);
        // Its bytes differ from what the export would write. A file with identical bytes would be
        // accepted, as a later test shows.
        test::WriteFile(other, "the other run's file");
        const std::map<std::string, std::string> before = test::FolderFiles(dir.Path());
        SceneModel model = SmallModel();
        MemoryLog log = LogAfterLoad();
        ExportOptions options;
        options.replaceExisting = false;
        const KestrinError error = test::ExpectError(ErrorKind::Write, [&] {
            WriteOutputFiles(out.names, model, ExportSettings{}, LightTable{}, log, options);
        });
        EXPECT_EQ(error.File(), other);
        EXPECT_NE(error.Message().find("use --force"), std::string::npos) << error.what();
        // The whole folder is compared, so outputs placed before the refused one have to be gone
        // again, along with the temporaries.
        EXPECT_EQ(test::FolderFiles(dir.Path()), before);
    }
    // With nothing in the way all four are placed.
    test::TempDir dir;
    // The same option in an empty folder shows that it refuses existing files and not the export
    // as such.
    const Outputs out(dir);
    SceneModel model = SmallModel();
    MemoryLog log = LogAfterLoad();
    ExportOptions options;
    options.replaceExisting = false;
    WriteOutputFiles(out.names, model, ExportSettings{}, LightTable{}, log, options);
    for (const std::string& target : out.Targets()) EXPECT_TRUE(fs::exists(target)) << target;
}

// Tells a file that was left alone from one replaced by equal bytes: putting a new file in place
// by renaming changes the inode, which a comparison of contents cannot see.
ino_t InodeOf(const std::string& file) {
    struct stat status {};
    // A failed stat is noted without ending the test; the zeroed struct then makes the result 0.
    EXPECT_EQ(::stat(file.c_str(), &status), 0) << file;
    return status.st_ino;
}

// The same conversion run again, after a render that failed for a reason since fixed: the files
// already there hold exactly its bytes, so they stay as they are and nothing is refused. One file
// that differs refuses the export, and none of the four is placed.
TEST(ExportDriverTest, FilesThatHoldTheseBytesAlreadyAreNoOverwrite) {
    test::TempDir dir;
    const Outputs out(dir);
    SceneModel model = SmallModel();
    ExportOptions options;
    options.replaceExisting = false;
    MemoryLog first = LogAfterLoad();
    // Outputs that do not exist yet count as no change, so a first run has nothing to ask about.
    EXPECT_TRUE(OutputsThatWouldChange(out.names, model, ExportSettings{}, LightTable{}).empty());
    WriteOutputFiles(out.names, model, ExportSettings{}, LightTable{}, first, options);
    std::map<std::string, ino_t> inodes;
    // Taken between the two exports, to be compared after the second.
    for (const std::string& target : out.Targets()) inodes[target] = InodeOf(target);
    const std::map<std::string, std::string> written = test::FolderFiles(dir.Path());

    EXPECT_TRUE(OutputsThatWouldChange(out.names, model, ExportSettings{}, LightTable{}).empty());
    MemoryLog again = LogAfterLoad();
    WriteOutputFiles(out.names, model, ExportSettings{}, LightTable{}, again, options);
    EXPECT_EQ(test::FolderFiles(dir.Path()), written) << "a temporary left, or a file changed";
    const std::vector<std::string> lines = again.Texts();
    for (const std::string& target : out.Targets()) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), target + " holds these bytes already; it is left as it was"),
                  lines.end())
            << target;
    }
    for (const std::string& target : out.Targets()) EXPECT_EQ(InodeOf(target), inodes[target]) << target;

    // Another colour changes the material include alone; a missing file is no overwrite either.
    model.MaterialList[0].Diffuse = {0.25f, 0.5f, 1};
    fs::remove(out.names.udo);
    const std::map<std::string, std::string> before = test::FolderFiles(dir.Path());
    EXPECT_EQ(OutputsThatWouldChange(out.names, model, ExportSettings{}, LightTable{}),
              std::vector<std::string>{out.names.materialInclude});
    EXPECT_EQ(test::FolderFiles(dir.Path()), before) << "the question wrote something";
    MemoryLog changed = LogAfterLoad();
    const KestrinError error = test::ExpectError(ErrorKind::Write, [&] {
        WriteOutputFiles(out.names, model, ExportSettings{}, LightTable{}, changed, options);
    });
    // One file that differs is enough to refuse the export, and the error names that file.
    EXPECT_EQ(error.what(), out.names.materialInclude + ": already exists; use --force to overwrite it");
    // The UDO was removed above and nothing stands in its way, yet it must not appear: either all
    // of the outputs are placed or none is.
    EXPECT_EQ(test::FolderFiles(dir.Path()), before);
}

// The sweep itself is tested with its table of look-alikes; here, that an export sweeps its own
// names and the caller's picture, says so in the log, and leaves other names alone.
TEST(ExportDriverTest, StaleTemporariesOfTheOutputsAndThePictureGoAndEachIsLogged) {
    test::TempDir dir;
    const Outputs out(dir);
    // The form is a dot, the output's name, ".kestrin-" and six letters or digits; the picture's
    // temporary may also carry a further ".png".
    const std::vector<std::string> stale = {".man.pov.kestrin-Ab12Cd", ".man.udo.kestrin-000000",
                                            ".man.png.kestrin-Xy34Zw", ".man.png.kestrin-Xy34Zw.png"};
    // Near misses that must survive: the temporary of another output, two names of other forms,
    // and a mark followed by three characters instead of six.
    const std::vector<std::string> kept = {".other.pov.kestrin-Ab12Cd", "man.pov.tmp-4000-1", ".man.pov.kestrin-abc",
                                           "man.png.part-4000-1.png"};
    for (const std::string& name : stale) test::WriteFile(dir.File(name), "left by a killed run");
    for (const std::string& name : kept) test::WriteFile(dir.File(name), "not ours to remove");
    SceneModel model = SmallModel();
    MemoryLog log = LogAfterLoad();
    ExportOptions options;
    // The export does not write this picture. Naming it here has its leftovers swept along with
    // those of the four files.
    options.laterOutputs = {dir.File("man.png")};
    WriteOutputFiles(out.names, model, ExportSettings{}, LightTable{}, log, options);
    const std::vector<std::string> lines = TextsOf(log.Lines());
    for (const std::string& name : stale) {
        EXPECT_FALSE(fs::exists(dir.File(name))) << name;
        const std::string told = "Removed a stale temporary file: " + dir.File(name);
        EXPECT_NE(std::find(lines.begin(), lines.end(), told), lines.end()) << told;
    }
    for (const std::string& name : kept) EXPECT_EQ(test::ReadFile(dir.File(name)), "not ours to remove") << name;
    // Nothing of the export's own is left: no temporary, no lock file.
    std::set<std::string> expected = {"man.obj", "man.pov", "man.inc", "man_mat.inc", "man.udo"};
    // The kept files are added to the five expected ones, which makes the comparison exact in both
    // directions.
    expected.insert(kept.begin(), kept.end());
    EXPECT_EQ(FolderListing(dir.Path()), expected);
}

// A batch reads its output folder for stale temporaries once, not once a model: one left meanwhile
// goes at the next run.
TEST(ExportDriverTest, ARunSweepsEachFolderOfStaleTemporariesOnce) {
    test::TempDir dir;
    const Outputs out(dir);
    const std::string stale = dir.File(".man.pov.kestrin-Ab12Cd");
    SceneModel model = SmallModel();
    // The object remembers which folders it has swept, so it must be shared by the exports of one
    // run and outlive them.
    StaleTemporarySweep run;
    ExportOptions options;
    options.staleSweep = &run;
    MemoryLog first = LogAfterLoad();
    WriteOutputFiles(out.names, model, ExportSettings{}, LightTable{}, first, options);
    // Created after the first export has swept the folder. Its name fits this output, so a second
    // sweep would remove it.
    test::WriteFile(stale, "left by a run killed meanwhile");
    MemoryLog second = LogAfterLoad();
    WriteOutputFiles(out.names, model, ExportSettings{}, LightTable{}, second, options);
    EXPECT_TRUE(fs::exists(stale)) << "the run read the folder again";

    // A fresh object stands for the next run: it knows no folders, so the same leftover goes now.
    StaleTemporarySweep nextRun;
    options.staleSweep = &nextRun;
    MemoryLog third = LogAfterLoad();
    WriteOutputFiles(out.names, model, ExportSettings{}, LightTable{}, third, options);
    EXPECT_FALSE(fs::exists(stale));
}

// A log that lets the test see, from another thread, that the export waits for the lock.
class WaitWatchingLog : public MemoryLog {
public:
    // Sets the flag as soon as the export reports that it is waiting, which gives the test a
    // definite moment to look at the folder without guessing a delay.
    void AppendLine(std::string_view line) override {
        if (line.rfind("Waiting for another run", 0) == 0) waiting = true;
        MemoryLog::AppendLine(line);
    }
    // Atomic because the test's thread reads it while the exporting thread writes it. The stored
    // lines have no such protection, so they are read after the join.
    std::atomic<bool> waiting{false};
};

// Another run holding the scene's lock keeps this one from putting anything in place; a caller's
// own lock stays held after the export, for the picture it puts in place after.
TEST(ExportDriverTest, TheCommitWaitsForTheScenesLockAndACallersLockOutlivesTheExport) {
    test::TempDir dir;
    const Outputs out(dir);
    const SceneModel model = SmallModel();
    OutputLock otherRun;
    // Must be held before the thread starts, or the export could finish without waiting and the
    // loop below would not end.
    otherRun.Acquire(out.names.pov, [] {});
    WaitWatchingLog log;
    std::thread exporter([&] { WriteOutputFiles(out.names, model, ExportSettings{}, LightTable{}, log); });
    while (!log.waiting) std::this_thread::yield();
    // The export cannot go on while the lock is held, so this check does not race with the files
    // being placed.
    for (const std::string& target : out.Targets()) EXPECT_FALSE(fs::exists(target)) << target;
    otherRun.Release();
    // After the join the log and the files belong to this thread alone.
    exporter.join();
    for (const std::string& target : out.Targets()) EXPECT_TRUE(fs::exists(target)) << target;
    const std::vector<std::string> lines = TextsOf(log.Lines());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Waiting for another run that is putting " + out.names.pov + " in place..."),
              lines.end());

    OutputLock callers;
    ExportOptions options;
    // Hands the export a lock object to use. The export takes the lock through it and leaves it
    // held, and releasing it becomes the caller's duty.
    options.commitLock = &callers;
    MemoryLog again = LogAfterLoad();
    WriteOutputFiles(out.names, model, ExportSettings{}, LightTable{}, again, options);
    EXPECT_TRUE(callers.Held());
    EXPECT_TRUE(fs::exists(OutputLockPath(out.names.pov)));
    callers.Release();
    // Releasing removes the lock file as well, so nothing remains in the output folder.
    EXPECT_FALSE(fs::exists(OutputLockPath(out.names.pov)));
}

// The window exports one loaded model again and again: it comes back as it was, whatever the
// export needed to write it, and each export writes what the export of a fresh load writes.
TEST(ExportDriverTest, AKeptModelComesBackAsItWasAndWritesTheSameFilesAgain) {
    struct Case {
        const char* what;
        const char* scale;
        const char* translate;
        bool computeNormals;
        bool smooth;
    };
    // clang-format off
    const Case cases[] = {
        {"as loaded", "1.0", "0.0", false, true},
        {"moved and scaled", "2.5", "-1", false, true},
        {"normals computed", "1.0", "0.0", true, true},
        {"flat", "1.0", "0.0", false, false},
        {"all at once", "-3", "7", true, false},
        // A zero scale turns the read normal to nothing: its face is written flat, or computed.
        {"a read normal flattened", "0", "0.0", false, true},
        {"flattened, then computed", "0", "0.0", true, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        Outputs out(dir);
        ExportSettings settings;
        // The scale applies to x and z and the move to y, so the cases also cover scaling that is
        // not the same on all axes.
        settings.ScaleX = settings.ScaleZ = c.scale;
        settings.TranslateY = c.translate;
        settings.ComputeNormals = c.computeNormals;
        settings.SmoothTriangles = c.smooth;

        SceneModel model = SmallModel();
        // Each export writes to the same names, so the contents cannot differ through a path and
        // each round replaces the files of the one before.
        auto exportAndRead = [&](const SceneModel& exported) {
            MemoryLog log;
            WriteOutputFiles(out.names, exported, settings, LightTable{}, log);
            std::vector<std::string> files;
            for (const std::string& target : out.Targets()) files.push_back(test::ReadFile(target));
            return files;
        };
        const std::vector<std::string> first = exportAndRead(model);
        // Checked right after the first export, so that damage done there is not blamed on the
        // second.
        ExpectAsLoaded(model, SmallModel());
        EXPECT_EQ(exportAndRead(model), first);
        ExpectAsLoaded(model, SmallModel());
        // A freshly built model must give the same bytes, which rules out that the kept model
        // carries something over that changes its output.
        EXPECT_EQ(exportAndRead(SmallModel()), first);
    }
}

}  // namespace
}  // namespace kestrin
