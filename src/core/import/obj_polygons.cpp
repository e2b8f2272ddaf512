/*
 * Turns the face lines of one part of an OBJ file into face and corner records, at positions an
 * earlier pass reserved. Vertex, normal and texture lines are only counted here, since negative
 * indices depend on how many came before; usemtl and smoothing lines change the state the next
 * face takes. A face goes corner by corner through ReadCorner and Resolve, and through Missing
 * where an index names nothing. Parts may share one model across threads, so writes stay within
 * the part's stops and errors are handed back in the result instead of being thrown.
 */
#include "core/import/obj_polygons.h"

#include <string>
#include <string_view>

#include "core/import/obj_line.h"
#include "core/text/file_stamp.h"
#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"

namespace kestrin {

namespace {

// Holds the running state of one part: it starts from what the lines before the part left, and
// each next position moves towards its stop. The path and the model are held by reference and must
// outlive the reader.
class PolygonReader {
public:
    PolygonReader(const TextFile& file, const ObjPolygonPart& part, SceneModel& model)
        : path_(file.Path()),
          model_(model),
          counts_(part.counts),
          haveRun_(part.haveRun),
          currentRun_(part.currentRun),
          nextRun_(part.nextRun),
          runStop_(part.runStop),
          nextFace_(part.firstFace),
          faceStop_(part.faceStop),
          nextCorner_(part.firstCorner),
          cornerStop_(part.cornerStop),
          smoothing_(part.smoothing) {}

    void Read(LineReader& reader, std::uint64_t& line) {
        std::string_view raw;
        while (reader.Next(raw)) {
            // Both are set before the line is parsed: line_ goes into error messages, and the
            // caller's line still tells where reading stopped once an exception has destroyed this
            // object.
            line_ = line = reader.LineNumber();
            const KeywordLine words = SplitKeyword(TrimControls(raw));
            switch (ClassifyObjKeyword(words.keyword)) {
                case ObjKeyword::kVertex: ++counts_.vertices; break;
                case ObjKeyword::kNormal: ++counts_.normals; break;
                case ObjKeyword::kTexCoord: ++counts_.texCoords; break;
                case ObjKeyword::kUseMaterial: OpenRun(); break;
                case ObjKeyword::kFace: ReadFace(words.rest); break;
                case ObjKeyword::kSmoothing: smoothing_ = SmoothingGroupOf(words.rest); break;
                default: break;
            }
        }
    }

    // The part ended where the first pass said: every place filled, no line more or less.
    void CheckComplete(const ObjPolygonPart& part) const {
        // Corners are not compared, because cornerStop is only an upper bound that padded face
        // lines leave partly unused.
        const IndexCounts& stop = part.countsAtStop;
        if (nextFace_ != faceStop_ || nextRun_ != runStop_ || counts_.vertices != stop.vertices ||
            counts_.texCoords != stop.texCoords || counts_.normals != stop.normals) {
            ThrowChangedWhileRead(path_);
        }
    }

    std::size_t FacesRead(const ObjPolygonPart& part) const { return nextFace_ - part.firstFace; }
    std::size_t CornersRead(const ObjPolygonPart& part) const { return nextCorner_ - part.firstCorner; }
    const DroppedIndices& DroppedTexCoords() const { return droppedTexCoords_; }
    const DroppedIndices& DroppedNormals() const { return droppedNormals_; }

private:
    void OpenRun() {
        // Runs from runStop_ on belong to the next part, so one usemtl line too many means the
        // file has changed.
        if (nextRun_ == runStop_) ThrowChangedWhileRead(path_);
        currentRun_ = nextRun_++;
        haveRun_ = true;
    }

    void ReadFace(std::string_view rest) {
        // Faces before the first usemtl line form a run of their own.
        if (!haveRun_) OpenRun();
        // Tested before anything is stored, since the position at faceStop_ may be another part's
        // or lie past the list.
        if (nextFace_ == faceStop_) ThrowChangedWhileRead(path_);
        FaceRecord face;
        face.FirstCorner = static_cast<std::uint32_t>(nextCorner_);
        face.Group = currentRun_;
        // Both start true and one corner without the part clears them: 1/1 2/2 3 gives a face
        // without texture coordinates. A face with no corners would leave them true, hence the
        // CornerCount test below.
        bool allTexCoords = true;
        bool allNormals = true;
        ValueCursor corners(rest);
        Corner* out = model_.Corners.data();
        while (corners.NextField()) {
            const Corner corner = ReadCorner(corners);
            allTexCoords = allTexCoords && corner.TexCoord != 0;
            allNormals = allNormals && corner.Normal != 0;
            // Checked for each corner before the write, as a longer line than the first pass saw
            // would run into the next part's corners.
            if (nextCorner_ == cornerStop_) ThrowChangedWhileRead(path_);
            out[nextCorner_++] = corner;
        }
        face.CornerCount = static_cast<std::uint32_t>(nextCorner_ - face.FirstCorner);
        face.HasTexCoords = face.CornerCount > 0 && allTexCoords ? 1 : 0;
        face.HasNormals = face.CornerCount > 0 && allNormals ? 1 : 0;
        // Empty unless the first pass met a group; a group that came since is no part of this model.
        if (!model_.SmoothingGroups.empty()) model_.SmoothingGroups[nextFace_] = smoothing_;
        // The position moves on last, because the smoothing entry above belongs to the same face.
        model_.FaceList[nextFace_++] = face;
    }

