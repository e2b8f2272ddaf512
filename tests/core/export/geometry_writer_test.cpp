/*
 * Writes geometry include files from small models built by hand and compares the text, line by
 * line or whole. Most tests go through WriteGeometry, which writes, commits and reads back a file
 * and keeps the log beside it; TriangleLines and Assembly then cut out the part a test is about.
 * The output is an include of the material file, one mesh per run with triangles, and a last
 * declaration that joins those meshes. Later tests check names, include paths and indices that
 * refer to no entry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/export_identifiers.h"
#include "core/export/geometry_writer.h"
#include "core/povray/povray_text.h"
#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"
#include "core/text/output_file.h"
#include "support/expect_error.h"
#include "support/model_builder.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

using test::Crlf;

using test::CrlfLines;

// Picks out the two line forms a mesh body can have, in file order and across runs, so tests can
// compare triangles without repeating the header and the declarations around them.
std::vector<std::string> TriangleLines(const std::string& file) {
    std::vector<std::string> triangles;
    for (const std::string& line : CrlfLines(file)) {
        if (line.starts_with("triangle {") || line.starts_with("smooth_triangle {")) triangles.push_back(line);
    }
    return triangles;
}

// Lines from "#declare man=" to the end.
std::vector<std::string> Assembly(const std::string& file) {
    // Taking the lines up to the end of the file means a comparison also fails on anything written
    // after the assembly. The name man comes from the "/in/man.obj" that WriteGeometry passes.
    const std::vector<std::string> lines = CrlfLines(file);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "#declare man=") return {lines.begin() + static_cast<std::ptrdiff_t>(i), lines.end()};
    }
    // A readable marker instead of an empty list, so a failed comparison says what was not found.
    return {"<no #declare man=>"};
}

using test::ModelBuilder;

struct Written {
    std::string file;
    MemoryLog log;
};

// The file is read after Finish and Commit and before the function returns, since the result has
// to carry the text and not a path into the temporary folder. Without settings the writer runs
// with the defaults.
Written WriteGeometry(const SceneModel& model, const ExportSettings& settings = {}) {
    test::TempDir dir;
    const std::string path = dir.File("man.inc");
    Written result;
    OutputFile out(path);
    WriteGeometryInclude(out, model, settings, "man_mat.inc", MakeExportIdentifiers(model, "/in/man.obj"), result.log);
    out.Finish();
    out.Commit();
    result.file = test::ReadFile(path);
    return result;
}

// The corners of the triangle lines' examples: a quad in the plane z = -2.
ModelBuilder ExampleQuad() {
    // One normal serves the whole quad, and texture vertex k belongs to vertex k. Corner lists
    // built on this count from 1, and 0 stands for a texture vertex or normal that is not given.
    ModelBuilder b;
    b.model.VertexList = {{0, 1.5f, -2}, {1, 1.5f, -2}, {1, 0.25f, -2}, {0, 0.25f, -2}};
    b.model.NormalList = {{0, 0, 1}};
    b.model.TexCoordList = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    return b;
}

// The expected lines pin down a detail that is easy to lose: the first triangle of a face has
// commas between its vectors, and the second one of a quad has none. A quad 1 2 3 4 becomes 1 2 3
// and 1 3 4, so the texture pairs of the second line are those of corners 1, 3 and 4.
TEST(GeometryWriterTest, TriangleLines) {
    struct Case {
        const char* what;
        // This is the setting, not the outcome. A face becomes a smooth_triangle when the setting
        // is on and its corners have normals; the first case has it on and still gives a plain
        // triangle.
        bool smooth;
        std::vector<Corner> corners;
        std::vector<std::string> lines;
    };
    // clang-format off
    const Case cases[] = {
        {"flat triangle with texture coordinates", true, {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}},
         {"triangle {<0,1.5,-2>,<1,1.5,-2>,<1,0.25,-2>uv_vectors<0,0><1,0><1,1>}"}},
        {"smooth quad without texture coordinates", true, {{1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1}},
         {"smooth_triangle {<0,1.5,-2>,<0,0,1>,<1,1.5,-2>,<0,0,1>,<1,0.25,-2>,<0,0,1>}",
          "smooth_triangle {<0,1.5,-2><0,0,1><1,0.25,-2><0,0,1><0,0.25,-2><0,0,1>}"}},
        {"smooth quad with texture coordinates", true, {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {4, 4, 1}},
         {"smooth_triangle {<0,1.5,-2>,<0,0,1>,<1,1.5,-2>,<0,0,1>,<1,0.25,-2>,<0,0,1>uv_vectors<0,0><1,0><1,1>}",
          "smooth_triangle {<0,1.5,-2><0,0,1><1,0.25,-2><0,0,1><0,0.25,-2><0,0,1>uv_vectors<0,0><1,1><0,1>}"}},
        {"hard edges: normals present but not written", false, {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {4, 4, 1}},
         {"triangle {<0,1.5,-2>,<1,1.5,-2>,<1,0.25,-2>uv_vectors<0,0><1,0><1,1>}",
          "triangle {<0,1.5,-2><1,0.25,-2><0,0.25,-2>uv_vectors<0,0><1,1><0,1>}"}},
        {"flat quad without anything", true, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}},
         {"triangle {<0,1.5,-2>,<1,1.5,-2>,<1,0.25,-2>}", "triangle {<0,1.5,-2><1,0.25,-2><0,0.25,-2>}"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        ModelBuilder b = ExampleQuad();
        // The run has to exist before a face can be put in it; Run returns the number that Face
        // takes.
        b.Face(b.Run("g", "m"), c.corners);
        ExportSettings settings;
        settings.SmoothTriangles = c.smooth;
        EXPECT_EQ(TriangleLines(WriteGeometry(b.model, settings).file), c.lines) << c.what;
    }
}

TEST(GeometryWriterTest, FacesAreFannedAroundTheirFirstCorner) {
    // A regular polygon of up to 50 corners (the most a face holds), vertex k at angle k.
    ModelBuilder b;
    for (int k = 0; k < 50; ++k) {
        const double angle = 2 * 3.14159265358979 * k / 50;
        b.model.VertexList.push_back({static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)), 0});
    }
    const std::uint32_t run = b.Run("g", "m");
    // All four faces share the polygon's first vertices, so the face of 3 uses vertices 1 to 3 and
    // the face of 50 uses the whole circle.
    for (std::size_t n : {3, 4, 5, 50}) {
        std::vector<Corner> corners;
        for (std::size_t k = 0; k < n; ++k) corners.push_back({static_cast<std::int32_t>(k + 1), 0, 0});
        b.Face(run, corners);
    }
    const std::vector<std::string> lines = TriangleLines(WriteGeometry(b.model).file);
    ASSERT_EQ(lines.size(), 1u + 2u + 3u + 48u);

    // Takes a vertex number counted from 1, as corners do, and formats the stored float, so
    // rounding of the cosine and sine cannot cause a mismatch.
    auto vertexText = [&](std::size_t k) {
        const Vec3f& v = b.model.VertexList[k - 1];
        return "<" + FormatReal(v.x) + "," + FormatReal(v.y) + "," + FormatReal(v.z) + ">";
    };
    // The 50-corner face: its first triangle with commas, then (1, j, j + 1) without.
    const std::size_t first = 6;
    EXPECT_EQ(lines[first], "triangle {" + vertexText(1) + "," + vertexText(2) + "," + vertexText(3) + "}");
    for (std::size_t j = 3; j <= 49; ++j) {
        EXPECT_EQ(lines[first + j - 2], "triangle {" + vertexText(1) + vertexText(j) + vertexText(j + 1) + "}")
            << "triangle (1, " << j << ", " << j + 1 << ")";
    }
}

TEST(GeometryWriterTest, VectorsUseTheOneNumberFormat) {
    // Each vertex's text is made once for all its corners; it must read as the output's Real does.
    const float values[] = {-0.0000001f, 0.1f,  -2.0f,   1.0f / 3,    0.0000005f, -0.0000005f,
                            123456.789f, 1e10f, -1e-30f, 16777216.0f, 0.9999996f};
    // The first texture vertex and the normal are fixed at simple values, so in a line just the
    // tested number changes.
    ModelBuilder b;
    b.model.TexCoordList = {{0, 0}};
    b.model.NormalList = {{0, 0, 1}};
    const std::uint32_t run = b.Run("g", "m");
    for (float value : values) {
        // Read before the three vertices are added, so base + 1 to base + 3 are their numbers. The
        // value stands once in x, once in y and once in z, because the three places are formatted
        // one after another.
        const auto base = static_cast<std::int32_t>(b.model.VertexList.size());
        b.model.VertexList.push_back({value, 0, 7});
        b.model.VertexList.push_back({1, value, 0});
        b.model.VertexList.push_back({0, 1, value});
        b.model.TexCoordList.push_back({value, -value});
        // Taken after the push: with indices counted from 1, the size is the number of the entry
        // just added.
        const auto uv = static_cast<std::int32_t>(b.model.TexCoordList.size());
        b.Face(run, {{base + 1, 1, 1}, {base + 2, 1, 1}, {base + 3, uv, 1}});
    }
    const std::vector<std::string> lines = TriangleLines(WriteGeometry(b.model).file);
    ASSERT_EQ(lines.size(), std::size(values));
    for (std::size_t i = 0; i < std::size(values); ++i) {
        const std::string v = FormatReal(values[i]);
        // Formats the negated value instead of putting a minus in front of v, which would give a
        // doubled sign for negative values and "-0" for those that are written as 0.
        const std::string minusV = FormatReal(-values[i]);
        EXPECT_EQ(lines[i], "smooth_triangle {<" + v + ",0,7>,<0,0,1>,<1," + v + ",0>,<0,0,1>,<0,1," + v +
                                ">,<0,0,1>uv_vectors<0,0><0,0><" + v + "," + minusV + ">}")
            << "value " << values[i];
    }
    // And the values the pattern rules name.
    EXPECT_EQ(lines[0].substr(0, 27), "smooth_triangle {<0,0,7>,<0");
    EXPECT_EQ(lines[1].substr(0, 29), "smooth_triangle {<0.1,0,7>,<0");
    // The lengths 27, 29 and 28 follow the text compared: 17 characters up to the brace and its
    // blank are the same, and the rest grows with the number, "0", "0.1" or "-2".
    EXPECT_EQ(lines[2].substr(0, 28), "smooth_triangle {<-2,0,7>,<0");
}

TEST(GeometryWriterTest, GoldenFileOfTwoRuns) {
    ModelBuilder b = ExampleQuad();
    b.model.VertexList.push_back({0.5f, 2, -1});
    b.model.NormalList.push_back({0, 1, 0});
    const std::uint32_t body = b.Run("Body_skin_1", "skin");
    const std::uint32_t hat = b.Run("Hat_felt_2", "felt");
    // The faces alternate between the runs, body, hat, body, so the comparison also covers that a
    // run's faces are gathered from separate places in the list.
    b.Face(body, {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {4, 4, 1}});
    b.Face(hat, {{1, 0, 0}, {2, 0, 0}, {5, 0, 0}});
    b.Face(body, {{2, 0, 2}, {3, 0, 2}, {5, 0, 2}});
    ExportSettings settings;
    settings.MegaPovHeader = true;
    const Written written = WriteGeometry(b.model, settings);

    std::string expected = Crlf(test::ReadFile(test::TestDataPath("export/two_runs_geometry.inc")));
    // The 7 is the length of the placeholder. If the data file lost it, find would return npos and
    // replace would throw, so the test cannot pass by accident.
    expected.replace(expected.find("@EMAIL@"), 7, kAuthorEmail);
    EXPECT_EQ(written.file, expected);
    // Runs just after a mismatch and when the variable is set to anything at all. The file goes to
    // the system's temporary folder, as the TempDir used for writing belongs to WriteGeometry.
    if (written.file != expected && std::getenv("KESTRIN_KEEP_OUTPUT") != nullptr) {
        const std::string kept = (std::filesystem::temp_directory_path() / "two_runs_geometry.actual.inc").string();
        test::WriteFile(kept, written.file);
        ADD_FAILURE() << "output kept in " << kept;
    }
    EXPECT_EQ(written.log.Texts(), (std::vector<std::string>{"Generating POV-Ray mesh for group Body_skin_1",
                                                             "Generating POV-Ray mesh for group Hat_felt_2"}));
    // One call for each of the two messages, so the count follows the runs and not the three
    // faces.
    EXPECT_EQ(written.log.PendingMessageCalls(), 2);
}

// Runs of a square's two halves, and runs POV-Ray would refuse as meshes without triangles.
struct RunCase {
    // ModelOfRuns looks at faces alone; what and written serve the test that loops over a table of
    // cases.
    const char* what;
    std::vector<std::vector<Corner>> faces;
    bool written;
};

// Run i, counted from 0, is named run_ and material m with the number i + 1. The number follows
// the position in the list, so an empty run still uses one up: a good run between two empty ones
// is run_2.
ModelBuilder ModelOfRuns(const std::vector<RunCase>& runs) {
    ModelBuilder b;
    b.model.VertexList = {{0, 0, 0},
                          {1, 0, 0},
                          {1, 1, 0},
                          {2, 0, 0},
                          // nonzero area as floats, zero once written: the third corner reads as <0,0,0>
                          {0.0000001f, 0.0000004f, 0.0000002f}};
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::uint32_t run = b.Run("run_" + std::to_string(i + 1), "m" + std::to_string(i + 1));
        for (const auto& face : runs[i].faces) b.Face(run, face);
    }
    return b;
}

// The corner numbers refer to the vertices of ModelOfRuns. Vertices 1, 2 and 4 lie on the x axis,
// vertex 3 is off it, and vertex 5 is so close to vertex 1 that both are written as <0,0,0>.
const std::vector<Corner> kGoodTriangle = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
const std::vector<Corner> kCollinear = {{1, 0, 0}, {2, 0, 0}, {4, 0, 0}};
const std::vector<Corner> kFlatAfterFormatting = {{1, 0, 0}, {2, 0, 0}, {5, 0, 0}};
// Has three corners, so it passes a test of the corner count; it is the repeated point that leaves
// it without area.
const std::vector<Corner> kRepeatedCorner = {{1, 0, 0}, {2, 0, 0}, {1, 0, 0}};

// In the fan case the corners are 1, 2, 4 and 3. Triangle 1 2 4 lies on the x axis, but 1 4 3 has
// its tip at (1, 1, 0), so the face counts and the run is written.
TEST(GeometryWriterTest, RunsWithoutKeptTrianglesAreLeftOut) {
    // clang-format off
    const RunCase cases[] = {
        {"no faces", {}, false},
        {"one and two corners", {{{1, 0, 0}}, {{1, 0, 0}, {2, 0, 0}}, {}}, false},
        {"collinear corners", {kCollinear, kRepeatedCorner}, false},
        {"zero area once written", {kFlatAfterFormatting}, false},
        {"good triangle", {kGoodTriangle}, true},
        {"a fan whose second triangle has area", {{{1, 0, 0}, {2, 0, 0}, {4, 0, 0}, {3, 0, 0}}}, true},
        {"one good face among empty ones", {{{1, 0, 0}}, kCollinear, kGoodTriangle}, true},
    };
    // clang-format on
    for (const RunCase& c : cases) {
        // Each case between two good runs, so the union stays and only the case's lines can go.
        const std::vector<RunCase> runs = {{"", {kGoodTriangle}, true}, c, {"", {kGoodTriangle}, true}};
        // The middle run is always run_2, whether it is written or not, because the numbers are
        // given while the model is built.
        const Written written = WriteGeometry(ModelOfRuns(runs).model);
        SCOPED_TRACE(c.what);
        const bool hasMesh = written.file.find("#declare run_2=mesh{") != std::string::npos;
        EXPECT_EQ(hasMesh, c.written);
        // Starts with what must be there in any case; the lines for run_2 go in between so that
        // their order is checked too.
        std::vector<std::string> assembly = {"#declare man=", "union {", "object{run_1 material{m1mat}}"};
        std::vector<std::string> log = {"Generating POV-Ray mesh for group run_1"};
        if (c.written) {
            assembly.push_back("object{run_2 material{m2mat}}");
            log.push_back("Generating POV-Ray mesh for group run_2");
        }
        assembly.insert(assembly.end(), {"object{run_3 material{m3mat}}", "}"});
        log.push_back("Generating POV-Ray mesh for group run_3");
        EXPECT_EQ(Assembly(written.file), assembly);
        EXPECT_EQ(written.log.Texts(), log);
        // A run left out adds neither a message nor a call, so both counts are 2 or both are 3.
        EXPECT_EQ(written.log.PendingMessageCalls(), static_cast<int>(log.size()));
    }
}

TEST(GeometryWriterTest, AWrittenRunKeepsAllItsTriangles) {
    // POV-Ray drops the degenerate one itself; the run's other faces are written unchanged.
    const Written written = WriteGeometry(ModelOfRuns({{"", {kCollinear, {{1, 0, 0}}, kGoodTriangle}, true}}).model);
    // The collinear face gives the first line although it has no area, since the good face keeps
    // the run. The one-corner face gives no line, as there is no triangle to make of it.
    EXPECT_EQ(TriangleLines(written.file),
              (std::vector<std::string>{"triangle {<0,0,0>,<1,0,0>,<2,0,0>}", "triangle {<0,0,0>,<1,0,0>,<1,1,0>}"}));
}

// A union of one object is not needed, so a single written run is declared as the object itself.
// With none, the name is still declared, as "union {}", for whatever refers to it. What counts is
// the runs written: one good run between two empty ones gives no union.
TEST(GeometryWriterTest, UnionDependsOnTheRunsWritten) {
    struct Case {
        const char* what;
        std::vector<RunCase> runs;
        std::vector<std::string> assembly;
    };
    const RunCase good = {"", {kGoodTriangle}, true};
    const RunCase empty = {"", {}, false};
    // clang-format off
    const Case cases[] = {
        {"no runs", {}, {"#declare man=", "union {}"}},
        {"only empty runs", {empty, {"", {kFlatAfterFormatting}, false}}, {"#declare man=", "union {}"}},
        {"one run", {good}, {"#declare man=", "object{run_1 material{m1mat}}"}},
        {"one run left of three", {empty, good, empty}, {"#declare man=", "object{run_2 material{m2mat}}"}},
        {"two runs",
         {good, good},
         {"#declare man=", "union {", "object{run_1 material{m1mat}}", "object{run_2 material{m2mat}}", "}"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        const Written written = WriteGeometry(ModelOfRuns(c.runs).model);
        EXPECT_EQ(Assembly(written.file), c.assembly) << c.what;
    }
}

TEST(GeometryWriterTest, ModelWithoutRunsStillParses) {
    ModelBuilder b;
    const Written written = WriteGeometry(b.model);
    // Compares the whole file, so the header, the include and the empty assembly are held in their
    // order. The author's line is put together outside Crlf because its value comes from a
    // constant; the line break after it belongs to the next piece.
    EXPECT_EQ(written.file, Crlf("//geometry list\n"
                                 "//This file has been created by Kestrin - Poser4 Object to POV/Moray Converter.\n"
                                 "//By Corvane\n") +
                                "//email: " + kAuthorEmail +
                                Crlf("\n#include \"man_mat.inc\"\n#declare man=\nunion {}\n"));
    EXPECT_TRUE(written.log.Texts().empty());
}

// A name cut to 100 characters loses the number that told its runs apart.
TEST(GeometryWriterTest, RunsSharingANameKeepTheirOwnFacesAndIdentifiers) {
    ModelBuilder b;
    b.model.VertexList = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const std::uint32_t first = b.Run("cut_name", "skin");
    const std::uint32_t other = b.Run("hat", "felt");
    const std::uint32_t again = b.Run("cut_name", "hair");
    b.Face(first, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    b.Face(other, {{2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    b.Face(again, {{1, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    // Goes back to the first run after the other two have had a face. If runs were told apart by
    // name, this face and the one of the third run would end up in the same mesh.
    b.Face(first, {{1, 0, 0}, {2, 0, 0}, {4, 0, 0}});
    // Both mesh forms have to use the same identifiers in the assembly. The exact triangle text
    // below is for the plain mesh form, so the mesh2 round ends after the assembly check.
    for (const bool mesh2 : {false, true}) {
        ExportSettings settings;
        settings.Mesh2 = mesh2;
        const Written written = WriteGeometry(b.model, settings);
        EXPECT_EQ(
            Assembly(written.file),
            (std::vector<std::string>{"#declare man=", "union {", "object{cut_name material{skinmat}}",
                                      "object{hat material{feltmat}}", "object{cut_name_2 material{hairmat}}", "}"}));
        if (mesh2) continue;
        const std::size_t start = written.file.find("#declare cut_name=mesh{");
        ASSERT_NE(start, std::string::npos);
        // Cuts from the first mesh up to the assembly, which takes in the three meshes and
        // whatever lies between them. Faces 1 and 4 of the list are together in cut_name, in list
        // order, and the third run's face is in cut_name_2.
        EXPECT_EQ(written.file.substr(start, written.file.find("#declare man=") - start),
                  Crlf("#declare cut_name=mesh{\n"
                       "triangle {<0,0,0>,<1,0,0>,<1,1,0>}\n"
                       "triangle {<0,0,0>,<1,0,0>,<0,1,0>}\n"
                       "uv_mapping\n}\n\n"
                       "#declare hat=mesh{\ntriangle {<1,0,0>,<1,1,0>,<0,1,0>}\nuv_mapping\n}\n\n"
                       "#declare cut_name_2=mesh{\ntriangle {<0,0,0>,<1,1,0>,<0,1,0>}\nuv_mapping\n}\n\n"));
    }
}

// Three kinds of name are changed on the way out: the run 3_it's_1 becomes _3_it_s_1, the material
// it's becomes it_s before its mat ending, and the object Red from the file name becomes _Red. The
// include line is a file name and keeps its text.
TEST(GeometryWriterTest, IdentifiersGoThroughTheIdentifierRules) {
    ModelBuilder b = ExampleQuad();
    b.Face(b.Run("3_it's_1", "it's"), {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    test::TempDir dir;
    const std::string path = dir.File("Red.inc");
    MemoryLog log;
    {
        // The inner block ends the life of the output file before the test reads the path again.
        OutputFile out(path);
        WriteGeometryInclude(out, b.model, ExportSettings{}, "Red_mat.inc",
                             MakeExportIdentifiers(b.model, "/in/Red.obj"), log);
        out.Finish();
        out.Commit();
    }
    const std::string file = test::ReadFile(path);
    // The line breaks on both sides are part of the search, so a longer line that merely contains
    // the text does not match.
    EXPECT_NE(file.find("\r\n#include \"Red_mat.inc\"\r\n"), std::string::npos);
    EXPECT_NE(file.find("\r\n#declare _3_it_s_1=mesh{\r\n"), std::string::npos);
    EXPECT_NE(file.find("\r\n#declare _Red=\r\nobject{_3_it_s_1 material{it_smat}}\r\n"), std::string::npos);
    // The log names the run as loaded.
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"Generating POV-Ray mesh for group 3_it's_1"});
}

// POV-Ray takes a lone literal in #include as written (only \" becomes "), so a name it would read
// otherwise goes through concat(), where the escapes are read. POV-Ray looks for the material
// include from the scene's folder, not from the geometry include's.
TEST(GeometryWriterTest, MaterialIncludeIsNamedFromTheScenesFolderWithItsQuotesEscaped) {
    struct Case {
        std::string_view scene;
        std::string_view materialInclude;
        std::string_view line;
    };
    // clang-format off
    const Case cases[] = {
        {"/home/u/out/man.pov", "/home/u/out/man_mat.inc", "#include \"man_mat.inc\""},
        {"man.pov", "man_mat.inc", "#include \"man_mat.inc\""},
        {"/home/u/man.pov", "/home/u/the \"best\"_mat.inc", "#include concat(\"the \\\"best\\\"_mat.inc\")"},
        // On this system a backslash is part of the name.
        {"/home/u/man.pov", "/home/u/back\\slash_mat.inc", "#include concat(\"back\\\\slash_mat.inc\")"},
        {"/home/u/scene/man.pov", "/home/u/materials/man_mat.inc", "#include \"../materials/man_mat.inc\""},
        {"/home/u/man.pov", "/home/u/inc/a \"b\"/man_mat.inc", "#include concat(\"inc/a \\\"b\\\"/man_mat.inc\")"},
    };
    // clang-format on
    for (const Case& c : cases) {
        test::TempDir dir;
        OutputFile out(dir.File("man.inc"));
        MemoryLog log;
        // No runs are needed, since the include line comes before the meshes.
        const SceneModel model;
        WriteGeometryInclude(out, model, ExportSettings{}, IncludeFileName(c.scene, c.materialInclude),
                             MakeExportIdentifiers(model, "man.obj"), log);
        out.Finish();
        out.Commit();
        EXPECT_EQ(CrlfLines(test::ReadFile(dir.File("man.inc"))).at(4), c.line) << c.materialInclude;
    }
}

// An index is checked when the writer needs it, not when the model is handed over. That is why a
// bad normal passes with hard edges, and a bad vertex passes in a face of two corners: neither is
// written.
TEST(GeometryWriterTest, IndexNamingNoEntryStopsTheExport) {
    // The model has four vertices, four texture vertices and one normal, so vertex 5, texture
    // vertex 9 and normal 2 are the ones past the end.
    struct Case {
        const char* what;
        std::vector<Corner> corners;
        bool smooth;
        bool fails;
    };
    // clang-format off
    const Case cases[] = {
        {"vertex 0", {{1, 0, 0}, {0, 0, 0}, {3, 0, 0}}, true, true},
        {"vertex past the end", {{1, 0, 0}, {2, 0, 0}, {5, 0, 0}}, true, true},
        {"negative vertex", {{-1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, true, true},
        {"normal past the end", {{1, 0, 1}, {2, 0, 2}, {3, 0, 1}}, true, true},
        {"normal past the end, hard edges", {{1, 0, 1}, {2, 0, 2}, {3, 0, 1}}, false, false},
        {"texture vertex missing on a later corner", {{1, 1, 0}, {2, 0, 0}, {3, 3, 0}}, true, true},
        {"texture vertex past the end", {{1, 1, 0}, {2, 2, 0}, {3, 9, 0}}, true, true},
        {"normals on later corners only are not read", {{1, 0, 0}, {2, 0, 7}, {3, 0, 7}}, true, false},
        {"bad vertex in a face without triangles", {{1, 0, 0}, {9, 0, 0}}, true, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        ModelBuilder b = ExampleQuad();
        const std::uint32_t run = b.Run("g", "m");
        // A good face first, so the spoiled one is the second. The message has to say "face 2",
        // which shows that faces are counted from 1.
        b.Face(run, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
        // Some cases mix corners with and without references, and the first corner settles the
        // kind of face. {1,1,0} followed by {2,0,0} is a textured face with a gap and is refused;
        // {1,0,0} followed by {2,0,7} is a flat one, so its 7 is not looked at.
        b.FaceFlaggedByFirstCorner(run, c.corners);
        ExportSettings settings;
        settings.SmoothTriangles = c.smooth;
        test::TempDir dir;
        const std::string path = dir.File("man.inc");
        OutputFile out(path);
        MemoryLog log;
        const ExportIdentifiers names = MakeExportIdentifiers(b.model, "man.obj");
        if (c.fails) {
            const KestrinError error = test::ExpectError(
                ErrorKind::Write, [&] { WriteGeometryInclude(out, b.model, settings, "man_mat.inc", names, log); });
            // The error must carry the path of the file being written, not the name of the model.
            EXPECT_EQ(error.File(), path) << c.what;
            EXPECT_NE(error.Message().find("index"), std::string::npos) << c.what << ": " << error.Message();
            EXPECT_NE(error.Message().find("face 2"), std::string::npos) << c.what << ": " << error.Message();
        } else {
            EXPECT_NO_THROW(WriteGeometryInclude(out, b.model, settings, "man_mat.inc", names, log)) << c.what;
        }
    }
}

TEST(GeometryWriterTest, CornerRangeBeyondTheModelIsRefused) {
    ModelBuilder b = ExampleQuad();
    b.Face(b.Run("g", "m"), {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    // The model holds three corners and this face starts at the first, so a fourth would be read
    // beyond the end of the list. The count is changed after Face has built a valid face.
    b.model.FaceList[0].CornerCount = 4;  // one corner more than the model holds
    test::TempDir dir;
    OutputFile out(dir.File("man.inc"));
    MemoryLog log;
    EXPECT_THROW(WriteGeometryInclude(out, b.model, ExportSettings{}, "man_mat.inc",
                                      MakeExportIdentifiers(b.model, "man.obj"), log),
                 KestrinError);
}

}  // namespace
}  // namespace kestrin
