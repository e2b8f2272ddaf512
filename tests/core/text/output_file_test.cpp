/*
 * Checks that written text appears under the target name only on commit, and that a dropped or
 * failed output leaves the earlier file as it was. The tests write through OutputFile and then
 * look at the whole folder, by a count or by a map of names to contents, so that a temporary left
 * behind shows up as well as a wrong target. Others cover the rename that refuses a taken name,
 * commits that must not replace, and targets that are symbolic links. Where the clean-up of an
 * abandoned output is tested, a block or lambda ends the OutputFile before the folder is examined.
 */
#include "core/text/output_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>

#include "core/text/kestrin_error.h"
#include "core/text/no_replace_rename.h"
#include "support/expect_error.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

// Counts every entry directly in the folder, subfolders and links included, but does not look
// below them.
int FilesIn(const fs::path& folder) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
    return count;
}

TEST(OutputFileTest, WritesCrLfLinesAndVectorsOnCommit) {
    test::TempDir dir;
    const std::string target = dir.File("out.inc");
    OutputFile out(target, 4096);
    out.Line("//geometry list");
    out.RealVector(0.0f, 1.5f, -2.0f);
    out.Char(',');
    out.RealVector(0.25f, 1.0f);
    out.EndLine();
    out.Number(15.1299, NumberPattern::kTwoDecimals);
    out.Text(" ");
    out.Integer(-42);
    out.EndLine();
    EXPECT_FALSE(fs::exists(target)) << "the target appeared before Commit";
    out.Commit();
    EXPECT_EQ(test::ReadFile(target), "//geometry list\r\n<0,1.5,-2>,<0.25,1>\r\n15.13 -42\r\n");
    // out is still alive here, so the temporary has to be gone through Commit itself and not
    // through the destructor.
    EXPECT_EQ(FilesIn(dir.Path()), 1) << "a temporary was left behind";
}

TEST(OutputFileTest, LargeTextCrossesTheBuffer) {
    test::TempDir dir;
    const std::string target = dir.File("big.txt");
    // Each block is larger than the whole 4096-byte buffer, so it cannot simply be stored there.
    // The short number after each block shows that buffered and large writes keep their order.
    const std::string block(10000, 'x');
    {
        OutputFile out(target, 4096);
        for (int i = 0; i < 5; ++i) {
            out.Text(block);
            out.Real(0.5f);
        }
        out.Commit();
    }
    std::string expected;
    for (int i = 0; i < 5; ++i) expected += block + "0.5";
    EXPECT_EQ(test::ReadFile(target), expected);
}

TEST(OutputFileTest, DroppedFileLeavesTheEarlierTargetIntact) {
    test::TempDir dir;
    const std::string target = dir.File("scene.pov");
    test::WriteFile(target, "earlier");
    {
        OutputFile out(target);
        out.Line("half a file");
        // Finish alone does not place the file. Without a Commit the end of the block drops the
        // text and its temporary.
        out.Finish();
    }
    EXPECT_EQ(test::ReadFile(target), "earlier");
    EXPECT_EQ(FilesIn(dir.Path()), 1);
}

TEST(OutputFileTest, FailedWritesNameTheTargetAndKeepTheEarlierFile) {
    // The 2000 lines of 9 bytes make 18000 bytes, so each of these limits is reached. 4095 and
    // 4096 lie on the two sides of a full buffer.
    for (const std::uint64_t failAfter : {0ull, 1ull, 4095ull, 4096ull, 10000ull}) {
        test::TempDir dir;
        const std::string target = dir.File("model.udo");
        test::WriteFile(target, "earlier");
        // The error may come from a Line that empties the buffer or from Commit. The OutputFile
        // lives inside the lambda, so its clean-up is over when the folder is counted below.
        const KestrinError error = test::ExpectError(ErrorKind::Write, [&] {
            OutputFile out(target, 4096);
            out.FailAfterBytes(failAfter);
            for (int i = 0; i < 2000; ++i) out.Line("0 1 2 3");
            out.Commit();
        });
        EXPECT_EQ(error.File(), target);
        EXPECT_NE(std::string(error.what()).find("No space left"), std::string::npos) << error.what();
        EXPECT_EQ(test::ReadFile(target), "earlier");
        EXPECT_EQ(FilesIn(dir.Path()), 1);
    }
}

