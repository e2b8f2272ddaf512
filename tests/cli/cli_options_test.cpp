/*
 * Feeds argument lists to ParseCommandLine and checks either the options it fills in or the error
 * text it returns, where an empty error means the line was accepted. Two tables hold most of the
 * cases: one of refused lines with a part of the message, one of accepted lines with a check on
 * the result. Scale, camera and light values stay text in the parsed options. ApplyLightValue puts
 * such a text into a light record, and ApplyMaterialOptions carries the parsed material options
 * over to a model's materials; both are tested here on records built in memory.
 */
#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include <functional>

#include "cli/cli_values.h"

namespace kestrin::cli {
namespace {

// The list starts with the first real argument; there is no program name in front.
ParseResult Parse(std::vector<std::string> arguments) { return ParseCommandLine(arguments); }

// One long line mixes the ways to give a value: as the next argument (--scale 2,1,0.5), joined by
// an equals sign (--translate=0,-1,3) and after a short option (-j 4). Flags stand between them,
// so an option that took one argument too many or too few would upset those behind it.
TEST(CliOptionsTest, ReadsEveryKindOfOption) {
    const ParseResult parsed = Parse({"-o",
                                      "out",
                                      "--scale",
                                      "2,1,0.5",
                                      "--translate=0,-1,3",
                                      "--flat",
                                      "--bbox",
                                      "--axis",
                                      "--ground",
                                      "--sky",
                                      "--aperture",
                                      "50",
                                      "--elevation",
                                      "30",
                                      "--orthographic",
                                      "--light",
                                      "spot,x=3,intensity=0.5",
                                      "--light",
                                      "parallel",
                                      "-j",
                                      "4",
                                      "--force",
                                      "--render",
                                      "64x48",
                                      "--mesh2",
                                      "--pov37",
                                      "--compute-normals",
                                      "--copy-textures",
                                      "--texture-path",
                                      "/lib/one",
                                      "--texture-path=lib two",
                                      "a.obj",
                                      "b.obj"});
    // Stops the test here when the line is refused, since the checks below index into lists that
    // would then perhaps be empty.
    ASSERT_EQ(parsed.error, "");
    const CliOptions& options = parsed.options;
    EXPECT_EQ(options.outputDir, "out");
    // The triple is split at its commas and each part kept as written: "2,1,0.5" gives "2" for X
    // and "0.5" for Z, as text and not as numbers.
    EXPECT_EQ(options.settings.ScaleX, "2");
    EXPECT_EQ(options.settings.ScaleZ, "0.5");
    // The minus sign belongs to the middle value of 0,-1,3 and is not taken for the start of an
    // option.
    EXPECT_EQ(options.settings.TranslateY, "-1");
    // --flat works by switching off a setting, so here the flag given leads to false.
    EXPECT_FALSE(options.settings.SmoothTriangles);
    EXPECT_TRUE(options.settings.UdoBoundingBoxOnly);
    EXPECT_TRUE(options.settings.AxisIcon && options.settings.Ground && options.settings.Sky);
    EXPECT_TRUE(options.settings.Mesh2 && options.settings.Pov37Header && options.settings.ComputeNormals);
    EXPECT_TRUE(options.settings.CopyTextures);
    // Repeatable, in the order given.
    EXPECT_EQ(options.settings.TextureFolders, (std::vector<std::string>{"/lib/one", "lib two"}));
    // --pov37 was given, and the two headers exclude each other, so this one has to stay off.
    EXPECT_FALSE(options.settings.MegaPovHeader);
    // Holds an entry for each camera value given, here --aperture and --elevation in that order.
    // --orthographic takes no value and has a field of its own.
    ASSERT_EQ(options.cameraTexts.size(), 2u);
    EXPECT_EQ(options.cameraTexts[0].second, "50");
    EXPECT_TRUE(options.orthographic);
    ASSERT_EQ(options.lights.size(), 2u);
    // The light's kind is stored as a number: spot is 1 and parallel is 0, in the order the
    // --light options came.
    EXPECT_EQ(options.lights[0].type, 1);
    EXPECT_EQ(options.lights[1].type, 0);
    EXPECT_EQ(options.jobs, 4);
    EXPECT_TRUE(options.force);
    EXPECT_TRUE(options.render);
    // 64x48 is width first, then height.
    EXPECT_EQ(options.renderWidth, 64);
    EXPECT_EQ(options.renderHeight, 48);
    EXPECT_EQ(options.models, (std::vector<std::string>{"a.obj", "b.obj"}));
}

// The argument after --render may be a size or already the model. "model.obj" is left to be the
// model and the width falls back to 320, whereas a bare number such as "10" is refused as a bad
// size in the table of errors below.
TEST(CliOptionsTest, RenderSizeIsOptional) {
    const ParseResult parsed = Parse({"--render", "model.obj"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_FALSE(parsed.options.settings.CopyTextures);
    EXPECT_TRUE(parsed.options.render);
    EXPECT_EQ(parsed.options.renderWidth, 320);
    EXPECT_EQ(parsed.options.models, std::vector<std::string>{"model.obj"});
}

// Every form the parser refuses, with the option the message must name.
TEST(CliOptionsTest, UsageErrorsSayWhatIsWrong) {
    // Each row is one command line with a single thing wrong and a part of the message it must
    // bring. Close pairs show where a rule begins: -qv is two known short options run together, so
    // the message spells them apart, while -qx holds an unknown one and is told as such. Likewise
    // 1e39 is a fine decimal but above the largest 32-bit float, about 3.4e38, so it is told as
    // out of range and not as "not a number".
    const struct {
        std::vector<std::string> arguments;
        // Need not be the whole message, only a part that occurs in it. Some rows give just the
        // piece that matters, such as the value quoted back.
        const char* message;
        // clang-format off
    } cases[] = {
        {{}, "no model given"},
        {{"--frobnicate", "m.obj"}, "unknown option --frobnicate"},
        {{"-qv", "m.obj"}, "short options are not bundled: give -qv as -q -v"},
        {{"-Vo", "out", "m.obj"}, "short options are not bundled: give -Vo as -V -o"},
        {{"-qx", "m.obj"}, "unknown option -qx"},
        {{"-q", "-v", "m.obj"}, "exclude each other"},
        {{"--pov37", "--megapov", "m.obj"}, "--megapov and --pov37 exclude each other"},
        {{"--pov", "x.pov", "a.obj", "b.obj"}, "one model only"},
        // flags take no value, whatever it says
        {{"--force=no", "m.obj"}, "--force takes no value, not \"no\""},
        {{"--force=yes", "m.obj"}, "--force takes no value"},
        {{"--flat=", "m.obj"}, "--flat takes no value"},
        {{"--mesh2=1", "m.obj"}, "--mesh2 takes no value"},
        {{"--help=me"}, "--help takes no value"},
        // values
        {{"m.obj", "-o"}, "-o needs a value"},
        {{"--pov=", "m.obj"}, "--pov needs a value, not \"\""},
        {{"--log", "--force", "m.obj"}, "--log needs a value, not \"--force\""},
        {{"--texture-path", "--force", "m.obj"}, "--texture-path needs a value, not \"--force\""},
        {{"m.obj", "--texture-path"}, "--texture-path needs a value"},
        {{"-o", "a", "--output-dir", "b", "m.obj"}, "--output-dir is given twice"},
        {{"--camera-x", "1", "--camera-x", "2", "m.obj"}, "--camera-x is given twice"},
        {{"--render", "--render=64x48", "m.obj"}, "--render is given twice"},
        {{"--preview", "--preview", "m.obj"}, "--preview is given twice"},
        // numbers: whole, plain, within the 32-bit float range
        {{"--scale", "1,2", "m.obj"}, "--scale needs three values"},
        {{"--scale", "1,1,l", "m.obj"}, "--scale needs three values X,Y,Z, not \"1,1,l\": \"l\" is not a number"},
        {{"--scale", "1,1,1,", "m.obj"}, "--scale needs three values"},
        {{"--translate", "1,,1", "m.obj"}, "--translate needs three values X,Y,Z, not \"1,,1\": no number given"},
        {{"--translate", "0,0,2x", "m.obj"}, "\"2x\" is not a number"},
        {{"--scale", "1e39,1,1", "m.obj"}, "--scale needs three values X,Y,Z, not \"1e39,1,1\": 1e39 is beyond"},
        {{"--scale", " 1,1,1", "m.obj"}, "\" 1\" is not a number"},
        {{"--scale", "inf,1,1", "m.obj"}, "\"inf\" is not a number"},
        {{"--camera-scale", "1e400", "m.obj"}, "--camera-scale: 1e400 is beyond the range of a 32-bit number"},
        {{"--camera-x", "1e300", "m.obj"}, "--camera-x: 1e300 is beyond"},
        {{"--aperture", "50mm", "m.obj"}, "--aperture: \"50mm\" is not a number"},
        {{"--roll=abc", "m.obj"}, "--roll: \"abc\" is not a number"},
        {{"-j", "0", "m.obj"}, "-j needs a number above 0"},
        {{"-j", "4x", "m.obj"}, "-j needs a number above 0, not \"4x\""},
        {{"-j0", "m.obj"}, "-j needs a number above 0"},
        {{"--jobs=-2", "m.obj"}, "--jobs needs a number above 0"},
        // lights
        {{"--light", "sun", "m.obj"}, "--light takes spot or parallel"},
        {{"--light", "spot,colour=1", "m.obj"}, "--light has no key \"colour\""},
        {{"--light", "spot,x", "m.obj"}, "--light expects key=value"},
        {{"--light", "spot,", "m.obj"}, "--light expects key=value, not \"\""},
        {{"--light", "spot,x=1e300", "m.obj"}, "--light x=1e300: 1e300 is beyond the range of a 32-bit number"},
        {{"--light", "spot,r=1e39", "m.obj"}, "--light r=1e39: 1e39 is beyond"},
        {{"--light", "spot,falloff=12abc", "m.obj"}, "--light falloff=12abc: \"12abc\" is not a number"},
        {{"--light", "spot,x=", "m.obj"}, "--light x=: no number given"},
        {{"--light", "spot,shadow=maybe", "m.obj"}, "--light shadow=maybe: give yes or no"},
        {{"--light", "spot,shadow=2", "m.obj"}, "--light shadow=2: give yes or no"},
        {{"--light", "spot,x=1,x=2", "m.obj"}, "--light gives x twice"},
        // materials
        {{"--material", "skin", "m.obj"}, "--material skin sets nothing"},
        {{"--material", ",diffuse=1/1/1", "m.obj"}, "--material needs a material name (or *) first"},
        {{"--material", "skin,colour=1", "m.obj"}, "--material has no key \"colour\" (keys: diffuse"},
        {{"--material", "skin,diffuse", "m.obj"}, "--material expects key=value, not \"diffuse\""},
        {{"--material", "skin,diffuse=1/1", "m.obj"}, "--material diffuse=1/1: \"1/1\" is not a colour R/G/B"},
        {{"--material", "skin,ambient=1/x/1", "m.obj"}, "--material ambient=1/x/1: \"1/x/1\" is not a colour R/G/B: \"x\""},
        {{"--material", "skin,diffuse=1/1/2", "m.obj"}, "2 is not between 0 and 1"},
        {{"--material", "*,transparency=1.5", "m.obj"}, "--material transparency=1.5: 1.5 is not between 0 and 1"},
        {{"--material", "*,roughness=-0.1", "m.obj"}, "--material roughness=-0.1: -0.1 is not between 0 and 1"},
        {{"--material", "*,highlight=", "m.obj"}, "--material highlight=: no number given"},
        {{"--material", "*,reflection=0.5x", "m.obj"}, "\"0.5x\" is not a number"},
        {{"--material", "*,bump-size=1e39", "m.obj"}, "--material bump-size=1e39: 1e39 is beyond"},
        {{"--material", "*,metallic=maybe", "m.obj"}, "--material metallic=maybe: give yes or no"},
        {{"--material", "*,texture=" + std::string(101, 'x'), "m.obj"}, "longer than 100 characters"},
        {{"--material", "*,filter=1,filter=0", "m.obj"}, "--material gives filter twice"},
        {{"--material", "*,filter=1,", "m.obj"}, "--material expects key=value, not \"\""},
        // the Moray file
        {{"--no-udo=yes", "m.obj"}, "--no-udo takes no value"},
        {{"--no-udo", "--udo", "m.udo", "m.obj"}, "--udo and --no-udo exclude each other"},
        // the render size
        {{"--render", "10", "m.obj"}, "--render takes a size WxH above 0x0 such as 640x480, not \"10\""},
        {{"--render", "0x0", "m.obj"}, "not \"0x0\""},
        {{"--render", "64x", "m.obj"}, "not \"64x\""},
        {{"--render=", "m.obj"}, "--render takes a size"},
        {{"--render=big", "m.obj"}, "not \"big\""},
        {{"--render=64x48x2", "m.obj"}, "not \"64x48x2\""},
        {{"--render=99999999999x48", "m.obj"}, "--render takes a size"},
        {{"--preview", "10", "m.obj"}, "--preview takes a size WxH above 0x0 such as 640x480, not \"10\""},
        {{"--preview=0x5", "m.obj"}, "--preview takes a size"},
    };
    // clang-format on
    for (const auto& row : cases) {
        const ParseResult parsed = ParseCommandLine(row.arguments);
        // A line that is wrongly accepted fails here too: its error is empty, and none of the
        // messages can be found in an empty text.
        EXPECT_NE(parsed.error.find(row.message), std::string::npos)
            << "expected \"" << row.message << "\", got \"" << parsed.error << "\"";
    }
}

// The counterpart of the table of errors: spellings close to refused ones that have to pass. A
// flag may be repeated although an option with a value may not, 64X48 is read like 64x48, and
// m.obj and ./m.obj count as one model, which is why --pov, meant for one model only, goes with
// m.obj named twice.
TEST(CliOptionsTest, AcceptedSpellings) {
    const struct {
        std::vector<std::string> arguments;
        // Looks only at the options its row is about. Some checks take the first element of a list
        // without asking for its size, so they may run only on a line that was accepted.
        std::function<bool(const CliOptions&)> check;
        // Names the row in the failure text, as a lambda cannot be printed.
        const char* what;
        // clang-format off
    } cases[] = {
        {{"--light", "spot,shadow=yes", "m.obj"}, [](const CliOptions& o) { return o.lights[0].values[0].second == "yes"; },
         "shadow=yes is kept for the light"},
        {{"-j4", "m.obj"}, [](const CliOptions& o) { return o.jobs == 4; }, "-j4"},
        {{"--jobs=3", "m.obj"}, [](const CliOptions& o) { return o.jobs == 3; }, "--jobs=3"},
        {{"--render=640x480", "m.obj"}, [](const CliOptions& o) { return o.renderWidth == 640 && o.renderHeight == 480; },
         "--render=WxH"},
        {{"--render", "64X48", "m.obj"}, [](const CliOptions& o) { return o.renderWidth == 64 && o.renderHeight == 48; },
         "--render WxH"},
        {{"--preview", "64x48", "--render", "m.obj"},
         [](const CliOptions& o) { return o.preview && o.previewWidth == 64 && o.previewHeight == 48 && o.render &&
                                          o.renderWidth == 320; },
         "--preview WxH beside --render"},
        {{"--preview", "m.obj"},
         [](const CliOptions& o) { return o.preview && !o.render && o.previewWidth == 320 && o.models.size() == 1; },
         "--preview at its default size"},
        {{"--camera-x", "-1.5e3", "--scale", "-1,0.5,2E2", "m.obj"},
         [](const CliOptions& o) { return o.cameraTexts[0].second == "-1.5e3" && o.settings.ScaleZ == "2E2"; },
         "plain decimals with sign and exponent"},
        {{"--camera-x", "3.4e38", "m.obj"}, [](const CliOptions& o) { return o.cameraTexts.size() == 1; },
         "the largest float"},
        {{"--light", "spot", "--light", "parallel", "m.obj"}, [](const CliOptions& o) { return o.lights.size() == 2; },
         "--light repeats"},
        {{"--force", "--force", "m.obj"}, [](const CliOptions& o) { return o.force; }, "a flag twice"},
        {{"m.obj", "./m.obj", "m.obj"}, [](const CliOptions& o) { return o.models == std::vector<std::string>{"m.obj"}; },
         "the same model named twice"},
        {{"--pov", "x.pov", "m.obj", "m.obj"}, [](const CliOptions& o) { return o.models.size() == 1; },
         "names for a model named twice"},
        {{"--version"}, [](const CliOptions& o) { return o.version; }, "--version without a model"},
        {{"-V"}, [](const CliOptions& o) { return o.version; }, "-V without a model"},
    };
    // clang-format on
    for (const auto& row : cases) {
        const ParseResult parsed = ParseCommandLine(row.arguments);
        // Ends the whole test at the first refused row, because calling its check could read from
        // an empty list.
        ASSERT_EQ(parsed.error, "") << row.what;
        EXPECT_TRUE(row.check(parsed.options)) << row.what;
    }
}

// Without the "--" in front, an argument that begins with a dash would be read as an option. The
// separator itself does not end up among the models.
TEST(CliOptionsTest, ModelNamesMayLookLikeOptionsAfterTheSeparator) {
    const ParseResult parsed = Parse({"--", "-odd.obj"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.models, std::vector<std::string>{"-odd.obj"});
}

// ApplyLightValue changes the record it is given and returns an empty text when it took the value,
// or the reason when it did not. The same record goes through all the calls, so later steps build
// on what earlier ones left.
TEST(CliOptionsTest, LightKeysSetTheirFields) {
    LightRecord light;
    // Set to 0 first so that shadow=yes has something to change, whatever a new record starts
    // with.
    light.CastsShadow = 0;
    EXPECT_EQ(ApplyLightValue(light, "x", "3"), "");
    EXPECT_EQ(ApplyLightValue(light, "g", "0.5"), "");
    EXPECT_EQ(ApplyLightValue(light, "falloff", "12"), "");
    EXPECT_EQ(ApplyLightValue(light, "shadow", "yes"), "");
    EXPECT_EQ(light.PositionX, 3);
    // The keys r, g and b address one colour array, and g is its second element. 0.5 has an exact
    // float form, so comparing for equality is sound.
    EXPECT_EQ(light.Color[1], 0.5f);
    EXPECT_EQ(light.SpotFalloff, 12);
    EXPECT_EQ(light.CastsShadow, 1) << "yes never means no";
    // The light comes in with its shadow on, so "no" has to switch it off; the other three words
    // must be accepted and leave it off. The loop after this one does the same the other way
    // round.
    for (const char* no : {"no", "0", "false", "off"}) {
        EXPECT_EQ(ApplyLightValue(light, "shadow", no), "");
        EXPECT_EQ(light.CastsShadow, 0) << no;
    }
    for (const char* yes : {"1", "true", "on"}) {
        EXPECT_EQ(ApplyLightValue(light, "shadow", yes), "");
        EXPECT_EQ(light.CastsShadow, 1) << yes;
    }
    // A copy of the whole record, so that the comparison below covers every field that equality
    // looks at and not only the ones named in the refused calls.
    const LightRecord before = light;
    EXPECT_NE(ApplyLightValue(light, "colour", "1"), "");
    // "12abc" begins with a usable number. The value has to be read to its end before anything is
    // stored, or x would change from 3 to 12 although the call reports an error.
    EXPECT_NE(ApplyLightValue(light, "x", "12abc"), "");
    EXPECT_EQ(light, before) << "a refused value changes nothing";
}

// Every key reaches the field the Materials page shows, for the material named (by either name)
// or for all, in the order the options were given.
TEST(CliOptionsTest, MaterialOptionsSetTheMaterialsTheyName) {
    // The order matters: "*" sets transparency 0.25 and metallic on all three materials, then the
    // options for single materials go on top. The last one names a material the model lacks, which
    // is no parse error, since the parser does not know the model yet.
    const ParseResult parsed =
        Parse({"--material", "*,transparency=0.25,metallic=yes", "--material",
               "skin,diffuse=0.8/0.6/0.5,ambient=0.1/0.2/0.3,highlight=0.4,roughness=0.02,reflection=0.3,filter=0.5,"
               "blend=no,texture=skin.jpg,bump=skin_b.TIF,bump-size=2,transparency-map=skin_a.png",
               "--material", "my skin.001,texture=,transparency=0", "--material",
               "hair,bump=,transparency-map=", "--material", "nose,filter=0", "m.obj"});
    ASSERT_EQ(parsed.error, "");
    SceneModel model;
    model.MaterialList.resize(3);
    model.MaterialList[0].Name = "skin";
    // This material has two names. The option uses the source name, "my skin.001", with a blank
    // and a dot where the other one has underscores.
    model.MaterialList[1].Name = "my_skin_001";
    model.MaterialList[1].SourceName = "my skin.001";
    // Gives the material a texture to begin with, so that the empty "texture=" has something to
    // take away. The bump and mask of the third material serve the same end.
    model.MaterialList[1].HasTexture = 1;
    model.MaterialList[1].TextureFile = "old.png";
    model.MaterialList[2].Name = "hair";
    model.MaterialList[2].HasBump = 1;
    model.MaterialList[2].BumpFile = "hair_b.png";
    model.MaterialList[2].HasMask = 1;
    model.MaterialList[2].MaskFile = "hair_a.png";
    // Taken after the setup and before the options are applied. The expected state of hair is
    // built from it at the end.
    const MaterialRecord untouched = model.MaterialList[2];

    // The result holds one message for an option that found no material, with the option repeated
    // as it was given. The other options are applied all the same.
    const std::vector<std::string> unmatched = ApplyMaterialOptions(parsed.options.materials, model);
    EXPECT_EQ(unmatched, std::vector<std::string>{"--material nose,filter=0: the model has no material nose"});

    const MaterialRecord& skin = model.MaterialList[0];
    EXPECT_EQ(skin.Diffuse, (Rgb{0.8f, 0.6f, 0.5f}));
    EXPECT_EQ(skin.Ambient, (Rgb{0.1f, 0.2f, 0.3f}));
    // highlight takes a single number and spreads it over the three channels: 0.4 becomes 0.4,
    // 0.4, 0.4.
    EXPECT_EQ(skin.Specular, (Rgb{0.4f, 0.4f, 0.4f}));
    EXPECT_EQ(skin.Roughness, 0.02f);
    EXPECT_EQ(skin.Reflection, 0.3f);
    EXPECT_EQ(skin.Filter, 0.5f);
    EXPECT_EQ(skin.Blend, 0);
    // The skin option says nothing of metallic or transparency, so both still hold what "*" set
    // before it.
    EXPECT_EQ(skin.Metallic, 1);
    EXPECT_EQ(skin.Transparency, 0.25f);
    // Naming a file also turns the texture on; no separate key is needed.
    EXPECT_EQ(skin.HasTexture, 1);
    EXPECT_EQ(skin.TextureFile, "skin.jpg");
    // The type follows from the file's extension but is not a copy of it: .jpg gives "jpeg".
    EXPECT_EQ(skin.TextureType, "jpeg");
    EXPECT_EQ(skin.HasBump, 1);
    EXPECT_EQ(skin.BumpFile, "skin_b.TIF");
    // The extension is matched without regard to case, so .TIF gives "tiff", while the file name
    // keeps its capitals.
    EXPECT_EQ(skin.BumpType, "tiff");
    EXPECT_EQ(skin.BumpSize, 2.0f);
    // The key transparency-map fills the Mask fields, not Transparency, which is a number of its
    // own.
    EXPECT_EQ(skin.HasMask, 1);
    EXPECT_EQ(skin.MaskFile, "skin_a.png");
    EXPECT_EQ(skin.MaskType, "png");

    const MaterialRecord& named = model.MaterialList[1];  // by the name the file wrote
    // An empty value is how a texture is removed: the flag goes to 0 and the file name is emptied
    // with it.
    EXPECT_EQ(named.HasTexture, 0);
    EXPECT_EQ(named.TextureFile, "");
    // "*" had set 0.25 and the option for this material came after it with 0. Applied in the other
    // order, 0.25 would be left.
    EXPECT_EQ(named.Transparency, 0.0f) << "the later option wins";
    EXPECT_EQ(named.Metallic, 1);

    // Starts from the saved copy and changes only what "*" and the hair option should have
    // changed. Comparing whole records then also catches a field that was altered by mistake.
    MaterialRecord hair = untouched;
    hair.Transparency = 0.25f;
    hair.Metallic = 1;
    hair.HasBump = 0;
    hair.BumpFile = "";
    hair.HasMask = 0;
    hair.MaskFile = "";
    hair.BumpType = "";
    EXPECT_EQ(model.MaterialList[2], hair);
}

}  // namespace
}  // namespace kestrin::cli
