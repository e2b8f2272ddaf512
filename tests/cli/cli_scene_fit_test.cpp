// The command line frames the camera and adds studio lights when it is given none, and says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include "core/export/mesh2_render_support.h"
#include "support/cli_test_support.h"
#include "support/png_reader.h"
#include "support/povray_test_support.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

using test::CliRun;
using test::RunCli;

// A plain substring test: an empty part is found in every text, and case and line endings must
// match exactly.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Sample(const char* name) { return std::string(KESTRIN_SAMPLES) + "/" + name; }

// An off-centre box far from the origin, matt grey: black without a light.
void WriteBox(const test::TempDir& dir) {
    // Ka 0 leaves no ambient colour, so the brightness of a rendered pixel has to come from a
    // light.
    test::WriteFile(dir.File("box.mtl"), "newmtl Grey\nKa 0 0 0\nKd 0.7 0.7 0.7\n");
    // The corners span x 40 to 43, y 2 to 9 and z -7 to -5, a box of 3 by 7 by 2 centred on (41.5,
    // 5.5, -6). A camera left aimed at the origin would not be centred on it. Faces count vertices
    // from 1.
    test::WriteFile(dir.File("box.obj"),
                    "mtllib box.mtl\nusemtl Grey\n"
                    "v 40 2 -7\nv 43 2 -7\nv 40 9 -7\nv 43 9 -7\n"
                    "v 40 2 -5\nv 43 2 -5\nv 40 9 -5\nv 43 9 -5\n"
                    "f 1 2 4 3\nf 5 7 8 6\nf 1 5 6 2\nf 3 4 8 7\nf 1 3 7 5\nf 2 6 8 4\n");
}

