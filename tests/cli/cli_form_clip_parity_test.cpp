// An animation written by the window's "Load sequence..." and "Finish" is the command line's
// --animation of the same frames, byte for byte, when nothing is set.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "clip_generator.h"
#include "form/scripted_platform.h"
#include "form/tform1.h"
#include "support/cli_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFrames = 6;

// Every file of the folder by name, with its bytes.
std::map<std::string, std::string> FilesIn(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files[entry.path().filename().string()] = test::ReadFile(entry.path().string());
    }
    return files;
}

// "Load sequence..." on the frames (given in reverse: the numbers order them), then "Finish" with
// "Add studio lights" as the answer to the no-lights question, as the command line places them.
// The messages the window showed.
std::vector<std::string> FinishWithWindow(const std::vector<std::string>& frames, std::string& notice) {
    ScriptedPlatform platform;
    TForm1 form(platform);
    platform.openManyAnswers.push_back({frames.rbegin(), frames.rend()});
    form.LoadSequenceClick();
    EXPECT_EQ(form.SequenceFrames().size(), frames.size());
    platform.messageAnswers.push_back(MessageResult::StudioLights);
    form.BitBtn2.Click();
    EXPECT_EQ(form.State(), WorkflowState::Ready);
    for (const std::string& line : form.RichEdit1.Texts()) {
        if (line.starts_with("Wrote ")) notice = line;
    }
    return platform.MessageTexts();
}

TEST(CliFormClipParityTest, TheWindowWritesTheCommandLinesAnimationAndLeavesItAsItWas) {
    test::TempDir dir;
    const std::vector<std::string> forWindow =
        tools::WriteWalkingClip(KESTRIN_SAMPLES, dir.File("window"), kFrames, 0.1);
    const std::vector<std::string> forCli = tools::WriteWalkingClip(KESTRIN_SAMPLES, dir.File("cli"), kFrames, 0.1);
    std::vector<std::string> arguments{"--animation", "-q"};
    arguments.insert(arguments.end(), forCli.begin(), forCli.end());
    const test::CliRun run = test::RunCli(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::string notice;
    const std::vector<std::string> asked = FinishWithWindow(forWindow, notice);
    EXPECT_EQ(asked, std::vector<std::string>{"There are no lights. Continue?"});

    const std::map<std::string, std::string> windowFiles = FilesIn(dir.File("window"));
    const std::map<std::string, std::string> cliFiles = FilesIn(dir.File("cli"));
    ASSERT_EQ(windowFiles.size(), cliFiles.size());
    EXPECT_EQ(windowFiles.size(), kFrames * 2 + 6);  // frames and includes, library, image, scene, ini, UDO
    for (const auto& [name, bytes] : cliFiles) {
        ASSERT_TRUE(windowFiles.count(name)) << name;
        EXPECT_EQ(windowFiles.at(name), bytes) << name;
    }

    // Over the command line's files the window asks nothing of them and replaces none.
    std::map<std::string, fs::file_time_type> times;
    for (const auto& [name, bytes] : cliFiles) times[name] = fs::last_write_time(dir.File("cli/" + name));
    EXPECT_EQ(FinishWithWindow(forCli, notice), std::vector<std::string>{"There are no lights. Continue?"});
    for (const auto& [name, time] : times) EXPECT_EQ(fs::last_write_time(dir.File("cli/" + name)), time) << name;
    EXPECT_TRUE(notice.ends_with("; 6 frames unchanged, left as they were")) << notice;
}

}  // namespace
}  // namespace kestrin
