#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "core/import/obj_keyword.h"
#include "core/model/scene_model.h"
#include "core/text/line_reader.h"
#include "core/text/progress_sink.h"

namespace kestrin {

// A line that shapes the material runs, kept for the polygon pass: a group line, a usemtl line, or
// the part's first face before its first usemtl line (which opens the run before the first usemtl
// line when no run is open yet). Of group lines in a row only the last can name a run.
struct RunLine {
    enum class Kind : std::uint8_t { kGroup, kUseMaterial, kFace };
    Kind kind;
    std::string text;    // the text after the keyword, tabs turned into blanks
    std::uint64_t line;  // in the part, from 1
};

// What the first pass learns from one part of an OBJ file. Line numbers count from the part's start.
struct ObjPartScan {
    // The elements themselves only when the whole file is one part; else their counts alone.
    std::vector<Vec3f> vertices;
    std::vector<Vec3f> normals;
    std::vector<TexCoord> texCoords;
    IndexCounts counts;
    std::uint64_t lines = 0;
    bool endMark = false;  // code 26 ended the file in this part
    bool libraryNamed = false;
    std::string libraryName;  // of the part's last mtllib line
    std::vector<RunLine> runLines;
    std::size_t faces = 0;
    std::size_t cornerBound = 0;  // at least the corners of its faces, exact without padding
    // Its "s" lines: whether there is one, the group of the last, and whether any opens a group.
    bool smoothingLine = false;
    std::uint32_t lastSmoothing = 0;
    bool smoothingUsed = false;
    // The part's first group, usemtl, smoothing or face line: the polygon pass starts there.
    bool polygonsFound = false;
    std::uint64_t polygonOffset = 0;
    std::uint64_t polygonLinesBefore = 0;
    IndexCounts polygonCounts;
    // The first failure; what was read before it is kept.
    std::exception_ptr error;
};

// The first pass over the lines of file that start in [from, stop): what the materials and the
// polygon pass need, and the count of vertices, normals and texture vertices. Given a log (the
// whole file in one part), the elements are read into the scan's lists and every 5000th vertex is
// reported, as the reading goes. cornersBefore is the corner bound of the parts before, where it is
// known: the count of all corners must fit in 32 bits.
void ScanObjPart(const TextFile& file, std::uint64_t from, std::uint64_t stop, std::size_t chunkSize,
                 std::size_t cornersBefore, ProgressSink* log, ObjPartScan& scan);

// Every 5000th vertex of count after before, in the log.
void ReportVertices(ProgressSink& log, std::uint64_t before, std::uint64_t count);

struct ObjVertexResult {
    std::uint64_t vertices = 0;  // read before the failure
    std::exception_ptr error;
};

// Reads the vertices, normals and texture vertices of the lines of file that start in
// [from, stop), up to line lastLine of the part, into the model's lists (sized already) from the
// positions first to the positions last, the counts of the first pass. A part read to its end that
// finds more or fewer fails with the file's "changed while it was read" error.
void ReadObjVertices(const TextFile& file, std::uint64_t from, std::uint64_t stop, std::size_t chunkSize,
                     std::uint64_t lastLine, const IndexCounts& first, const IndexCounts& last, SceneModel& model,
                     ObjVertexResult& result);

}  // namespace kestrin
