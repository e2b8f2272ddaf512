/*
 * Reads one byte range of an OBJ text in up to two passes. The first, ScanObjPart, counts
 * vertices, normals, texture coordinates, faces and corners, and notes where the polygon lines
 * begin and which group, material and smoothing lines occur. Given a log, it also parses the
 * numbers into the scan's own lists. Otherwise ReadObjVertices goes over the range again and
 * writes them straight into the model's lists, at places derived from the counts. Both passes
 * leave an exception in their result instead of throwing, so the caller has to look at the error
 * field before using the rest.
 */
#include "core/import/obj_scan.h"

#include <limits>
#include <string_view>
#include <vector>

#include "core/import/obj_line.h"
#include "core/text/file_stamp.h"
#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"

namespace kestrin {

namespace {

// The file's first and third numbers change places: the output's x is the file's z.
Vec3f ReadVector(std::string_view rest, const std::string& file, std::uint64_t line) {
    ValueCursor values(rest);
    // The numbers are taken into locals in file order first: calls placed directly inside the
    // braces would run left to right and give the output's x the file's first number. "v 1 2 3"
    // becomes {3, 2, 1}.
    const float a = values.NextFloat(file, line);
    const float b = values.NextFloat(file, line);
    const float c = values.NextFloat(file, line);
    return {c, b, a};
}

TexCoord ReadTexCoord(std::string_view rest, const std::string& file, std::uint64_t line) {
    ValueCursor values(rest);
    const float u = values.NextFloat(file, line);
    const float v = values.NextFloat(file, line);
    return {u, v};
}

constexpr std::uint64_t kVertexReportStep = 5000;

// A null log switches number parsing off as well as reporting: the lines are then only counted,
// and a malformed number goes unnoticed in this pass. The scan and the file's path are held by
// reference and must outlive the scanner.
class PartScanner {
public:
    PartScanner(const TextFile& file, std::size_t cornersBefore, ProgressSink* log, ObjPartScan& scan)
        : path_(file.Path()), cornersBefore_(cornersBefore), log_(log), scan_(scan) {}

    void Read(LineReader& reader) {
        std::string_view raw;
        while (reader.Next(raw)) {
            const std::uint64_t line = reader.LineNumber();
            const KeywordLine words = SplitKeyword(TrimControls(raw));
            switch (ClassifyObjKeyword(words.keyword)) {
                case ObjKeyword::kVertex:
                    if (log_) {
                        scan_.vertices.push_back(ReadVector(words.rest, path_, line));
                        // The counter does not include this vertex yet, hence the + 1. With 4999
                        // counted before, the call reports 5000 once.
                        if ((scan_.counts.vertices + 1) % kVertexReportStep == 0) {
                            ReportVertices(*log_, static_cast<std::uint64_t>(scan_.counts.vertices), 1);
                        }
                    }
                    ++scan_.counts.vertices;
                    break;
                case ObjKeyword::kNormal:
                    if (log_) scan_.normals.push_back(ReadVector(words.rest, path_, line));
                    ++scan_.counts.normals;
                    break;
                case ObjKeyword::kTexCoord:
                    if (log_) scan_.texCoords.push_back(ReadTexCoord(words.rest, path_, line));
                    ++scan_.counts.texCoords;
                    break;
                case ObjKeyword::kMaterialLibrary:
                    // A later library line replaces an earlier one. The separate flag tells a line
                    // with an empty name from no line at all.
                    scan_.libraryName = std::string(TrimControls(CleanRest(raw)));
                    scan_.libraryNamed = true;
                    break;
                case ObjKeyword::kUseMaterial:
                    NotePolygonStart(reader);
                    scan_.runLines.push_back({RunLine::Kind::kUseMaterial, std::string(CleanRest(raw)), line});
                    seenUseMaterial_ = true;
                    break;
                case ObjKeyword::kGroup:
                    NotePolygonStart(reader);
                    // Of group lines with no other run line between them, only the last is kept:
                    // "g a", "g b", "usemtl m" leaves b, then m. Faces do not separate them,
                    // except for the single entry NoteFace may add.
                    if (!scan_.runLines.empty() && scan_.runLines.back().kind == RunLine::Kind::kGroup) {
                        scan_.runLines.back() = {RunLine::Kind::kGroup, std::string(CleanRest(raw)), line};
                    } else {
                        scan_.runLines.push_back({RunLine::Kind::kGroup, std::string(CleanRest(raw)), line});
                    }
                    break;
                case ObjKeyword::kFace:
                    NotePolygonStart(reader);
                    NoteFace(words.rest, line);
                    break;
                case ObjKeyword::kSmoothing:
                    // The polygon pass reads the group of each face from these lines.
                    NotePolygonStart(reader);
                    scan_.smoothingLine = true;
                    // The last group is the state at the part's end, while smoothingUsed stays set
                    // once any group was non-zero: groups 1 and then 0 leave lastSmoothing 0 and
                    // smoothingUsed true.
                    scan_.lastSmoothing = SmoothingGroupOf(words.rest);
                    scan_.smoothingUsed = scan_.smoothingUsed || scan_.lastSmoothing != 0;
                    break;
                default: break;
            }
        }
        scan_.lines = reader.LineNumber();
        scan_.endMark = reader.EndMarkSeen();
    }

private:
    // The text after the keyword of a line whose text is taken as a name, tabs turned into blanks.
    std::string_view CleanRest(std::string_view raw) { return TextAfterKeyword(cleaner_.Clean(raw)); }

