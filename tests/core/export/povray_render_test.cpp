// The writers' files rendered by POV-Ray itself: the proof that they parse.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/export_driver.h"
#include "core/import/obj_reader.h"
#include "support/model_builder.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

extern char** environ;

namespace kestrin {
namespace {

// An exitCode of 0 means that POV-Ray succeeded and the image exists. It is -1 until a run fills
// it in, and RunPovray sets -2 for a run that ended well but left no image.
struct RenderResult {
    int exitCode = -1;
    std::string output;
};

// povray with its working folder set to where the scene is, as a user renders it.
RenderResult RunPovray(const std::string& folder, const std::string& sceneName) {
    RenderResult result;
    const std::string image = folder + "/render.png";
    // A picture of 32 by 24 pixels is enough, since only parsing and the existence of the image
    // count. -D keeps POV-Ray from opening a preview window, -V leaves out progress reports, +FN
    // asks for PNG, and +GA turns on the text streams that ErrorLines searches.
    const test::PovrayRun run =
        test::RunPovrayIn(folder, {"+I" + sceneName, "+W32", "+H24", "-D", "-V", "+FN", "+O" + image, "+GA"});
    result.exitCode = run.exitCode;
    result.output = run.output;
    // Without this check a run that reports success but writes nothing would pass, as the tests
    // ask for exit code 0.
    if (result.exitCode == 0 && access(image.c_str(), F_OK) != 0) {
        result.exitCode = -2;
        result.output += "\n(no image was written)";
    }
    return result;
}

// Lines that report a parse error or a fatal one. POV-Ray 3.7 calls its missing-gamma warning a
// "Possible Parse Error", and +GA lists a "Fatal Stream" among its options.
std::vector<std::string> ErrorLines(const std::string& output) {
    // Walks through the output line by line. A last line without a newline ends at the end of the
    // text, and begin then lands past it, which stops the loop. The views point into output, so
    // matching lines are copied into the result.
    std::vector<std::string> errors;
    std::size_t begin = 0;
    while (begin < output.size()) {
        std::size_t end = output.find('\n', begin);
        if (end == std::string::npos) end = output.size();
        const std::string_view line(output.data() + begin, end - begin);
        begin = end + 1;
        // "Possible Parse Error" contains "Parse Error", so the warning has to be excluded
        // explicitly. The same goes for "Fatal Stream" and "Fatal" below.
        const bool parseError = line.find("Parse Error") != std::string_view::npos &&
                                line.find("Possible Parse Error") == std::string_view::npos;
        const bool fatal =
            line.find("Fatal") != std::string_view::npos && line.find("Fatal Stream") == std::string_view::npos;
        if (parseError || fatal) errors.emplace_back(line);
    }
    return errors;
}

// Builds a model on the eight corners of a unit cube. Add a run before its faces, because Face
// takes the index that Run returns. Materials are tied to runs by name alone.
class ModelBuilder {
public:
    ModelBuilder() {
        // Vertices 1 to 4 go round the square at z = 0 and 5 to 8 lie above them at z = 1. The
        // normals below point, in order, to -z, +z, -y, +y, -x and +x; Cube relies on both orders.
        model_.VertexList = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
        model_.NormalList = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
        model_.TexCoordList = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    }
    // Fill in the returned record before calling this again: the next push_back may move the
    // records and leave the reference dangling.
    MaterialRecord& Material(const std::string& name) {
        MaterialRecord material;
        material.Name = name;
        material.Diffuse = {0.8f, 0.6f, 0.5f};
        model_.MaterialList.push_back(material);
        return model_.MaterialList.back();
    }
    // The index returned counts from 0, unlike the vertex, texture and normal numbers, which count
    // from 1. Names are not checked for repeats, which one scene below uses on purpose.
    std::uint32_t Run(const std::string& name, const std::string& material) {
        model_.GroupList.push_back({name, material});
        return static_cast<std::uint32_t>(model_.GroupList.size() - 1);
    }
    // Vertex numbers from 1; corner i gets texture vertex i % 4 + 1, all corners the normal given.
    void Face(std::uint32_t run, std::initializer_list<int> vertices, bool texCoords, int normal) {
        std::vector<Corner> corners;
        int i = 0;
        for (int vertex : vertices) {
            // 0 stands for a corner without texture vertex or normal. With more than four corners
            // the texture vertices start over: the fifth corner has i = 4 and gets 4 % 4 + 1 = 1.
            corners.push_back({vertex, texCoords ? i % 4 + 1 : 0, normal});
            ++i;
        }
        test::AddFace(model_, run, corners);
    }
    // The ends are the squares at z = 0 and z = 1, the sides the other four. Each face goes
    // counter-clockwise seen from outside, so its winding agrees with the normal it names: 1, 4,
    // 3, 2 turns towards -z, which is normal 1.
    void Cube(std::uint32_t sides, std::uint32_t ends, bool texCoords, bool normals) {
        Face(ends, {1, 4, 3, 2}, texCoords, normals ? 1 : 0);
        Face(ends, {5, 6, 7, 8}, texCoords, normals ? 2 : 0);
        Face(sides, {1, 2, 6, 5}, texCoords, normals ? 3 : 0);
        Face(sides, {4, 8, 7, 3}, texCoords, normals ? 4 : 0);
        Face(sides, {1, 5, 8, 4}, texCoords, normals ? 5 : 0);
        Face(sides, {2, 3, 7, 6}, texCoords, normals ? 6 : 0);
    }
    // Returned by reference so that a scene can move the finished model out; the builder is not
    // used after that.
    SceneModel& Model() { return model_; }

private:
    SceneModel model_;
};

// Makes one light for each type in the list, alike but for name, type and shadow, and hands them
// to the table in one go.
void AddLights(LightTable& lights, std::initializer_list<int> types) {
    std::vector<LightRecord> records;
    for (int type : types) {
        LightRecord light;
        light.Name = "Light" + std::to_string(records.size() + 1);
        light.LightType = type;
        light.PositionX = 3;
        light.PositionY = 4;
        light.PositionZ = -2.5;
        light.Rotation = 30;
        light.Elevation = 45;
        light.Color = {1, 128.0f / 255, 0};
        light.Intensity = 0.75;
        light.SpotRadius = 40;
        light.SpotFalloff = 70;
        light.PointAtX = -0.6;
        light.PointAtY = -0.8;
        light.PointAtZ = 0.5;
        // The size is read before the record is added, so it is the light's index: the first and
        // third lights cast shadows, the second does not.
        light.CastsShadow = records.size() % 2 == 0 ? 1 : 0;
        records.push_back(light);
    }
    lights.ReplaceAll(records);
}

// What one render needs. The pictures are only named here: the test creates them after the export
// and before POV-Ray starts, so the export runs while they do not exist.
struct Scene {
    std::string objName = "figure.obj";
    SceneModel model;
    ExportSettings settings;
    LightTable lights;
    std::vector<std::string> images;  // written into the output folder
};

Scene TexturedCubeWithEverything(const test::TempDir&) {
    Scene scene;
    ModelBuilder builder;
    MaterialRecord& skin = builder.Material("Skin");
    skin.HasTexture = 1;
    // The Windows folder must not reach the scene: the test puts the picture beside it as plain
    // skin.ppm, and POV-Ray has to find it under that name.
    skin.TextureFile = "C:\\poser\\maps\\skin.ppm";
    skin.TextureType = "ppm";
    skin.HasBump = 1;
    skin.BumpFile = "C:\\poser\\maps\\bumps.tga";
    skin.BumpType = "tga";
    skin.BumpSize = 12.25f;
    MaterialRecord& glass = builder.Material("Glass");
    glass.Transparency = 0.6f;
    glass.Reflection = 0.25f;
    const std::uint32_t sides = builder.Run("body_Skin_1", "Skin");
    const std::uint32_t ends = builder.Run("body_Glass_2", "Glass");
    builder.Cube(sides, ends, true, true);
    scene.model = std::move(builder.Model());
    scene.settings.AxisIcon = true;
    scene.settings.Ground = true;
    scene.settings.Sky = true;
    scene.settings.SmoothTriangles = true;
    scene.settings.ScaleX = "0.5";
    scene.settings.TranslateZ = "-0.5";
    AddLights(scene.lights, {0, 1, 2});
    scene.images = {"skin.ppm", "bumps.tga"};
    return scene;
}

Scene FlatOrthographicWithoutLights(const test::TempDir&) {
    Scene scene;
    ModelBuilder builder;
    MaterialRecord& veil = builder.Material("Veil");  // textured and transparent: no colour layer
    veil.HasTexture = 1;
    veil.TextureFile = "veil.tga";
    veil.TextureType = "tga";
    veil.Transparency = 0.3f;
    veil.Metallic = 1;
    veil.Reflection = 0.5f;
    MaterialRecord& rough = builder.Material("Rough");  // bump map without image map
    rough.HasBump = 1;
    rough.BumpFile = "bumps.ppm";
    rough.BumpType = "ppm";
    MaterialRecord& lost = builder.Material("Lost");  // flags set, but no file to name
    lost.HasTexture = 1;
    lost.TextureType = "png";
    lost.HasBump = 1;
    // The path ends in a backslash, so no file name is left after the folder, although HasBump is
    // set.
    lost.BumpFile = "C:\\maps\\";
    const std::uint32_t sides = builder.Run("cube_Veil_1", "Veil");
    const std::uint32_t ends = builder.Run("cube_Rough_2", "Rough");
    // The cube has normals while SmoothTriangles is off, and no texture vertices although both of
    // its materials name a picture. The Lost triangle below is the reverse: texture vertices but
    // no normals.
    builder.Cube(sides, ends, false, true);
    builder.Face(builder.Run("cube_Lost_3", "Lost"), {1, 2, 3}, true, 0);
    scene.model = std::move(builder.Model());
    scene.settings.SmoothTriangles = false;
    scene.settings.Camera.OrthographicCamera = true;
    scene.settings.Camera.Scale = "250";
    scene.images = {"veil.tga", "bumps.ppm"};
    return scene;
}

Scene AwkwardNamesAndAnEmptyRun(const test::TempDir&) {
    Scene scene;
    // The object name starts with a digit and holds a blank and a dot, none of which a POV-Ray
    // identifier may do.
    scene.objName = "/models/2 boxes.v1.obj";
    ModelBuilder builder;
    // The three names hold a quote, equal a POV-Ray keyword, and contain a byte outside ASCII. The
    // escape \xE9 ends at the t, which is no hex digit.
    builder.Material("Skin'2");
    builder.Material("sphere");
    builder.Material("m\xE9tal");
    const std::uint32_t sides = builder.Run("sphere", "Skin'2");
    const std::uint32_t ends = builder.Run("1st{part}", "sphere");
    builder.Cube(sides, ends, true, false);
    // Only a line, a point and a flat triangle: nothing POV-Ray would keep.
    const std::uint32_t empty = builder.Run("hair_m\xE9tal_3", "m\xE9tal");
    builder.Face(empty, {1, 2}, false, 0);
    builder.Face(empty, {3}, false, 0);
    builder.Face(empty, {1, 2, 1}, false, 0);
    // This run has no faces at all, while the one before has faces but none with an area; both
    // must leave a scene that parses.
    builder.Run("no_faces_4", "sphere");
    // A run whose name repeats an earlier one has a mesh of its own.
    builder.Face(builder.Run("sphere", "Skin'2"), {1, 2, 3, 4, 8, 5}, true, 1);
    scene.model = std::move(builder.Model());
    scene.settings.Camera.Aperture = "5";  // the widest angle POV-Ray takes
    scene.settings.Camera.Elevation = "-30.5";
    AddLights(scene.lights, {1});
    return scene;
}

Scene NothingLeftToMesh(const test::TempDir&) {
    Scene scene;
    scene.objName = "White.obj";  // colors.inc declares White after the model's include
    ModelBuilder builder;
    builder.Material("Skin");
    const std::uint32_t run = builder.Run("flat_Skin_1", "Skin");
    // Two equal corners give a triangle without area, and the next face has just two corners. The
    // material, its run, the axis icon and a light remain, so the export is asked for a scene
    // around an object with no mesh.
    builder.Face(run, {1, 2, 2}, false, 0);
    builder.Face(run, {1, 2}, false, 0);
    scene.model = std::move(builder.Model());
    scene.settings.AxisIcon = true;
    scene.settings.Camera.Aperture = "2000";  // the narrowest angle
    AddLights(scene.lights, {0});
    return scene;
}

// Through the reader: faces before the first usemtl, negative indices, a pentagon, a texture
// named with a Windows folder.
Scene LoadedObjWithItsMtl(const test::TempDir& dir) {
    Scene scene;
    scene.objName = dir.File("figure.obj");
    // The raw string keeps the single backslashes of the Windows path. The library goes beside the
    // OBJ file, which names it without a folder, and must exist before the load below.
    test::WriteFile(dir.File("figure.mtl"), R"(newmtl Shirt
Ns 30
Kd 0.2 0.3 0.7
Ks 0.1 0.1 0.1
newmtl Face
Ns 10
Kd 1 1 1
map_Kd C:\textures\face.tga
)");
    // Negative numbers count back from the latest entry: with six vertices -6 is 1, with four
    // texture vertices -4 is 1, and with two normals -1 is 2. The pentagon therefore has vertices
    // 1, 2, 3, 5, 4. The last face has neither texture vertices nor normals, though its material
    // has a picture.
    test::WriteFile(scene.objName,
                    "mtllib figure.mtl\r\n"
                    "v 0 0 0\r\nv 1 0 0\r\nv 1 1 0\r\nv 0 1 0\r\nv 0.5 1.5 0\r\nv 0.5 0.5 1\r\n"
                    "vt 0 0\r\nvt 1 0\r\nvt 1 1\r\nvt 0 1\r\n"
                    "vn 0 0 1\r\nvn 0 0 -1\r\n"
                    "f 1/1/1 2/2/1 6/3/1\r\n"
                    "g torso\r\nusemtl Shirt\r\n"
                    "f 1/1/2 4/4/2 3/3/2 2/2/2\r\n"
                    "f -6/-4/-1 -5/-3/-1 -4/-2/-1 -2/-1/-1 -3/-1/-1\r\n"
                    "g head\r\nusemtl Face\r\n"
                    "f 3/1/1 5/2/1 4/3/1\r\n"
                    "f 2 3 6\r\n");
    MemoryLog log;
    LoadObjFile(scene.objName, scene.model, log);
    AddLights(scene.lights, {1, 0});
    scene.settings.Ground = true;
    scene.images = {"face.tga"};
    return scene;
}

TEST(PovrayRenderTest, WrittenFilesRenderWithoutParseErrors) {
    KESTRIN_REQUIRE_POVRAY(povray);
    struct Case {
        const char* what;
        // The folder is passed in because LoadedObjWithItsMtl writes its input there; the other
        // makers ignore it.
        Scene (*make)(const test::TempDir&);
    };
    // clang-format off
    const Case cases[] = {
        {"textured cube, axis, ground, sky, smooth, parallel, spot and type 2 lights", TexturedCubeWithEverything},
        {"flat, orthographic, no lights, transparent texture, bump only, flags without files",
         FlatOrthographicWithoutLights},
        {"names POV-Ray refuses, empty and shared runs, widest angle", AwkwardNamesAndAnEmptyRun},
        {"no mesh left, object named like a colour, narrowest angle", NothingLeftToMesh},
        {"an OBJ file and its MTL library as the reader loads them", LoadedObjWithItsMtl},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        Scene scene = c.make(dir);
        const OutputFileNames names = test::OutputNamesIn(dir.Path(), "scene", scene.objName);
        MemoryLog log;
        // A throw here ends the whole test, so the cases after it do not run. A failed render
        // below is only recorded, and the loop goes on.
        ASSERT_NO_THROW(WriteOutputFiles(names, scene.model, scene.settings, scene.lights, log));
        for (const std::string& image : scene.images) {
            // The format follows the extension, and a name with another ending would get no file.
            // The pictures must be there before POV-Ray starts, since it opens them while parsing.
            if (image.ends_with(".ppm")) test::WriteTinyPpm(dir.File(image));
            if (image.ends_with(".tga")) test::WriteTinyTga(dir.File(image));
        }

        const RenderResult result = RunPovray(dir.Path().string(), "scene.pov");
        // Exit code and messages are both checked, so an error line fails the case even when
        // POV-Ray ends with 0.
        const std::vector<std::string> errors = ErrorLines(result.output);
        EXPECT_TRUE(result.exitCode == 0 && errors.empty())
            << "exit code " << result.exitCode << ", first error: " << (errors.empty() ? "" : errors.front())
            << "exit code " << result.exitCode << "\n--- POV-Ray said:\n"
            << result.output << "\n--- scene.pov:\n"
            << test::ReadFile(names.pov) << "\n--- scene_mat.inc:\n"
            << test::ReadFile(names.materialInclude) << "\n--- scene.inc:\n"
            << test::ReadFile(names.geometryInclude);
    }
}

// POV-Ray runs in the scene's folder and opens each include from there, the material include that
// the geometry include names as well.
TEST(PovrayRenderTest, SceneAndIncludesInDifferentFoldersRender) {
    KESTRIN_REQUIRE_POVRAY(povray);
    const struct {
        const char* what;
        const char* scene;
        const char* geometry;
        const char* material;
        // clang-format off
    } cases[] = {
        {"three folders side by side", "scenes/a.pov", "geometry/a.inc", "materials/a_mat.inc"},
        {"includes below the scene, with blanks", "a.pov", "my parts/a.inc", "my parts/mats \"x\"/a_mat.inc"},
        {"the scene below the includes", "deep/er/a.pov", "a.inc", "deep/a_mat.inc"},
        {"the scene's folder through a link", "link/a.pov", "geometry/a.inc", "materials/a_mat.inc"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        std::filesystem::create_directories(dir.File("real"));
        // For the last case the scene is written through link and so lands in real. Both lie
        // directly in the temporary folder, so one step up from either leads to the includes.
        std::filesystem::create_directory_symlink(dir.File("real"), dir.File("link"));
        Scene scene = TexturedCubeWithEverything(dir);
        OutputFileNames names;
        names.obj = scene.objName;
        names.pov = dir.File(c.scene);
        names.geometryInclude = dir.File(c.geometry);
        names.materialInclude = dir.File(c.material);
        names.udo = dir.File("a.udo");
        // Each file has its own folder here, made before the export. create_directories accepts a
        // folder that already exists, which covers the link and the folder shared by two files.
        for (const std::string* name : {&names.pov, &names.geometryInclude, &names.materialInclude}) {
            std::filesystem::create_directories(std::filesystem::path(*name).parent_path());
        }
        MemoryLog log;
        ASSERT_NO_THROW(WriteOutputFiles(names, scene.model, scene.settings, scene.lights, log));
        // The pictures go beside the scene even when the material include that names them is
        // elsewhere, because POV-Ray looks them up from its working folder, not from the
        // include's.
        const std::string sceneFolder = std::filesystem::path(names.pov).parent_path().string();
        for (const std::string& image : scene.images) {
            if (image.ends_with(".ppm")) test::WriteTinyPpm(sceneFolder + "/" + image);
            if (image.ends_with(".tga")) test::WriteTinyTga(sceneFolder + "/" + image);
        }
        const RenderResult result = RunPovray(sceneFolder, "a.pov");
        const std::vector<std::string> errors = ErrorLines(result.output);
        EXPECT_TRUE(result.exitCode == 0 && errors.empty())
            << "exit code " << result.exitCode << "\n--- POV-Ray said:\n"
            << result.output << "\n--- a.pov:\n"
            << test::ReadFile(names.pov);
    }
}

}  // namespace
}  // namespace kestrin