    // v, v/vt, v//vn or v/vt/vn; a missing or empty part is 0 (none), parts after the third are ignored.
    Corner ReadCorner(ValueCursor& corners) {
        Corner corner;
        std::int32_t* slots[3] = {&corner.Vertex, &corner.TexCoord, &corner.Normal};
        // For 5//7 the first round reads 5 and takes the slash, the second finds no digits and
        // stores 0, and the third reads 7. A part without a slash after it ends the corner.
        for (int kind = 0; kind < 3; ++kind) {
            const ParsedInteger parsed = ParseInteger(corners.Rest());
            // The text passed over is kept whole, so that an error can quote the part as the file
            // wrote it.
            const std::string_view part = corners.Advance(parsed.length, '/');
            *slots[kind] = Resolve(parsed, part, kind);
            if (!corners.Take('/')) break;
        }
        // Skips what is left of the field, such as the 9 in 1/2/3/9, which would otherwise be read
        // as a corner of its own.
        corners.Advance(0);
        return corner;
    }

    // A negative index counts back from the elements read before this line; a positive one may name
    // an element defined further down the file. A vertex that is not there refuses the model; a
    // texture vertex or normal that is not there is left out, as other readers do, and counted.
    std::int32_t Resolve(const ParsedInteger& parsed, std::string_view part, int kind) {
        const std::int64_t readBefore = kind == 0 ? counts_.vertices : kind == 1 ? counts_.texCoords : counts_.normals;
        const std::size_t listSize = kind == 0   ? model_.VertexList.size()
                                     : kind == 1 ? model_.TexCoordList.size()
                                                 : model_.NormalList.size();
        const std::int64_t size = static_cast<std::int64_t>(listSize);
        if (parsed.value > 0 && parsed.value <= size && !parsed.outOfRange) {
            return static_cast<std::int32_t>(parsed.value);
        }
        if (parsed.value == 0 && !parsed.outOfRange) {
            if (kind != 0) return 0;
            return Missing(part, kind, "indices count from 1");
        }
        if (parsed.value < 0) {
            // With 10 elements read before, -1 gives 10, -10 gives 1 and -11 gives 0, which names
            // nothing. A number out of range is set to 0 to end up there too, without entering the
            // sum.
            const std::int64_t resolved = parsed.outOfRange ? 0 : readBefore + parsed.value + 1;
            // More elements before this line than in the whole list: lines came since the first pass.
            if (resolved > size) ThrowChangedWhileRead(path_);
            if (resolved >= 1) return static_cast<std::int32_t>(resolved);
            std::string why = "only ";
            AppendInteger(why, readBefore);
            why += " come before this line";
            return Missing(part, kind, why);
        }
        // What remains is a positive index beyond the complete list.
        std::string why = "the file has ";
        AppendInteger(why, size);
        return Missing(part, kind, why);
    }

    // 0, the index of none, for a texture vertex or normal; a vertex throws.
    std::int32_t Missing(std::string_view part, int kind, std::string_view why) {
        static constexpr std::string_view kKinds[3] = {"vertex", "texture vertex", "normal"};
        DroppedIndices& dropped = kind == 1 ? droppedTexCoords_ : droppedNormals_;
        // Only the first dropped index of a kind builds its text; later ones are just counted. For
        // a vertex the test stops at kind, so the normals' count that dropped then refers to stays
        // untouched.
        if (kind != 0 && dropped.count++ > 0) return 0;
        std::string problem(kKinds[kind]);
        problem += " index ";
        problem += part.empty() ? std::string_view("(empty)") : part;
        problem += ", which names no ";
        problem += kKinds[kind];
        problem += " (";
        problem += why;
        problem += ")";
        // A vertex must throw before the lines below, which would record it as a dropped normal.
        if (kind == 0) throw KestrinError(ErrorKind::Read, path_, line_, "face corner names " + problem);
        dropped.firstLine = line_;
        dropped.firstProblem = std::move(problem);
        return 0;
    }

    const std::string& path_;
    SceneModel& model_;
    IndexCounts counts_;
    bool haveRun_;
    std::uint32_t currentRun_;
    std::uint32_t nextRun_;
    std::uint32_t runStop_;
    std::size_t nextFace_;
    std::size_t faceStop_;
    std::size_t nextCorner_;
    std::size_t cornerStop_;
    std::uint32_t smoothing_;
    std::uint64_t line_ = 0;
    DroppedIndices droppedTexCoords_;
    DroppedIndices droppedNormals_;
};

}  // namespace

void ReadObjPolygons(const TextFile& file, const ObjPolygonPart& part, std::size_t chunkSize, SceneModel& model,
                     ObjPolygonResult& result) {
    // Declared outside the try block so the handler can read it; a failure before the first line
    // reports the count of lines before the part.
    std::uint64_t line = part.linesBefore;
    try {
        LineReader reader(file, part.begin, part.stop, chunkSize);
        // Starts the line count at the lines before the part, so errors name lines of the file and
        // not of the part.
        reader.SeekTo(part.begin, part.linesBefore);
        PolygonReader polygons(file, part, model);
        polygons.Read(reader, line);
        // Comes before the results are stored, so a part that fails the check reports an error and
        // no counts.
        polygons.CheckComplete(part);
        result.faces = polygons.FacesRead(part);
        result.corners = polygons.CornersRead(part);
        result.droppedTexCoords = polygons.DroppedTexCoords();
        result.droppedNormals = polygons.DroppedNormals();
    } catch (...) {
        // Kept for the caller, which takes the parts in file order, logs the runs opened up to
        // errorLine and then rethrows.
        result.error = std::current_exception();
        result.errorLine = line;
    }
}

}  // namespace kestrin
