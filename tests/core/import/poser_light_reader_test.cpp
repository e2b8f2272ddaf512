/*
 * Takes Poser lights from scene text to light table: a test writes the text to a temporary file,
 * has ImportPoserLights or ReadPoserLights turn it into LightRecord values, and compares those
 * records. ApplyPoserLights then moves the lights that are on into a LightTable, along with the
 * count of lights left out after the first hundred. The direction arithmetic is tested on its own,
 * with angles in radians. The scene helper reuses one file name, so a scene has to be read before
 * the next one is written.
 */
#include "core/import/poser_light_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text/kestrin_error.h"
#include "support/expect_error.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

class PoserLightTest : public ::testing::Test {
protected:
    std::string Scene(std::string_view text) {
        const std::string path = dir_.File("scene.pz3");
        test::WriteFile(path, text);
        return path;
    }

    // The one light of a scene holding a single block with these lines.
    LightRecord OneLight(std::string_view body) {
        const std::vector<LightRecord> lights = ImportPoserLights(Scene("light 1\n{\n" + std::string(body) + "}\n"));
        // ASSERT macros work only in functions returning void, so this one goes on after a failure
        // and has to catch the empty vector itself before front().
        EXPECT_EQ(lights.size(), 1u);
        return lights.empty() ? LightRecord{} : lights.front();
    }

    test::TempDir dir_;
};

// A light with nothing read: all zeros, aimed along the default direction.
LightRecord Unset() {
    LightRecord light;
    // With rotation, elevation and roll all 0 the direction comes out as (-1, 0, 0), as the
    // all-zero row of the RotationToDirection examples shows. A light without angle lines
    // therefore still has this one field set.
    light.PointAtX = -1;
    return light;
}