TEST(CliSceneFit, WhatIsGivenDecidesWhatIsPlaced) {
    test::TempDir dir;
    WriteBox(dir);
    // Each case adds its arguments to a plain run and states whether the camera is framed and
    // whether studio lights are added. The two are decided separately: a light given leaves the
    // framing on, and a camera given leaves the studio lights on.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        bool framed;
        bool studio;
        // clang-format off
    } cases[] = {
        {"nothing given", {}, true, true},
        {"a camera text", {"--camera-x", "1"}, false, true},
        {"a light", {"--light", "spot"}, true, false},
        {"a Poser camera", {"--camera-from", Sample("figure.pz3")}, false, true},
        {"a Poser camera, framed", {"--camera-from", Sample("figure.pz3"), "--frame"}, true, true},
        {"Poser lights", {"--lights-from", Sample("figure.pz3")}, true, false},
        {"orthographic only", {"--orthographic"}, true, true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name is also the output folder, so runs do not overwrite each other. The checks
        // after the loop open two of these folders by name, so renaming those cases means changing
        // the paths there too.
        const std::string out = dir.File(c.name);
        std::vector<std::string> arguments{"-o", out};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.push_back(dir.File("box.obj"));
        const CliRun run = RunCli(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // Comparing with the flag tests both directions: the message must appear when the flag is
        // true and must be absent when it is false.
        EXPECT_EQ(Contains(run.output, dir.File("box.obj") + ": camera framed on the model, at <"), c.framed)
            << run.output;
        EXPECT_EQ(Contains(run.output, dir.File("box.obj") + ": no light given; studio lights added"), c.studio)
            << run.output;
        const std::string scene = test::ReadFile(out + "/box.pov");
        // The scene file must agree with the message. It is written with CRLF line ends, so the
        // expected text carries \r\n.
        EXPECT_EQ(Contains(scene, "//Key light\r\n"), c.studio);
        // The empty check comes first because the first case has no arguments to index.
        const bool typedCamera = !c.arguments.empty() && c.arguments[0] == "--camera-x";
        EXPECT_EQ(Contains(scene, "\n        translate <1,1,1>\r\n"), typedCamera);
    }
    // --frame keeps the Poser camera's angles and aperture.
    const std::string framed = test::ReadFile(dir.File("a Poser camera, framed") + "/box.pov");
    // Both folders still exist here, as dir lives until the test ends.
    const std::string imported = test::ReadFile(dir.File("a Poser camera") + "/box.pov");
    for (const char* line : {"        rotate <0,0,6>\r\n", "        rotate <0,20,0>\r\n", "        angle 33.78\r\n"}) {
        EXPECT_TRUE(Contains(imported, line)) << line;
        EXPECT_TRUE(Contains(framed, line)) << line;
    }
}

// The scene of folder without its model: the backdrop the model stands out from.
test::Render RenderBackdrop(const fs::path& folder, const std::string& sceneName, int width, int height) {
    const std::string scene = test::ReadFile((folder / sceneName).string());
    std::string backdrop;
    // The scene is copied line by line, leaving out lines that begin with "object{" in the first
    // column. An object has to stand on one line for this to remove all of it; indented lines are
    // kept.
    for (std::size_t at = 0; at < scene.size();) {
        std::size_t end = scene.find('\n', at);
        // The last line may lack a newline. Adding 1 to npos would wrap to 0 and start the loop
        // over, so the end of the text is used instead.
        end = end == std::string::npos ? scene.size() : end + 1;
        if (scene.compare(at, 7, "object{") != 0) backdrop.append(scene, at, end - at);
        at = end;
    }
    // The backdrop is written beside the scene, so files the scene names by relative path resolve
    // the same way.
    test::WriteFile((folder / "backdrop.pov").string(), backdrop);
    return test::RenderScene(folder.string(), "backdrop.pov", width, height);
}

// The model's pixels on POV-Ray's picture, those that differ from the backdrop alone: inside the
// edges, at least half the width or the height, about centred, not the whole picture; and lit.
void ExpectFramedAndLit(const test::Render& render, const test::Render& backdrop, const std::string& what) {
    // The ASSERT lines below leave this function only; a caller carries on after a failure here.
    SCOPED_TRACE(what);
    ASSERT_TRUE(render.Parsed()) << render.output;
    ASSERT_TRUE(backdrop.Parsed()) << backdrop.output;
    const test::Image& image = render.image;
    // One index is used for both pictures, so they must hold the same number of values.
    ASSERT_EQ(backdrop.image.rgb.size(), image.rgb.size());
    // The bounds start inside out, so the first model pixel sets all four.
    int left = image.width, right = -1, top = image.height, bottom = -1, lit = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Rows run one after another with three values a pixel: at width 160, x 2 and y 1 give
            // (160 + 2) * 3 = 486.
            const std::size_t at =
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 3;
            int difference = 0;
            for (std::size_t k = 0; k < 3; ++k) {
                difference = std::max(difference, std::abs(image.rgb[at + k] - backdrop.image.rgb[at + k]));
            }
            // A pixel counts when some channel differs from the backdrop by more than 12 and its
            // brightest channel is above 12. A model pixel of (5,5,5) on a white backdrop differs
            // by 250 but is skipped as black, so an unlit model gathers no count.
            if (difference <= 12 || std::max({image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]}) <= 12) continue;
            ++lit;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // At 160 by 120 this asks for more than 384 pixels. It also stops before the bounds are used
    // when no pixel was found.
    ASSERT_GT(lit, image.width * image.height / 50) << "black or nearly";
    // A model pixel in the outermost row or column would mean the picture may cut the model off.
    EXPECT_GT(left, 0);
    EXPECT_GT(top, 0);
    EXPECT_LT(right, image.width - 1);
    EXPECT_LT(bottom, image.height - 1);
    // Either direction is enough, since a tall, narrow model fills the height but not the width.
    // At 160 by 120 that is 80 columns or 60 rows.
    EXPECT_TRUE(right - left + 1 >= image.width / 2 || bottom - top + 1 >= image.height / 2);
    // At 160 by 120 the middle of the bounds may lie from 64 to 96 across and from 48 to 72 down.
    EXPECT_NEAR((left + right) / 2.0, image.width / 2.0, image.width * 0.1);
    EXPECT_NEAR((top + bottom) / 2.0, image.height / 2.0, image.height * 0.1);
}

void ExpectFramedAndLit(const fs::path& folder, const std::string& sceneName, const std::string& what) {
    // Scene and backdrop are rendered at the same size, as the pixel comparison requires.
    ExpectFramedAndLit(test::RenderScene(folder.string(), sceneName, 160, 120),
                       RenderBackdrop(folder, sceneName, 160, 120), what);
}

