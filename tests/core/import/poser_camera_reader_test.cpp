/*
 * Checks how the camera of a Poser scene is read into a PoserCamera, and how that camera is then
 * turned into the text boxes of CameraSettings. Most tests build a small scene from strings, write
 * it into a temporary folder and import it by path, so the reader works on real files. A second
 * fixture starts from a stored full scene and rewrites its line ends and its selected camera
 * before the import. ApplyPoserCamera is tried on hand-filled cameras as well as on imported ones,
 * so a fault in parsing can be told from one in axis mapping or rounding.
 */
#include "core/import/poser_camera_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text/kestrin_error.h"
#include "support/expect_error.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

using Values = std::array<double, kCameraChannelCount>;

// GoogleTest builds a new fixture object for each test, so tests do not see each other's scene
// files.
class PoserCameraTest : public ::testing::Test {
protected:
    // Each call writes the same file name, so a new scene replaces the one before it. Import a
    // scene, or read it back, before calling this again.
    std::string Scene(std::string_view text) {
        const std::string path = dir_.File("scene.pz3");
        test::WriteFile(path, text);
        return path;
    }

    test::TempDir dir_;
};

// The body must end with its own line end, because the closing brace follows it directly: a body
// of "k 0 9" alone would give the line "k 0 9}".
std::string CameraBlock(std::string_view name, std::string_view body) {
    return "camera " + std::string(name) + "\n{\n" + std::string(body) + "}\n";
}

// The key sits two braces deep, as in a full scene, and both are closed here, so the result can be
// a body for CameraBlock or be joined to other channels.
std::string Focal(int value) { return "focal Focal\n{\nkeys\n{\nk 0 " + std::to_string(value) + "\n}\n}\n"; }

// Every camera of a scene with its own focal length, so the value read shows which block was taken.
std::string SevenCameras() {
    // The front camera has its keyword in capitals and its name in small letters, so it is found
    // only if both are matched without regard to case. LEFT_CAMERA has a block of its own, yet its
    // 80 is expected nowhere: selecting it must give the main camera's 10.
    return CameraBlock("MAIN_CAMERA", Focal(10)) + CameraBlock("TOP_CAMERA", Focal(20)) + "CAMERA front_camera\n{\n" +
           Focal(30) + "}\n" + CameraBlock("SIDE_CAMERA", Focal(40)) + CameraBlock("RIGHT_CAMERA", Focal(50)) +
           CameraBlock("BOTTOM_CAMERA", Focal(60)) + CameraBlock("BACK_CAMERA", Focal(70)) +
           CameraBlock("LEFT_CAMERA", Focal(80));
}

// The last useCamera line decides, even when its name is not accepted: TOP_CAMERA followed by
// LEFT_CAMERA gives the main camera, not the top one. Names must match whole, so TOP_CAMERA2 also
// ends at the main camera.
TEST_F(PoserCameraTest, UseCameraLineSelectsTheCamera) {
    struct Case {
        std::string_view useLines;  // put after the cameras, where the document block stands
        // The name in its fixed capital spelling, not as typed in the scene: Front_Camera is
        // reported as FRONT_CAMERA.
        std::string_view name;
        bool orthographic;
        double focal;
    };
    // clang-format off
    const Case cases[] = {
        {"useCamera TOP_CAMERA\n", "TOP_CAMERA", true, 20},
        {"\tuseCamera\tTOP_CAMERA\n", "TOP_CAMERA", true, 20},
        {"useCamera Front_Camera\n", "FRONT_CAMERA", true, 30},
        {"USECAMERA   side_camera  \r\n", "SIDE_CAMERA", true, 40},
        {"useCamera RIGHT_CAMERA\n", "RIGHT_CAMERA", true, 50},
        {"useCamera BOTTOM_CAMERA\n", "BOTTOM_CAMERA", true, 60},
        {"useCamera BACK_CAMERA\n", "BACK_CAMERA", true, 70},
        {"useCamera LEFT_CAMERA\n", "MAIN_CAMERA", false, 10},
        {"useCamera TOP_CAMERA2\n", "MAIN_CAMERA", false, 10},
        {"useCamera\n", "MAIN_CAMERA", false, 10},
        {"", "MAIN_CAMERA", false, 10},
        {"useCamera TOP_CAMERA\nuseCamera BACK_CAMERA\n", "BACK_CAMERA", true, 70},
        {"useCamera TOP_CAMERA\nuseCamera LEFT_CAMERA\n", "MAIN_CAMERA", false, 10},
        {"useCameraX TOP_CAMERA\n", "MAIN_CAMERA", false, 10},
        {"\"useCamera\",\"Top_Camera \"\n", "TOP_CAMERA", true, 20},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.useLines);
        // The selection stands after all the blocks here, so the right block cannot be known until
        // the file has been read to its end.
        const PoserCamera camera = ImportPoserCamera(Scene(SevenCameras() + std::string(c.useLines)));
        EXPECT_EQ(camera.CameraName, c.name);
        EXPECT_EQ(camera.OrthographicCamera, c.orthographic);
        EXPECT_TRUE(camera.HasBlock);
        EXPECT_EQ(camera.Value(CameraChannel::Focal), c.focal);
    }
}

