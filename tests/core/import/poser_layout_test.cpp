// Poser scenes as other programs and editors leave them: the same scene in every layout must give
// the same camera and lights as the plain layout Poser writes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/import/poser_camera_reader.h"
#include "core/import/poser_light_reader.h"
#include "core/model/camera_light_model.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

// A line feed at the end adds no empty line: "a\n\nb\n" gives "a", "" and "b". For a last line
// without one, end is npos, and substr cuts the huge count end - start to what is left.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// lineEnd also follows the last line, so a text that did not end in a line feed gains one.
std::string Join(const std::vector<std::string>& lines, std::string_view lineEnd) {
    std::string text;
    for (const std::string& line : lines) text += line + std::string(lineEnd);
    return text;
}

// True when the first and the last non-blank character are the same "{", so "{ }" and "keys {" do
// not match. A carriage return does not count as blank, so the text must have plain LF ends.
bool IsOpeningLine(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first != std::string_view::npos && line.substr(first).starts_with('{') &&
           line.find_last_not_of(" \t") == first;
}

// Every "{" line joined to the line before it: "camera MAIN_CAMERA {", "light 1 {".
std::string BraceOnKeywordLine(const std::string& plain) {
    std::vector<std::string> lines;
    for (const std::string& line : SplitLines(plain)) {
        // A brace on the first line or after an empty line has nothing to be joined to and stays
        // on its own line.
        if (IsOpeningLine(line) && !lines.empty() && !lines.back().empty()) {
            lines.back() += " {";
        } else {
            lines.push_back(line);
        }
    }
    return Join(lines, "\n");
}

// A blank line, or one of blanks and tabs, after every line.
std::string BlankLines(const std::string& plain) {
    std::vector<std::string> lines;
    int n = 0;
    for (const std::string& line : SplitLines(plain)) {
        lines.push_back(line);
        // Odd lines are followed by " \t ", even ones by an empty line: "a\nb\n" becomes "a\n \t
        // \nb\n\n".
        lines.push_back(++n % 2 == 0 ? "" : " \t ");
    }
    return Join(lines, "\n");
}

// CR LF text written once more through a text-mode conversion.
std::string CrCrLf(const std::string& plain) { return Join(SplitLines(plain), "\r\r\n"); }

TEST(PoserLayouts, EveryLayoutReadsTheSameCameraAndLights) {
    const std::string plain = test::ReadFile(test::TestDataPath("poser/studio_scene.pz3"));
    struct Layout {
        const char* name;
        std::function<std::string(const std::string&)> make;
    };
    // clang-format off
    const Layout layouts[] = {
        {"blank lines inside blocks", BlankLines},
        {"CR CR LF line ends", CrCrLf},
        {"{ on the keyword's line", BraceOnKeywordLine},
        {"all of them with a byte order mark",
         [](const std::string& text) { return "\xEF\xBB\xBF" + CrCrLf(BlankLines(BraceOnKeywordLine(text))); }},
    };
    // clang-format on

    test::TempDir dir;
    const std::string plainPath = dir.File("plain.pz3");
    test::WriteFile(plainPath, plain);
    const PoserCamera expectedCamera = ImportPoserCamera(plainPath);
    const std::vector<LightRecord> expectedLights = ImportPoserLights(plainPath);
    // What the layouts are compared with is a real reading, not the empty result of a bad one.
    ASSERT_TRUE(expectedCamera.HasBlock);
    ASSERT_NE(expectedCamera.Value(CameraChannel::Scale), 0);
    ASSERT_EQ(expectedLights.size(), 6u);
    // Index 3 needs the size check above. The blocks before it have no name, so this is the first
    // name there is to compare.
    ASSERT_NE(expectedLights[3].Name, "");

    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const std::string text = layout.make(plain);
        // A layout that changed nothing would compare the plain scene with itself and pass.
        ASSERT_NE(text, plain);
        const std::string path = dir.File("layout.pz3");
        test::WriteFile(path, text);
        // Chunks of 3 bytes split words such as "light" and many of the line ends over two reads.
        for (const std::size_t chunk : {std::size_t{3}, LineReader::kDefaultChunkSize}) {
            SCOPED_TRACE(chunk);
            const PoserCamera camera = ImportPoserCamera(path, chunk);
            EXPECT_EQ(camera.HasBlock, expectedCamera.HasBlock);
            EXPECT_EQ(camera.CameraName, expectedCamera.CameraName);
            EXPECT_EQ(camera.OrthographicCamera, expectedCamera.OrthographicCamera);
            EXPECT_EQ(camera.CameraValues, expectedCamera.CameraValues);
            EXPECT_EQ(ImportPoserLights(path, chunk), expectedLights);
        }
    }
}

// Small blocks that show each rule on its own.
TEST(PoserLayouts, BlockEdges) {
    struct Case {
        const char* name;
        std::string scene;
        // One entry for each block in file order, "" for a block without a name line. The word
        // after "light" is not the name.
        std::vector<std::string> lightNames;
    };
    // clang-format off
    const Case cases[] = {
        {"blank lines before the {", "light A\n\n \t\n{\nname A\n}\nlight B\n{\nname B\n}\n", {"A", "B"}},
        {"{ on the keyword's line", "light A {\nname A\n}\nlight B {\nname B\n}\n", {"A", "B"}},
        {"{ and tab on the keyword's line", "light A\t{\t\nname A\n}\n", {"A"}},
        {"whole block on one line", "light A { }\nlight B\n{\nname B\n}\n", {"", "B"}},
        {"nested { on the channel's line",
         "light A {\nname A\nchannels {\nkdRed COLOR {\nkeys {\nk 0 0.5\n}\n}\n}\n}\nlight B {\nname B\n}\n",
         {"A", "B"}},
    };
    // clang-format on
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("scene.pz3");
        test::WriteFile(path, c.scene);
        std::vector<std::string> names;
        for (const LightRecord& light : ImportPoserLights(path)) names.push_back(light.Name);
        EXPECT_EQ(names, c.lightNames);
    }
}

}  // namespace
}  // namespace kestrin