TEST(CliSceneFit, NoOptionsGiveALitFramedPicture) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    WriteBox(dir);
    const CliRun box = RunCli({"-o", dir.File("box"), dir.File("box.obj")});
    ASSERT_EQ(box.exitCode, 0) << box.output;
    ExpectFramedAndLit(dir.File("box"), "box.pov", "box");
    // The scene takes its name from the model, so figure.obj gives figure.pov in the output
    // folder.
    const CliRun sample = RunCli({"-o", dir.File("sample"), "--copy-textures", Sample("figure.obj")});
    ASSERT_EQ(sample.exitCode, 0) << sample.output;
    ExpectFramedAndLit(dir.File("sample"), "figure.pov", "sample");
}

// The judge reads --render's PNG: it must give the pixels POV-Ray's own PPM of the render gives.
TEST(CliSceneFit, PngPicturesReadAsPovrayWroteThem) {
    KESTRIN_REQUIRE_POVRAY(povray);
    test::TempDir dir;
    WriteBox(dir);
    ASSERT_EQ(RunCli({"-o", dir.File("box"), dir.File("box.obj")}).exitCode, 0);
    // The second size has rows of 37 * 3 = 111 bytes, an odd length that would show up a reader's
    // mistake in stepping from row to row.
    for (const auto& [width, height] : {std::pair{160, 120}, std::pair{37, 23}}) {
        const test::Render ppm = test::RenderScene(dir.File("box"), "box.pov", width, height);
        ASSERT_TRUE(ppm.Parsed()) << ppm.output;
        // +FN selects PNG, -D turns the display off and -A turns antialiasing off. The pixels are
        // compared exactly, so any setting that changes them must match the PPM render.
        const test::PovrayRun run = test::RunPovrayIn(
            dir.File("box"),
            {"+Ibox.pov", "+Obox.png", "+FN", "-D", "-A", "+W" + std::to_string(width), "+H" + std::to_string(height)});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::optional<test::PngPicture> png = test::ReadPng(test::ReadFile(dir.File("box/box.png")));
        ASSERT_TRUE(png.has_value());
        EXPECT_EQ(png->width, width);
        EXPECT_EQ(png->height, height);
        // EXPECT_TRUE on the comparison keeps a failure from printing both pixel arrays.
        EXPECT_TRUE(png->rgb == ppm.image.rgb);
    }
    // Data that is no PNG gives an empty optional.
    EXPECT_FALSE(test::ReadPng("not a picture").has_value());
}

// Judged by the extension alone, without opening the file.
bool IsImage(const fs::path& path) {
    std::string extension = path.extension().string();
    // Folds A to Z only, so ".PNG" matches ".png" whatever the locale.
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const char* image : {".png", ".jpg", ".jpeg", ".tga", ".bmp", ".ppm", ".pgm", ".gif", ".tif", ".tiff", ".exr",
                              ".hdr", ".iff", ".psd"}) {
        if (extension == image) return true;
    }
    return false;
}

// The model's folder copied into target, with or without its images; the copy of the model.
fs::path CopyModelFolder(const fs::path& model, const fs::path& target, bool images) {
    // The whole tree under the model's folder is copied, so target must lie outside it, or the
    // walk could meet its own copies.
    const fs::path folder = model.parent_path();
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // The path below the folder is kept, so tex/skin.png lands in target/tex/skin.png and
        // relative references in the model still hold.
        const fs::path to = target / entry.path().lexically_relative(folder);
        if (entry.is_directory()) {
            fs::create_directories(to);
        } else if (entry.is_regular_file() && (images || !IsImage(entry.path()))) {
            // A file directly in the model's folder can come first, before target itself exists.
            fs::create_directories(to.parent_path());
            fs::copy_file(entry.path(), to);
        }
    }
    return target / model.filename();
}

// The images the material include tests for, named as POV-Ray opens them: the first file_exists
// of each guard, when written as a plain literal.
std::vector<std::string> GuardedImageNames(const std::string& materialInclude) {
    std::vector<std::string> names;
    constexpr std::string_view kGuard = "#if (file_exists(\"";
    // For example, #if (file_exists("tex/skin.png")) yields tex/skin.png. Names are kept in file
    // order, and repeats stay in the list.
    for (std::size_t at = materialInclude.find(kGuard); at != std::string::npos;
         at = materialInclude.find(kGuard, at + 1)) {
        const std::size_t begin = at + kGuard.size();
        const std::size_t end = materialInclude.find('"', begin);
        if (end != std::string::npos) names.push_back(materialInclude.substr(begin, end - begin));
    }
    return names;
}

