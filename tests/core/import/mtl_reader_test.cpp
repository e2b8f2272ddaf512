// Materials from a library: one record per newmtl block, and how the library is found.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/import/mtl_reader.h"
#include "core/text/fields.h"
#include "core/text/kestrin_error.h"
#include "obj_test_helpers.h"
#include "support/expect_error.h"

namespace kestrin::test {
namespace {

// The materials of a library named by a one-line OBJ file.
std::vector<MaterialRecord> MaterialsOf(const std::string& mtl) {
    // The object owns the temporary folder and the model, and both end with this function. The
    // list is returned by value, so callers can keep it.
    LoadedObj loaded;
    LoadInline(loaded, "mtllib model.mtl\n", mtl);
    return loaded.model.MaterialList;
}

TEST(MtlReader, BlockSettingsAndDefaults) {
    // The single number after Ks fills red and leaves the other two at 0, so the expected value is
    // {0.7, 0, 0} and not a grey.
    const auto materials = MaterialsOf(
        "Kd 0 0 0\n"  // before the first block: belongs to nothing
        "newmtl skin\nKa 0.1 0.2 0.3\nKd  0.4   0.5 0.6\nKs 0.7\nKd 0.9 0.9 0.9\n"
        "newmtl plain\n");
    ASSERT_EQ(materials.size(), 2u);
    // Starting from the defaults and comparing the whole record also catches a setting that was
    // changed by mistake.
    MaterialRecord skin = DefaultMaterial("skin");
    skin.Ambient = {0.1f, 0.2f, 0.3f};
    skin.Diffuse = {0.9f, 0.9f, 0.9f};  // the later line wins
    skin.Specular = {0.7f, 0, 0};
    EXPECT_EQ(materials[0], skin);
    EXPECT_EQ(materials[1], DefaultMaterial("plain"));
    // DefaultMaterial supplies the expected value above, so a wrong default would go unnoticed
    // there. The literal numbers below pin the defaults themselves.
    const MaterialRecord& plain = materials[1];
    EXPECT_FLOAT_EQ(plain.Roughness, 0.05f);
    EXPECT_EQ(plain.Ambient, (Rgb{0, 0, 0}));
    EXPECT_EQ(plain.Diffuse, (Rgb{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(plain.Specular, (Rgb{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(plain.BumpSize, 0.5f);
    EXPECT_EQ(plain.Filter, 1.0f);
    EXPECT_EQ(plain.Blend, 1);
    EXPECT_EQ(plain.HasTexture, 0);
    EXPECT_EQ(plain.HasBump, 0);
    EXPECT_EQ(plain.Metallic, 0);
    EXPECT_TRUE(plain.TextureFile.empty());
}

TEST(MtlReader, SpecularExponentBecomesRoughness) {
    // The exponent maps to roughness on a straight line through (1, 0.1) and (100, 0.0005), a fall
    // of about 0.001005 per step. Ns 20 gives 0.1 - 19 * 0.001005 = 0.0809. The result is then
    // held to 0.0005..1: Ns -2000 would give about 2.11 and becomes 1. Ns 100.4 is still just
    // above zero before it is held and Ns 100.6 just below, so both sides are covered. A missing
    // number counts as 0.
    struct Case {
        const char* line;
        double roughness;
    };
    // clang-format off
    const Case cases[] = {
        {"Ns 1", 0.1},
        {"Ns 100", 0.0005},
        {"Ns 50.5", 0.05025},
        {"Ns 0", 0.1010050505},
        // Held to the Materials page's range: below it POV-Ray renders a white glare (a negative
        // roughness) or no highlight (0).
        {"Ns 100.4", 0.0005},
        {"Ns 100.6", 0.0005},
        {"Ns 1000", 0.0005},
        {"Ns -500", 0.603530303},
        {"Ns -2000", 1.0},
        {"Ns", 0.1010050505},
        {"NS  20", 0.0809040404},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto materials = MaterialsOf(std::string("newmtl a\n") + c.line + "\n");
        ASSERT_EQ(materials.size(), 1u);
        // The table holds doubles for readability; the cast brings them to the record's precision
        // before the tolerant comparison.
        EXPECT_FLOAT_EQ(materials[0].Roughness, static_cast<float>(c.roughness));
    }
}

TEST(MtlReader, TextureFileAndItsType) {
    struct Case {
        std::string line;
        std::string file;
        // The type is a keyword derived from the extension without regard to case: jpg becomes
        // jpeg and TIF becomes tiff. An unknown extension is kept, cut to 10 characters, and a
        // name without one gives an empty type.
        std::string type;
    };
    // The name is 104 characters long and 100 are kept, so the cut takes away exactly the
    // extension.
    const std::string longName = std::string(100, 'x') + ".png";
    // clang-format off
    const Case cases[] = {
        {"map_Kd skin.jpg", "skin.jpg", "jpeg"},
        {"MAP_KD  textures/My Skin.TIF  ", "textures/My Skin.TIF", "tiff"},
        {"map_kd\tC:\\figures\\hair.PNG", "C:\\figures\\hair.PNG", "png"},
        {"map_Kd .\\wal67ar_small.jpg", ".\\wal67ar_small.jpg", "jpeg"},
        {"map_Kd noextension", "noextension", ""},
        {"map_Kd " + longName, std::string(100, 'x'), ""},  // cut before the type is taken
        {"map_Kd a." + std::string(20, 'p'), "a." + std::string(20, 'p'), std::string(10, 'p')},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto materials = MaterialsOf("newmtl a\n" + c.line + "\n");
        ASSERT_EQ(materials.size(), 1u);
        EXPECT_EQ(materials[0].HasTexture, 1);
        EXPECT_EQ(materials[0].TextureFile, c.file);
        EXPECT_EQ(materials[0].TextureType, c.type);
    }
}

// Transparency, bump map and bump size fill the settings the Materials page shows.
TEST(MtlReader, TransparencyAndBumpLines) {
    struct Case {
        std::string lines;
        // d is opacity, so the record holds 1 - d: d 0.3 becomes 0.7. Tr is transparency itself,
        // but Tr 0 does not undo an earlier d 0.3, and a bare d leaves an earlier Tr 0.4 alone.
        float transparency;
        // The name begins where options end. In the row with -x.png, the word starts with a dash
        // but is no known option, so it is taken as the file; -o 0.5 before it stops after one
        // number because -bm follows.
        const char* bumpFile;  // nullptr: no bump map
        const char* bumpType;
        // -bm counts only together with a file name: the last row gives 0.3 but no picture, and
        // the size stays at its default of 0.5.
        float bumpSize;
    };
    // clang-format off
    const Case cases[] = {
        {"d 1", 0, nullptr, "", 0.5f},
        {"d 0.3", 0.7f, nullptr, "", 0.5f},
        {"d 0", 1, nullptr, "", 0.5f},
        {"d -halo 0.25", 0.75f, nullptr, "", 0.5f},
        {"d 1.5", 0, nullptr, "", 0.5f},  // beyond the range: held to it
        {"d", 0, nullptr, "", 0.5f},      // no number: no change, not wholly clear
        {"d -halo", 0, nullptr, "", 0.5f},
        {"Tr 0.4\nd", 0.4f, nullptr, "", 0.5f},
        {"Tr 0.7", 0.7f, nullptr, "", 0.5f},
        {"Tr 0", 0, nullptr, "", 0.5f},
        {"Tr 1", 0, nullptr, "", 0.5f},  // d's meaning: nothing is wholly invisible on purpose
        {"d 0.3\nTr 0", 0.7f, nullptr, "", 0.5f},
        {"Tr 0\nd 0.3", 0.7f, nullptr, "", 0.5f},
        {"bump skin_b.jpg", 0, "skin_b.jpg", "jpeg", 0.5f},
        {"map_Bump -bm 0.8 C:\\Poser\\Runtime\\textures\\My Bump.TIF", 0, "C:\\Poser\\Runtime\\textures\\My Bump.TIF",
         "tiff", 0.8f},
        {"BUMP -clamp on -o 0 0 -s 1 1 1 -bm 2 -mm 0 1 b.png", 0, "b.png", "png", 2},
        {"map_bump -o 0.5 -bm 0.1 -x.png", 0, "-x.png", "png", 0.1f},
        {"bump -bm 0.3", 0, nullptr, "", 0.5f},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        const auto materials = MaterialsOf("newmtl a\n" + c.lines + "\n");
        ASSERT_EQ(materials.size(), 1u);
        const MaterialRecord& material = materials[0];
        // 1 - 0.3 in float need not equal the nearest float to 0.7, hence the tolerant comparison.
        EXPECT_FLOAT_EQ(material.Transparency, c.transparency);
        EXPECT_EQ(material.HasBump, c.bumpFile ? 1 : 0);
        EXPECT_EQ(material.BumpFile, c.bumpFile ? c.bumpFile : "");
        EXPECT_EQ(material.BumpType, c.bumpType);
        EXPECT_FLOAT_EQ(material.BumpSize, c.bumpSize);
        // A bump map alone must not switch on the colour texture.
        EXPECT_EQ(material.HasTexture, 0);
    }
}

TEST(MtlReader, BadTransparencyOrBumpSizeNamesFileAndLine) {
    // A number that is absent is tolerated, as the bare d above shows, but one out of float range
    // or a word in the place of -bm's number stops the load.
    for (const char* line : {"d 1e39", "bump -bm x.png"}) {
        SCOPED_TRACE(line);
        const KestrinError error =
            test::ExpectError(ErrorKind::Read, [&] { MaterialsOf(std::string("newmtl a\nKd 1 1 1\n") + line + "\n"); });
        EXPECT_NE(error.File().find("model.mtl"), std::string::npos);
        EXPECT_EQ(error.Line(), 3u);
    }
}

// The warning lines of a load, without their prefix.
std::vector<std::string> WarningsOf(const LoadedObj& loaded) {
    std::vector<std::string> warnings;
    for (const LoggedLine& line : loaded.log.Lines()) {
        if (line.text.rfind(kWarningPrefix, 0) != 0) continue;
        // The colour is checked here so that each test using this helper also verifies it for the
        // warnings it collects.
        EXPECT_EQ(line.color, kInstructionRed) << line.text;
        warnings.push_back(line.text.substr(kWarningPrefix.size()));
    }
    return warnings;
}

// The texture's own alpha channel is what POV-Ray shows for a map_d naming the texture as a PNG or
// TGA: the texture then goes without the colour layer under it, which would hide what the alpha
// lets through. Any other map_d picture is a mask of its own.
TEST(MtlReader, TransparencyMapIsTheTexturesAlphaOrAMask) {
    struct Case {
        const char* lines;
        // 0 drops the colour layer under the texture, 1 keeps it. The second row puts map_d before
        // map_Kd, so the choice cannot be made until both lines of the block are known; it also
        // shows that the names are compared without regard to case.
        int blend;
        const char* mask;  // nullptr: none
    };
    // clang-format off
    const Case cases[] = {
        {"map_Kd hair.png\nmap_d hair.png", 0, nullptr},
        {"map_d -imfchan m C:\\Hair.TGA\nmap_Kd c:\\hair.tga", 0, nullptr},
        {"map_Kd hair.jpg\nmap_d hair.jpg", 1, nullptr},  // no alpha channel: warned
        {"map_d hair.png", 1, "hair.png"},                     // no texture
        {"map_Kd hair.png\nmap_d -imfchan m hair_a.png", 1, "hair_a.png"},
        {"map_Kd hair.png", 1, nullptr},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        LoadedObj loaded;
        // The second, empty block would show it if a mask or the blend setting leaked from the
        // first.
        LoadInline(loaded, "mtllib model.mtl\n", std::string("newmtl hair\n") + c.lines + "\nnewmtl skin\n");
        const MaterialRecord& hair = loaded.model.MaterialList.at(0);
        EXPECT_EQ(hair.Blend, c.blend);
        EXPECT_EQ(hair.HasMask, c.mask ? 1 : 0);
        EXPECT_EQ(hair.MaskFile, c.mask ? c.mask : "");
        EXPECT_EQ(hair.MaskType, c.mask ? ImageTypeKeyword(c.mask) : "");
        EXPECT_EQ(loaded.model.MaterialList.at(1), DefaultMaterial("skin")) << "the next block starts afresh";
        const std::vector<std::string> warnings = WarningsOf(loaded);
        // The .jpg row is the one that must warn, so the file extension in the lines serves as the
        // marker. A new row with a .jpg name would be expected to warn as well.
        if (std::string_view(c.lines).find(".jpg") == std::string_view::npos) {
            EXPECT_TRUE(warnings.empty());
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u);
        // The line reported is that of map_d: newmtl is 1, map_Kd is 2 and map_d is 3.
        EXPECT_NE(warnings[0].find("model.mtl line 3: material hair: map_d hair.jpg is not used: it names the "
                                   "texture itself"),
                  std::string::npos)
            << warnings[0];
    }
}

// Options may stand before and after the file name; the name is what is left, blanks and all.
TEST(MtlReader, MapOptionsAroundTheFileName) {
    struct Case {
        std::string line;
        // Options after the name count only if they run to the end of the line. In "tex.png -o 1
        // x" the x is left over, so the whole text stays the file name.
        std::string file;
        // Numbers that are not given keep their defaults: -s 3 sets ScaleU and leaves ScaleV. -s 0
        // 1 is ignored as a whole, so its record equals the plain one.
        MapOptions options;
        float bumpSize;
    };
    const MapOptions plain;
    // Shared by two rows that give the same options in a different order and on different sides of
    // the name, so both must lead to one result. The third number of -s or -o is accepted and has
    // no field here.
    MapOptions twice = plain;
    twice.ScaleU = 2;
    twice.ScaleV = 2;
    twice.OffsetU = 0.5f;
    twice.OffsetV = 0.25f;
    MapOptions wide = plain;
    wide.ScaleU = 3;
    MapOptions red = plain;
    red.Channel = 'r';
    MapOptions clamped = plain;
    clamped.Clamp = 1;
    MapOptions matte = plain;
    matte.Channel = 'm';
    // -mm gives a base and a gain, not a lower and an upper end: 0.2 0.8 is stored just as
    // written.
    matte.Base = 0.2f;
    matte.Gain = 0.8f;
    // clang-format off
    const Case cases[] = {
        {"map_Kd -s 1 1 1 fuze_uv.jpg", "fuze_uv.jpg", plain, 0.5f},
        {"map_Kd -s 2 2 1 -o 0.5 0.25 two.png", "two.png", twice, 0.5f},
        {"map_Kd My Wood.png -s 3", "My Wood.png", wide, 0.5f},
        {"map_Kd two.png -o 0.5 0.25 0 -s 2 2", "two.png", twice, 0.5f},
        {"map_bump -imfchan r bumpmap2.jpg -bm 1.5", "bumpmap2.jpg", red, 1.5f},
        {"map_Kd -clamp on a  b.png -blendu off", "a  b.png", clamped, 0.5f},
        {"map_Kd -CLAMP ON a.png", "a.png", clamped, 0.5f},
        {"map_Kd tex -o.png", "tex -o.png", plain, 0.5f},            // no option: part of the name
        {"map_Kd tex.png -o 1 x", "tex.png -o 1 x", plain, 0.5f},    // not options to the end
        {"map_Kd -clamp tex.png", "tex.png", plain, 0.5f},           // a switch without on or off
        {"map_Kd -type sphere -texres 512 -cc on -boost 2 t.png", "t.png", plain, 0.5f},
        {"map_d -imfchan m -mm 0.2 0.8 mask.png", "mask.png", matte, 0.5f},
        {"map_Kd -s 0 1 zero.png", "zero.png", plain, 0.5f},         // no picture at scale 0
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        LoadedObj loaded;
        LoadInline(loaded, "mtllib model.mtl\n", "newmtl a\n" + c.line + "\n");
        const MaterialRecord& material = loaded.model.MaterialList.at(0);
        // The start of the row decides which of the record's three maps is checked. The test is
        // case-sensitive, so a new row must write map_bump or map_d in lower case, or it is
        // compared with the texture.
        const bool bump = c.line.rfind("map_bump", 0) == 0;
        const bool mask = c.line.rfind("map_d", 0) == 0;
        EXPECT_EQ(bump ? material.BumpFile : mask ? material.MaskFile : material.TextureFile, c.file);
        EXPECT_EQ(bump ? material.BumpOptions : mask ? material.MaskOptions : material.TextureOptions, c.options);
        // Rows without -bm expect 0.5, the default, which shows that the other options leave the
        // bump size alone.
        EXPECT_FLOAT_EQ(material.BumpSize, c.bumpSize);
    }
}

// Each material names the options POV-Ray cannot follow once, and only those that would change
// the picture: the format's own defaults do not.
TEST(MtlReader, OptionsWithoutEffectAreNamedOncePerMaterial) {
    LoadedObj loaded;
    // Material a mixes options that are reported with ones that are not, such as -mm on map_d.
    // Material b uses values equal to the defaults, such as -blendu on and -boost 0, and channels
    // that can be followed, such as l for bump and m for map_d.
    LoadInline(loaded, "mtllib model.mtl\n",
               "newmtl a\nKd 1 1 1\nmap_Kd -cc on -blendu off -imfchan r t.png\nbump -texres 256 b.png\n"
               "map_d -imfchan z -mm 0 2 m.png\n"
               "newmtl b\nmap_Kd -blendu on -blendv on -cc off -boost 0 -t 0 0 0 t.png\nbump -imfchan l b.png\n"
               "map_d -imfchan m m.png\n");
    const std::vector<std::string> warnings = WarningsOf(loaded);
    // Material b must add nothing, so one warning remains for the whole library.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("model.mtl line 3: material a: map options without effect in POV-Ray: -cc on (map_Kd), "
                               "-blendu off (map_Kd), -imfchan r (map_Kd), -texres 256 (bump), -imfchan z (map_d)"),
              std::string::npos)
        << warnings[0];
}

TEST(MtlReader, FurtherKeysFillTheRecord) {
    const auto materials = MaterialsOf(
        "newmtl lamp\nKe 1 0.5 0\nNi 1.45\nTf 0.2 1 0.6\nillum 1\nrefl -type sphere -mm 0 1 sky.png\n"
        "Pr 0.4\nPm 1.5\nPc 0.3\nPcr 0.1\nmap_Ks -s 2 2 1 lamp shine.tga\n"
        "newmtl grey\nKe 0.25\nTf 0.5\nillum 11\nNi -1\nPr\n");
    // ASSERT guards the indexing of both records below.
    ASSERT_EQ(materials.size(), 2u);
    MaterialRecord lamp = DefaultMaterial("lamp");
    lamp.Emission = {1, 0.5f, 0};
    lamp.Ior = 1.45f;
    lamp.TransmissionFilter = {0.2f, 1, 0.6f};
    lamp.Illumination = 1;
    // refl with -type sphere turns on mirroring but stores no picture. As lamp is compared as a
    // whole, its ReflectionMap must still be the default.
    lamp.Mirrored = 1;
    lamp.PbrRoughness = 0.4f;
    lamp.PbrMetallic = 1;  // held to 0..1
    lamp.Clearcoat = 0.3f;
    lamp.ClearcoatRoughness = 0.1f;
    lamp.SpecularMap.On = 1;
    // The options before the name are removed and the blank inside it is kept.
    lamp.SpecularMap.File = "lamp shine.tga";
    lamp.SpecularMap.Type = "tga";
    lamp.SpecularMap.Options.ScaleU = 2;
    lamp.SpecularMap.Options.ScaleV = 2;
    EXPECT_EQ(materials[0], lamp);
    // Only Ke and Tf differ from the defaults here, so illum 11, Ni -1 and the bare Pr must leave
    // the record untouched. Illumination models in the MTL format end at 10.
    MaterialRecord grey = DefaultMaterial("grey");
    grey.Emission = {0.25f, 0.25f, 0.25f};  // one number for all three
    grey.TransmissionFilter = {0.5f, 0.5f, 0.5f};
    EXPECT_EQ(materials[1], grey);
}

TEST(MtlReader, UnusedKeysAreNamedOncePerFile) {
    LoadedObj loaded;
    // Ps stands in three blocks: a, b and c. The line before the first newmtl is not counted, the
    // second spelling in b does not count twice, and case is ignored, with the first spelling
    // shown.
    LoadInline(loaded, "mtllib model.mtl\n",
               "Ps 1\nnewmtl a\nPs 0.5\naniso 0.1\n# comment\nnewmtl b\nPs 1\nPS 0.2\nnewmtl c\nps 0\nmap_Ks s.png\n"
               "bad\x1b[2J 1\nmap_d m.png\nnewmtl shiny\nmap_Ks s.png\nmap_Ns n.png\n");
    const std::vector<std::string> warnings = WarningsOf(loaded);
    // The keys are gathered over the whole library and reported in a single line, unlike the map
    // options, which are reported per material.
    ASSERT_EQ(warnings.size(), 1u);
    // Keys appear in the order they were first met, and the word materials stands with the first
    // number only. The escape character in the odd key is shown as a question mark, so text from a
    // file cannot send control sequences to a terminal.
    EXPECT_EQ(warnings[0], loaded.model.MaterialLibraryFile +
                               ": unused MTL keys: Ps (3 materials), aniso (1), bad?[2J (1), map_Ks (1), map_Ns (1)");
    // A mask patterns the texture already: the specular map is named, not kept.
    EXPECT_EQ(loaded.model.MaterialList.at(2).SpecularMap.On, 0);
    // The fourth block has no mask, so its map_Ks is kept and map_Ns is the one that gives way.
    EXPECT_EQ(loaded.model.MaterialList.at(3).SpecularMap.File, "s.png");
}

// A texture has one pattern: a mask first, then map_Ke, map_Ks, refl, map_Ns; each map after
// the first is dropped (so nothing searches for its image) and named. refl with -type pictures
// the surroundings and patterns nothing; without it the picture lies on the surface.
TEST(MtlReader, OnePatternMapPerMaterialInItsOrder) {
    LoadedObj loaded;
    // The first block lists its maps in the reverse of their rank, so map_Ke can win by rank alone
    // and not by being first in the file.
    LoadInline(loaded, "mtllib model.mtl\n",
               "newmtl all\nmap_Ns n.png\nrefl r.png\nmap_Ks s.png\nmap_Ke -mm 0.5 2 e.png\n"
               "newmtl surface\nmap_Ns n.png\nmap_refl -s 2 2 r.png\n"
               "newmtl sky\nmap_Ns -mm 1 -1 n.png\nrefl -type sphere sky.png\n"
               "newmtl masked\nmap_Ke e.png\nmap_d m.png\n");
    const std::vector<MaterialRecord>& materials = loaded.model.MaterialList;
    ASSERT_EQ(materials.size(), 4u);
    // The braces set the switch, the file, the type and default options, in that order; the two
    // lines below add the range from -mm.
    PatternMap glow{1, "e.png", "png", {}};
    glow.Options.Base = 0.5f;  // -mm is the map's own range, no warning
    glow.Options.Gain = 2;
    EXPECT_EQ(materials[0].EmissionMap, glow);
    // A map that lost must be back to its default state, not merely switched off, or its file name
    // could still be searched for.
    for (const PatternMap* map : {&materials[0].SpecularMap, &materials[0].ReflectionMap, &materials[0].RoughnessMap}) {
        EXPECT_EQ(*map, PatternMap{});
    }
    EXPECT_EQ(materials[0].Mirrored, 1) << "a dropped refl still mirrors";
    // map_refl is read as the same key as refl. Without -type its picture lies on the surface and
    // ranks above map_Ns.
    EXPECT_EQ(materials[1].ReflectionMap.File, "r.png");
    EXPECT_EQ(materials[1].ReflectionMap.Options.ScaleU, 2);
    EXPECT_EQ(materials[1].RoughnessMap.On, 0);
    EXPECT_EQ(materials[2].ReflectionMap, PatternMap{});
    EXPECT_EQ(materials[2].Mirrored, 1);
    // The sphere picture takes no pattern place, so map_Ns, last in rank, is kept here.
    EXPECT_EQ(materials[2].RoughnessMap.File, "n.png");
    EXPECT_EQ(materials[3].EmissionMap, PatternMap{});
    const std::vector<std::string> warnings = WarningsOf(loaded);
    // One warning comes from the options of material sky and one from the unused keys of the file,
    // in that order.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("material sky: map options without effect in POV-Ray: -type sphere (refl)"),
              std::string::npos)
        << warnings[0];
    // The numbers add up over the blocks: map_Ks and refl lose in the first, map_Ns in the first
    // and in surface, map_Ke to the mask in the last.
    EXPECT_EQ(warnings[1], loaded.model.MaterialLibraryFile +
                               ": unused MTL keys: map_Ks (1 material), refl (1), map_Ns (2), map_Ke (1)");
}

TEST(MtlReader, BlockNamesAndTheirNumbers) {
    LoadedObj loaded;
    LoadInline(
        loaded, "mtllib model.mtl\n",
        "newmtl skin\nnewmtl\nnewmtl   \nnewmtl skin\nNEWMTL my skin.001\nnewmtl " + std::string(120, 'n') + "\n");
    // A block without a name is called Mat_ and its position, counted from 1, so the second block
    // is Mat_2. A repeated name stays a record of its own. Blanks and dots become underscores, and
    // 120 letters are cut to 100.
    EXPECT_EQ(MaterialNames(loaded.model),
              (std::vector<std::string>{"skin", "Mat_2", "Mat_3", "skin", "my_skin_001", std::string(100, 'n')}));
    EXPECT_EQ(MaterialLogLines(loaded.log),
              (std::vector<std::string>{"New Material [1]: skin", "New Material [2]: Mat_2", "New Material [3]: Mat_3",
                                        "New Material [4]: skin", "New Material [5]: my_skin_001",
                                        "New Material [6]: " + std::string(100, 'n')}));
    // Where cleaning or the cut changed a name, the name as written tells it from others.
    std::vector<std::string> sources;
    // An empty SourceName means there is nothing to tell apart: the name was kept as written, or
    // none was given and Mat_2 or Mat_3 was made up.
    for (const MaterialRecord& material : loaded.model.MaterialList) sources.push_back(material.SourceName);
    EXPECT_EQ(sources, (std::vector<std::string>{"", "", "", "", "my skin.001", std::string(120, 'n')}));
}

TEST(MtlReader, LibraryIsFoundNextToTheObjFileNotInTheWorkingFolder) {
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "figure");
    // The model lies one folder below the temporary one, so lib/man.mtl can be found only by
    // starting from the model's folder.
    const std::string objPath = dir.File("figure/man.obj");
    WriteFile(objPath, "mtllib lib/man.mtl\nusemtl skin\n");
    std::filesystem::create_directories(dir.Path() / "figure/lib");
    WriteFile(dir.File("figure/lib/man.mtl"), "newmtl skin\nKd 1 0 0\n");
    SceneModel model;
    MemoryLog log;
    LoadObjFile(objPath, model, log);
    EXPECT_EQ(MaterialNames(model), (std::vector<std::string>{"skin"}));
    EXPECT_EQ(model.MaterialList[0].Diffuse, (Rgb{1, 0, 0}));
    // The log repeats the name as the mtllib line gives it, while MaterialLibraryFile holds the
    // full path that was opened.
    EXPECT_TRUE(log.HasLineIgnoringCase("Reading material properties from file lib/man.mtl"));
    EXPECT_EQ(model.MaterialLibraryFile, dir.File("figure/lib/man.mtl"));
}

TEST(MtlReader, WhichLibraryTheObjFileNames) {
    struct Case {
        const char* name;
        const char* obj;
        // The rest of the line is logged as it stands, so two names appear together even though
        // the first one alone leads to the library.
        const char* logged;  // after "Reading material properties from file "
        // The library on disk is model.mtl. The Model.mtl row expects no match, which holds on a
        // file system that tells upper from lower case.
        bool found;
    };
    // clang-format off
    const Case cases[] = {
        {"default name from the OBJ file", "usemtl skin\n", "model.mtl", true},
        {"mtllib line", "mtllib other.mtl\n", "other.mtl", false},
        {"last mtllib wins", "mtllib other.mtl\nmtllib model.mtl\n", "model.mtl", true},
        {"first of two names", "mtllib model.mtl extra.mtl\n", "model.mtl extra.mtl", true},
        {"keyword in upper case", "MTLLIB Model.mtl\n", "Model.mtl", false},
        {"two blanks before the name", "mtllib  model.mtl\n", "model.mtl", true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedObj loaded;
        LoadInline(loaded, c.obj, "newmtl skin\n");
        EXPECT_TRUE(loaded.log.HasLineIgnoringCase(std::string("Reading material properties from file ") + c.logged));
        // The old notice and an empty library path must go together: both stand for not found, and
        // neither may appear alone.
        EXPECT_EQ(loaded.log.HasLineIgnoringCase("Warnig! No material file found. "), !c.found);
        EXPECT_EQ(loaded.model.MaterialLibraryFile.empty(), !c.found);
    }
}

TEST(MtlReader, LibraryThatIsAFolderIsAnErrorNotAMissingFile) {
    LoadedObj loaded;
    // The folder has to exist before the load. The OBJ text has no mtllib line, so the library
    // looked for is the model's name with .mtl, which is this folder.
    std::filesystem::create_directories(loaded.dir.Path() / "model.mtl");
    const KestrinError error = test::ExpectError(ErrorKind::Read, [&] { LoadInline(loaded, "v 0 0 0\n"); });
    EXPECT_EQ(error.File(), loaded.dir.File("model.mtl"));
    EXPECT_FALSE(loaded.log.HasLineIgnoringCase("Warnig! No material file found. "));
    // The OBJ text itself was good, but a failed library must still leave no vertices in the
    // caller's model.
    EXPECT_TRUE(loaded.model.VertexList.empty());
}

TEST(MtlReader, UnreadableLibraryIsAnErrorNamingIt) {
    // Root can read a file whatever its permissions, so the error this test waits for would not
    // come.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser";
    TempDir dir;
    const std::string path = dir.File("locked.mtl");
    WriteFile(path, "newmtl a\n");
    // Taking away the file's permissions does not hinder the clean-up, because deleting a file
    // depends on the rights of its folder.
    std::filesystem::permissions(path, std::filesystem::perms::none);
    // Answering false would make a locked library look like a missing one. The error is of kind
    // Usage here, while the folder case above ends in Read.
    const KestrinError error = test::ExpectError(ErrorKind::Usage, [&] { MaterialFileExists(path); });
    EXPECT_EQ(error.File(), path);
}

TEST(MtlReader, MissingLibraryIsNoError) {
    TempDir dir;
    EXPECT_FALSE(MaterialFileExists(dir.File("absent.mtl")));
    // The parent folder is missing too; that counts as absent in the same way and must not raise
    // an error.
    EXPECT_FALSE(MaterialFileExists(dir.File("absent/deeper.mtl")));
}

}  // namespace
}  // namespace kestrin::test
