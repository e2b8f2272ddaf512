// A missing image does not stop the render of today's form: the material's colour is rendered with
// POV-Ray's own warning, and an image added later is used without converting again.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/cli_test_support.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

// Substring test for the checks on captured output, where the wanted text sits among lines the
// test does not pin down.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct Rgb8 {
    int r = 0, g = 0, b = 0;
};

// The centre pixel of a binary PPM.
Rgb8 CentrePixel(const std::string& ppm) {
    std::size_t pos = 0;
    // Takes the next header token, passing over blanks and any comment running from # to the end
    // of its line. At the end of the data it gives an empty string, on which std::stoi throws.
    auto next = [&] {
        for (;;) {
            while (pos < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[pos]))) ++pos;
            if (pos >= ppm.size() || ppm[pos] != '#') break;
            while (pos < ppm.size() && ppm[pos] != '\n') ++pos;
        }
        const std::size_t start = pos;
        while (pos < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[pos]))) ++pos;
        return ppm.substr(start, pos - start);
    };
    // Anything but a binary PPM gives black, which fails the brightness check on the material's
    // colour.
    if (next() != "P6") return {};
    const int width = std::stoi(next());
    const int height = std::stoi(next());
    // The maximum sample value is read only to move past it; the offsets below take one byte per
    // sample.
    next();
    // Exactly one blank parts the header from the pixels. Calling next() again would also swallow
    // pixel bytes that happen to equal a blank.
    ++pos;
    // For the 32x24 picture rendered here this is row 12, column 16: pixel 12 * 32 + 16 = 400, so
    // 1200 bytes after the header.
    const std::size_t at = pos + 3 * (static_cast<std::size_t>(height / 2) * width + width / 2);
    if (at + 2 >= ppm.size()) return {};
    return {static_cast<unsigned char>(ppm[at]), static_cast<unsigned char>(ppm[at + 1]),
            static_cast<unsigned char>(ppm[at + 2])};
}

TEST(CliGuardedMaps, AMissingImageRendersTheColourWithAWarningAndIsUsedOnceAdded) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    // A white square facing the default view; its green image filters the white.
    test::WriteFile(dir.File("square.mtl"), "newmtl Paint\nKd 1 1 1\nKa 0 0 0\nmap_Kd paint.ppm\n");
    test::WriteFile(dir.File("square.obj"),
                    "mtllib square.mtl\nusemtl Paint\n"
                    "v 0 -1 -1\nv 0 -1 1\nv 0 1 1\nv 0 1 -1\n"
                    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3 4/4\n");
    const std::string out = dir.File("out");
    const test::CliRun run = test::RunCli({"-o", out, dir.File("square.obj")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Contains(run.output,
                         "warning: 1 image missing: paint.ppm (drawn in the material's colour)"))
        << run.output;
    // Both renders share these arguments and so write the same picture.ppm; each picture has to be
    // read before the next render replaces it.
    const std::vector<std::string> render = {"+Isquare.pov", "+W32", "+H24", "-D", "+FP", "+Opicture.ppm"};

    const test::PovrayRun missing = test::RunPovrayIn(out, render);
    ASSERT_EQ(missing.exitCode, 0) << missing.output;
    // POV-Ray wraps the message at 80 columns.
    EXPECT_TRUE(Contains(missing.output, "Parse Warning: Image paint.ppm not found:")) << missing.output;
    EXPECT_TRUE(Contains(missing.output, "Paintmat is rendered in its colour")) << missing.output;
    const Rgb8 colour = CentrePixel(test::ReadFile(out + "/picture.ppm"));
    EXPECT_GT(colour.r, 50) << colour.r << "," << colour.g << "," << colour.b;
    // Near equal red and green mean the white material was drawn, not the green image that comes
    // later.
    EXPECT_LT(std::abs(colour.r - colour.g), 15) << colour.r << "," << colour.g << "," << colour.b;

    // The explicit length of 12 (2 x 2 pixels of 3 bytes) is needed because the bytes start with a
    // NUL, at which a plain C string would end.
    test::WriteFile(out + "/paint.ppm", std::string("P6\n2 2\n255\n") +
                                            std::string("\x00\xff\x00\x00\xff\x00\x00\xff\x00\x00\xff\x00", 12));
    // No RunCli comes between the two renders, so the image has to be picked up by the scene files
    // already written.
    const test::PovrayRun found = test::RunPovrayIn(out, render);
    ASSERT_EQ(found.exitCode, 0) << found.output;
    EXPECT_FALSE(Contains(found.output, "not found")) << found.output;
    const Rgb8 image = CentrePixel(test::ReadFile(out + "/picture.ppm"));
    // The added 10 keeps a black pixel from passing: 0 > 0 would fail too, but so does a nearly
    // black one such as 0,5,0.
    EXPECT_GT(image.g, 2 * image.r + 10) << image.r << "," << image.g << "," << image.b;

    // The classic form keeps the plain image map, at which POV-Ray stops.
    std::filesystem::remove(out + "/paint.ppm");
    // The folder still holds the files of the first conversion, hence --force.
    ASSERT_EQ(test::RunCli({"--classic", "--force", "-o", out, dir.File("square.obj")}).exitCode, 0);
    EXPECT_FALSE(Contains(test::ReadFile(out + "/square_mat.inc"), "file_exists"));
    EXPECT_NE(test::RunPovrayIn(out, render).exitCode, 0);
}

}  // namespace
}  // namespace kestrin
