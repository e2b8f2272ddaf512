/*
 * Compares the POV-Ray scene text built from export settings and a light table with expected text,
 * and tests the check that refuses values a scene cannot hold. WriteScene runs the head and tail
 * writers into a temporary file and returns its text, which the tests compare whole or cut down
 * with Block and LineAfter. The refusal tests call CheckSceneValues instead and look at the
 * error's file name and message. WriteScene does not run that check, so box texts which the check
 * refuses can still be followed into the output.
 */
#include "core/export/scene_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/export_identifiers.h"
#include "core/scene/camera_plan.h"
#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"
#include "core/text/output_file.h"
#include "support/expect_error.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

// Goes to both the head and the tail writer, so the #include line and the comment above the final
// object must name the same file.
constexpr const char* kGeometryInclude = "man.inc";

// The last line gets its line end too, so blocks built here can be joined with + and need no
// separator between them.
std::string Crlf(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// The address comes from the program's own constant, so changing it there does not break the
// expected text.
std::string HeaderLines() {
    return Crlf({"//This file has been created by Kestrin - Poser4 Object to POV/Moray Converter.", "//By Corvane"}) +
           "//email: " + kAuthorEmail + "\r\n";
}

// Finish and Commit must both come before the read, and the text is returned as a copy because the
// temporary directory goes away with this function. The identifier is set by hand, which is why
// the tail reads object{man} whatever the naming rules do.
std::string WriteScene(const ExportSettings& settings, const LightTable& lights) {
    test::TempDir dir;
    const std::string path = dir.File("man.pov");
    OutputFile out(path);
    WriteSceneHead(out, ReadExportPlan(settings, "man.obj"), lights, kGeometryInclude);
    ExportIdentifiers names;
    names.object = "man";
    WriteSceneTail(out, settings, kGeometryInclude, names);
    out.Finish();
    out.Commit();
    return test::ReadFile(path);
}

// The lines from the first that equals `first` up to the next that equals `last`, both included.
std::string Block(const std::string& file, std::string_view first, std::string_view last) {
    std::string block;
    bool inside = false;
    std::size_t begin = 0;
    while (begin < file.size()) {
        const std::size_t end = file.find("\r\n", begin);
        // Text after the last CRLF is not looked at, so a line with a missing or bare line end
        // cannot close a block.
        if (end == std::string::npos) break;
        const std::string_view line(file.data() + begin, end - begin);
        begin = end + 2;
        if (!inside && line != first) continue;
        inside = true;
        block += line;
        block += "\r\n";
        // The size test stops a block from closing on its own first line: after one line the block
        // is exactly line.size() + 2 long. A call with the same text for first and last therefore
        // runs on to the second such line.
        if (line == last && block.size() > line.size() + 2) return block;
    }
    // A missing block comes back as readable text, so the comparison in the test fails and prints
    // which block was sought.
    return "(no block from " + std::string(first) + " to " + std::string(last) + ")";
}

// The text after `prefix` on the one line that starts with it.
std::string LineAfter(const std::string& file, std::string_view prefix) {
    // The line end in front of the prefix ties the match to the start of a line. The very first
    // line of the file has none before it and cannot be found this way.
    const std::size_t at = file.find("\r\n" + std::string(prefix));
    if (at == std::string::npos) return "(no line)";
    const std::size_t begin = at + 2 + prefix.size();
    return file.substr(begin, file.find("\r\n", begin) - begin);
}

// What a default ExportSettings gives, including the separator line with one blank in front. The
// three rotate lines turn about z, y and x in that order, from the Rotation, Elevation and Roll
// boxes; the 45 is the default Elevation.
const std::string kDefaultCamera =
    Crlf({" ", "camera {", "        location <1,0,0>", "        look_at <-1,0,0>", "        angle 15.13",
          "        translate <1,1,1>", "        rotate <0,0,0>", "        rotate <0,45,0>", "        rotate <0,0,0>",
          "        scale 1", "        }"});

TEST(SceneWriterTest, NothingCheckedAndNoLightsGivesHeaderIncludesCameraAndTail) {
    // The whole file is compared, so a stray line from an option that is off fails the test as
    // well.
    const std::string expected = HeaderLines() +
                                 Crlf({"#include \"man.inc\"", "#include \"colors.inc\"", "#include \"skies.inc\"",
                                       "#include \"textures.inc\""}) +
                                 kDefaultCamera +
                                 Crlf({" ", "//Assembled object that is contained in man.inc", "object{man}"});
    EXPECT_EQ(WriteScene(ExportSettings{}, LightTable{}), expected);
}

// The order matters to POV-Ray: the axis icon has to be declared before the last line can place it
// with object{ axiso }. In the icon a cylinder runs from 0 to 1 along each axis, and a cone of
// base radius 0.2 carries on from there to 1.5.
TEST(SceneWriterTest, EveryOptionAddsItsBlockInOrder) {
    ExportSettings settings;
    settings.MegaPovHeader = true;
    settings.AxisIcon = true;
    settings.Ground = true;
    settings.Sky = true;
    const std::string expected =
        HeaderLines() +
        Crlf({"//MegaPOV 0.7 or higher required for this file", " ", "#version unofficial MegaPov 0.7;",
              "#include \"man.inc\"", "#include \"colors.inc\"", "#include \"skies.inc\"", "#include \"textures.inc\"",
              "//define the XYZ axis icon for display", "#declare axiso=union{",
              "cylinder{ <0,0,0> <1,0,0>*1 0.1 texture {pigment { color red 1 green 0 blue 0 } } }",
              "cylinder{ <0,0,0> <0,1,0>*1 0.1 texture {pigment { color red 0 green 1 blue 0 } } }",
              "cylinder{ <0,0,0> <0,0,1>*1 0.1 texture {pigment { color red 0 green 0 blue 1 } } }",
              "cone{ <1,0,0> 1*0.2 <1.5,0,0> 0 texture {pigment { color red 1 green 0 blue 0 } } }",
              "cone{ <0,1,0> 1*0.2 <0,1.5,0> 0 texture {pigment { color red 0 green 1 blue 0 } } }",
              "cone{ <0,0,1> 1*0.2 <0,0,1.5> 0 texture {pigment { color red 0 green 0 blue 1 } } }", "}"}) +
        kDefaultCamera +
        Crlf({" ", "//Floor", "plane{", "      <0,1,0>,0", "      texture{ pigment{color rgb <1,1,1> }} ", "     }",
              " ", "//A clouded sky", "sky_sphere { S_Cloud2 }", " ", "//Assembled object that is contained in man.inc",
              "object{man}", "object{ axiso }"});
    EXPECT_EQ(WriteScene(settings, LightTable{}), expected);
}

// Position and angle boxes land in the scene character for character, so "1,5" and an empty box
// give translate <1,5,,-2e1>. The scale box is read as a number instead: "250%" yields 250, and
// 250 / 100 is written as 2.5. CheckSceneValues would refuse such position boxes, but it is not
// called here.
TEST(SceneWriterTest, OrthographicCameraHasNoAngleAndBoxesAreCopiedAsTyped) {
    ExportSettings settings;
    settings.Camera.OrthographicCamera = true;
    settings.Camera.Aperture = "abc";  // unused while orthographic
    settings.Camera.PositionX = "1,5";
    settings.Camera.PositionY = "";
    settings.Camera.PositionZ = "-2e1";
    settings.Camera.Rotation = "ten";
    settings.Camera.Elevation = " 30 ";
    settings.Camera.Roll = "0.0";
    settings.Camera.Scale = "250%";
    const std::string expected =
        Crlf({" ", "camera {", "        orthographic", "        location <1,0,0>", "        look_at <-1,0,0>",
              "        translate <1,5,,-2e1>", "        rotate <0,0,ten>", "        rotate <0, 30 ,0>",
              "        rotate <0.0,0,0>", "        scale 2.5", "        }"});
    // The block can start at the first line holding a single blank because the MegaPOV header,
    // which has such a line too, is off.
    EXPECT_EQ(Block(WriteScene(settings, LightTable{}), " ", "        }"), expected);
}

// Runs from the typed text to the written angle, which is rounded to two decimals and held between
// 0.01 and 179.99. The number at the front of the text counts, so "50mm" acts as 50, and the sign
// is dropped, so "-100" acts as 100. 1e-50 is too small for a 32-bit float and is expected to act
// as 0, which means the default of 100, while 0.001 is a usable number and meets the upper limit.
TEST(SceneWriterTest, CameraAngleFromApertureBox) {
    struct Case {
        const char* aperture;
        const char* angle;
    };
    // clang-format off
    const Case cases[] = {
        {"100", "15.13"}, {"50", "33.78"}, {"35", "49.34"}, {"-100", "15.13"},
        {"10", "172.74"},
        // No number, or one with no angle: the default aperture.
        {"", "15.13"}, {"0", "15.13"}, {"-0", "15.13"}, {"abc", "15.13"}, {"1e-50", "15.13"},
        {"50mm", "33.78"}, {" 35", "49.34"},
        // POV-Ray refuses angles from 180 on and below 0.
        {"9", "179.99"}, {"0.001", "179.99"}, {"436", "0.01"}, {"1000", "0.01"}, {"1e39", "0.01"},
    };
    // clang-format on
    for (const Case& c : cases) {
        ExportSettings settings;
        settings.Camera.Aperture = c.aperture;
        EXPECT_EQ(LineAfter(WriteScene(settings, LightTable{}), "        angle "), c.angle) << '"' << c.aperture << '"';
    }
}

TEST(SceneWriterTest, ApertureToAngleIsEvenInTheApertureAndUnroundedWithinTheRange) {
    EXPECT_EQ(ApertureToAngle(-50), ApertureToAngle(50));
    EXPECT_NEAR(ApertureToAngle(100), 15.1322989, 1e-6);
    EXPECT_EQ(ApertureToAngle(0), ApertureToAngle(100));
    EXPECT_EQ(ApertureToAngle(std::numeric_limits<float>::quiet_NaN()), ApertureToAngle(100));
    EXPECT_EQ(ApertureToAngle(std::numeric_limits<float>::infinity()), 0.01);
}

// Only text without a number falls back to 100 and so to a scale of 1. A typed 0 stays 0, and -25
// keeps its sign as -0.25, unlike the aperture, whose sign is dropped.
TEST(SceneWriterTest, CameraScaleIsTheBoxOverHundred) {
    struct Case {
        const char* box;
        const char* scale;
    };
    const Case cases[] = {{"100", "1"}, {"50", "0.5"}, {"1e3", "10"},   {"abc", "1"},
                          {"", "1"},    {"0", "0"},    {"-25", "-0.25"}};
    for (const Case& c : cases) {
        ExportSettings settings;
        settings.Camera.Scale = c.box;
        EXPECT_EQ(LineAfter(WriteScene(settings, LightTable{}), "        scale "), c.scale) << '"' << c.box << '"';
    }
}

// Type 0 is written with the parallel keyword and is aimed by its angles. The fields that such a
// light does not write are left at their defaults, except for the one set on purpose below.
LightRecord ParallelLight() {
    LightRecord light;
    light.Name = "Sun";
    light.LightType = 0;
    light.Rotation = 30;
    light.Elevation = 45;
    light.Roll = 0;
    // 128 / 255 is 0.50196, which the scene shows as 0.502 because colors are rounded to three
    // decimals.
    light.Color = {1, 128.0f / 255, 0};
    light.Intensity = 0.75;
    light.CastsShadow = 1;
    light.PositionX = 99;  // a parallel light has no position
    return light;
}

// Its numbers are picked to show rounding, and its Rotation to show that a spot light leaves the
// angles out.
LightRecord SpotLight() {
    LightRecord light;
    light.Name = "Lamp";
    light.LightType = 1;
    light.PositionX = 1.25;
    // Rounds to zero at seven decimals and must then lose its sign: the scene reads 0 and not -0.
    // The z value below is cut by the same rule to 2.1234568.
    light.PositionY = -0.00000004;
    light.PositionZ = 2.123456789;
    light.Rotation = 77;  // a spot light points along PointAt instead
    light.SpotRadius = 40;
    // 70.125 is exact in binary, so it is a true tie at two decimals. The expected 70.13 shows
    // that ties go away from zero; rounding to even would give 70.12.
    light.SpotFalloff = 70.125;
    light.PointAtX = 0;
    light.PointAtY = -0.7071068;
    light.PointAtZ = 0.7071068;
    light.Color = {0.2f, 0.4f, 0.6f};
    light.Intensity = 1;
    light.CastsShadow = 0;
    return light;
}

TEST(SceneWriterTest, LightsFollowTheCameraInTableOrder) {
    LightTable lights;
    LightRecord unusedEntry = ParallelLight();
    unusedEntry.Name = "Unused";
    lights.ReplaceAll(std::vector<LightRecord>{ParallelLight(), SpotLight(), unusedEntry});
    // The second, shorter list must fully take the place of the first. If the third record stayed
    // in use, a light named Unused would turn up in the scene.
    lights.ReplaceAll(std::vector<LightRecord>{ParallelLight(), SpotLight()});

    // The parallel light starts at <100,0,0>, looks towards the origin and is then turned, with
    // Rotation 30 and Elevation 45 written as -30 and -45. Its CastsShadow of 1 adds no line,
    // while the 0 of the spot light adds shadowless.
    const std::string expected = kDefaultCamera + Crlf({"//Sun",
                                                        "light_source {",
                                                        "              <100,0,0>",
                                                        "              color rgb <1,0.502,0>*0.75",
                                                        "              parallel",
                                                        "              point_at <-1,0,0>",
                                                        "              rotate <0,0,-30>",
                                                        "              rotate <0,-45,0>",
                                                        "              rotate <0,0,0>",
                                                        "        }",
                                                        "//Lamp",
                                                        "light_source {",
                                                        "              <0,0,0>",
                                                        "              color rgb <0.2,0.4,0.6>*1",
                                                        "              spotlight",
                                                        "              translate <1.25,0,2.1234568>",
                                                        "              radius 40",
                                                        "              falloff 70.13",
                                                        "              point_at <0,-0.7071068,0.7071068>",
                                                        "              shadowless",
                                                        "        }",
                                                        " ",
                                                        "//Assembled object that is contained in man.inc"});
    const std::string file = WriteScene(ExportSettings{}, lights);
    // Cuts off the header and includes, which other tests cover, and compares all the rest to the
    // end of the file. If the camera block is not there, substr throws and the test fails at this
    // point.
    EXPECT_EQ(file.substr(file.find(kDefaultCamera)), expected + "object{man}\r\n");
}

// Type 2 is neither of the two types used above and must take the spot light branch. With
// CastsShadow at 1 the shadowless line drops out, which is the one difference from the Lamp block
// of the table test.
TEST(SceneWriterTest, LightOfUnknownTypeIsWrittenAsSpotLight) {
    LightTable lights;
    LightRecord poserLight = SpotLight();
    poserLight.LightType = 2;
    poserLight.CastsShadow = 1;
    lights.ReplaceAll(std::vector<LightRecord>{poserLight});
    const std::string expected =
        Crlf({"//Lamp", "light_source {", "              <0,0,0>", "              color rgb <0.2,0.4,0.6>*1",
              "              spotlight", "              translate <1.25,0,2.1234568>", "              radius 40",
              "              falloff 70.13", "              point_at <0,-0.7071068,0.7071068>", "        }"});
    // The camera closes with the same line as a light, but the block begins at //Lamp, after the
    // camera, so the brace found is the light's.
    EXPECT_EQ(Block(WriteScene(ExportSettings{}, lights), "//Lamp", "        }"), expected);
}

TEST(SceneWriterTest, NonFiniteWrittenValueIsRefusedNamingTheField) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* field;
        LightRecord light;
    };
    std::vector<Case> cases;
    // Takes the light by value and changes that copy, so each case holds one bad field in an
    // otherwise valid light.
    auto with = [&](const char* field, LightRecord light, auto change) {
        change(light);
        cases.push_back({field, light});
    };
    with("Light Intensity", ParallelLight(), [&](LightRecord& l) { l.Intensity = inf; });
    with("Light Color green", ParallelLight(),
         [&](LightRecord& l) { l.Color[1] = std::numeric_limits<float>::infinity(); });
    with("Elevation", ParallelLight(), [&](LightRecord& l) { l.Elevation = nan; });
    with("Z Position", SpotLight(), [&](LightRecord& l) { l.PositionZ = -inf; });
    with("Spot Falloff", SpotLight(), [&](LightRecord& l) { l.SpotFalloff = nan; });
    with("point_at x", SpotLight(), [&](LightRecord& l) { l.PointAtX = inf; });
    for (const Case& c : cases) {
        LightTable lights;
        // The bad light goes second behind a valid one, so the expected "light 2" also proves that
        // lights are counted from 1.
        lights.ReplaceAll(std::vector<LightRecord>{SpotLight(), c.light});
        const KestrinError error =
            test::ExpectError(ErrorKind::Usage, [&] { CheckSceneValues(ExportSettings{}, lights, "out/man.pov"); });
        // The path is just a label for the message; these calls have no open output file.
        EXPECT_EQ(error.File(), "out/man.pov");
        EXPECT_NE(error.Message().find(c.field), std::string::npos) << error.what();
        EXPECT_NE(error.Message().find("light 2"), std::string::npos) << error.what();
    }

    ExportSettings hugeScale;
    // 1e999 is too large even for a double, so this covers a box whose text overflows while it is
    // being read.
    hugeScale.Camera.Scale = "1e999";
    EXPECT_THROW(CheckSceneValues(hugeScale, LightTable{}, "man.pov"), KestrinError);
}

