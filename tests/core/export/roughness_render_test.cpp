// A high MTL specular exponent renders as a small highlight, not as a white glare.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/export/export_driver.h"
#include "core/export/mesh2_render_support.h"
#include "core/import/obj_reader.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

// Pixels whose every channel is nearly full: the glare POV-Ray paints for a negative roughness.
int WhitePixels(const test::Image& image) {
    int white = 0;
    // The bound leaves out an incomplete last pixel, and an empty image gives 0.
    for (std::size_t at = 0; at + 2 < image.rgb.size(); at += 3) {
        // The smallest channel decides, so a strong red does not count: 255, 240, 230 is not
        // white, 255, 240, 236 is.
        if (std::min({image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]}) > 235) ++white;
    }
    return white;
}

TEST(RoughnessRender, ALargeSpecularExponentGivesNoGlare) {
    KESTRIN_REQUIRE_POVRAY(povray);
    for (const char* exponent : {"100", "101", "1000", "100000"}) {
        SCOPED_TRACE(exponent);
        test::TempDir dir;
        test::WriteFile(dir.File("ball.mtl"),
                        std::string("newmtl Red\nKd 0.6 0.1 0.1\nKs 1 1 1\nNs ") + exponent + "\n");
        // A box seen corner on, lit from beside the camera.
        test::WriteFile(dir.File("ball.obj"),
                        "mtllib ball.mtl\nusemtl Red\n"
                        "v -1 -1 -1\nv 1 -1 -1\nv -1 1 -1\nv 1 1 -1\n"
                        "v -1 -1 1\nv 1 -1 1\nv -1 1 1\nv 1 1 1\n"
                        "f 1 2 4 3\nf 5 7 8 6\nf 1 5 6 2\nf 3 4 8 7\nf 1 3 7 5\nf 2 6 8 4\n");
        SceneModel model;
        MemoryLog log;
        LoadObjFile(dir.File("ball.obj"), model, log);
        ExportSettings settings;
        settings.Camera.PositionX = "5";
        settings.Camera.PositionY = "0";
        settings.Camera.PositionZ = "0";
        settings.Camera.Rotation = "30";
        settings.Camera.Elevation = "40";
        LightTable lights;
        lights.AddLight();
        LightRecord& light = lights.Light(1);
        light.PositionX = 8;
        light.PositionY = 6;
        light.PositionZ = 3;
        const OutputFileNames names = test::OutputNamesIn(dir.Path(), "ball");
        WriteOutputFiles(names, model, settings, lights, log);
        const test::Render render = test::RenderScene(dir.Path().string(), "ball.pov", 80, 60);
        ASSERT_TRUE(render.Parsed()) << render.output;
        EXPECT_LT(WhitePixels(render.image), 80 * 60 / 100);
    }
}

}  // namespace
}  // namespace kestrin