// A key line, k, gives its third word to the channel named last before it. An unknown line or a
// second name line leaves that channel in place, but a setting or the first name line ends it:
// after kdRed, lightOn 1, k 0 0.5 the colour is still 0. Values may change on the way:
// liteFalloffStart 80 becomes SpotRadius 40, and translateX 1 lands in PositionZ.
TEST_F(PoserLightTest, BlockLinesFillTheRecord) {
    struct Case {
        std::string_view name;
        std::string_view body;
        std::function<void(LightRecord&)> expect;  // changes from Unset()
    };
    // clang-format off
    const Case cases[] = {
        {"settings", "lightOn 1\nlightType 1\ndoShadow 0\n",
         [](LightRecord& l) { l.LightOn = 1; l.LightType = 1; l.CastsShadow = 0; }},
        {"the first setting line wins", "LIGHTON 1\nlightOn 0\nLightType 2\nlightType 1\n",
         [](LightRecord& l) { l.LightOn = 1; l.LightType = 2; }},
        {"a setting without value is 0", "lightOn\nlightOn 1\n", [](LightRecord&) {}},
        {"name words joined", "name Light 1\n", [](LightRecord& l) { l.Name = "LIGHT1"; }},
        {"name cut to 10 characters", "name Fill Light Left Side\n",
         [](LightRecord& l) { l.Name = "FILLLIGHTL"; }},
        {"quoted name word", "name \"a, b\"\n", [](LightRecord& l) { l.Name = "A, B"; }},
        {"the first name line wins", "name Spot\nkdRed KdRed\n{\nname Red\nkeys\n{\nk 0 0.5\n}\n}\n",
         [](LightRecord& l) { l.Name = "SPOT"; l.Color = {0.5f, 0, 0}; }},
        {"an empty name line is the name", "name\nname Later\n", [](LightRecord&) {}},
        {"spot cones are halved", "liteFalloffStart\nk 0 80\nliteFalloffEnd\nk 0 140\n",
         [](LightRecord& l) { l.SpotRadius = 40; l.SpotFalloff = 70; }},
        {"x and z exchanged", "translateX xTran\nk 0 1\ntranslateY\nk 0 2\ntranslateZ\nk 0 3\n",
         [](LightRecord& l) { l.PositionX = 3; l.PositionY = 2; l.PositionZ = 1; }},
        {"colour and intensity", "kdRed\nk 0 0.1\nkdGreen\nk 0 0.2\nkdBlue\nk 0 0.3\nkdIntensity\nk 0 1.5\n",
         [](LightRecord& l) { l.Color = {0.1f, 0.2f, 0.3f}, l.Intensity = 1.5; }},
        {"keywords in any case", "KDRED\nK 0 1\nKdGreen\nk 0 1\n",
         [](LightRecord& l) { l.Color = {1, 1, 0}; }},
        {"the first key wins", "kdIntensity\nk 0 0.4\nk 30 1\n", [](LightRecord& l) { l.Intensity = 0.4; }},
        {"a key before any keyword is ignored", "k 0 7\nkdIntensity\nk 0 0.5\n",
         [](LightRecord& l) { l.Intensity = 0.5; }},
        {"an unknown line keeps the channel", "kdIntensity\n{\ninterpStyleLocked 0\nkeys\n{\nk 0 0.5\n}\n}\n",
         [](LightRecord& l) { l.Intensity = 0.5; }},
        {"a later name line keeps the channel", "name Key\nkdRed\nname Red\nk 0 0.5\n",
         [](LightRecord& l) { l.Name = "KEY"; l.Color = {0.5f, 0, 0}; }},
        {"a first name line takes the key's place", "kdRed\nname Red\nk 0 0.5\n",
         [](LightRecord& l) { l.Name = "RED"; }},
        {"a setting takes the key's place", "kdRed\nlightOn 1\nk 0 0.5\n",
         [](LightRecord& l) { l.LightOn = 1; }},
        {"a key line needs three words", "kdIntensity\nk 0\nk 1 0.5\n",
         [](LightRecord& l) { l.Intensity = 0.5; }},
        {"longest leading number", "kdIntensity\nk 0 0.75x\n", [](LightRecord& l) { l.Intensity = 0.75; }},
        {"the largest float is kept", "translateX\nk 0 3.4e38\n", [](LightRecord& l) { l.PositionZ = 3.4e38; }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from Unset() and applying the changes of the case makes the comparison cover
        // the whole record, so a line that also disturbs another field fails the case.
        LightRecord expected = Unset();
        c.expect(expected);
        EXPECT_EQ(OneLight(c.body), expected);
    }
}

// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and 2147483646.5 gives 2147483646.
// Values outside the 32-bit range stick at its ends, so 1e10 gives kMax. Text without a leading
// number, such as abc, gives 0. A number too large even for a double, such as 1e400, is refused
// instead, as a later test shows.
TEST_F(PoserLightTest, SettingsRoundHalfToEvenWithinThe32BitRange) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // clang-format off
    const std::pair<std::string_view, std::int32_t> cases[] = {
        {"0.5", 0},           {"1.5", 2},         {"2.5", 2},          {"3.5", 4},
        {"-0.5", 0},          {"-1.5", -2},       {"-2.5", -2},        {"0.49999", 0},
        {"2.50001", 3},       {"-2.7", -3},       {"1.5x", 2},         {"abc", 0},
        {"2147483646.5", 2147483646},             {"2147483647.4", kMax},
        {"2147483647.5", kMax},                   {"1e10", kMax},
        {"-2147483648.5", kMin},                  {"-1e300", kMin},
    };
    // clang-format on
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const LightRecord light = OneLight("lightType " + std::string(text) + "\n");
        EXPECT_EQ(light.LightType, expected);
    }
}

