// Poser's compressed files: a gzip-compressed OBJ (.obz, .obj.gz) or scene (.pzz) reads as the
// plain file does, with its MTL library beside it; messages name the compressed file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/import/poser_camera_reader.h"
#include "core/import/poser_light_reader.h"
#include "core/text/kestrin_error.h"
#include "obj_test_helpers.h"
#include "support/expect_error.h"

namespace kestrin::test {
namespace {

// Checks that gzip-compressed models, material libraries and scenes give the same result as their
// plain files, and that damaged or oversized input ends in a read error. The tests build their
// input in a temporary folder with Gzip and WriteFile, then load it through LoadObjFile,
// ImportPoserCamera or ImportPoserLights. The result is compared with a load of the plain sample
// or with values written out in a table. Samples are read from the folder KESTRIN_SAMPLES names
// and are not changed. The tests share no state, so they can run in any order.
std::string SamplePath(std::string_view name) { return std::string(KESTRIN_SAMPLES) + "/" + std::string(name); }

// The log without the lines that name the model's own file.
std::vector<std::string> LogWithoutFileNames(const MemoryLog& log, const std::string& objPath) {
    std::vector<std::string> lines;
    for (const std::string& line : log.Texts()) {
        // The two loads read from different folders, so a line holding the model's path could not
        // match. The remaining lines keep their order, which makes the later comparison check the
        // sequence too.
        if (line.find(objPath) == std::string::npos) lines.push_back(line);
    }
    return lines;
}

TEST(CompressedInput, CompressedModelLoadsAsThePlainOne) {
    const std::string plainPath = SamplePath("figure.obj");
    SceneModel plain;
    MemoryLog plainLog;
    LoadObjFile(plainPath, plain, plainLog);
    // Two empty models would compare equal, so the plain load must first be shown to hold
    // something.
    ASSERT_FALSE(plain.FaceList.empty());
    ASSERT_FALSE(plain.MaterialList.empty());
    const std::string text = ReadFile(plainPath);
    // The last name has the plain extension but still gets gzip bytes, so compression has to be
    // recognised from the content and not from the name.
    for (const char* name : {"figure.obz", "figure.obj.gz", "FIGURE.OBZ", "figure.obj"}) {
        // A chunk of 7 bytes is shorter than gzip's fixed 10-byte header and than many OBJ lines,
        // so it exposes faults at chunk ends that the default size could hide.
        for (const std::size_t chunk : {std::size_t{7}, LineReader::kDefaultChunkSize}) {
            SCOPED_TRACE(std::string(name) + ", chunk " + Decimal(static_cast<std::int64_t>(chunk)));
            TempDir dir;
            const std::string path = dir.File(name);
            // The small chunk is paired with 1 and the default chunk with 9, which covers both
            // values without another loop.
            WriteFile(path, Gzip(text, chunk == 7 ? 1 : 9));
            std::filesystem::copy_file(SamplePath("figure.mtl"), dir.File("figure.mtl"));
            SceneModel model;
            MemoryLog log;
            ObjReadOptions options;
            options.chunkSize = chunk;
            LoadObjFile(path, model, log, options);
            ExpectSameModel(model, plain);
            // The path lies in the temporary folder, which proves that the copied library was used
            // and not the one beside the sample.
            EXPECT_EQ(model.MaterialLibraryFile, dir.File("figure.mtl"));
            // Each log is filtered by its own model path; passing the other path would leave the
            // file lines in and fail the test.
            EXPECT_EQ(LogWithoutFileNames(log, path), LogWithoutFileNames(plainLog, plainPath));
            EXPECT_TRUE(log.Warnings().empty());
        }
    }
}

// Without a mtllib line the library is the model's name with .mtl; a relative mtllib name is taken
// from the compressed file's folder, and the library may itself be compressed.
TEST(CompressedInput, TheLibraryIsFoundBesideTheCompressedModel) {
    const std::string faces = "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl skin\nf 1 2 3\n";
    // These three numbers are exact in binary floating point, so the colour can be compared with
    // EXPECT_EQ without a tolerance.
    const std::string library = "newmtl skin\nKd 0.25 0.5 0.75\n";
    const struct {
        const char* model;
        const char* mtllib;  // empty: no mtllib line
        const char* library;
        bool compressedLibrary;
        // clang-format off
    } cases[] = {
        {"figure.obz", "", "figure.mtl", false},
        {"figure.obj.gz", "", "figure.mtl", false},
        {"figure.OBJ.GZ", "", "figure.mtl", false},
        {"models/figure.obz", "mtllib sub/lib.mtl\n", "models/sub/lib.mtl", false},
        {"models/figure.obz", "mtllib Figure 1.mtl\n", "models/Figure 1.mtl", false},
        {"figure.obz", "mtllib figure.mtl.gz\n", "figure.mtl.gz", true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.mtllib);
        TempDir dir;
        std::filesystem::create_directories(dir.Path() / "models" / "sub");
        const std::string path = dir.File(c.model);
        // With an empty mtllib the text starts directly at the vertices, so the reader has to
        // derive the library name itself: figure.obj.gz gives figure.mtl, not figure.obj.mtl.
        WriteFile(path, Gzip(std::string(c.mtllib) + faces));
        WriteFile(dir.File(c.library), c.compressedLibrary ? Gzip(library) : library);
        SceneModel model;
        MemoryLog log;
        LoadObjFile(path, model, log);
        EXPECT_EQ(model.MaterialLibraryFile, dir.File(c.library));
        // One record means that usemtl skin was matched to the library's block. It must be an
        // ASSERT because the next lines index the list.
        ASSERT_EQ(model.MaterialList.size(), 1u);
        EXPECT_EQ(model.MaterialList[0].Name, "skin");
        EXPECT_EQ(model.MaterialList[0].Diffuse, (Rgb{0.25f, 0.5f, 0.75f}));
        EXPECT_TRUE(log.Warnings().empty());
    }
}

// Errors name the compressed file; a bad line is counted in the unpacked text.
TEST(CompressedInput, ErrorsNameTheCompressedFile) {
    const std::string good = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    const std::string packed = Gzip(good);
    std::string corrupt = packed;
    // A gzip member ends in 8 bytes, the check sum and then the length. Changing a bit in the
    // first of them leaves the packed data readable, so the fault shows up when the check sum is
    // compared. The "cut short" row drops 6 of the same 8 bytes.
    corrupt[corrupt.size() - 8] ^= 0x40;
    const struct {
        const char* name;
        std::string bytes;
        // 0 stands for a fault in the packed data itself, where no text line can be blamed.
        std::uint64_t line;
        std::string message;
        // clang-format off
    } cases[] = {
        {"a number beyond the float range", Gzip("v 0 0 0\r\nv 1 0 0\r\nv 0 1 1e39\r\nf 1 2 3\r\n"), 3, "1e39"},
        {"a bad face in the second member", Gzip("v 0 0 0\nv 1 0 0\n") + Gzip("v 0 1 0\nf 1 2 9\n"), 4, "9"},
        {"cut short", packed.substr(0, packed.size() - 6), 0, "the file is cut short"},
        {"a wrong check sum", corrupt, 0, "is corrupt (incorrect data check)"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedObj loaded;
        loaded.objPath = loaded.dir.File("figure.obz");
        WriteFile(loaded.objPath, c.bytes);
        const KestrinError error =
            test::ExpectError(ErrorKind::Read, [&] { LoadObjFile(loaded.objPath, loaded.model, loaded.log); });
        EXPECT_EQ(error.File(), loaded.objPath);
        EXPECT_EQ(error.Line(), c.line);
        EXPECT_NE(error.Message().find(c.message), std::string::npos) << error.what();
        // The first row has two good vertices before its bad line, yet the caller's model must
        // stay empty when the load fails.
        EXPECT_TRUE(loaded.model.VertexList.empty());
        EXPECT_TRUE(loaded.model.FaceList.empty());
    }
}

// A bomb of zeros, and a packed program, are refused for what their first bytes are, before the
// limit is reached: as a model and as a scene.
TEST(CompressedInput, WhatTheHeadShowsIsRefusedBeforeTheLimit) {
    TempDir dir;
    const struct {
        const char* name;
        std::string text;
        const char* what;
        // clang-format off
    } cases[] = {
        {"zeros", std::string(std::size_t{8} << 20, '\0'), "unpacked, it is binary data with no"},
        {"a program", "\x7f" "ELF\x02\x01\x01" + std::string(4 << 20, '\x01'), "unpacked, it is an ELF file"},
    };
    // clang-format on
    ObjReadOptions options;
    // The limit is 1 MiB while the texts unpack to 8 MiB and a little over 4 MiB. A reader that
    // checked the content too late would report the limit instead of the expected words.
    options.text.unpackLimit = std::uint64_t{1} << 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("bomb.obz");
        WriteFile(path, Gzip(c.text, 9));
        SceneModel model;
        MemoryLog log;
        const KestrinError error = ExpectError(ErrorKind::Read, [&] { LoadObjFile(path, model, log, options); });
        EXPECT_NE(error.Message().find(c.what), std::string::npos) << error.Message();
        // The scene reader gets no options here, so the lowered limit does not apply to it; the
        // same message must come from the content alone.
        const KestrinError sceneError = ExpectError(ErrorKind::Read, [&] { ImportPoserCamera(path); });
        EXPECT_NE(sceneError.Message().find(c.what), std::string::npos) << sceneError.Message();
    }
}

TEST(CompressedInput, CompressedSceneGivesThePlainCameraAndLights) {
    const std::string plainPath = SamplePath("figure.pz3");
    const PoserCamera plainCamera = ImportPoserCamera(plainPath);
    const std::vector<LightRecord> plainLights = ImportPoserLights(plainPath);
    // Without a camera block and lights in the sample, the comparisons below would pass on
    // defaults.
    ASSERT_TRUE(plainCamera.HasBlock);
    ASSERT_FALSE(plainLights.empty());
    TempDir dir;
    for (const char* name : {"figure.pzz", "figure.pz3"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.File(name);
        WriteFile(path, Gzip(ReadFile(plainPath)));
        // At 5 bytes per chunk even short scene keywords are split between reads.
        for (const std::size_t chunk : {std::size_t{5}, LineReader::kDefaultChunkSize}) {
            const PoserCamera camera = ImportPoserCamera(path, chunk);
            EXPECT_EQ(camera.CameraValues, plainCamera.CameraValues);
            EXPECT_EQ(camera.CameraName, plainCamera.CameraName);
            EXPECT_EQ(camera.OrthographicCamera, plainCamera.OrthographicCamera);
            EXPECT_TRUE(camera.HasBlock);
            EXPECT_EQ(ImportPoserLights(path, chunk), plainLights);
        }
    }
    const std::string cut = dir.File("cut.pzz");
    const std::string packed = Gzip(ReadFile(plainPath));
    // Half the file ends inside the packed data, unlike the model test above, where the cut falls
    // in the closing 8 bytes.
    WriteFile(cut, packed.substr(0, packed.size() / 2));
    // The unary plus turns each lambda into a plain function pointer. Without it the two would
    // have different types and the braced list could not be deduced.
    for (const auto& read :
         {+[](const std::string& p) { ImportPoserCamera(p); }, +[](const std::string& p) { ImportPoserLights(p); }}) {
        const KestrinError error = test::ExpectError(ErrorKind::Read, [&] { read(cut); });
        EXPECT_EQ(error.File(), cut);
        EXPECT_NE(error.Message().find("the file is cut short"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace kestrin::test