// A channel keyword makes that channel current, and the first usable key line after it fills it
// for good. "k 0" has too few words and is passed over, so "k 1 4" gives 4; "k 0 abc" is usable
// and stores 0, so "k 1 5" comes too late. An unknown keyword such as hither leaves the current
// channel as it was.
TEST_F(PoserCameraTest, EachChannelTakesItsFirstKey) {
    struct Case {
        std::string_view name;
        std::string_view body;  // lines of the main camera's block
        // Channels left out of the braces are 0, so {38} stands for a focal length of 38 and seven
        // zeros.
        Values expected;
    };
    // clang-format off
    const Case cases[] = {
        {"all eight channels",
         "focal F\nk 0 38\ntranslateX\nk 0 1\ntranslateY\nk 0 2\ntranslateZ\nk 0 3\n"
         "rotateX\nk 0 4\nrotateY\nk 0 5\nrotateZ\nk 0 6\nscale\nk 0 0.75\n",
         {38, 1, 2, 3, 4, 5, 6, 0.75}},
        {"a later frame does not replace frame 0", "focal F\nk 0 38\nk 30 50\n", {38}},
        {"a key before any channel is ignored", "k 0 99\nfocal F\nk 0 5\n", {5}},
        {"keywords in any case", "FoCaL F\nK 0 7\nTRANSLATEx\nk 0 8\n", {7, 8}},
        {"an unknown channel's key counts for the channel before it", "focal F\nhither H\nk 0 0.1\n", {0.1}},
        {"... unless that channel has its value", "focal F\nk 0 1\nhither H\nk 0 0.1\n", {1}},
        {"a key line needs three words", "focal F\nk 0\nk 1 4\n", {4}},
        {"longest leading number", "focal F\nk 0 1.5x\nscale\nk 0 -2.5E1\n", {1.5, 0, 0, 0, 0, 0, 0, -25}},
        {"a key that is no number is taken as 0", "focal F\nk 0 abc\nk 1 5\n", {0}},
        {"missing channels are 0", "name Main Camera\nchannels\n{\n}\n", {}},
        {"comma-separated words", "focal,F\nk,0,42\n", {42}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PoserCamera camera = ImportPoserCamera(Scene(CameraBlock("MAIN_CAMERA", c.body)));
        // The whole array is compared, so a key stored in the wrong channel fails the case too.
        EXPECT_EQ(camera.CameraValues, c.expected);
    }
}

// In the merge case 38 and 1 come from the first block and scale 2 from the last; the 50 is too
// late and the top camera's 9 is not wanted. In the two brace cases focal is still without a value
// when the block closes, so a miscounted brace would let the following "k 0 9" fill it.
TEST_F(PoserCameraTest, OnlyTheLinesOfTheSelectedCamerasBlocksCount) {
    struct Case {
        std::string_view name;
        std::string text;
        Values expected;
    };
    // clang-format off
    const Case cases[] = {
        {"two blocks merge, the first one's values win",
         CameraBlock("MAIN_CAMERA", "focal F\nk 0 38\ntranslateX\nk 0 1\n") +
             CameraBlock("TOP_CAMERA", "scale\nk 0 9\n") +
             CameraBlock("MAIN_CAMERA", "focal F\nk 0 50\nscale\nk 0 2\n"),
         {38, 1, 0, 0, 0, 0, 0, 2}},
        {"channel lines outside any block", "focal F\nk 0 5\n" + CameraBlock("MAIN_CAMERA", "scale\nk 0 2\n"),
         {0, 0, 0, 0, 0, 0, 0, 2}},
        {"the block ends at its closing brace",
         CameraBlock("MAIN_CAMERA", "focal F\n{\n}\n") + "k 0 9\n", {}},
        {"nested braces", CameraBlock("MAIN_CAMERA", "channels\n{\nfocal F\n{\nkeys\n{\n}\n}\n}\n") +
                              "k 0 9\n",
         {}},
        {"a block never closed runs to the end of the file",
         "camera MAIN_CAMERA\n{\nchannels\n{\nfocal F\n{\nk 0 5\n", {5}},
        {"a camera line without a name opens no block", "camera\n{\nfocal F\nk 0 5\n}\n", {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImportPoserCamera(Scene(c.text)).CameraValues, c.expected);
    }
}

TEST_F(PoserCameraTest, CameraWithoutBlockLeavesTheSettingsAlone) {
    // Only the main camera has a block while the top camera is selected. The 38 must not be
    // borrowed: a selected camera without a block is reported as such.
    const PoserCamera camera =
        ImportPoserCamera(Scene(CameraBlock("MAIN_CAMERA", "focal F\nk 0 38\n") + "useCamera TOP_CAMERA\n"));
    EXPECT_FALSE(camera.HasBlock);
    EXPECT_EQ(camera.CameraValues, Values{});

    CameraSettings settings;
    settings.Aperture = "42";
    // A text that no conversion of a number could produce, so an overwritten box shows at once.
    settings.Rotation = "typed text";
    settings.CameraName = "MAIN_CAMERA";
    const CameraSettings before = settings;
    EXPECT_FALSE(ApplyPoserCamera(settings, camera));
    EXPECT_EQ(settings, before);
    EXPECT_EQ(kNoCameraMessage, "No camera in this file");
}

TEST_F(PoserCameraTest, EmptyFileHasNoCamera) {
    const PoserCamera camera = ImportPoserCamera(Scene(""));
    EXPECT_FALSE(camera.HasBlock);
    // The main camera is the default even when no line was read; HasBlock alone tells that nothing
    // was found.
    EXPECT_EQ(camera.CameraName, "MAIN_CAMERA");
}

// The limits differ by channel. -3.5e38 is just past the largest float, about 3.4028e38. A scale
// of 1e37 fits a float but becomes 1e39 as a percentage, so a check of the raw scale alone would
// let it through.
TEST_F(PoserCameraTest, NumberBeyondTheRangeIsRefusedWithFileAndLine) {
    struct Case {
        std::string_view name;
        std::string text;
        std::uint64_t line;
    };
    // clang-format off
    const Case cases[] = {
        {"a key value", "useCamera MAIN_CAMERA\ncamera MAIN_CAMERA\n{\nfocal F\nk 0 1e400\n}\n", 5},
        {"a negative one", "camera MAIN_CAMERA\n{\nrotateX\nk 0 -1e400\n}\n", 4},
        // The Scale box shows percent, which no double holds here.
        {"a scale whose percentage overflows", "camera MAIN_CAMERA\n{\nscale\nk 0 1e307\n}\n", 4},
        // The scene file holds 32-bit values: 1e260 would be written as a 261-digit integer.
        {"a translation of 1e260", "camera MAIN_CAMERA\n{\ntranslateX\nk 0 1e260\n}\n", 4},
        {"a focal length beyond the float range", "camera MAIN_CAMERA\n{\nfocal F\nk 0 -3.5e38\n}\n", 4},
        {"a scale whose percentage leaves the float range", "camera MAIN_CAMERA\n{\nscale\nk 0 1e37\n}\n", 4},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Scene(c.text);
        test::ExpectError(ErrorKind::Read, path, c.line, [&] { ImportPoserCamera(path); });
    }
    // The largest float is kept.
    EXPECT_EQ(
        ImportPoserCamera(Scene("camera MAIN_CAMERA\n{\ntranslateX\nk 0 3.4e38\n}\n")).Value(CameraChannel::TranslateX),
        3.4e38);
}

TEST_F(PoserCameraTest, ValuesThatAreNotReadAreNotChecked) {
    // Only frame 0 is used: an absurd later key or a value in another camera does not stop the import.
    const PoserCamera camera = ImportPoserCamera(Scene(CameraBlock("MAIN_CAMERA", "focal F\nk 0 38\nk 30 1e400\n") +
                                                       CameraBlock("TOP_CAMERA", "focal F\nk 0 1e400\n")));
    EXPECT_EQ(camera.Value(CameraChannel::Focal), 38);
}

TEST_F(PoserCameraTest, MissingFileIsAReadError) {
    // This form of ExpectError hands back the caught error, so the path can be checked although
    // there is no line to name.
    const KestrinError error = test::ExpectError(ErrorKind::Read, [&] { ImportPoserCamera(dir_.File("missing.pz3")); });
    EXPECT_EQ(error.File(), dir_.File("missing.pz3"));
}

// Translate z goes to the x box and translate x to the z box, while rotate x, y and z go negated
// to Rotation, Elevation and Roll. In the second case 12.00000004 becomes 12 at seven decimals,
// 17.125 becomes -17.13 because halves round away from zero, and 0.004 turns into a tiny negative
// angle that must show as 0, not -0.
TEST(ApplyPoserCameraTest, BoxesGetOurAxesAndPatterns) {
    struct Case {
        std::string_view name;
        Values values;  // focal, translate x y z, rotate x y z, scale
        CameraSettings expected;
    };
    // Takes the texts in the order of the boxes, not of the channels. All eight are strings, so
    // two swapped arguments would still compile.
    const auto boxes = [](std::string aperture, std::string scale, std::string x, std::string y, std::string z,
                          std::string rotation, std::string elevation, std::string roll) {
        CameraSettings s;
        s.Aperture = aperture;
        s.Scale = scale;
        s.PositionX = x;
        s.PositionY = y;
        s.PositionZ = z;
        s.Rotation = rotation;
        s.Elevation = elevation;
        s.Roll = roll;
        s.CameraName = "MAIN_CAMERA";
        return s;
    };
    // clang-format off
    const Case cases[] = {
        {"x and z exchanged, turns negated, scale in percent",
         {38, 1, 2, 3, 30, -45, 10, 1.5},
         boxes("38", "150", "3", "2", "1", "-30", "45", "-10")},
        {"two decimals for the angles and the scale, seven for the positions",
         {38.456, 0.123456789, -0.5, 12.00000004, 17.125, 0.004, -0.333, 1.23456},
         boxes("38.46", "123.46", "12", "-0.5", "0.1234568", "-17.13", "0", "0.33")},
        {"no channels: zero boxes, never -0", {}, boxes("0", "0", "0", "0", "0", "0", "0", "0")},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PoserCamera camera;
        camera.CameraValues = c.values;
        camera.CameraName = "MAIN_CAMERA";
        // Without this ApplyPoserCamera returns false and changes nothing, whatever the values
        // are.
        camera.HasBlock = true;
        CameraSettings settings;
        settings.OrthographicCamera = true;
        EXPECT_TRUE(ApplyPoserCamera(settings, camera));
        EXPECT_EQ(settings, c.expected);
    }
}

// A scene as Poser 4 saves it: declarations, then the cameras and lights in full, the document last.
class PoserCameraFixtureTest : public PoserCameraTest {
protected:
    // Returns the path of a converted copy; the stored scene itself is not changed.
    std::string Fixture(std::string_view lineEnd, std::string_view camera = "MAIN_CAMERA") {
        std::string text = test::ReadFile(test::TestDataPath("poser/studio_scene.pz3"));
        const std::string use = "useCamera MAIN_CAMERA";
        // Only the first such line is changed. The stored scene must contain it: otherwise find
        // gives npos and replace throws std::out_of_range.
        text.replace(text.find(use), use.size(), "useCamera " + std::string(camera));
        std::string converted;
        // Only LF is replaced and a CR would be kept, so the stored scene has to use plain LF for
        // the result to have exactly the line ends asked for.
        for (char ch : text) {
            if (ch == '\n') {
                converted += lineEnd;
            } else {
                converted += ch;
            }
        }
        return Scene(converted);
    }
};

TEST_F(PoserCameraFixtureTest, MainCameraFillsTheBoxes) {
    for (std::string_view lineEnd : {"\n", "\r\n", "\r"}) {
        // Printed with escapes, since bare line ends would be invisible in a failure message.
        SCOPED_TRACE(testing::PrintToString(std::string(lineEnd)));
        const PoserCamera camera = ImportPoserCamera(Fixture(lineEnd));
        EXPECT_EQ(camera.CameraName, "MAIN_CAMERA");
        EXPECT_FALSE(camera.OrthographicCamera);
        EXPECT_EQ(camera.CameraValues, (Values{38, 0.0625, 0.5201875, 2.3456789123, 30, -17.125, 2.5, 1.25}));

        CameraSettings settings;
        // The opposite of what the imported camera holds, so the comparison below also proves that
        // the flag is overwritten.
        settings.OrthographicCamera = true;
        ASSERT_TRUE(ApplyPoserCamera(settings, camera));
        CameraSettings expected;
        expected.Aperture = "38";
        expected.Scale = "125";
        expected.PositionX = "2.3456789";
        expected.PositionY = "0.5201875";
        expected.PositionZ = "0.0625";
        expected.Rotation = "-30";
        expected.Elevation = "17.13";
        expected.Roll = "-2.5";
        expected.OrthographicCamera = false;
        expected.CameraName = "MAIN_CAMERA";
        EXPECT_EQ(settings, expected);
    }
}

TEST_F(PoserCameraFixtureTest, TopCameraIsOrthographic) {
    const PoserCamera camera = ImportPoserCamera(Fixture("\r\n", "TOP_CAMERA"));
    EXPECT_EQ(camera.CameraName, "TOP_CAMERA");
    EXPECT_TRUE(camera.OrthographicCamera);
    // These differ from the main camera's values in all eight channels, so a value taken from the
    // wrong block cannot go unnoticed.
    EXPECT_EQ(camera.CameraValues, (Values{55, 0, 4, 0, -90, 0, 0, 0.5}));
}

// The byte 0x1A ends the text. The first half puts a selection after it, the second a camera
// block, so neither the search for the name nor the reading of the values may go past it.
TEST_F(PoserCameraFixtureTest, BothPassesStopAtCtrlZ) {
    const std::string afterEnd =
        "\x1A"
        "useCamera TOP_CAMERA\r\n";
    // The fixture's file is read back in full before Scene writes over it under the same name.
    EXPECT_EQ(ImportPoserCamera(Scene(test::ReadFile(Fixture("\r\n")) + afterEnd)).CameraName, "MAIN_CAMERA");

    // The literal is split because a hex escape takes in every hex digit that follows: joined, the
    // "ca" of camera would become part of the escape.
    const std::string blockAfterEnd =
        "\x1A"
        "camera RIGHT_CAMERA\r\n{\r\nfocal F\r\nk 0 99\r\n}\r\n";
    const PoserCamera right = ImportPoserCamera(Scene(test::ReadFile(Fixture("\r\n", "RIGHT_CAMERA")) + blockAfterEnd));
    EXPECT_EQ(right.CameraName, "RIGHT_CAMERA");
    EXPECT_FALSE(right.HasBlock);
}

TEST_F(PoserCameraFixtureTest, LinesCrossingChunkEdges) {
    const std::string path = Fixture("\r\n");
    // With chunks of one byte every CR is parted from its LF and every word and number is cut; the
    // larger sizes move the cuts elsewhere. The values must not depend on it.
    for (std::size_t chunk : {1, 2, 7, 650}) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(ImportPoserCamera(path, chunk).CameraValues,
                  (Values{38, 0.0625, 0.5201875, 2.3456789123, 30, -17.125, 2.5, 1.25}));
    }
}

TEST_F(PoserCameraTest, MillionLineFileCompletes) {
    std::string text = "camera MAIN_CAMERA\n\t{\n\tfocal Focal\n";
    // These lines are neither channels nor keys, so focal must still be current when its key comes
    // a million lines later.
    for (int i = 0; i < 1'000'000; ++i) text += "\t\tbend 1\n";
    text += "\t\tk 0 38\n\t}\nuseCamera MAIN_CAMERA\n";
    EXPECT_EQ(ImportPoserCamera(Scene(text)).Value(CameraChannel::Focal), 38);
}

TEST_F(PoserCameraTest, DeeplyNestedCameraBlocksAreReadOnce) {
    // Camera lines nested in the camera's own block: reading from each of them again would take
    // quadratic time.
    constexpr int kDepth = 1000;
    std::string text = "useCamera MAIN_CAMERA\n";
    for (int level = 0; level < kDepth; ++level) {
        text += "camera MAIN_CAMERA\n{\n";
        // Only the outermost block names a channel. Scale has to stay current through the 999
        // camera lines nested below it to receive the 2 at the bottom.
        if (level == 0) text += "scale Scale\n";
        // Makes about 200,000 lines in all; starting again at each of the 1000 camera lines would
        // mean reading some 100 million.
        for (int i = 0; i < 200; ++i) text += "hidden 0\n";
    }
    text += "k 0 2\n";
    for (int level = 0; level < kDepth; ++level) text += "}\n";
    text += "translateX xTran\nk 0 5\n";  // after the outermost block closed: not the camera's
    const PoserCamera camera = ImportPoserCamera(Scene(text));
    // The second value stays 0 only if all 1000 closing braces were counted before the translateX
    // lines.
    EXPECT_EQ(camera.CameraValues, (Values{0, 0, 0, 0, 0, 0, 0, 2}));
}

}  // namespace
}  // namespace kestrin