// The keyword has to be the whole word, so lights and spotLight open nothing. Inside an open block
// braces are counted and a further light line is just content: in light 1 { light 2 { name Inner }
// lightOn 1 } both the name and the setting go to one record. A block cut off by the end of the
// file still yields its record.
TEST_F(PoserLightTest, EveryLightLineOpensABlock) {
    using Lights = std::vector<std::pair<std::string, std::int32_t>>;  // name and LightOn
    struct Case {
        std::string_view name;
        std::string_view text;
        Lights expected;
    };
    // clang-format off
    const Case cases[] = {
        {"one light in two places", "light 1\n{\nname A\n}\nLIGHT 1\n{\nname B\nlightOn 1\n}\n",
         {{"A", 0}, {"B", 1}}},
        {"lines outside blocks are ignored", "name X\nlightOn 1\nlight 1\n{\nname A\n}\nname Y\nlightOn 1\n",
         {{"A", 0}}},
        {"a light line inside a block belongs to it", "light 1\n{\nlight 2\n{\nname Inner\n}\nlightOn 1\n}\n",
         {{"INNER", 1}}},
        {"a block never closed runs to the end", "light 1\n{\nname A\n{\n}\nlightOn 1\n", {{"A", 1}}},
        {"a light line at the end of the file", "light 1", {{"", 0}}},
        {"other keywords", "lights 1\n{\nname A\n}\nspotLight 1\n{\n}\n", {}},
        {"empty file", "", {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lights read;
        for (const LightRecord& light : ImportPoserLights(Scene(c.text))) {
            read.emplace_back(light.Name, light.LightOn);
        }
        EXPECT_EQ(read, c.expected);
    }
}

TEST_F(PoserLightTest, AtMost100BlocksAreRead) {
    std::string text;
    for (int n = 1; n <= 150; ++n) {
        text += "light " + std::to_string(n) + "\n{\nname L" + std::to_string(n) + "\n}\n";
    }
    // A block past the 100th is never looked at, bad numbers included.
    text += "light 151\n{\nlightOn 1e400\n}\n";
    const std::vector<LightRecord> lights = ImportPoserLights(Scene(text));
    // Stops the test before front() and back() could be called on an empty vector. The two names
    // then show that the limit keeps the first hundred blocks in file order.
    ASSERT_EQ(lights.size(), 100u);
    EXPECT_EQ(lights.front().Name, "L1");
    EXPECT_EQ(lights.back().Name, "L100");
}

TEST_F(PoserLightTest, NumberBeyondTheRangeIsRefusedWithFileAndLine) {
    struct Case {
        std::string_view name;
        std::string_view text;
        std::uint64_t line;
    };
    // clang-format off
    const Case cases[] = {
        {"a key value", "light 1\n{\nname A\ntranslateX\nk 0 1e400\n}\n", 5},
        {"a setting", "light 1\n{\n\tlightOn -1E400\n}\n", 3},
        {"a colour beyond the 32-bit float range", "light 1\n{\nkdGreen\n{\nk 0 1e39\n}\n}\n", 5},
        // The scene file could not hold it: 1e300 would be written as a 301-digit integer.
        {"a position beyond the 32-bit float range", "light 1\n{\ntranslateX\nk 0 1e39\n}\n", 4},
        {"an intensity of 1e300", "light 1\n{\nkdIntensity\n{\nk 0 -1e300\n}\n}\n", 5},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Scene(c.text);
        test::ExpectError(ErrorKind::Read, path, c.line, [&] { ImportPoserLights(path); });
    }
}

// The expected numbers follow from the angles. For 30, 45, 0: x = -cos 30 * cos 45 = -0.6123724, y
// = sin 30 = 0.5 and z = -cos 30 * sin 45 = -0.6123724. Roll turns this about the x axis, so for
// 0, 45, 30 the z of -0.7071068 splits into y = -0.3535534 and z = -0.6123724. A direction on that
// axis, as in the last example, is not moved by roll.
TEST(RotationToDirectionTest, Examples) {
    // Pi / 180: the table is in degrees, but RotationToDirection takes radians.
    constexpr double kDegree = 0.017453292519943295;
    struct Case {
        double rotation, elevation, roll;  // degrees
        double x, y, z;
    };
    // clang-format off
    const Case cases[] = {
        {0, 45, 0, -0.7071068, 0, -0.7071068},     {30, 45, 0, -0.6123724, 0.5, -0.6123724},
        {0, 45, 30, -0.7071068, -0.3535534, -0.6123724}, {90, 0, 0, 0, 1, 0},
        {0, 0, 0, -1, 0, 0},                        {0, 0, 30, -1, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rotation << " " << c.elevation << " " << c.roll);
        const Direction d = RotationToDirection(c.rotation * kDegree, c.elevation * kDegree, c.roll * kDegree);
        // The expected values are rounded to seven decimals, which alone can put them off by up to
        // 5e-8.
        EXPECT_NEAR(d.X, c.x, 1e-7);
        EXPECT_NEAR(d.Y, c.y, 1e-7);
        EXPECT_NEAR(d.Z, c.z, 1e-7);
    }
}

TEST(RotationToDirectionTest, AlwaysAUnitVector) {
    for (double a = -3.5; a < 3.5; a += 0.7) {
        for (double b = -3.5; b < 3.5; b += 0.9) {
            for (double c = -3.5; c < 3.5; c += 1.1) {
                const Direction d = RotationToDirection(a, b, c);
                EXPECT_NEAR(d.X * d.X + d.Y * d.Y + d.Z * d.Z, 1, 1e-12) << a << " " << b << " " << c;
            }
        }
    }
}

// A light block numbered n with these lines.
std::string LightBlockText(int n, std::string_view body) {
    // The block's own name line comes before the body, and since the first name line wins, a body
    // such as name Empty does not rename the light. The body has to end in a newline here too.
    return "light L" + std::to_string(n) + "\n{\nname L" + std::to_string(n) + "\n" + std::string(body) + "}\n";
}

// Blocks after the hundredth yield no record; they only add to lightsOnLeftOut. A block counts
// when its lightOn is 1, not when it is 0, 2 or missing, and also when the value cannot be read:
// the bodies with 1e39 as colour and 1e400 as lightOn give 2 without an error.
TEST_F(PoserLightTest, LightsAfterTheHundredthAreCountedWhenOn) {
    const struct {
        const char* name;
        int offInFirst;                       // this many of the first 100 are off
        std::vector<std::string_view> after;  // the bodies of the blocks after the 100th
        std::uint64_t leftOut;
        int taken;
        // clang-format off
    } cases[] = {
        {"none after", 0, {}, 0, 100},
        {"three on after", 0, {"lightOn 1\n", "lightOn 1\n", "lightOn 1\n"}, 3, 100},
        {"off or without lightOn", 0, {"lightOn 0\n", "name Empty\n", "lightOn 2\n"}, 0, 100},
        // Only the lightOn line of such a block is read: a bad number elsewhere refuses nothing,
        // and a lightOn that cannot be read may be on.
        {"a colour beyond the float range", 0,
         {"lightOn 1\nchannels\n{\nkdRed COLOR\n{\nkeys\n{\nk 0 1e39\n}\n}\n}\n", "lightOn 1e400\n"}, 2, 100},
        // The first 100 of the file are read even when some are off: those after stay out.
        {"some of the first off", 5, {"lightOn 1\n"}, 1, 95},
        {"all of the first off", 100, {"lightOn 1\n"}, 1, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        // With offInFirst 5, blocks 1 to 5 are off and 6 to 100 are on, which gives the 95
        // expected in taken.
        for (int i = 1; i <= 100; ++i) text += LightBlockText(i, i <= c.offInFirst ? "lightOn 0\n" : "lightOn 1\n");
        int n = 100;
        for (std::string_view body : c.after) text += LightBlockText(++n, body);
        const std::string path = Scene(text);
        const PoserLights scene = ReadPoserLights(path);
        ASSERT_EQ(scene.lights.size(), 100u);
        EXPECT_EQ(scene.lights.back().Name, "L100");
        EXPECT_EQ(scene.lightsOnLeftOut, c.leftOut);
        EXPECT_EQ(scene.file, path);

        LightTable table;
        // One light is put in first so that the case with all hundred off can show that the table
        // is kept: nothing is taken, the count stays 1, and the left-out count is stored all the
        // same.
        ASSERT_TRUE(table.AddLight());
        EXPECT_EQ(ApplyPoserLights(table, scene), c.taken);
        EXPECT_EQ(table.LightCount(), c.taken == 0 ? 1 : c.taken);
        EXPECT_EQ(table.LightsLeftOut(), c.leftOut);
        if (c.leftOut > 0) {
            EXPECT_EQ(table.LeftOutScene(), path);
        }
    }
    // A later scene that leaves nothing out clears the count once it replaces the lights.
    LightTable table;
    // An old count has to be there first, or the 0 at the end would prove nothing.
    table.SetLightsLeftOut("crowd.pz3", 3);
    ASSERT_EQ(ApplyPoserLights(table, ReadPoserLights(Scene(LightBlockText(1, "lightOn 1\n")))), 1);
    EXPECT_EQ(table.LightsLeftOut(), 0u);
}

// Only the value 1 counts as on, so C with 2 and D with -1 are skipped like A with 0. B and E
// become entries 1 and 2 in their old order.
TEST(ApplyPoserLightsTest, TakesTheLightsThatAreExactlyOn) {
    std::vector<LightRecord> imported;
    for (const auto& [name, on] :
         std::vector<std::pair<std::string, std::int32_t>>{{"A", 0}, {"B", 1}, {"C", 2}, {"D", -1}, {"E", 1}}) {
        LightRecord light;
        light.Name = name;
        light.LightOn = on;
        light.Intensity = 0.5;
        light.PointAtY = 1;
        imported.push_back(light);
    }
    LightTable table;
    for (int i = 0; i < 4; ++i) table.AddLight();

    EXPECT_EQ(ApplyPoserLights(table, imported), 2);
    EXPECT_EQ(table.LightCount(), 2);
    EXPECT_EQ(table.Light(1), imported[1]);
    EXPECT_EQ(table.Light(2), imported[4]);
}

TEST(ApplyPoserLightsTest, NoLightOnKeepsTheTable) {
    LightTable table;
    for (int i = 0; i < 3; ++i) table.AddLight();
    // A copy, because a reference into the table would follow a change and compare equal to
    // itself.
    const LightRecord old = table.Light(1);
    LightRecord off;
    off.Name = "OFF";

    EXPECT_EQ(ApplyPoserLights(table, std::vector<LightRecord>{off}), 0);
    EXPECT_EQ(ApplyPoserLights(table, std::vector<LightRecord>{}), 0);
    EXPECT_EQ(table.LightCount(), 3);
    EXPECT_EQ(table.Light(1), old);
    EXPECT_EQ(kNoLightsMessage, "No lights in this file");
}

class PoserLightFixtureTest : public PoserLightTest {
protected:
    std::string Fixture(std::string_view lineEnd) {
        std::string converted;
        // Only \n is replaced, so the data file has to be stored with plain LF line ends; a \r
        // already in it would stay, and the runs for \n and \r would not test what they name.
        for (char ch : test::ReadFile(test::TestDataPath("poser/studio_scene.pz3"))) {
            if (ch == '\n') {
                converted += lineEnd;
            } else {
                converted += ch;
            }
        }
        return Scene(converted);
    }
};

TEST_F(PoserLightFixtureTest, ReadsDeclarationsAndLightsInFileOrder) {
    for (std::string_view lineEnd : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(lineEnd)));
        const std::vector<LightRecord> lights = ImportPoserLights(Fixture(lineEnd));
        ASSERT_EQ(lights.size(), 6u);
        // The declarations at the top of the file are blocks of their own, lights that are off.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(lights[static_cast<std::size_t>(i)], Unset()) << i;

        const LightRecord& key = lights[3];
        EXPECT_EQ(key.Name, "KEYLIGHT");
        EXPECT_EQ(key.PositionX, 3);
        EXPECT_EQ(key.PositionY, 2);
        EXPECT_EQ(key.PositionZ, 1);
        EXPECT_EQ(key.Rotation, 30);
        EXPECT_EQ(key.Elevation, 45);
        EXPECT_EQ(key.Roll, 0);
        EXPECT_EQ(key.Color, (std::array<float, 3>{1, 0.9f, 0.8f}));
        EXPECT_EQ(key.Intensity, 1);
        EXPECT_EQ(key.SpotRadius, 40);
        EXPECT_EQ(key.SpotFalloff, 70);
        EXPECT_EQ(key.LightType, 1);
        EXPECT_EQ(key.CastsShadow, 1);
        EXPECT_EQ(key.LightOn, 1);
        EXPECT_NEAR(key.PointAtX, -0.6123724, 1e-7);
        EXPECT_NEAR(key.PointAtY, 0.5, 1e-7);
        EXPECT_NEAR(key.PointAtZ, -0.6123724, 1e-7);

        EXPECT_EQ(lights[4].Name, "RIMLIGHT");
        EXPECT_EQ(lights[4].LightOn, 0);

        const LightRecord& fill = lights[5];
        EXPECT_EQ(fill.Name, "FILLLIGHTL");
        EXPECT_EQ(fill.PositionX, -4);
        EXPECT_EQ(fill.PositionZ, -1.5);
        EXPECT_EQ(fill.Roll, 30);
        EXPECT_EQ(fill.LightType, 0);
        EXPECT_EQ(fill.CastsShadow, 0);
        EXPECT_EQ(fill.SpotRadius, 0);
        EXPECT_NEAR(fill.PointAtX, -1, 1e-12);
        EXPECT_NEAR(fill.PointAtY, 0, 1e-12);
        EXPECT_NEAR(fill.PointAtZ, 0, 1e-12);

        LightTable table;
        // The three declarations and the rim light are off, which leaves key and fill of the six.
        ASSERT_EQ(ApplyPoserLights(table, lights), 2);
        EXPECT_EQ(table.Light(1), key);
        EXPECT_EQ(table.Light(2), fill);
    }
}

TEST_F(PoserLightFixtureTest, LinesCrossingChunkEdges) {
    const std::string path = Fixture("\r\n");
    const std::vector<LightRecord> whole = ImportPoserLights(path);
    // The CRLF text matters here: with a chunk of 1 each \r and its \n are read in different
    // chunks, where one line end could be taken for two. The read with the default chunk size is
    // the reference.
    for (std::size_t chunk : {1, 2, 7, 650}) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(ImportPoserLights(path, chunk), whole);
    }
}

