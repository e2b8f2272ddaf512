/*
 * Compares the POV-Ray material include made by WriteMaterialInclude with the expected text. Tests
 * mostly start from the records Skin or TexturedSkin, change the fields in question and pass them
 * through WriteMaterial, which wraps one record in a model, has WriteMaterials write and read back
 * a temporary file, and cuts off the header. LineStartingWith then picks out one line, so that a
 * test about the finish does not depend on the pigment. Default flags give the older output,
 * NewerOutput the one with further keys. Expected text has CR LF line ends, which Crlf puts into
 * the literals.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/export/export_identifiers.h"
#include "core/export/material_writer.h"
#include "core/text/output_file.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

using test::Crlf;

// Goes through a real file rather than a string, so the header, the line ends and the closing
// steps of OutputFile are part of what the tests compare.
std::string WriteMaterials(const SceneModel& model, const ExportFlags& flags = {}) {
    test::TempDir dir;
    const std::string path = dir.File("man_mat.inc");
    OutputFile out(path);
    WriteMaterialInclude(out, model, MakeExportIdentifiers(model, "man.obj"), flags);
    // Finish and Commit come before the file is read back, in this order, and the text is copied
    // out while dir still exists.
    out.Finish();
    out.Commit();
    return test::ReadFile(path);
}

// The block of one material alone, file header cut off.
std::string WriteMaterial(const MaterialRecord& material, const ExportFlags& flags = {}) {
    SceneModel model;
    model.MaterialList.push_back(material);
    const std::string file = WriteMaterials(model, flags);
    // The header holds no "#declare ", so the first match is the start of the material. When there
    // is none, the whole file is returned, and the failed comparison shows what was written
    // instead.
    const std::size_t start = file.find("#declare ");
    return start == std::string::npos ? file : file.substr(start);
}

// Crlf converts the literal lines alone; the address line is joined on afterwards and therefore
// brings its own CR LF.
const std::string kHeader = Crlf(
                                "//materials list\n"
                                "//This file has been created by Kestrin - Poser4 Object to POV/Moray Converter.\n"
                                "//By Corvane\n") +
                            "//email: " + kAuthorEmail + "\r\n";

// The base record of most tests. Filter and Blend are set although an untextured block shows
// neither; they begin to matter once a test adds a texture. The three equal specular channels make
// the written specular 0.5 easy to recognise.
MaterialRecord Skin() {
    MaterialRecord skin;
    skin.Name = "Skin";
    skin.Diffuse = {0.8f, 0.6f, 0.5f};
    skin.Ambient = {0, 0, 0};
    skin.Specular = {0.5f, 0.5f, 0.5f};
    skin.Roughness = 0.05f;
    skin.Transparency = 0;
    skin.Filter = 1;
    skin.Blend = 1;
    return skin;
}

// The type is stored apart from the file name and is the word written before the name, so
// "skin.jpg" with type "jpeg" gives jpeg "skin". The two maps have different names and types, so
// mixing them up would show.
MaterialRecord TexturedSkin() {
    MaterialRecord skin = Skin();
    skin.HasTexture = 1;
    skin.TextureFile = "skin.jpg";
    skin.TextureType = "jpeg";
    skin.HasBump = 1;
    skin.BumpFile = "bumps.png";
    skin.BumpType = "png";
    skin.BumpSize = 0.5f;
    return skin;
}

// The line of the block that begins with prefix (after the nine-blank indent), without its CR LF.
std::string LineStartingWith(const std::string& block, std::string_view prefix) {
    // This finds the first match anywhere in the block, not just at a line start, so the prefix
    // must be distinct. A textured block can have two pigment lines: "pigment" gives the colour
    // layer, "pigment {image" the image layer.
    const std::size_t start = block.find(prefix);
    // The marker is an ordinary return value, so a test can also expect a line to be absent, as
    // the "Ni, opaque" case does with "<no line interior>".
    if (start == std::string::npos) return "<no line " + std::string(prefix) + ">";
    return block.substr(start, block.find("\r\n", start) - start);
}

TEST(MaterialWriterTest, EmptyListGivesTheHeaderOnly) { EXPECT_EQ(WriteMaterials(SceneModel{}), kHeader); }

// With a texture and Blend set, the block has two layers: the plain colour below, the image on
// top. The bump map and the finish belong to the image layer, and the colour layer has a pigment
// alone.
TEST(MaterialWriterTest, TexturedSkinWithBumpMap) {
    EXPECT_EQ(WriteMaterial(TexturedSkin()),
              Crlf("#declare Skinmat= material{\n"
                   "texture {\n"
                   "         pigment {color rgb <0.8,0.6,0.5> transmit 0} \n"
                   "         }\n"
                   "texture {\n"
                   "         pigment {image_map{jpeg \"skin\" interpolate 2 transmit all 0 filter all 1} } \n"
                   "         normal{bump_map{png \"bumps\" bump_size  0.5000 interpolate 2 } }\n"
                   "         finish {specular 0.5 roughness 0.05 ambient rgb <0,0,0> reflection{0}}\n"
                   "         }\n"
                   "}\n"
                   " \n"));
}

TEST(MaterialWriterTest, PlainSkinAndTheFileAroundIt) {
    SceneModel model;
    model.MaterialList = {Skin(), Skin()};
    // A POV-Ray identifier cannot begin with a digit, so the name gets a leading underscore: "1st"
    // becomes _1stmat.
    model.MaterialList[1].Name = "1st";
    const std::string block = Crlf(
        "= material{\n"
        "texture {\n"
        "         pigment {color rgb <0.8,0.6,0.5> transmit 0} \n"
        "         finish {specular 0.5 roughness 0.05 ambient rgb <0,0,0> reflection{0}}\n"
        "         }\n"
        "}\n"
        " \n");
    // Blocks follow the header in list order, identifiers through the identifier rules.
    EXPECT_EQ(WriteMaterials(model), kHeader + "#declare Skinmat" + block + "#declare _1stmat" + block);
}

// Blending takes effect when Blend is set and the transparency is 0. It then adds the colour layer
// and writes Filter as "filter all"; in the other three combinations the layer is gone and the
// filter is 0.
TEST(MaterialWriterTest, BlendingRule) {
    struct Case {
        float transparency;
        std::uint8_t blend;
        bool colourLayer;
        std::string_view imageTail;
    };
    // clang-format off
    const Case cases[] = {
        {0.0f, 1, true, "transmit all 0 filter all 0.7} } "},
        {0.3f, 1, false, "transmit all 0.3 filter all 0} } "},  // transparent: as if not blended
        {0.0f, 0, false, "transmit all 0 filter all 0} } "},
        {0.3f, 0, false, "transmit all 0.3 filter all 0} } "},
    };
    // clang-format on
    for (const Case& c : cases) {
        MaterialRecord material = TexturedSkin();
        material.HasBump = 0;
        material.Transparency = c.transparency;
        material.Blend = c.blend;
        // A value other than the 1 from Skin, so that the expected 0.7 can only come from this
        // field.
        material.Filter = 0.7f;
        const std::string block = WriteMaterial(material);
        SCOPED_TRACE(block);
        EXPECT_EQ(block.find("pigment {color rgb") != std::string::npos, c.colourLayer);
        const std::string image = LineStartingWith(block, "pigment {image_map{");
        EXPECT_EQ(image.substr(image.find("transmit all")), c.imageTail);
        if (c.colourLayer) {
            EXPECT_EQ(LineStartingWith(block, "pigment {color"), "pigment {color rgb <0.8,0.6,0.5> transmit 0} ");
        }
    }
    // Without a texture the colour layer stays, whatever the transparency.
    MaterialRecord clear = Skin();
    // Blend is still 1 here. With an image this transparency would drop the colour layer, but here
    // that layer is the material's whole pigment, so it takes the transparency as its transmit
    // value.
    clear.Transparency = 0.3f;
    EXPECT_EQ(LineStartingWith(WriteMaterial(clear), "pigment"), "pigment {color rgb <0.8,0.6,0.5> transmit 0.3} ");
}

// The width of seven is a minimum: 0.5 is padded to " 0.5000", while 150 takes eight characters
// and is not cut. Rounding comes before padding, so 99.99999 becomes 100.0000, and a negative size
// that rounds to zero loses its sign.
TEST(MaterialWriterTest, BumpSizeHasFourDecimalsInSevenCharacters) {
    struct Case {
        float size;
        std::string_view text;
    };
    // clang-format off
    const Case cases[] = {
        {0.5f, " 0.5000"},   {1.0f, " 1.0000"},    {10.0f, "10.0000"},     {12.25f, "12.2500"},
        {150.0f, "150.0000"}, {0.0f, " 0.0000"},   {0.12345f, " 0.1235"},  {-0.5f, "-0.5000"},
        {-12.5f, "-12.5000"}, {99.99999f, "100.0000"}, {0.00004f, " 0.0000"}, {-0.00001f, " 0.0000"},
        {1234.5678f, "1234.5677"},  // the float's own value, 1234.5677490234375
        {1e10f, "10000000000.0000"},
    };
    // clang-format on
    for (const Case& c : cases) {
        MaterialRecord material = TexturedSkin();
        material.BumpSize = c.size;
        EXPECT_EQ(LineStartingWith(WriteMaterial(material), "normal{"),
                  "normal{bump_map{png \"bumps\" bump_size " + std::string(c.text) + " interpolate 2 } }")
            << "size " << c.size;
    }
}

// The folder goes first, up to the last backslash or colon, then the extension from the last dot
// on. In "C:\a.b\tex" the folder's dot therefore does no harm, but "v1.2/skin" has no folder to
// remove and is cut at its dot to "v1".
TEST(MaterialWriterTest, MapsAreNamedByBaseName) {
    struct Case {
        std::string_view file;
        std::string_view baseName;
    };
    // clang-format off
    const Case cases[] = {
        {"skin.jpg", "skin"},
        {"C:\\maps\\skin.old.jpg", "skin.old"},
        {"C:\\a.b\\tex.final.png", "tex.final"},
        {"C:\\a.b\\tex", "tex"},
        {"D:skin.png", "skin"},
        {"maps/skin.jpg", "maps/skin"},  // "/" is no folder separator in these names
        {"v1.2/skin", "v1"},
        {"skin", "skin"},
    };
    // clang-format on
    for (const Case& c : cases) {
        MaterialRecord material = TexturedSkin();
        // Both maps get the same name to show that they share one rule. The types stay jpeg and
        // png whatever the extension, since they come from the record.
        material.TextureFile = c.file;
        material.BumpFile = c.file;
        const std::string block = WriteMaterial(material);
        const std::string quoted = "\"" + std::string(c.baseName) + "\"";
        EXPECT_EQ(LineStartingWith(block, "pigment {image"),
                  "pigment {image_map{jpeg " + quoted + " interpolate 2 transmit all 0 filter all 1} } ")
            << c.file;
        EXPECT_EQ(LineStartingWith(block, "normal{"),
                  "normal{bump_map{png " + quoted + " bump_size  0.5000 interpolate 2 } }")
            << c.file;
    }
}

TEST(MaterialWriterTest, MapWithoutBaseNameIsWrittenAsNoMap) {
    // Each name leaves nothing once folder and extension are removed; ".jpg", for instance, is all
    // extension.
    for (std::string_view file : {"", "C:\\maps\\", ".jpg", "C:\\maps\\.jpg", "D:"}) {
        MaterialRecord textureOnly = Skin();
        textureOnly.HasTexture = 1;
        textureOnly.TextureFile = file;
        textureOnly.TextureType = "jpeg";
        // The whole block is compared, so a set HasTexture must leave no trace: no empty image_map
        // and no second layer.
        EXPECT_EQ(WriteMaterial(textureOnly), WriteMaterial(Skin())) << "texture file: " << file;

        MaterialRecord bumpOnly = Skin();
        bumpOnly.HasBump = 1;
        bumpOnly.BumpFile = file;
        bumpOnly.BumpType = "png";
        EXPECT_EQ(WriteMaterial(bumpOnly), WriteMaterial(Skin())) << "bump file: " << file;
    }
    // A texture without base name beside a good bump map keeps the bump map on the colour layer.
    MaterialRecord bumpKept = TexturedSkin();
    // With the image layer gone, the colour layer is the one left to carry the normal.
    bumpKept.TextureFile = "C:\\maps\\";
    const std::string block = WriteMaterial(bumpKept);
    EXPECT_EQ(block.find("image_map"), std::string::npos);
    EXPECT_NE(block.find("normal{bump_map{png \"bumps\""), std::string::npos);
}

// A quote inside the name would end the string early. Such a name is written with backslashes
// before its quotes and inside concat(...), so the first file reads concat("my \"best\" skin");
// names without quotes keep the plain form seen in the other tests.
TEST(MaterialWriterTest, QuoteInBaseNameIsEscaped) {
    MaterialRecord material = TexturedSkin();
    material.TextureFile = "C:\\maps\\my \"best\" skin.jpg";
    material.BumpFile = "say\"cheese\".png";
    const std::string block = WriteMaterial(material);
    EXPECT_NE(block.find("image_map{jpeg concat(\"my \\\"best\\\" skin\") interpolate"), std::string::npos) << block;
    EXPECT_NE(block.find("bump_map{png concat(\"say\\\"cheese\\\"\") bump_size"), std::string::npos) << block;
}

// Specular is one number, the mean of the three channels: (0.2 + 0.5 + 0.8) / 3 = 0.5, and (1, 0,
// 0) gives 0.333333. Ambient keeps its three channels. Metallic adds its word inside reflection
// even when the amount is 0.
TEST(MaterialWriterTest, FinishLine) {
    struct Case {
        Rgb specular;
        float roughness;
        Rgb ambient;
        float reflection;
        std::uint8_t metallic;
        std::string_view line;
    };
    // clang-format off
    const Case cases[] = {
        {{0.2f, 0.5f, 0.8f}, 0.05f, {0, 0, 0}, 0, 0,
         "finish {specular 0.5 roughness 0.05 ambient rgb <0,0,0> reflection{0}}"},
        {{0.5f, 0.5f, 0.5f}, 0.1f, {1.0f, 0.333333343f, 0.5f}, 0, 1,
         "finish {specular 0.5 roughness 0.1 ambient rgb <1,0.333333,0.5> reflection{0 metallic}}"},
        {{1, 0, 0}, 0.0005f, {0, 0, 0}, 0.25f, 0,
         "finish {specular 0.333333 roughness 0.0005 ambient rgb <0,0,0> reflection{0.25}}"},
        {{1, 1, 1}, 0.05f, {0.1f, 0.2f, 0.3f}, 1, 1,
         "finish {specular 1 roughness 0.05 ambient rgb <0.1,0.2,0.3> reflection{1 metallic}}"},
    };
    // clang-format on
    for (const Case& c : cases) {
        MaterialRecord material = Skin();
        material.Specular = c.specular;
        material.Roughness = c.roughness;
        material.Ambient = c.ambient;
        material.Reflection = c.reflection;
        material.Metallic = c.metallic;
        EXPECT_EQ(LineStartingWith(WriteMaterial(material), "finish"), c.line);
    }
}

ExportFlags NewerOutput() {
    ExportFlags flags;
    flags.FullMaterials = true;
    return flags;
}

// What the newer output makes of the MTL's further keys, one line of the block each; the older
// output writes the material as if the keys were not there.
TEST(MaterialWriterTest, FurtherKeysInTheNewerOutputOnly) {
    // The emission is divided by the diffuse colour, as POV-Ray multiplies it by the pigment: 1 /
    // 0.5 = 2. On black that is impossible, so the emission becomes the pigment, with emission 1
    // and diffuse 0. The Pr rows fit 1 / (2 / Pr^4 - 2): 0.5 gives 1 / 30 = 0.033333, and 1, where
    // the divisor is 0, gives 1. Clearcoat's phong_size 30 is the same divisor. The Tf row fits
    // transmit 0.6 * 0.5 = 0.3, from the smallest channel, and filter 0.6 * (0.8333 - 0.5) = 0.2,
    // from the mean above it.
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*set)(MaterialRecord&);
        std::string_view prefix;  // of the line compared
        std::string_view line;
    };
    // clang-format off
    const Case cases[] = {
        {"Ke over the diffuse colour", [](MaterialRecord& m) { m.Diffuse = {0.5f, 1, 1}; m.Emission = {1, 0.5f, 0}; },
         "finish", "finish {specular 0.5 roughness 0.05 ambient rgb <0,0,0> emission rgb <2,0.5,0> reflection{0}}"},
        {"Ke on black", [](MaterialRecord& m) { m.Diffuse = {0, 0, 0}; m.Emission = {0, 1, 0}; },
         "pigment", "pigment {color rgb <0,1,0> transmit 0} "},
        {"Ke on black, its finish", [](MaterialRecord& m) { m.Diffuse = {0, 0, 0}; m.Emission = {0, 1, 0}; },
         "finish", "finish {specular 0.5 roughness 0.05 ambient rgb <0,0,0> emission 1 diffuse 0 reflection{0}}"},
        {"illum 1", [](MaterialRecord& m) { m.Illumination = 1; },
         "finish", "finish {specular 0 roughness 0.05 ambient rgb <0,0,0> reflection{0}}"},
        {"illum 2", [](MaterialRecord& m) { m.Illumination = 2; },
         "finish", "finish {specular 0.5 roughness 0.05 ambient rgb <0,0,0> reflection{0}}"},
        {"Pr", [](MaterialRecord& m) { m.PbrRoughness = 0.5f; },
         "finish", "finish {specular 0.5 roughness 0.033333 ambient rgb <0,0,0> reflection{0}}"},
        {"Pr 1", [](MaterialRecord& m) { m.PbrRoughness = 1; },
         "finish", "finish {specular 0.5 roughness 1 ambient rgb <0,0,0> reflection{0}}"},
        {"Pm", [](MaterialRecord& m) { m.PbrMetallic = 1; m.PbrRoughness = 0.2f; },
         "finish", "finish {specular 0.5 roughness 0.000801 ambient rgb <0,0,0> diffuse 0 metallic 1 reflection{0.8 metallic}}"},
        {"Pc and Pcr", [](MaterialRecord& m) { m.Clearcoat = 0.5f; m.ClearcoatRoughness = 0.5f; },
         "finish", "finish {specular 0.5 roughness 0.05 ambient rgb <0,0,0> phong 0.5 phong_size 30 reflection{0}}"},
        {"refl", [](MaterialRecord& m) { m.Mirrored = 1; m.Specular = {0.8f, 0.8f, 0.8f}; },
         "finish", "finish {specular 0.8 roughness 0.05 ambient rgb <0,0,0> reflection{0.8}}"},
        {"Tf", [](MaterialRecord& m) { m.Transparency = 0.6f; m.TransmissionFilter = {0.5f, 1, 1}; },
         "pigment", "pigment {color rgb <0.8,0.6,0.5> filter 0.2 transmit 0.3} "},
        {"Ni", [](MaterialRecord& m) { m.Transparency = 0.5f; m.Ior = 1.5f; },
         "interior", "interior { ior 1.5 }"},
        {"Ni, opaque", [](MaterialRecord& m) { m.Ior = 1.5f; },
         "interior", "<no line interior>"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MaterialRecord material = Skin();
        c.set(material);
        EXPECT_EQ(LineStartingWith(WriteMaterial(material, NewerOutput()), c.prefix), c.line);
        // Diffuse, specular and transparency are written by the older output too, so they are
        // carried over; whatever else a case sets must then make no difference. A new case that
        // changes another field the older output writes needs that field copied here as well.
        MaterialRecord older = Skin();
        older.Diffuse = material.Diffuse;
        older.Specular = material.Specular;
        older.Transparency = material.Transparency;
        EXPECT_EQ(WriteMaterial(material), WriteMaterial(older));
    }
}

// -s and -o place the image in texture coordinates, -clamp shows it once: in either output, since
// reading them mends names that held them.
TEST(MaterialWriterTest, MapPlacementFollowsTheOptions) {
    // The image is moved the opposite way to the texture coordinates. Its scale is 1 / 2 and 1 /
    // 4, and its shift is minus the offset times that scale: -0.5 * 0.5 = -0.25 and -0.5 * 0.25 =
    // -0.125. The bump map has options of its own: no scale clause at scale 1, no "once", and a
    // size of 0.5 * 2 = 1.0000.
    MaterialRecord material = TexturedSkin();
    material.TextureOptions.ScaleU = 2;
    material.TextureOptions.ScaleV = 4;
    material.TextureOptions.OffsetU = 0.5f;
    material.TextureOptions.OffsetV = 0.5f;
    material.TextureOptions.Clamp = 1;
    material.BumpOptions.OffsetU = 0.25f;
    material.BumpOptions.Gain = 2;
    for (const ExportFlags& flags : {ExportFlags{}, NewerOutput()}) {
        const std::string block = WriteMaterial(material, flags);
        EXPECT_EQ(LineStartingWith(block, "pigment {image_map"),
                  "pigment {image_map{jpeg \"skin\" once interpolate 2 transmit all 0 filter all 1} "
                  "scale <0.5,0.25,1> translate <-0.25,-0.125,0> } ");
        EXPECT_EQ(LineStartingWith(block, "normal"),
                  "normal{bump_map{png \"bumps\" bump_size  1.0000 interpolate 2 } translate <-0.25,0,0> }");
    }
    // Times the gain of 2 this would be 6e38, above the largest float of about 3.4e38, and "inf"
    // is no number in a scene file.
    material.BumpSize = 3e38f;  // a gain beyond the float range: the size alone
    EXPECT_EQ(LineStartingWith(WriteMaterial(material), "normal").find("inf"), std::string::npos);
    EXPECT_NE(LineStartingWith(WriteMaterial(material), "normal").find("bump_size 3"), std::string::npos);
    // The inverse, 1e39, does not fit a float. The whole placement is then left out, the offsets
    // included, while "once" stays because it does not depend on the scale.
    material.TextureOptions.ScaleU = 1e-39f;  // no picture at such a scale: the image lies as it is
    EXPECT_EQ(LineStartingWith(WriteMaterial(material), "pigment {image_map"),
              "pigment {image_map{jpeg \"skin\" once interpolate 2 transmit all 0 filter all 1} } ");
}

}  // namespace
}  // namespace kestrin
