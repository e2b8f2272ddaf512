// mesh2 and computed normals as POV-Ray shows them: each compared with a render it must look like.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/export/export_driver.h"
#include "core/import/obj_reader.h"
#include "mesh2_render_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 72;
constexpr int kSteps = 6;  // quads along each side of the dome

void Append(std::string& text, double value) { AppendNumber(text, value, NumberPattern::kSixDecimals); }

// A dome y = 0.6 - 0.3 (x^2 + z^2) over [-1,1]^2 in quads, with the exact surface normals as "vn".
// Columns 0-1 are Skin (texture vertices and normals on every corner). With mixedRuns, columns 2-3
// are Cloth, whose faces alternate between having normals and not, with two quads joined into one
// hexagon and a zero-area triangle; columns 4-5 are Patch, a textured material whose faces
// alternate between having texture vertices and not, all without normals; and a run of nothing
// but a zero-area triangle follows. Without normals, no corner has any.
std::string DomeObj(bool normals, bool mixedRuns) {
    std::string obj = "mtllib dome.mtl\n";
    for (int j = 0; j <= kSteps; ++j) {
        for (int i = 0; i <= kSteps; ++i) {
            const double x = -1 + 2.0 * i / kSteps, z = -1 + 2.0 * j / kSteps;
            obj += "v ";
            Append(obj, x);
            obj += ' ';
            Append(obj, 0.6 * (1 - (x * x + z * z) / 2));
            obj += ' ';
            Append(obj, z);
            const double length = std::sqrt(0.36 * x * x + 1 + 0.36 * z * z);
            obj += "\nvn ";
            Append(obj, 0.6 * x / length);
            obj += ' ';
            Append(obj, 1 / length);
            obj += ' ';
            Append(obj, 0.6 * z / length);
            obj += "\nvt ";
            Append(obj, static_cast<double>(i) / kSteps);
            obj += ' ';
            Append(obj, static_cast<double>(j) / kSteps);
            obj += '\n';
        }
    }
    auto corner = [&](int i, int j, bool vt, bool vn) {
        std::string text = " ";
        AppendInteger(text, j * (kSteps + 1) + i + 1);
        const std::string index = text.substr(1);
        if (vt || vn) text += "/" + (vt ? index : std::string());
        if (vn) text += "/" + index;
        return text;
    };
    auto face = [&](std::initializer_list<std::pair<int, int>> corners, bool vt, bool vn) {
        obj += 'f';
        for (const auto& [i, j] : corners) obj += corner(i, j, vt, normals && vn);
        obj += '\n';
    };
    for (int column = 0; column < kSteps; ++column) {
        const bool cloth = mixedRuns && (column == 2 || column == 3);
        const bool patch = mixedRuns && column >= 4;
        obj += cloth ? "usemtl Cloth\n" : patch ? "usemtl Patch\n" : "usemtl Skin\n";
        for (int j = 0; j < kSteps; ++j) {
            const int i = column;
            const bool alternate = (i + j) % 2 == 0;
            if (cloth && column == 2 && j == 2) {
                face({{i, j}, {i, j + 1}, {i, j + 2}, {i + 1, j + 2}, {i + 1, j + 1}, {i + 1, j}}, false, true);
                ++j;
                continue;
            }
            face({{i, j}, {i, j + 1}, {i + 1, j + 1}, {i + 1, j}}, !cloth && !(patch && alternate),
                 !patch && !(cloth && alternate));
        }
        if (cloth) face({{column, 0}, {column, 0}, {column + 1, 0}}, false, true);
    }
    if (mixedRuns) {
        obj += "usemtl Skin\ng nothing\n";
        face({{0, 0}, {1, 0}, {1, 0}}, false, false);
    }
    return obj;
}

// The texture: a 2x2 binary PPM.
void WriteTexture(const std::string& path) {
    test::WriteFile(path, std::string("P6\n2 2\n255\n\xC8\x78\x64\x20\x40\xE0\xFF\xFF\xFF\x10\x10\x10", 23));
}

struct Conversion {
    std::string objText;
    ExportSettings settings;
};