TEST_F(PoserLightTest, MillionLineFileCompletes) {
    std::string text = "light 1\n\t{\n\tkdRed KdRed\n";
    // An unknown line keeps the channel, so kdRed has to outlast a million of them and still take
    // the key that follows.
    for (int i = 0; i < 1'000'000; ++i) text += "\t\tbend 1\n";
    text += "\t\tk 0 0.5\n\tlightOn 1\n\t}\nlight 2\n{\nname Second\n}\n";
    const std::vector<LightRecord> lights = ImportPoserLights(Scene(text));
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0].Color[0], 0.5f);
    EXPECT_EQ(lights[0].LightOn, 1);
    EXPECT_EQ(lights[1].Name, "SECOND");
}

TEST_F(PoserLightTest, DeeplyNestedBlockIsOneLight) {
    constexpr int kDepth = 1000;
    std::string text = "light 1\n{\nname Outer\n";
    for (int level = 0; level < kDepth; ++level) {
        // Each inner light line is content of the outermost block, so a thousand levels of 200
        // lines each still make one record.
        text += "light 2\n{\n";
        for (int i = 0; i < 200; ++i) text += "hidden 0\n";
    }
    text += "lightOn 1\n";
    // One brace more than kDepth: the outermost block has to close as well, or light 3 would be
    // read as part of it.
    for (int level = 0; level <= kDepth; ++level) text += "}\n";
    text += "light 3\n{\nname After\n}\n";
    const std::vector<LightRecord> lights = ImportPoserLights(Scene(text));
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0].Name, "OUTER");
    EXPECT_EQ(lights[0].LightOn, 1);
    EXPECT_EQ(lights[1].Name, "AFTER");
}

}  // namespace
}  // namespace kestrin
