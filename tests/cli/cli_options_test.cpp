#include "cli_options.h"

#include <gtest/gtest.h>

namespace kestrin::cli {
namespace {

ParseResult Parse(std::vector<std::string> arguments) { return ParseCommandLine(arguments); }

TEST(CliOptionsTest, ReadsEveryKindOfOption) {
    const ParseResult parsed = Parse({"-o", "out", "--scale", "2,1,0.5", "--translate=0,-1,3", "--flat", "--bbox",
                                      "--axis", "--ground", "--sky", "--aperture", "50mm", "--elevation", "30",
                                      "--orthographic", "--light", "spot,x=3,intensity=0.5", "--light", "parallel",
                                      "-j", "4", "--force", "--render", "64x48", "--mesh2", "--pov37",
                                      "--compute-normals", "--copy-textures", "a.obj", "b.obj"});
    ASSERT_EQ(parsed.error, "");
    const CliOptions& options = parsed.options;
    EXPECT_EQ(options.outputDir, "out");
    EXPECT_EQ(options.settings.ScaleX, "2");
    EXPECT_EQ(options.settings.ScaleZ, "0.5");
    EXPECT_EQ(options.settings.TranslateY, "-1");
    EXPECT_FALSE(options.settings.SmoothTriangles);
    EXPECT_TRUE(options.settings.UdoBoundingBoxOnly);
    EXPECT_TRUE(options.settings.AxisIcon && options.settings.Ground && options.settings.Sky);
    EXPECT_TRUE(options.settings.Mesh2 && options.settings.Pov37Header && options.settings.ComputeNormals);
    EXPECT_TRUE(options.settings.CopyTextures);
    EXPECT_FALSE(options.settings.MegaPovHeader);
    ASSERT_EQ(options.cameraTexts.size(), 2u);
    EXPECT_EQ(options.cameraTexts[0].second, "50mm");
    EXPECT_TRUE(options.orthographic);
    ASSERT_EQ(options.lights.size(), 2u);
    EXPECT_EQ(options.lights[0].type, 1);
    EXPECT_EQ(options.lights[1].type, 0);
    EXPECT_EQ(options.jobs, 4);
    EXPECT_TRUE(options.force);
    EXPECT_TRUE(options.render);
    EXPECT_EQ(options.renderWidth, 64);
    EXPECT_EQ(options.renderHeight, 48);
    EXPECT_EQ(options.models, (std::vector<std::string>{"a.obj", "b.obj"}));
}

TEST(CliOptionsTest, RenderSizeIsOptional) {
    const ParseResult parsed = Parse({"--render", "model.obj"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_FALSE(parsed.options.settings.CopyTextures);
    EXPECT_TRUE(parsed.options.render);
    EXPECT_EQ(parsed.options.renderWidth, 320);
    EXPECT_EQ(parsed.options.models, std::vector<std::string>{"model.obj"});
}

TEST(CliOptionsTest, UsageErrorsSayWhatIsWrong) {
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{}, "no model given"},
        {{"--scale", "1,2", "m.obj"}, "--scale needs three values"},
        {{"--light", "sun", "m.obj"}, "--light takes spot or parallel"},
        {{"--light", "spot,colour=1", "m.obj"}, "--light has no key \"colour\""},
        {{"--light", "spot,x", "m.obj"}, "--light expects key=value"},
        {{"-j", "0", "m.obj"}, "-j needs a number above 0"},
        {{"--pov", "x.pov", "a.obj", "b.obj"}, "one model only"},
        {{"--frobnicate", "m.obj"}, "unknown option --frobnicate"},
        {{"-q", "-v", "m.obj"}, "exclude each other"},
        {{"m.obj", "-o"}, "-o needs a value"},
        {{"--pov37", "--megapov", "m.obj"}, "--megapov and --pov37 exclude each other"},
    };
    for (const auto& row : cases) {
        const ParseResult parsed = ParseCommandLine(row.arguments);
        EXPECT_NE(parsed.error.find(row.message), std::string::npos) << "got \"" << parsed.error << "\"";
    }
}

TEST(CliOptionsTest, ModelNamesMayLookLikeOptionsAfterTheSeparator) {
    const ParseResult parsed = Parse({"--", "-odd.obj"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.models, std::vector<std::string>{"-odd.obj"});
}

TEST(CliOptionsTest, LightKeysSetTheirFields) {
    LightRecord light;
    EXPECT_TRUE(ApplyLightValue(light, "x", "3"));
    EXPECT_TRUE(ApplyLightValue(light, "g", "0.5"));
    EXPECT_TRUE(ApplyLightValue(light, "shadow", "0"));
    EXPECT_TRUE(ApplyLightValue(light, "falloff", "12abc"));
    EXPECT_FALSE(ApplyLightValue(light, "colour", "1"));
    EXPECT_EQ(light.PositionX, 3);
    EXPECT_EQ(light.Color[1], 0.5f);
    EXPECT_EQ(light.CastsShadow, 0);
    EXPECT_EQ(light.SpotFalloff, 12);
}

}  // namespace
}  // namespace kestrin::cli