// 1e300 is finite, but would be written as a 301-digit integer, which POV-Ray cannot parse (it
// reads a number of up to 255 characters); every value keeps to the 32-bit float range.
TEST(SceneWriterTest, ValuesBeyondTheFloatRangeAreRefusedNamingTheBoxOrField) {
    // The message is a piece to be found in the full text, so some cases give the whole wording
    // and others just the name of the box or field.
    struct Case {
        const char* what;
        std::function<void(ExportSettings&, LightRecord&)> change;
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {"a light position", [](ExportSettings&, LightRecord& l) { l.PositionX = 1e300; },
         "light 2 (Lamp): X Position is beyond the range of a 32-bit number"},
        {"an intensity", [](ExportSettings&, LightRecord& l) { l.Intensity = -3.5e38; }, "Intensity is beyond"},
        {"a spot radius", [](ExportSettings&, LightRecord& l) { l.SpotRadius = 1e39; }, "Spot radius is beyond"},
        {"the aperture", [](ExportSettings& s, LightRecord&) { s.Camera.Aperture = "1e39"; }, "Camera Aperture"},
        {"the camera scale", [](ExportSettings& s, LightRecord&) { s.Camera.Scale = "1e39"; }, "Camera Scale"},
        {"a camera position", [](ExportSettings& s, LightRecord&) { s.Camera.PositionZ = "1e260"; },
         "Camera Z Position 1e260 is beyond"},
        {"a camera angle", [](ExportSettings& s, LightRecord&) { s.Camera.Roll = "-1e39"; }, "Camera Roll"},
        {"a camera box with text after its number", [](ExportSettings& s, LightRecord&) { s.Camera.PositionY = "1>"; },
         "Camera Y Position \"1>\" is not a number"},
        {"an empty camera box", [](ExportSettings& s, LightRecord&) { s.Camera.Rotation = ""; },
         "Camera Rotation \"\" is not a number"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportSettings settings;
        LightRecord light = SpotLight();
        light.Name = "Lamp";
        // Settings and light are valid up to this change, so a refusal can come from the changed
        // value alone. Camera boxes need a stricter check than a leading number because they are
        // copied as typed: "1>" would close the vector early.
        c.change(settings, light);
        LightTable lights;
        lights.ReplaceAll(std::vector<LightRecord>{SpotLight(), light});
        const KestrinError error =
            test::ExpectError(ErrorKind::Usage, [&] { CheckSceneValues(settings, lights, "out/man.pov"); });
        EXPECT_NE(error.Message().find(c.message), std::string::npos) << error.what();
    }
    // What the scene may hold: the largest float, and a camera box as typed with blanks around it.
    ExportSettings largest;
    // Just inside the limit, as a 32-bit float ends near 3.4028e38; the refused intensity of
    // -3.5e38 lies just outside it. The negative position below tries the other end of the range.
    largest.Camera.PositionX = " 3.4e38 ";
    largest.Camera.Elevation = "-1.5E2";
    LightRecord light = SpotLight();
    light.PositionZ = -3.4e38;
    LightTable lights;
    lights.ReplaceAll(std::vector<LightRecord>{light});
    EXPECT_NO_THROW(CheckSceneValues(largest, lights, "man.pov"));
}

// Guards against refusing an export over a value that would not reach the file: the position of a
// parallel light, the roll of a spot light, and a record dropped from the table.
TEST(SceneWriterTest, FieldsALightDoesNotWriteAreNotChecked) {
    LightRecord parallel = ParallelLight();
    parallel.PositionX = std::numeric_limits<double>::quiet_NaN();
    LightRecord spot = SpotLight();
    spot.Roll = std::numeric_limits<double>::infinity();
    LightRecord unused = SpotLight();
    unused.Intensity = std::numeric_limits<double>::infinity();
    LightTable lights;
    lights.ReplaceAll(std::vector<LightRecord>{parallel, spot, unused});
    // Shrinks the table to two lights, so the infinite intensity of the third must no longer
    // count.
    lights.ReplaceAll(std::vector<LightRecord>{parallel, spot});
    EXPECT_NO_THROW(CheckSceneValues(ExportSettings{}, lights, "man.pov"));
}

}  // namespace
}  // namespace kestrin