TEST(OutputFileTest, FolderThatCannotExistIsRefusedAtCreation) {
    test::TempDir dir;
    test::WriteFile(dir.File("plain"), "a file, not a folder");
    // A path that goes through a plain file fails for every user, while a folder without write
    // permission would not stop root.
    const std::string target = dir.File("plain") + "/out.inc";
    const KestrinError error = test::ExpectError(ErrorKind::Write, [&] { OutputFile out(target); });
    EXPECT_EQ(error.File(), target);
    EXPECT_NE(std::string(error.what()).find("Cannot create file"), std::string::npos) << error.what();
}

TEST(OutputFileTest, FullDeviceFailsAtTheWrite) {
    // /dev/full refuses every write; its folder refuses the temporary, which is just as good a failure.
    const KestrinError error = test::ExpectError(ErrorKind::Write, [&] {
        OutputFile out("/dev/full");
        out.Line("x");
        out.Commit();
    });
    EXPECT_EQ(error.File(), "/dev/full");
}

}  // namespace
}  // namespace kestrin

namespace kestrin {
namespace {

TEST(NoReplaceRenameTest, EachMethodMovesOntoAFreeNameAndRefusesATakenOne) {
    // Every method has to give the same results, so a caller sees no difference when one stands in
    // for another.
    for (const NoReplaceMethod method : {NoReplaceMethod::Best, NoReplaceMethod::Link, NoReplaceMethod::Check}) {
        SCOPED_TRACE(static_cast<int>(method));
        test::TempDir dir;
        test::WriteFile(dir.File("new"), "new");
        // The result is 0 or an errno value; nothing is thrown for a taken name.
        EXPECT_EQ(RenameNoReplace(dir.File("new"), dir.File("free"), method), 0);
        EXPECT_EQ(test::FolderFiles(dir.Path()), (std::map<std::string, std::string>{{"free", "new"}}));

        test::WriteFile(dir.File("new"), "new");
        EXPECT_EQ(RenameNoReplace(dir.File("new"), dir.File("free"), method), EEXIST);
        // A refused move changes nothing: the source keeps its name and the file in the way keeps
        // its content.
        EXPECT_EQ(test::FolderFiles(dir.Path()), (std::map<std::string, std::string>{{"free", "new"}, {"new", "new"}}));
        // A dangling symbolic link is a name in the way too.
        fs::create_symlink(dir.File("nowhere"), dir.File("link"));
        EXPECT_EQ(RenameNoReplace(dir.File("new"), dir.File("link"), method), EEXIST);
        // is_symlink looks at the link itself. fs::exists would follow it to the missing file and
        // report false even with the link in place.
        EXPECT_TRUE(fs::is_symlink(dir.File("link")));
    }
}

TEST(OutputFileTest, CommitWithoutReplacingKeepsAFileThatAppearedAndWithdrawTakesBackOnlyItsOwn) {
    test::TempDir dir;
    const std::string target = dir.File("man.pov");
    {
        OutputFile out(target);
        out.Line("ours");
        // The other file arrives after the OutputFile was made and before the commit, so a check
        // at creation alone would miss it.
        test::WriteFile(target, "another run's");
        const KestrinError error = test::ExpectError(ErrorKind::Write, [&] { out.CommitNoReplace(); });
        EXPECT_EQ(error.File(), target);
        // rfind with position 0 can match only at the very start, so this tests for a prefix and
        // leaves the rest of the message open.
        EXPECT_EQ(std::string(error.what()).rfind(target + ": another program created this file", 0), 0u)
            << error.what();
    }
    EXPECT_EQ(test::FolderFiles(dir.Path()), (std::map<std::string, std::string>{{"man.pov", "another run's"}}));

    fs::remove(target);
    OutputFile placed(target);
    placed.Line("ours");
    placed.CommitNoReplace();
    EXPECT_EQ(test::ReadFile(target), "ours\r\n");
    // Nobody has touched the file since the commit, so Withdraw removes it and leaves the folder
    // empty.
    placed.Withdraw();
    EXPECT_EQ(FilesIn(dir.Path()), 0);

    // Replaced by someone else after it was placed: theirs now, so it stays.
    OutputFile overtaken(target);
    overtaken.Line("ours");
    overtaken.CommitNoReplace();
    test::WriteFile(dir.File("theirs"), "theirs");
    // The rename puts a different file under the same name, so Withdraw cannot go by the name
    // alone; it has to tell that the file is no longer the one it placed.
    fs::rename(dir.File("theirs"), target);
    overtaken.Withdraw();
    EXPECT_EQ(test::ReadFile(target), "theirs");
}

// An output name that is a symbolic link: never written through. One that leads into its own
// folder is replaced itself; one that leads out is refused, naming where it leads.
TEST(OutputFileTest, ASymbolicLinkIsReplacedItselfOrRefusedWhenItLeadsOut) {
    const struct {
        const char* what;
        std::string linkText;  // relative to out/; "@" stands for the test folder
        const char* leadsTo;   // relative to the test folder
        bool refused;
        // clang-format off
    } cases[] = {
        {"out of the folder", "../outside/.bashrc", "outside/.bashrc", true},
        {"out of the folder, absolute", "@/outside/.bashrc", "outside/.bashrc", true},
        {"out, to no file yet", "../outside/new.txt", "outside/new.txt", true},
        {"through a folder link that leads out", "away/.bashrc", "outside/.bashrc", true},
        {"inside", "figure_v2.pov", "out/figure_v2.pov", false},
        {"inside, a folder below", "sub/deeper.pov", "out/sub/deeper.pov", false},
        {"inside, to no file", "missing.pov", "out/missing.pov", false},
        {"to itself", "figure.pov", "", false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        fs::create_directories(dir.Path() / "out" / "sub");
        fs::create_directories(dir.Path() / "outside");
        // A path through this link looks as if it stays in out/, but resolves to outside/, so
        // judging the link's text alone would let "away/.bashrc" pass.
        fs::create_directory_symlink("../outside", dir.Path() / "out" / "away");
        test::WriteFile(dir.File("outside/.bashrc"), "the user's own");
        test::WriteFile(dir.File("out/figure_v2.pov"), "an earlier version");
        test::WriteFile(dir.File("out/sub/deeper.pov"), "an earlier version");
        std::string text = c.linkText;
        // The test folder has a new path for each case, so an absolute link can be completed only
        // here.
        if (text.front() == '@') text = dir.Path().string() + text.substr(1);
        const std::string target = dir.File("out/figure.pov");
        fs::create_symlink(text, target);
        // Taken once the link is in place, so that both outcomes are compared with the folder as
        // OutputFile finds it.
        const std::map<std::string, std::string> before = test::FolderEntries(dir.Path());
        const OutputLink link = InspectOutputLink(target);
        EXPECT_TRUE(link.isLink);
        EXPECT_EQ(link.inside, !c.refused);
        // A link to itself leads to no file, so there is no path to compare, yet it counts as
        // inside and is replaced.
        if (*c.leadsTo != '\0') {
            // weakly_canonical also resolves links in the path of the test folder, and accepts a
            // last name that does not exist, as the links to missing files need.
            EXPECT_EQ(link.leadsTo, fs::weakly_canonical(dir.Path() / c.leadsTo).string());
        }
        if (c.refused) {
            const KestrinError error = test::ExpectError(ErrorKind::Write, [&] { OutputFile out(target); });
            EXPECT_EQ(error.File(), target);
            EXPECT_NE(error.Message().find("is a symbolic link to " + link.leadsTo + ", out of its folder"),
                      std::string::npos)
                << error.what();
            // The refusal comes from the constructor, and neither a temporary nor a change to the
            // linked file may remain.
            EXPECT_EQ(test::FolderEntries(dir.Path()), before);
            continue;
        }
        OutputFile out(target);
        out.Line("new");
        out.Commit();
        std::map<std::string, std::string> expected = before;
        // Only the link's own entry changes, into a plain file. In the "inside" case figure_v2.pov
        // must still hold "an earlier version".
        expected["out/figure.pov"] = "new\r\n";
        EXPECT_EQ(test::FolderEntries(dir.Path()), expected);
    }
}

// The streams a user names on the command line are links of the system's.
TEST(OutputFileTest, ASystemLinkToADeviceIsWrittenInPlace) {
    if (!fs::exists("/dev/full") || !fs::is_symlink("/dev/stdout")) GTEST_SKIP() << "no /dev/full or /dev/stdout";
    // Passes by not throwing: an exception that gets out of the test body fails the test.
    CheckOutputLink("/dev/stdout");
    test::TempDir dir;
    fs::create_symlink("/dev/full", dir.File("full"));
    // Leading to a device is not enough to be let through: this link lies in the test's own folder
    // and is refused, while the system's /dev/stdout is accepted.
    test::ExpectError(ErrorKind::Write, [&] { CheckOutputLink(dir.File("full")); });
}

}  // namespace
}  // namespace kestrin
