#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "core/import/obj_keyword.h"
#include "core/model/scene_model.h"
#include "core/text/line_reader.h"

namespace kestrin {

// One part of the polygon pass: where it starts, what the lines before it left, and where its
// faces and corners go.
struct ObjPolygonPart {
    std::uint64_t begin = 0;        // the part's first group, usemtl, smoothing or face line
    std::uint64_t stop = 0;         // lines that start here or later belong to the next part
    std::uint64_t linesBefore = 0;  // in the file
    IndexCounts counts;             // read before begin
    std::size_t firstFace = 0;      // in the model's face list
    std::size_t firstCorner = 0;    // in its corner array: the corner bounds of the parts before
    // What the first pass found up to stop: the part's places end there. A file that changed since
    // gives another count, and must not write beyond them.
    std::size_t faceStop = 0;
    std::size_t cornerStop = 0;
    IndexCounts countsAtStop;
    std::uint32_t runStop = 0;
    // The run open where the part starts, and the position of the next run a line opens.
    bool haveRun = false;
    std::uint32_t currentRun = 0;
    std::uint32_t nextRun = 0;
    // The smoothing group open where the part starts; recorded per face only when the first pass
    // found one in the file (the model's list is then sized).
    std::uint32_t smoothing = 0;
};

// Corner indices of one kind (texture vertex or normal) that name nothing the file has: the corners
// go without them, and the first is told with its line.
struct DroppedIndices {
    std::uint64_t count = 0;
    std::uint64_t firstLine = 0;  // in the file
    std::string firstProblem;     // "normal index 3, which names no normal (the file has 2)"

    // Joins a later part's to these, in file order.
    DroppedIndices& operator+=(const DroppedIndices& later) {
        if (count == 0) {
            firstLine = later.firstLine;
            firstProblem = later.firstProblem;
        }
        count += later.count;
        return *this;
    }
};

struct ObjPolygonResult {
    std::size_t faces = 0;
    std::size_t corners = 0;
    DroppedIndices droppedTexCoords;
    DroppedIndices droppedNormals;
    std::exception_ptr error;
    std::uint64_t errorLine = 0;
};

// Reads the part's faces into model.FaceList and model.Corners at the part's positions, both sized
// to hold them, with the vertex, normal and texture-vertex lists complete. Parts on other threads
// may fill other positions of the same lists meanwhile. A part whose lines no longer hold what the
// first pass counted fails with the file's "changed while it was read" error.
void ReadObjPolygons(const TextFile& file, const ObjPolygonPart& part, std::size_t chunkSize, SceneModel& model,
                     ObjPolygonResult& result);

}  // namespace kestrin