// Every model of a corpus, with its images and without them, as `kestrin-cli --render MODEL.obj`
// leaves it: a framed, lit picture, and every problem named on standard error. Counts the pictures
// judged into judged, so an empty corpus is no pass.
void ExpectCorpusLitAndFramed(const std::vector<fs::path>& corpora, int& judged) {
    std::vector<fs::path> models;
    for (const fs::path& corpus : corpora) {
        for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
            if (entry.path().extension() == ".obj") models.push_back(entry.path());
        }
    }
    // Directory order is unspecified; sorting makes runs and their failures come in the same
    // order.
    std::sort(models.begin(), models.end());
    for (const fs::path& original : models) {
        for (const bool images : {true, false}) {
            SCOPED_TRACE(original.string() + (images ? ", with its images" : ", without its images"));
            test::TempDir dir;
            // Each run works on a fresh copy, because the picture, the scene and the include file
            // are written beside the model.
            const fs::path model = CopyModelFolder(original, dir.Path() / "model", images);
            // Small pictures keep the run short; the option is the same.
            const CliRun run = RunCli({"--render=160x120", model.string()});
            if (run.exitCode == 2) {
                // A model the reader refuses has no picture; the refusal names it.
                EXPECT_TRUE(Contains(run.output, model.string())) << run.output;
                // A refused model is not counted in judged.
                continue;
            }
            // This leaves the whole function, so the remaining models are not tried after such a
            // failure.
            ASSERT_EQ(run.exitCode, 0) << run.output;
            const fs::path folder = model.parent_path();
            const std::string stem = model.stem().string();
            const std::optional<test::PngPicture> png =
                test::ReadPng(test::ReadFile((folder / (stem + ".png")).string()));
            ASSERT_TRUE(png.has_value()) << run.output;
            // The PNG is wrapped in a Render so that the same pixel check serves for it.
            test::Render render;
            render.exitCode = 0;
            render.image = {png->width, png->height, png->rgb};
            ExpectFramedAndLit(render, RenderBackdrop(folder, stem + ".pov", png->width, png->height), model.string());
            // Counts pictures compared, including those whose check failed, since a failure inside
            // the check does not return from here.
            ++judged;
            // The images POV-Ray will not find are told in one warning that names the first of them.
            std::vector<std::string> missing;
            for (const std::string& name : GuardedImageNames(test::ReadFile((folder / (stem + "_mat.inc")).string()))) {
                // An absolute name replaces folder in the join and is tested as it stands. Just
                // the file name is kept for the search in the output.
                if (!fs::exists(folder / name)) missing.push_back(fs::path(name).filename().string());
            }
            if (!missing.empty()) {
                EXPECT_TRUE(Contains(run.output, " missing: ")) << run.output;
                // One missing name found in the output is enough; which one it is is not checked.
                EXPECT_TRUE(std::any_of(missing.begin(), missing.end(), [&](const std::string& base) {
                    return Contains(run.output, base);
                })) << run.output;
            }
            // Looks in subfolders too, so a library there counts as present even if the model does
            // not name it.
            bool library = false;
            for (const auto& entry : fs::recursive_directory_iterator(folder))
                library = library || entry.path().extension() == ".mtl";
            if (!library) {
                EXPECT_TRUE(Contains(run.output, "warning: no MTL file") ||
                            Contains(run.output, "warning: the material library"))
                    << run.output;
            }
        }
    }
}

TEST(CliSceneFit, EveryTeamCorpusModelIsLitAndFramed) {
    KESTRIN_REQUIRE_POVRAY(povray);
    int judged = 0;
    ExpectCorpusLitAndFramed({test::CorpusPath(""), KESTRIN_SAMPLES}, judged);
    // Refused models add nothing to judged, so a corpus made up of refusals fails here as an empty
    // one does.
    EXPECT_GT(judged, 0);
}

TEST(CliSceneFit, EveryRealWorldModelIsLitAndFramed) {
    KESTRIN_REQUIRE_POVRAY(povray);
    KESTRIN_REQUIRE_REALWORLD();
    int judged = 0;
    ExpectCorpusLitAndFramed({test::RealWorldPath("")}, judged);
    EXPECT_GT(judged, 0);
}

}  // namespace
}  // namespace kestrin