    // Lines before the part's first group, usemtl or face line do nothing in the polygon pass. A
    // figure's vertex lines are half its text.
    void NotePolygonStart(const LineReader& reader) {
        // Only the first call takes effect, so the offset, line count and element counts all
        // describe the same line.
        if (scan_.polygonsFound) return;
        scan_.polygonsFound = true;
        scan_.polygonOffset = reader.LineStartOffset();
        scan_.polygonLinesBefore = reader.LineNumber() - 1;
        scan_.polygonCounts = scan_.counts;
    }

    // Counting faces and corners here lets the polygon pass place and reserve exactly what it fills.
    void NoteFace(std::string_view rest, std::uint64_t line) {
        // At most one face entry per part, and only if a face comes before the part's first
        // usemtl. It marks that such faces exist and where they begin, and carries no name.
        if (!seenUseMaterial_ && !faceNoted_) {
            scan_.runLines.push_back({RunLine::Kind::kFace, {}, line});
            faceNoted_ = true;
        }
        ++scan_.faces;
        scan_.cornerBound += FieldCountBound(rest);
        // A face finds its corners by a 32-bit position; no model that fits in memory comes near.
        if (cornersBefore_ + scan_.cornerBound > std::numeric_limits<std::uint32_t>::max()) {
            throw KestrinError(ErrorKind::Read, path_, line, "the model has more than 4294967295 face corners");
        }
    }

    const std::string& path_;
    std::size_t cornersBefore_;
    ProgressSink* log_;
    ObjPartScan& scan_;
    LineCleaner cleaner_;
    bool seenUseMaterial_ = false;
    bool faceNoted_ = false;
};

}  // namespace

// Catching everything matters when this runs on a thread of its own, where an escaping exception
// would end the program. The scan keeps whatever was gathered before the error.
void ScanObjPart(const TextFile& file, std::uint64_t from, std::uint64_t stop, std::size_t chunkSize,
                 std::size_t cornersBefore, ProgressSink* log, ObjPartScan& scan) {
    try {
        LineReader reader(file, LineReader::NextLineStart(file, from, stop), stop, chunkSize);
        PartScanner(file, cornersBefore, log, scan).Read(reader);
    } catch (...) {
        scan.error = std::current_exception();
    }
}

// Reports each multiple of 5000 above before, up to and including before + count. With before 4000
// and count 7000 it logs 5000 and 10000. A before of exactly 5000 starts at 10000, so adjoining
// ranges never report a step twice.
void ReportVertices(ProgressSink& log, std::uint64_t before, std::uint64_t count) {
    for (std::uint64_t at = (before / kVertexReportStep + 1) * kVertexReportStep; at <= before + count;
         at += kVertexReportStep) {
        std::string text;
        AppendInteger(text, static_cast<std::int64_t>(at));
        text += " vertices loaded...";
        log.AppendLine(text);
        log.ProcessPendingMessages();
    }
}

namespace {

// Where a part's elements of one kind go: never past the places the first pass counted.
template <typename T>
class BoundedSlots {
public:
    // The list must already hold at least last elements and must not be resized while the slots
    // are in use, since raw pointers into it are kept. Parts with separate ranges can fill one
    // list without a lock.
    BoundedSlots(std::vector<T>& list, std::int64_t first, std::int64_t last, const std::string& path)
        : next_(list.data() + first), end_(list.data() + last), path_(path) {}
    void Put(const T& value) {
        if (next_ == end_) ThrowChangedWhileRead(path_);
        *next_++ = value;
    }
    bool Full() const { return next_ == end_; }

private:
    T* next_;
    T* end_;
    const std::string& path_;
};

}  // namespace

// lastLine uses the numbering of a reader started with the same from and stop, as in ScanObjPart.
// The lists must have their full size before the call.
void ReadObjVertices(const TextFile& file, std::uint64_t from, std::uint64_t stop, std::size_t chunkSize,
                     std::uint64_t lastLine, const IndexCounts& first, const IndexCounts& last, SceneModel& model,
                     ObjVertexResult& result) {
    try {
        LineReader reader(file, LineReader::NextLineStart(file, from, stop), stop, chunkSize);
        const std::string& path = file.Path();
        BoundedSlots<Vec3f> vertices(model.VertexList, first.vertices, last.vertices, path);
        BoundedSlots<Vec3f> normals(model.NormalList, first.normals, last.normals, path);
        BoundedSlots<TexCoord> texCoords(model.TexCoordList, first.texCoords, last.texCoords, path);
        std::string_view raw;
        bool ended = false;  // read to the part's end, not only to lastLine
        while (reader.LineNumber() < lastLine) {
            if (!reader.Next(raw)) {
                ended = true;
                break;
            }
            const std::uint64_t line = reader.LineNumber();
            const KeywordLine words = SplitKeyword(TrimControls(raw));
            switch (ClassifyObjKeyword(words.keyword)) {
                case ObjKeyword::kVertex:
                    vertices.Put(ReadVector(words.rest, path, line));
                    // Counted only after Put succeeds, so the result holds the number of vertices
                    // really stored, even when a later line throws.
                    ++result.vertices;
                    break;
                case ObjKeyword::kNormal: normals.Put(ReadVector(words.rest, path, line)); break;
                case ObjKeyword::kTexCoord: texCoords.Put(ReadTexCoord(words.rest, path, line)); break;
                default: break;
            }
        }
        // Too many elements already throw in Put; this catches too few. With places 100 to 150, a
        // 51st vertex fails there and a part ending after 49 fails here. A read stopped by
        // lastLine may leave places unfilled, so it is not checked.
        if (ended && !(vertices.Full() && normals.Full() && texCoords.Full())) ThrowChangedWhileRead(path);
    } catch (...) {
        result.error = std::current_exception();
    }
}

}  // namespace kestrin