// The dome seen from above one side, one parallel light from above the camera, and the ground.
ExportSettings DomeView() {
    ExportSettings settings = test::ObliqueView();
    settings.Ground = true;
    return settings;
}

LightTable OneLight() {
    LightRecord light;
    light.Name = "Sun";
    light.LightType = 0;
    light.Rotation = -50;
    light.Elevation = -20;
    light.Color = {1, 1, 1};
    light.Intensity = 1;
    light.CastsShadow = 1;
    const std::vector<LightRecord> records{light};
    LightTable lights;
    lights.ReplaceAll(records);
    return lights;
}

test::Render Convert(const test::TempDir& dir, const Conversion& conversion) {
    test::WriteFile(dir.File("dome.obj"), conversion.objText);
    test::WriteFile(dir.File("dome.mtl"),
                    "newmtl Skin\nKd 0.8 0.6 0.5\nKs 0.3 0.3 0.3\n"
                    "newmtl Cloth\nKd 0.3 0.5 0.8\nKs 0.6 0.6 0.6\nNs 40\n"
                    "newmtl Patch\nKd 1 1 1\nmap_Kd patch.ppm\n");
    WriteTexture(dir.File("patch.ppm"));
    SceneModel model;
    MemoryLog log;
    LoadObjFile(dir.File("dome.obj"), model, log);
    const OutputFileNames names = test::OutputNamesIn(dir.Path(), "dome");
    const LightTable lights = OneLight();
    WriteOutputFiles(names, model, conversion.settings, lights, log);
    return test::RenderScene(dir.Path().string(), "dome.pov", kWidth, kHeight);
}

std::string Describe(const test::Render& render, const test::TempDir& dir) {
    std::string text = "exit ";
    AppendInteger(text, render.exitCode);
    return text + "\n--- POV-Ray said:\n" + render.output + "\n--- dome.inc:\n" + test::ReadFile(dir.File("dome.inc"));
}

