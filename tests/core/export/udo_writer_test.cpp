/*
 * Compares the UDO text written for a model with expected text, in its two modes: a wire box
 * around the bounds, or the outline of all polygons. WriteUdo derives the object name from the
 * model's path, writes a temporary file and returns its text, and the tests compare it whole or
 * search it for parts. Models are built in memory with faces that count vertices from 1, while the
 * written edges count from 0. The header, box edges and closing block are shared constants, since
 * they do not depend on the vertices.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/export/export_identifiers.h"
#include "core/export/udo_writer.h"
#include "core/text/output_file.h"
#include "support/model_builder.h"
#include "support/test_support.h"

namespace kestrin {
namespace {

using test::Crlf;

// The two paths have separate jobs: objFile leads to the object's name, includeFile to the name in
// the IncludeFile line. Neither has to exist on disk. Finish and Commit come before the read, as
// the text is taken from the finished file.
std::string WriteUdo(const SceneModel& model, bool boundingBoxOnly, std::string_view objFile = "/poser/Figure.obj",
                     std::string_view includeFile = "/poser/Figure.inc") {
    test::TempDir dir;
    const std::string path = dir.File("Figure.udo");
    ExportSettings settings;
    settings.UdoBoundingBoxOnly = boundingBoxOnly;
    OutputFile out(path);
    WriteUdoFile(out, model, settings, includeFile, MakeExportIdentifiers(model, objFile));
    out.Finish();
    out.Commit();
    return test::ReadFile(path);
}

const std::string kHeader = Crlf(
                                ";This file has been created by Kestrin - Poser4 Object to POV/Moray Converter.\n"
                                ";By Corvane\n") +
                            ";email: " + kAuthorEmail + "\r\n";

// The same in both modes, with fixed transform lines that take nothing from the model or the
// settings.
const std::string kClosing = Crlf(
    "[Figure:Texture]\n"
    "[Figure:transforms]\n"
    "Scale -1 1 1\n"
    "Rot -90 0 0\n"
    "Trans 0 0 0\n"
    "[End]\n");

// Twelve edges over eight corners counted from 0: the ring 0 to 3 at the lowest y, the ring 4 to 7
// at the highest, then four uprights joining corner n to n + 4.
const std::string kBoxEdges = Crlf("[Figure:Edges]\n12\n0 1\n1 2\n2 3\n3 0\n4 5\n5 6\n6 7\n7 4\n0 4\n1 5\n2 6\n3 7\n");

// Vertex numbers count from 1; the other two numbers of a corner stay 0, as the outline does not
// use them.
void AddFace(SceneModel& model, const std::vector<std::int32_t>& vertices) {
    std::vector<Corner> corners;
    for (std::int32_t v : vertices) corners.push_back({v, 0, 0});
    test::AddFace(model, 0, corners);
}

// Everything after "[Figure:Edges]" and its count, up to the closing block.
std::string EdgeLines(const std::string& file) {
    const std::size_t header = file.find("[Figure:Edges]\r\n");
    // 16 is the length of "[Figure:Edges]" with its line end, so the search starts at the count
    // line and the result begins after it. A file with no edges gives an empty string.
    const std::size_t start = file.find("\r\n", header + 16) + 2;
    return file.substr(start, file.find("[Figure:Texture]") - start);
}

TEST(UdoWriterTest, BoundingBoxOfTheFigure) {
    SceneModel model;
    model.VertexList = {{-1, 0, -0.5f}, {1, 6, 0.5f}};
    // Bounds are set by hand because the box is drawn from them, not from the vertex list.
    model.Bounds.MinCorner = {-1, 0, -0.5f};
    model.Bounds.MaxCorner = {1, 6, 0.5f};
    AddFace(model, {1, 2, 1});
    // The face adds nothing here, as the edges are those of the box. This mode ends its vertex
    // list with a line of one blank; in the other mode there is no such line, but each vertex line
    // ends in a blank.
    EXPECT_EQ(WriteUdo(model, true), kHeader +
                                         Crlf("version 1\n"
                                              "IncludeFile 'Figure.inc'\n"
                                              "Name 'Figure'\n"
                                              "[Figure:Vertices]\n"
                                              "8\n"
                                              "-1 0 -0.5\n"
                                              "1 0 -0.5\n"
                                              "1 0 0.5\n"
                                              "-1 0 0.5\n"
                                              "-1 6 -0.5\n"
                                              "1 6 -0.5\n"
                                              "1 6 0.5\n"
                                              "-1 6 0.5\n"
                                              " \n") +
                                         kBoxEdges + kClosing);
}

// An empty model still has its start bounds, with the minimum at 1e10 and the maximum at -1e10.
// They are written as plain digits without an exponent, and the box comes out inside out instead
// of being left out.
TEST(UdoWriterTest, BoundingBoxOfAnEmptyModelUsesTheStartValues) {
    const std::string file = WriteUdo(SceneModel{}, true);
    EXPECT_NE(file.find(Crlf("[Figure:Vertices]\n8\n"
                             "10000000000 10000000000 10000000000\n"
                             "-10000000000 10000000000 10000000000\n"
                             "-10000000000 10000000000 -10000000000\n"
                             "10000000000 10000000000 -10000000000\n"
                             "10000000000 -10000000000 10000000000\n"
                             "-10000000000 -10000000000 10000000000\n"
                             "-10000000000 -10000000000 -10000000000\n"
                             "10000000000 -10000000000 -10000000000\n"
                             " \n") +
                        kBoxEdges + kClosing),
              std::string::npos)
        << file;
}

TEST(UdoWriterTest, AllPolygonsOfAQuadAndATriangle) {
    SceneModel model;
    model.VertexList = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, -0.25f, 1.0f / 3}};
    AddFace(model, {1, 2, 3, 4});
    AddFace(model, {3, 2, 5});
    // All-polygons mode ignores the bounds.
    EXPECT_EQ(WriteUdo(model, false), kHeader +
                                          Crlf("version 1\n"
                                               "IncludeFile 'Figure.inc'\n"
                                               "Name 'Figure'\n"
                                               "[Figure:Vertices]\n"
                                               "5\n"
                                               "0 0 0 \n"
                                               "1 0 0 \n"
                                               "1 1 0 \n"
                                               "0 1 0 \n"
                                               "0.5 -0.25 0.333333 \n"
                                               "[Figure:Edges]\n"
                                               "7\n"
                                               "0 1\n1 2\n2 3\n3 0\n"
                                               "2 1\n1 4\n4 2\n") +
                                          kClosing);
}

// Both sections keep their headings and a count of 0, so the layout stays the same for a model
// with nothing in it.
TEST(UdoWriterTest, EmptyModelHasNoVertexOrEdgeLines) {
    EXPECT_EQ(WriteUdo(SceneModel{}, false),
              kHeader +
                  Crlf("version 1\nIncludeFile 'Figure.inc'\nName 'Figure'\n[Figure:Vertices]\n0\n"
                       "[Figure:Edges]\n0\n") +
                  kClosing);
}

TEST(UdoWriterTest, EdgesOfUnusualFaces) {
    std::vector<std::int32_t> fifty;
    std::string fiftyEdges;
    for (int k = 1; k <= 50; ++k) {
        fifty.push_back(k);
        // The remainder closes the ring: k = 50 gives "49 0", while smaller values of k lead on to
        // the next corner.
        fiftyEdges += std::to_string(k - 1) + " " + std::to_string(k % 50) + "\r\n";
    }
    struct Case {
        const char* what;
        std::vector<std::int32_t> corners;
        std::string edges;
    };
    // clang-format off
    const Case cases[] = {
        {"one corner", {7}, "6 6\r\n"},
        {"no corners", {}, ""},
        {"two corners", {3, 9}, "2 8\r\n8 2\r\n"},
        {"fifty corners", fifty, fiftyEdges},
        {"numbers out of range as they come", {0, 12, 99}, "-1 11\r\n11 98\r\n98 -1\r\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SceneModel model;
        // The model has no vertices at all, so the numbers are written minus one without being
        // looked up: 0 becomes -1 and 99 becomes 98. A face of one corner gives an edge from that
        // corner to itself, and two corners give the edge there and back.
        AddFace(model, c.corners);
        const std::string file = WriteUdo(model, false);
        EXPECT_EQ(EdgeLines(file), c.edges) << c.what;
        // EdgeLines skips the count, so it is checked apart: it equals the number of corners, even
        // for one corner or none.
        EXPECT_NE(file.find("[Figure:Edges]\r\n" + std::to_string(c.corners.size()) + "\r\n"), std::string::npos)
            << c.what;
    }
}

// The include name loses its folders but keeps blanks and extension. The object name loses the
// extension, turns blanks, backslashes and dots into underscores, and gets one in front if it
// starts with a digit. A model called axiso gets one as well, since the scene file declares its
// axis icon under that name.
TEST(UdoWriterTest, NamesFromTheIdentifierRulesAndTheIncludeFileName) {
    struct Case {
        std::string_view objFile;
        std::string_view includeFile;
        std::string_view lines;
    };
    // clang-format off
    const Case cases[] = {
        {"/home/u/man.obj", "/home/u/out/man.inc", "IncludeFile 'man.inc'\r\nName 'man'\r\n[man:Vertices]\r\n"},
        {"/poser/Figure 1.obj", "Figure 1.inc", "IncludeFile 'Figure 1.inc'\r\nName 'Figure_1'\r\n[Figure_1:Vertices]\r\n"},
        {"/poser/x\\y.z.obj", "y.inc", "IncludeFile 'y.inc'\r\nName 'x_y_z'\r\n[x_y_z:Vertices]\r\n"},
        {"/m/2men.obj", "/out/2men.inc", "IncludeFile '2men.inc'\r\nName '_2men'\r\n[_2men:Vertices]\r\n"},
        {"/m/axiso.obj", "axiso.inc", "IncludeFile 'axiso.inc'\r\nName '_axiso'\r\n[_axiso:Vertices]\r\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::string file = WriteUdo(SceneModel{}, false, c.objFile, c.includeFile);
        EXPECT_NE(file.find(c.lines), std::string::npos) << file;
        // Takes the object name out of the expected text, 6 being the length of "Name '", so the
        // remaining section headings can be checked against it without a further column in the
        // table.
        const std::string object = std::string(c.lines.substr(c.lines.find("Name '") + 6));
        const std::string name = object.substr(0, object.find('\''));
        EXPECT_NE(file.find("[" + name + ":Edges]\r\n"), std::string::npos) << file;
        EXPECT_NE(file.find("[" + name + ":Texture]\r\n[" + name + ":transforms]\r\n"), std::string::npos) << file;
    }
}

}  // namespace
}  // namespace kestrin
