// A UTF-8 byte order mark, as some editors save it, at the start of each file the readers take:
// the file reads as it does without one, with the same line numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/import/poser_camera_reader.h"
#include "core/import/poser_light_reader.h"
#include "core/text/kestrin_error.h"
#include "obj_test_helpers.h"
#include "support/expect_error.h"

namespace kestrin::test {
namespace {

// Joined to the text with + and not written into the same literal, because a hex escape takes in
// every hex digit after it: the "f" of a face line would become part of the last escape.
const std::string kMark = "\xEF\xBB\xBF";

TEST(ByteOrderMark, ObjAndMtlReadAsWithout) {
    struct Case {
        const char* name;
        std::string obj;
        std::string mtl;
        bool markOnObj;
        // Set only in rows that have MTL text; the first row has none and must load without a
        // library.
        bool markOnMtl;
    };
    const std::string geometry = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nusemtl skin\nf 1 2 3\nusemtl hair\nf 2 4 3\n";
    const std::string library = "newmtl skin\nKd 0.8 0.6 0.5\nnewmtl hair\nKd 0.1 0.1 0.1\nmap_Kd hair.png\n";
    // clang-format off
    const Case cases[] = {
        {"before the first v", geometry, "", true, false},
        {"before mtllib", "mtllib shapes.mtl\n" + geometry, library, true, false},
        {"at the start of the MTL", "mtllib shapes.mtl\n" + geometry, library, false, true},
        {"on both", "mtllib shapes.mtl\n" + geometry, library, true, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedObj plain;
        // The library is given the name that the mtllib line asks for, so a mark that hid this
        // line would show as a difference in the materials.
        LoadInline(plain, c.obj, c.mtl, "shapes.mtl");
        LoadedObj marked;
        LoadInline(marked, (c.markOnObj ? kMark : "") + c.obj, (c.markOnMtl ? kMark : "") + c.mtl, "shapes.mtl");
        // Comparing with the plain model alone would pass if both came out equally wrong. In the
        // first row the mark touches the first "v", and a reader that took it as part of the word
        // would lose that vertex.
        ASSERT_EQ(marked.model.VertexList.size(), 4u);
        ExpectSameModel(marked.model, plain.model);
        EXPECT_EQ(MaterialLogLines(marked.log), MaterialLogLines(plain.log));
        EXPECT_EQ(marked.model.MaterialLibraryFile.empty(), c.mtl.empty());
    }
}

TEST(ByteOrderMark, LineNumbersStayRight) {
    LoadedObj loaded;
    const KestrinError error =
        test::ExpectError(ErrorKind::Read, [&] { LoadInline(loaded, kMark + "v 0 0 0\nv 1 0 0\nf 1 2 9\n"); });
    EXPECT_EQ(error.Line(), 3u) << error.what();
    LoadedObj inMtl;
    // No mtllib line here: the library is found as model.mtl, by the OBJ file's name, and its
    // second line holds a number beyond the float range.
    const KestrinError mtlError = test::ExpectError(
        ErrorKind::Read, [&] { LoadInline(inMtl, "usemtl skin\n", kMark + "newmtl skin\nKd 1e39 0 0\n"); });
    EXPECT_EQ(mtlError.File(), inMtl.dir.File("model.mtl"));
    EXPECT_EQ(mtlError.Line(), 2u) << mtlError.what();
}

TEST(ByteOrderMark, PoserSceneReadsAsWithout) {
    // One scene with a light and a camera serves both readers. The mark lands directly before the
    // word "light", the keyword that opens the first block.
    const std::string scene =
        "light 1\n{\nname Key\nlightOn 1\n}\ncamera MAIN_CAMERA\n{\nchannels\n{\nscale Scale\n{\nkeys\n{\n"
        "k 0 1.5\n}\n}\n}\n}\n";
    TempDir dir;
    const std::string plainPath = dir.File("plain.pz3");
    const std::string markedPath = dir.File("marked.pz3");
    WriteFile(plainPath, scene);
    WriteFile(markedPath, kMark + scene);
    const std::vector<LightRecord> lights = ImportPoserLights(markedPath);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights, ImportPoserLights(plainPath));
    // The reader gives the name in capitals: "Key" in the scene becomes "KEY".
    EXPECT_EQ(lights[0].Name, "KEY");
    const PoserCamera camera = ImportPoserCamera(markedPath);
    EXPECT_EQ(camera.Value(CameraChannel::Scale), 1.5);
    EXPECT_EQ(camera.CameraValues, ImportPoserCamera(plainPath).CameraValues);

    // Replaces the marked scene with one whose ninth line, "k 0 1e39", is out of range; the mark
    // must not shift that number.
    WriteFile(markedPath, kMark + "light 1\n{\nchannels\n{\nkdRed COLOR\n{\nkeys\n{\nk 0 1e39\n}\n}\n}\n}\n");
    const KestrinError error = test::ExpectError(ErrorKind::Read, [&] { ImportPoserLights(markedPath); });
    EXPECT_EQ(error.Line(), 9u) << error.what();
}

}  // namespace
}  // namespace kestrin::test