TEST(Mesh2RenderTest, Mesh2RendersAsTheMeshOfTriangles) {
    KESTRIN_REQUIRE_POVRAY(povray);
    struct Case {
        const char* what;
        bool smooth;
        bool computeNormals;
        const char* scale;
    };
    // clang-format off
    const Case cases[] = {
        {"smooth, mixed runs", true, false, "1"},
        {"flat", false, false, "1"},
        {"computed normals under a mirroring, non-uniform scale", true, true, "-1.5"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Conversion conversion{DomeObj(true, true), DomeView()};
        conversion.settings.SmoothTriangles = c.smooth;
        conversion.settings.ComputeNormals = c.computeNormals;
        conversion.settings.ScaleX = c.scale;
        test::TempDir meshDir, mesh2Dir;
        const test::Render mesh = Convert(meshDir, conversion);
        conversion.settings.Mesh2 = true;
        const test::Render mesh2 = Convert(mesh2Dir, conversion);
        ASSERT_TRUE(mesh.Parsed()) << Describe(mesh, meshDir);
        ASSERT_TRUE(mesh2.Parsed()) << Describe(mesh2, mesh2Dir);
        ASSERT_NE(test::ReadFile(mesh2Dir.File("dome.inc")).find("=mesh2{"), std::string::npos);
        // Same triangles, normals and texture vertices: the same pixels, give or take rounding.
        const test::ImageDifference difference = test::Compare(mesh.image, mesh2.image);
        EXPECT_LE(difference.differingFraction, 0.001) << "largest difference " << difference.largest;
    }
}

// The dome with every column's corners on the texture vertex of its first row: a texture vertex
// serves several vertices, so the listed form needs uv_indices.
std::string WithSharedTexCoords(const std::string& obj) {
    std::string result;
    for (std::size_t at = 0; at < obj.size();) {
        const std::size_t end = obj.find('\n', at);
        const std::string line = obj.substr(at, end - at);
        at = end + 1;
        if (!line.starts_with("f ")) {
            result += line + "\n";
            continue;
        }
        std::string face = "f";
        for (std::size_t from = 2; from < line.size();) {
            std::size_t stop = line.find(' ', from);
            if (stop == std::string::npos) stop = line.size();
            std::string corner = line.substr(from, stop - from);
            from = stop + 1;
            const std::size_t slash = corner.find('/');
            if (slash != std::string::npos && slash + 1 < corner.size() && corner[slash + 1] != '/') {
                const std::size_t second = corner.find('/', slash + 1);
                const std::int64_t number = ParseInteger(std::string_view(corner).substr(slash + 1)).value;
                std::string replaced = corner.substr(0, slash + 1);
                AppendInteger(replaced, (number - 1) % (kSteps + 1) + 1);
                if (second != std::string::npos) replaced += corner.substr(second);
                corner = replaced;
            }
            face += " " + corner;
        }
        result += face + "\n";
    }
    return result;
}

// The default mesh2 form and the listed one must give POV-Ray the same triangles, normals and
// texture vertices, bit for bit: the same pixels, without any rounding allowed.
TEST(Mesh2RenderTest, CompactFormRendersAsTheListedForm) {
    KESTRIN_REQUIRE_POVRAY(povray);
    struct Case {
        const char* what;
        bool smooth;
        bool sharedTexCoords;
        const char* scale;  // of the model and the camera's position alike, for numbers of many digits
    };
    // clang-format off
    const Case cases[] = {
        {"smooth, mixed runs", true, false, "1"},
        {"flat, mixed runs", false, false, "1"},
        {"texture vertices shared by vertices, large coordinates", true, true, "37.5"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string obj = DomeObj(true, true);
        Conversion conversion{c.sharedTexCoords ? WithSharedTexCoords(obj) : obj, DomeView()};
        conversion.settings.Mesh2 = true;
        conversion.settings.SmoothTriangles = c.smooth;
        conversion.settings.ScaleX = conversion.settings.ScaleY = conversion.settings.ScaleZ = c.scale;
        const double scale = ParseNumberOrZero(c.scale);
        for (std::string* position : {&conversion.settings.Camera.PositionX, &conversion.settings.Camera.PositionY,
                                      &conversion.settings.Camera.PositionZ}) {
            std::string scaled;
            AppendNumber(scaled, ParseNumberOrZero(*position) * scale, NumberPattern::kSixDecimals);
            *position = scaled;
        }
        test::TempDir listedDir, compactDir;
        conversion.settings.Mesh2AsListed = true;
        const test::Render listed = Convert(listedDir, conversion);
        conversion.settings.Mesh2AsListed = false;
        const test::Render compact = Convert(compactDir, conversion);
        ASSERT_TRUE(listed.Parsed()) << Describe(listed, listedDir);
        ASSERT_TRUE(compact.Parsed()) << Describe(compact, compactDir);
        const std::string listedText = test::ReadFile(listedDir.File("dome.inc"));
        const std::string compactText = test::ReadFile(compactDir.File("dome.inc"));
        ASSERT_NE(listedText, compactText);
        if (c.sharedTexCoords) {
            // Where every corner has a texture vertex the corner list is shorter.
            const auto count = [](const std::string& text) {
                std::size_t found = 0;
                for (std::size_t at = text.find("uv_indices"); at != std::string::npos;
                     at = text.find("uv_indices", at + 1))
                    ++found;
                return found;
            };
            EXPECT_LT(count(compactText), count(listedText));
        }
        EXPECT_EQ(compact.image.rgb, listed.image.rgb)
            << "largest difference " << test::Compare(listed.image, compact.image).largest;
        // Not an empty picture: the dome's own colours are there.
        std::vector<std::uint8_t> seen(compact.image.rgb.begin(), compact.image.rgb.end());
        std::sort(seen.begin(), seen.end());
        EXPECT_GT(std::unique(seen.begin(), seen.end()) - seen.begin(), 40);
    }
}

// The triangle counts of the include's face_indices lists, in order.
std::vector<std::int64_t> FaceListSizes(const std::string& include) {
    std::vector<std::int64_t> sizes;
    const std::string keyword = "face_indices { ";
    for (std::size_t at = include.find(keyword); at != std::string::npos; at = include.find(keyword, at + 1)) {
        sizes.push_back(ParseInteger(std::string_view(include).substr(at + keyword.size(), 12)).value);
    }
    return sizes;
}

// Runs cut into mesh2 blocks give POV-Ray the same triangles in a union of meshes: a picture that
// differs at most at a few pixels of the triangles' edges, where the meshes meet.
TEST(Mesh2RenderTest, BlocksOfARunRenderAsItsOneMesh2) {
    KESTRIN_REQUIRE_POVRAY(povray);
    struct Case {
        const char* what;
        bool smooth;
        unsigned blockTriangles;
    };
    // clang-format off
    const Case cases[] = {
        {"smooth, blocks of three triangles: the hexagon alone", true, 3},
        {"flat, blocks of five triangles", false, 5},
        {"smooth, a face a block", true, 2},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Conversion conversion{DomeObj(true, true), DomeView()};
        conversion.settings.Mesh2 = true;
        conversion.settings.SmoothTriangles = c.smooth;
        test::TempDir wholeDir, blocksDir;
        const test::Render whole = Convert(wholeDir, conversion);
        conversion.settings.Mesh2BlockTriangles = c.blockTriangles;
        const test::Render blocks = Convert(blocksDir, conversion);
        ASSERT_TRUE(whole.Parsed()) << Describe(whole, wholeDir);
        ASSERT_TRUE(blocks.Parsed()) << Describe(blocks, blocksDir);

        const std::vector<std::int64_t> wholeSizes = FaceListSizes(test::ReadFile(wholeDir.File("dome.inc")));
        const std::vector<std::int64_t> blockSizes = FaceListSizes(test::ReadFile(blocksDir.File("dome.inc")));
        EXPECT_GT(blockSizes.size(), wholeSizes.size());
        std::int64_t wholeTotal = 0, blockTotal = 0;
        for (const std::int64_t size : wholeSizes) wholeTotal += size;
        for (const std::int64_t size : blockSizes) {
            blockTotal += size;
            // Only the hexagon's four triangles stay together past the bound.
            EXPECT_TRUE(size <= c.blockTriangles || size == 4) << size;
        }
        EXPECT_EQ(blockTotal, wholeTotal);

        const test::ImageDifference difference = test::Compare(whole.image, blocks.image);
        EXPECT_LE(difference.differingFraction, 0.001) << "largest difference " << difference.largest;
    }
}

TEST(Mesh2RenderTest, ComputedNormalsShadeLikeTheSurfacesOwn) {
    KESTRIN_REQUIRE_POVRAY(povray);
    // Under each scale the model's exact normals (turned with the scale) set the reference; the
    // computed ones must come close to it, and much closer than flat shading does.
    for (const char* scale : {"1", "-1", "2.5"}) {
        SCOPED_TRACE(scale);
        Conversion exact{DomeObj(true, false), DomeView()};
        exact.settings.ScaleY = scale;
        if (std::string(scale) == "-1") {
            exact.settings.ScaleY = "1";
            exact.settings.ScaleX = "-1";
        }
        Conversion computed{DomeObj(false, false), exact.settings};
        computed.settings.ComputeNormals = true;
        Conversion flat{DomeObj(false, false), exact.settings};
        test::TempDir exactDir, computedDir, flatDir;
        const test::Render exactRender = Convert(exactDir, exact);
        const test::Render computedRender = Convert(computedDir, computed);
        const test::Render flatRender = Convert(flatDir, flat);
        ASSERT_TRUE(exactRender.Parsed()) << Describe(exactRender, exactDir);
        ASSERT_TRUE(computedRender.Parsed()) << Describe(computedRender, computedDir);
        ASSERT_TRUE(flatRender.Parsed()) << Describe(flatRender, flatDir);
        const test::ImageDifference computedOff = test::Compare(exactRender.image, computedRender.image);
        const test::ImageDifference flatOff = test::Compare(exactRender.image, flatRender.image);
        EXPECT_LT(computedOff.largest * 3, flatOff.largest);
        EXPECT_LE(computedOff.largest, 32);
        EXPECT_LT(computedOff.differingFraction * 2, flatOff.differingFraction);
    }
}

}  // namespace
}  // namespace kestrin
