// Bad input as a user meets it: each row an input and what the user must see. Refusals name the
// file and the line and leave no model behind; inputs that are odd but readable load what they hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/import/poser_camera_reader.h"
#include "core/import/poser_light_reader.h"
#include "core/model/camera_light_model.h"
#include "core/text/kestrin_error.h"
#include "obj_test_helpers.h"
#include "support/expect_error.h"

namespace kestrin::test {
namespace {

using namespace std::string_literals;

// What a load must give: either a refusal whose text holds the file, the line and a phrase, or a
// model of these sizes.
struct Expected {
    std::uint64_t errorLine = 0;  // 0: the load succeeds
    std::string_view errorPhrase;
    bool errorInMtl = false;
    std::size_t vertices = 0;
    std::size_t faces = 0;
    std::int64_t corners = 0;
};

struct ObjCase {
    const char* name;
    std::string obj;
    std::string mtl;  // written as model.mtl when not empty
    Expected expected;
};

Expected Loads(std::size_t vertices, std::size_t faces, std::int64_t corners) {
    return {0, {}, false, vertices, faces, corners};
}
Expected Refused(std::uint64_t line, std::string_view phrase) { return {line, phrase, false, 0, 0, 0}; }
Expected RefusedInMtl(std::uint64_t line, std::string_view phrase) { return {line, phrase, true, 0, 0, 0}; }

void CheckLoad(const ObjCase& c) {
    SCOPED_TRACE(c.name);
    LoadedObj loaded;
    try {
        LoadInline(loaded, c.obj, c.mtl);
    } catch (const KestrinError& error) {
        ASSERT_NE(c.expected.errorLine, 0u) << "refused: " << error.what();
        const std::string file = c.expected.errorInMtl ? loaded.dir.File("model.mtl") : loaded.objPath;
        EXPECT_EQ(error.File(), file);
        EXPECT_EQ(error.Line(), c.expected.errorLine) << error.what();
        const std::string text = error.what();
        EXPECT_NE(text.find(file), std::string::npos) << text;
        EXPECT_NE(text.find("line " + Decimal(static_cast<std::int64_t>(c.expected.errorLine))), std::string::npos)
            << text;
        EXPECT_NE(text.find(c.expected.errorPhrase), std::string::npos) << text;
        EXPECT_TRUE(loaded.model.VertexList.empty());
        EXPECT_TRUE(loaded.model.FaceList.empty());
        EXPECT_TRUE(loaded.model.MaterialList.empty());
        return;
    }
    ASSERT_EQ(c.expected.errorLine, 0u) << "loaded, expected a refusal at line " << c.expected.errorLine;
    EXPECT_EQ(loaded.model.VertexList.size(), c.expected.vertices);
    EXPECT_EQ(loaded.model.FaceList.size(), c.expected.faces);
    EXPECT_EQ(loaded.model.CornerTotal, c.expected.corners);
}

const std::string kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

TEST(BadInput, ObjAndMtlContents) {
    const ObjCase cases[] = {
        // An empty file is an empty model, as an exporter with nothing selected writes it.
        {"empty file", "", "", Loads(0, 0, 0)},
        {"only blank lines and comments", "\n\r\n  \n# nothing\n", "", Loads(0, 0, 0)},
        {"binary bytes before a face", "\0\xff\xfe\x01\x02\nf 1 2 3\n"s, "", Refused(2, "vertex index 1")},
        // NUL is no separator: it ends a number as any other stray character does.
        {"NUL inside lines", kTriangle + "v\0 5 5 5\nv 7 8\0 9\nf 1 2\0 3\n"s, "", Loads(4, 1, 3)},
        {"NUL as a face corner", kTriangle + "f 1 \0 2 3\n"s, "", Refused(4, "vertex index")},
        {"NUL at the end of a face line is trimmed", kTriangle + "f 1 2 3 \0\n"s, "", Loads(3, 1, 3)},

        // Numbers: beyond the 32-bit float range refuses; tiny reads as 0; words and hex are no numbers.
        {"1e39", "v 1 1e39 1\n", "", Refused(1, "1e39")},
        {"-1e400", "v 0 0 0\nv -1e400 0 0\n", "", Refused(2, "-1e400")},
        {"a million digits", "v 1" + std::string(1000000, '0') + " 0 0\n", "", Refused(1, "")},
        {"1e-50 nan inf 0x10", "v 1e-50 nan inf\nvt 0x10 -inf\nvn NaN 0 0\n", "", Loads(1, 0, 0)},
        {"1e39 in the MTL", "usemtl skin\n", "newmtl skin\nKd 0.5 0.5 0.5\nKs 1e39 0 0\n", RefusedInMtl(3, "1e39")},
        {"-1e400 in the MTL", "usemtl skin\n", "newmtl skin\nNs -1e400\n", RefusedInMtl(2, "-1e400")},

        // Indices.
        {"index 0", kTriangle + "f 0 1 2\n", "", Refused(4, "vertex index 0")},
        {"index beyond the end", kTriangle + "f 1 2 4\n", "", Refused(4, "vertex index 4")},
        // A texture vertex or normal that is not there is left out; the face stays.
        {"texture index beyond the end", kTriangle + "vt 0 0\nf 1/1 2/2 3/1\n", "", Loads(3, 1, 3)},
        {"hugely negative", kTriangle + "f -1 -2 -99999999999999999999\n", "", Refused(4, "-99999999999999999999")},
        {"negative beyond the lines before", "v 0 0 0\nf 1 -2 1\nv 0 0 0\n", "", Refused(2, "vertex index -2")},
        // 2^32 + 1 must not wrap round to 1, nor 2^31 to a negative index.
        {"beyond 32 bits", kTriangle + "f 1 2 4294967297\n", "", Refused(4, "4294967297")},
        {"beyond the signed 32-bit range", kTriangle + "f 1 2 2147483648\n", "", Refused(4, "2147483648")},
        {"beyond 64 bits", kTriangle + "f 1 2 99999999999999999999\n", "", Refused(4, "99999999999999999999")},
        {"normal index beyond 32 bits", kTriangle + "vn 0 0 1\nf 1//1 2//1 3//4294967297\n", "", Loads(3, 1, 3)},
    };
    for (const ObjCase& c : cases) CheckLoad(c);
}

// Long lines cross many chunk edges; the line numbers after them must still be right.
TEST(BadInput, HundredMegabyteLineAndAMillionCornerFace) {
    std::string obj = kTriangle;
    obj += "# " + std::string(100u << 20, 'x') + "\n";
    obj += "f 1 2 3\n";
    obj += "f 1 2 9\n";
    CheckLoad({"a single 100 MB line", std::move(obj), "", Refused(6, "vertex index 9")});

    std::string corners = "f";
    corners.reserve(1 + 6 * 1000000);
    for (int i = 0; i < 1000000; ++i) corners += i % 2 == 0 ? " 1/1/1" : " 2/1/1";
    const std::string face = kTriangle + "vt 0 0\nvn 0 0 1\n" + corners + "\n";
    CheckLoad({"a million corners on one face", face, "", Loads(3, 1, 1000000)});

    LoadedObj loaded;
    LoadInline(loaded, face);
    ASSERT_EQ(loaded.model.FaceList.size(), 1u);
    EXPECT_EQ(loaded.model.FaceList[0].HasTexCoords, 1);
    EXPECT_EQ(loaded.model.FaceList[0].HasNormals, 1);
    EXPECT_EQ(CornersOfFace(loaded.model, 0).back(), (Corner{2, 1, 1}));
}

// A library that exists but is no file is broken, not missing: the user must hear about it.
TEST(BadInput, MaterialLibraryThatIsAFolder) {
    struct Case {
        const char* name;
        const char* obj;
        const char* folder;
    };
    // clang-format off
    const Case cases[] = {
        {"named by mtllib", "mtllib shapes\nusemtl skin\n", "shapes"},
        {"found by the OBJ file's name", "usemtl skin\n", "model.mtl"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedObj loaded;
        std::filesystem::create_directory(loaded.dir.File(c.folder));
        const KestrinError error = test::ExpectError(ErrorKind::Read, [&] { LoadInline(loaded, c.obj); });
        EXPECT_EQ(error.File(), loaded.dir.File(c.folder));
        EXPECT_NE(std::string(error.what()).find("folder"), std::string::npos) << error.what();
        EXPECT_TRUE(loaded.model.MaterialList.empty());
    }
}

std::string Light(int number) {
    std::string text = "light LIGHT_" + Decimal(number) + "\n{\nname Light " + Decimal(number) + "\n";
    text += "channels\n{\nkdRed COLOR\n{\nkeys\n{\nk 0 0.5\n}\n}\n}\nlightOn 1\n}\n";
    return text;
}

TEST(BadInput, PoserSceneWithTenThousandLights) {
    TempDir dir;
    std::string scene = "{\nversion\n{\nnumber 4\n}\n";
    for (int i = 1; i <= 10000; ++i) scene += Light(i);
    scene += "}\n";
    const std::string path = dir.File("crowd.pz3");
    WriteFile(path, scene);

    // The table holds 100; the first 100 of the file are taken, in file order.
    const std::vector<LightRecord> lights = ImportPoserLights(path);
    ASSERT_EQ(lights.size(), static_cast<std::size_t>(kLightCapacity));
    EXPECT_EQ(lights.front().Name, "LIGHT1");
    EXPECT_EQ(lights.back().Name, "LIGHT100");
    LightTable table;
    EXPECT_EQ(ApplyPoserLights(table, lights), kLightCapacity);
    // The rest are counted, not kept.
    const PoserLights crowd = ReadPoserLights(path);
    EXPECT_EQ(crowd.lights, lights);
    EXPECT_EQ(crowd.lightsOnLeftOut, 9900u);
}

TEST(BadInput, PoserSceneWithUnbalancedBraces) {
    struct Case {
        const char* name;
        std::string scene;
        std::size_t lights;
    };
    const Case cases[] = {
        // A block without its "}" runs to the end of the file: one light, nothing lost after it.
        {"light never closed", "light A\n{\nname A\nlightOn 1\nlight B\n{\nname B\n}\n", 1},
        {"more closes than opens", "}\n}\nlight A\n{\nname A\n}\n}\n}\nlight B\n{\n}\n", 2},
        {"only opens", std::string(5000, '{') + "\nlight A\n" + std::string(2000, '\n') + "{\n{\n{\n", 1},
        {"nothing but braces", "{\n{\n}\n}\n}\n{\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("scene.pz3");
        WriteFile(path, c.scene);
        EXPECT_EQ(ImportPoserLights(path).size(), c.lights);
        // The camera reader walks the same blocks and must come back too.
        const PoserCamera camera = ImportPoserCamera(path);
        EXPECT_FALSE(camera.HasBlock);
    }

    TempDir dir;
    const std::string path = dir.File("camera.pz3");
    WriteFile(path,
              "usecamera MAIN_CAMERA\ncamera MAIN_CAMERA\n{\nchannels\n{\nfocal Focal\n{\nkeys\n{\n"
              "k 0 38\n");
    const PoserCamera camera = ImportPoserCamera(path);
    EXPECT_TRUE(camera.HasBlock);
    EXPECT_EQ(camera.Value(CameraChannel::Focal), 38);
}

TEST(BadInput, PoserNumbersBeyondTheRangeNameFileAndLine) {
    TempDir dir;
    const std::string path = dir.File("huge.pz3");
    WriteFile(path, "light A\n{\nchannels\n{\nkdRed COLOR\n{\nkeys\n{\nk 0 1e39\n}\n}\n}\n}\n");
    test::ExpectError(ErrorKind::Read, path, 9u, [&] { ImportPoserLights(path); });
}

}  // namespace
}  // namespace kestrin::test
