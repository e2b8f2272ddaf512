// A stop asked once a model's files are in place: the model is finished, and told so.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "cli/cli_convert.h"
#include "cli/cli_options.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

// Asks to stop from the moment all four files exist, as a signal would that came just then.
class StopOnceWritten : public StopRequest {
public:
    // Only a reference is kept, so the OutputFileNames given here has to outlive this object and
    // be filled in before StopSignal is first asked.
    explicit StopOnceWritten(const OutputFileNames& names) : names_(names) {}
    // Looks at the disk anew on each call. Zero means go on, so with three of the four files
    // written the answer is still 0.
    int StopSignal() const override {
        for (const std::string* name : {&names_.pov, &names_.geometryInclude, &names_.materialInclude, &names_.udo}) {
            if (!fs::exists(*name)) return 0;
        }
        return SIGTERM;
    }

private:
    const OutputFileNames& names_;
};

// The caller's options come first and the output folder and model are added behind them, so
// {"--render", "32x24"} becomes --render 32x24 -o out figure.obj.
cli::JobOutcome ConvertStoppedOnceWritten(const test::TempDir& dir, std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"-o", dir.File("out"), std::string(KESTRIN_SAMPLES) + "/figure.obj"});
    const cli::ParseResult parsed = cli::ParseCommandLine(arguments);
    EXPECT_EQ(parsed.error, "");
    fs::create_directories(dir.File("out"));
    cli::ModelJob job;
    job.names = cli::OutputNamesFor(parsed.options.models.front(), parsed.options);
    // Built after job.names is filled, since it refers to that very member. Both are locals that
    // live until ConvertModel has returned, so the pointer in the job stays valid.
    const StopOnceWritten stop(job.names);
    job.stop = &stop;
    LightTable lights;
    return cli::ConvertModel(job, parsed.options, parsed.options.settings, lights);
}

TEST(CliLateStop, AStopAfterTheFilesAreInPlaceLetsTheModelFinish) {
    test::TempDir dir;
    const cli::JobOutcome outcome = ConvertStoppedOnceWritten(dir, {});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.error;
    EXPECT_EQ(outcome.stoppedBy, 0);
    // rfind with position 0 can match only at the start, so a result of 0 means the notice begins
    // with this text.
    EXPECT_EQ(outcome.notice.rfind(std::string(KESTRIN_SAMPLES) + "/figure.obj -> " + dir.File("out/figure.pov"), 0),
              0u)
        << outcome.notice;
    // An assertion, because back() on an empty log would be undefined.
    ASSERT_FALSE(outcome.log.empty());
    EXPECT_EQ(outcome.log.back().text, "Done. Thanks for using Kestrin.") << "the log was cut";
}

TEST(CliLateStop, AStopAfterTheFilesAreInPlaceStopsOnlyTheRender) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    const cli::JobOutcome outcome = ConvertStoppedOnceWritten(dir, {"--render", "32x24"});
    EXPECT_EQ(outcome.stoppedBy, SIGTERM);
    EXPECT_TRUE(outcome.filesWritten);
    EXPECT_NE(outcome.notice.find(dir.File("out/figure.pov") + ": not rendered, the render was stopped"),
              std::string::npos)
        << outcome.notice;
    EXPECT_FALSE(fs::exists(dir.File("out/figure.png")));
}

}  // namespace
}  // namespace kestrin
