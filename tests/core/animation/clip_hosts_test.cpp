/*
 * Checks how a clip's frames are spread over hosts: which texts count as logins, what a hosts file
 * yields, which arguments and source files a GNU Parallel run is planned with, and how its job log
 * and failures are read back. The plan is examined as plain data: After finds the value behind an
 * option, and Records follows a value such as {3} to the planned file of that number. Render and
 * kFrames feed both planning tests, so a change to either shifts the paths those tests expect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/animation/clip_hosts.h"
#include "core/text/stale_temporaries.h"
#include "support/expect_error.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

TEST(ClipHostsTest, ALoginIsOnlyEverALogin) {
    // clang-format off
    const std::pair<const char*, bool> cases[] = {
        {":", true}, {"8/:", true}, {"render1", true}, {"anna@render1.example.org", true}, {"4/anna@10.0.0.7", true},
        {"[::1]:2222", true}, {"a_b-c.d", true},
        {"ssh -p 2222 render1", false}, {"/usr/bin/myssh render1", false}, {"-oProxyCommand=touch", false},
        {"anna@-oProxyCommand=x", false}, {"..", false}, {"-", false}, {"@group/render1", false},
        {"anna:secret@render1", false}, {"render1;rm", false}, {"$(touch x)", false}, {"x/render1", false},
        {"", false}, {"anna@", false}, {"@render1", false}, {".hidden", false}, {"[::1", false}, {"[::1]x", false},
    };
    // clang-format on
    for (const auto& [text, login] : cases) EXPECT_EQ(IsHostLogin(text), login) << text;
}

TEST(ClipHostsTest, AHostsFileGivesItsLoginsAndRefusesALineThatIsNone) {
    test::TempDir dir;
    const std::string hosts = dir.File("hosts");
    // The comment, the blank line, the outer spaces and the carriage return must all vanish, while
    // the logins keep their order.
    test::WriteFile(hosts, "# the studio\n:\n\n  anna@render1  \r\n4/render2\n");
    EXPECT_EQ(ReadHostsFile(hosts), (std::vector<std::string>{":", "anna@render1", "4/render2"}));
    test::WriteFile(hosts, ":\nssh -p 2222 render1\n");
    const KestrinError error = test::ExpectError(ErrorKind::Usage, hosts, 2, [&] { ReadHostsFile(hosts); });
    EXPECT_TRUE(test::Contains(error.what(), "not a login"));
    test::WriteFile(hosts, "# nobody\n");
    test::ExpectError(ErrorKind::Usage, hosts, 0, [&] { ReadHostsFile(hosts); });
    test::ExpectError(ErrorKind::Read, [&] { ReadHostsFile(dir.File("none")); });
}

HostsRender Render(bool shared) {
    HostsRender render;
    render.folder = "/work/clip/out";
    render.sceneFile = "walk.pov";
    // These files lie in out and in, whose nearest shared folder is /work/clip. That folder is the
    // root the planned paths are split at.
    render.sharedFiles = {"/work/clip/out/walk_mat.inc", "/work/clip/out/walk.pov", "/work/clip/in/face.ppm"};
    render.sharedFolder = shared;
    render.base.libraryPaths = {"/work/clip/maps"};
    render.runId = "Ab12Cd";
    return render;
}

const std::vector<HostsFrame> kFrames = {{1, "walk_0001.inc", "walk1.png"}, {2, "walk_0002.inc", "walk2.png"}};

// The value of the argument after option, empty when there is none.
std::string After(const std::vector<std::string>& arguments, const std::string& option) {
    // Finds the first occurrence alone, so an option given several times, such as --basefile,
    // needs a loop of its own.
    const auto at = std::find(arguments.begin(), arguments.end(), option);
    return at == arguments.end() || at + 1 == arguments.end() ? std::string() : *(at + 1);
}

// The records of the source file a "{N}" names.
std::vector<std::string> Records(const ParallelRun& run, const std::string& reference) {
    // "{3}" becomes "source-3". An empty reference, which After returns for a missing option,
    // makes substr throw std::out_of_range and so fails the test.
    const std::string name = "source-" + reference.substr(1, reference.size() - 2);
    for (const auto& [file, content] : run.files) {
        if (file != name) continue;
        std::vector<std::string> records;
        // Each record ends with a NUL. "a\0b\0" gives "a" from 0 to 1 and "b" from 2 to 3; text
        // behind the last NUL would be dropped.
        for (std::size_t start = 0, end; (end = content.find('\0', start)) != std::string::npos; start = end + 1)
            records.push_back(content.substr(start, end - start));
        return records;
    }
    return {};
}

TEST(ClipHostsTest, TheFilesGoOncePerHostWithTheirLayoutAndEveryNameTravelsAsAnArgument) {
    const ParallelRun run = PlanParallelRun(Render(false), kFrames, {":", "anna@render1"}, "/tmp/run");
    const std::vector<std::string>& arguments = run.arguments;
    // Sent below the folder holding them all, so "../in/face" of the material include is found.
    std::vector<std::string> basefiles;
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == "--basefile") basefiles.push_back(arguments[i + 1]);
    // GNU Parallel keeps the part behind "/./" on the host, so /work/clip/./out/walk.pov arrives
    // as out/walk.pov below the work folder.
    EXPECT_EQ(basefiles, (std::vector<std::string>{"/work/clip/./out/walk_mat.inc", "/work/clip/./out/walk.pov",
                                                   "/work/clip/./in/face.ppm"}));
    EXPECT_EQ(Records(run, After(arguments, "--transferfile")),
              (std::vector<std::string>{"/work/clip/./out/walk_0001.inc", "/work/clip/./out/walk_0002.inc"}));
    EXPECT_EQ(Records(run, After(arguments, "--return")),
              (std::vector<std::string>{"/work/clip/./out/walk1.png", "/work/clip/./out/walk2.png"}));
    EXPECT_EQ(After(arguments, "--workdir"), ".kestrin-hosts-Ab12Cd");
    // After -q only the script's own words and references to the argument files.
    const auto command = std::find(arguments.begin(), arguments.end(), "-q");
    ASSERT_NE(command, arguments.end());
    std::vector<std::string> given;
    // The first five words, -q among them, are the fixed start of the command; the references run
    // from there to "::::".
    for (auto word = command + 5; word != arguments.end() && *word != "::::"; ++word) {
        ASSERT_TRUE(word->front() == '{' && word->back() == '}') << *word;
        const std::vector<std::string> records = Records(run, *word);
        // The first record belongs to frame 1. The "?" holds the place of a reference without
        // records, so later entries stay level with the expected list.
        given.push_back(records.empty() ? "?" : records.front());
    }
    const std::string temporary = ".walk1.png" + std::string(kTemporaryMark) + "Ab12Cd";
    EXPECT_EQ(TemporaryTarget(temporary), "walk1.png");  // a stopped run's are swept as ours
    const std::vector<std::string> expected = {
        "/work/clip/out",          "out",       "povray", "1", "walk1.png", temporary, "+O" + temporary + ".png",
        "Declare=kestrin_frame=1", "+Iwalk.pov"};
    // Guards the iterator arithmetic of the next check; further arguments may follow the expected
    // ones.
    ASSERT_GE(given.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(given.begin(), given.begin() + expected.size()), expected);
    // The image folder as the hosts hold it beside the scene.
    EXPECT_NE(std::find(given.begin(), given.end(), "+L../maps"), given.end());
    EXPECT_TRUE(test::Contains(run.files.front().second, ":\nanna@render1\n"));
}

TEST(ClipHostsTest, OverASharedFolderNothingIsSentAndTheJobsRunInIt) {
    const ParallelRun run = PlanParallelRun(Render(true), kFrames, {"render1"}, "/tmp/run");
    for (const char* option : {"--basefile", "--transferfile", "--return", "--cleanup"})
        EXPECT_EQ(std::find(run.arguments.begin(), run.arguments.end(), option), run.arguments.end()) << option;
    // Here the work folder is itself a reference to a source file, while the plan that sends files
    // gives it as a plain name.
    EXPECT_EQ(Records(run, After(run.arguments, "--workdir")), (std::vector<std::string>{"/work/clip/out"}));
    const auto command = std::find(run.arguments.begin(), run.arguments.end(), "-q");
    // Makes the two index accesses below valid, and also fails when -q is missing, since the
    // distance is then 0.
    ASSERT_GT(run.arguments.end() - command, 7);
    EXPECT_EQ(Records(run, command[5]), (std::vector<std::string>{"."}));
    EXPECT_EQ(Records(run, command[6]), (std::vector<std::string>{"."}));
}

TEST(ClipHostsTest, TheJoblogAndTheJobsReportsAreRead) {
    // The first command holds a tab and a line break, so four lines below the heading's level must
    // still give two entries: the stray line is no job of its own.
    const std::string log =
        "Seq\tHost\tStarttime\tJobRuntime\tSend\tReceive\tExitval\tSignal\tCommand\n"
        "2\tloop\t1798895996.274\t     3.268\t10\t5365\t0\t0\tcd x; sh -c 'a\tb'\n"
        "more of that command\n"
        "5\tgone\t1798895996.278\t     0.010\t0\t0\t255\t0\tssh gone\n";
    const std::vector<JoblogEntry> entries = ReadJoblog(log);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].sequence, 2u);
    EXPECT_EQ(entries[0].login, "loop");
    EXPECT_FALSE(entries[0].Failed());
    EXPECT_EQ(entries[1].login, "gone");
    EXPECT_TRUE(entries[1].Failed());
    // ssh itself exits with 255 when it cannot connect, which tells an unreachable host from a
    // failed render.
    EXPECT_EQ(JobFailureReason(entries[1].exitValue, entries[1].signal), "cannot be reached");

    const auto report = ReadFrameReport("kestrin-frame 17 anna@render1");
    ASSERT_TRUE(report);
    EXPECT_EQ(report->place, 17u);
    EXPECT_EQ(report->login, "anna@render1");
    // Refused are a place that is no number, a missing login, a report that does not start the
    // line, and an empty line.
    for (const char* line : {"kestrin-frame x :", "kestrin-frame 3", "Parse Error: kestrin-frame 3 :", ""})
        EXPECT_FALSE(ReadFrameReport(line)) << line;
    EXPECT_EQ(LoginName("4/anna@render1"), "anna@render1");
}

TEST(ClipHostsTest, AFailedHostIsNamedWithItsFramesAndWhatBecameOfThem) {
    // clang-format off
    EXPECT_EQ(HostFailureText("anna@x", {3, 7}, "cannot be reached", {}), "host anna@x failed frames 3, 7 (cannot be reached); rendered elsewhere");
    // Frame 9 is missing too but did not fail on this host, so the text names frame 7 alone.
    EXPECT_EQ(HostFailureText("x", {3, 7}, "POV-Ray failed", {7, 9}), "host x failed frames 3, 7 (POV-Ray failed); frame 7 not rendered");
    // When every failed frame stayed unrendered, the numbers are not repeated.
    EXPECT_EQ(HostFailureText("x", {3}, "no POV-Ray there", {3}), "host x failed frame 3 (no POV-Ray there); not rendered");
    EXPECT_EQ(HostFailureText("8/:", {2}, "POV-Ray failed", {2}), "this machine failed frame 2 (POV-Ray failed); not rendered");
    // clang-format on
}

}  // namespace
}  // namespace kestrin
