#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "export/povray_identifiers.h"
#include "export/writers.h"
#include "text/kestrin_error.h"
#include "text/numbers.h"

namespace kestrin {
namespace {

constexpr int kRealDecimals = 6;  // "0.######", the pattern of every number in this file
constexpr std::uint32_t kNoFace = std::numeric_limits<std::uint32_t>::max();

// Every vertex, normal and texture vertex is used by several corners: its "<...>" text is made once
// and copied per corner, which is most of what writing a large mesh costs.
class VectorTexts {
public:
    void Add(std::initializer_list<float> components) {
        char text[4 * (kMaxNumberText + 1) + 1];
        std::size_t length = 0;
        text[length++] = '<';
        bool first = true;
        for (float component : components) {
            if (!first) {
                text[length++] = ',';
            }
            first = false;
            length += FormatNumber(static_cast<double>(component), kRealDecimals, text + length);
        }
        text[length++] = '>';
        arena_.append(text, length);
        ends_.push_back(arena_.size());
    }

    void Reserve(std::size_t count, std::size_t bytesEach) {
        ends_.reserve(count + 1);
        arena_.reserve(count * bytesEach);
    }

    std::size_t Size() const { return ends_.size() - 1; }
    std::string_view At(std::size_t i) const {
        return std::string_view(arena_).substr(ends_[i], ends_[i + 1] - ends_[i]);
    }

private:
    std::string arena_;
    std::vector<std::size_t> ends_{0};
};

VectorTexts FormatPositions(const std::vector<Vec3f>& list) {
    VectorTexts texts;
    texts.Reserve(list.size(), 28);
    for (const Vec3f& v : list) {
        texts.Add({v.x, v.y, v.z});
    }
    return texts;
}

VectorTexts FormatTexCoords(const std::vector<TexCoord>& list) {
    VectorTexts texts;
    texts.Reserve(list.size(), 18);
    for (const TexCoord& t : list) {
        texts.Add({t.u, t.v});
    }
    return texts;
}

// The position as POV-Ray will read it back from our text, for judging whether it drops a triangle.
std::array<double, 3> ReadBack(std::string_view text) {
    std::array<double, 3> value{};
    text.remove_prefix(1);  // "<"
    for (double& component : value) {
        const ParsedNumber number = ParseNumber(text);
        component = number.value;
        text.remove_prefix(std::min(text.size(), number.length + 1));  // the number and its "," or ">"
    }
    return value;
}

bool HasArea(const std::array<double, 3>& p1, const std::array<double, 3>& p2, const std::array<double, 3>& p3) {
    const double ax = p1[0] - p2[0], ay = p1[1] - p2[1], az = p1[2] - p2[2];
    const double bx = p3[0] - p2[0], by = p3[1] - p2[1], bz = p3[2] - p2[2];
    return ay * bz - az * by != 0 || az * bx - ax * bz != 0 || ax * by - ay * bx != 0;
}

class GeometryWriter {
public:
    GeometryWriter(OutputFile& out, const SceneModel& model, const ExportSettings& settings,
                   const ExportIdentifiers& names, ProgressSink& log)
        : out_(out), model_(model), settings_(settings), names_(names), log_(log) {}

    void Write(std::string_view materialIncludeFileName);

private:
    void GatherRuns();
    bool RunHasKeptTriangle(std::uint32_t run);
    void WriteMesh(std::size_t group);
    void WriteFace(std::uint32_t faceIndex);
    std::span<const Corner> CornersOf(std::uint32_t faceIndex) const;
    std::string_view Lookup(const VectorTexts& texts, std::int32_t index, std::uint32_t faceIndex,
                            std::size_t corner, const char* what) const;

    OutputFile& out_;
    const SceneModel& model_;
    const ExportSettings& settings_;
    const ExportIdentifiers& names_;
    ProgressSink& log_;

    // Runs that share a Name share their faces: each GroupList entry points at the first run of its
    // name, and that run's faces are chained in FaceList order.
    std::vector<std::uint32_t> firstOfName_;
    std::vector<std::uint32_t> head_;
    std::vector<std::uint32_t> next_;

    VectorTexts positions_;
    VectorTexts normals_;
    VectorTexts texCoords_;

    std::vector<std::string_view> cornerPositions_;
    std::vector<std::string_view> cornerNormals_;
    std::vector<std::string_view> cornerTexCoords_;
    std::string line_;
};

void GeometryWriter::GatherRuns() {
    const std::size_t groupCount = model_.GroupList.size();
    if (model_.FaceList.size() >= kNoFace || groupCount >= kNoFace) {
        throw KestrinError(ErrorKind::Write, out_.TargetPath(), 0, "the model has too many faces or runs to write");
    }
    std::unordered_map<std::string_view, std::uint32_t> byName;
    byName.reserve(groupCount);
    firstOfName_.resize(groupCount);
    for (std::size_t g = 0; g < groupCount; ++g) {
        firstOfName_[g] = byName.try_emplace(model_.GroupList[g].Name, static_cast<std::uint32_t>(g)).first->second;
    }

    head_.assign(groupCount, kNoFace);
    std::vector<std::uint32_t> tail(groupCount, kNoFace);
    next_.assign(model_.FaceList.size(), kNoFace);
    for (std::size_t f = 0; f < model_.FaceList.size(); ++f) {
        const std::uint32_t group = model_.FaceList[f].Group;
        if (group >= groupCount) {
            continue;  // a face of no run is written nowhere
        }
        const std::uint32_t run = firstOfName_[group];
        const auto face = static_cast<std::uint32_t>(f);
        if (tail[run] == kNoFace) {
            head_[run] = face;
        } else {
            next_[tail[run]] = face;
        }
        tail[run] = face;
    }
}

std::string_view GeometryWriter::Lookup(const VectorTexts& texts, std::int32_t index, std::uint32_t faceIndex,
                                        std::size_t corner, const char* what) const {
    if (index < 1 || static_cast<std::size_t>(index) > texts.Size()) {
        std::string message = "face ";
        AppendInteger(message, static_cast<std::int64_t>(faceIndex) + 1);
        message += ", corner ";
        AppendInteger(message, static_cast<std::int64_t>(corner) + 1);
        message += ": ";
        message += what;
        message += " index ";
        AppendInteger(message, index);
        message += " names no entry (the model has ";
        AppendInteger(message, static_cast<std::int64_t>(texts.Size()));
        message += ")";
        throw KestrinError(ErrorKind::Write, out_.TargetPath(), 0, message);
    }
    return texts.At(static_cast<std::size_t>(index) - 1);
}

std::span<const Corner> GeometryWriter::CornersOf(std::uint32_t faceIndex) const {
    const FaceRecord& face = model_.FaceList[faceIndex];
    const std::size_t cornerCount = model_.Corners.size();
    if (face.FirstCorner > cornerCount || face.CornerCount > cornerCount - face.FirstCorner) {
        std::string message = "face ";
        AppendInteger(message, static_cast<std::int64_t>(faceIndex) + 1);
        message += ": its corner index range lies beyond the model's corners";
        throw KestrinError(ErrorKind::Write, out_.TargetPath(), 0, message);
    }
    return model_.CornersOf(face);
}

// POV-Ray drops zero-area triangles and refuses a mesh left without any.
bool GeometryWriter::RunHasKeptTriangle(std::uint32_t run) {
    for (std::uint32_t f = head_[run]; f != kNoFace; f = next_[f]) {
        const FaceRecord& face = model_.FaceList[f];
        if (face.CornerCount < 3) {
            continue;
        }
        const std::span<const Corner> corners = CornersOf(f);
        const auto first = ReadBack(Lookup(positions_, corners[0].Vertex, f, 0, "vertex"));
        auto previous = ReadBack(Lookup(positions_, corners[1].Vertex, f, 1, "vertex"));
        for (std::size_t j = 2; j < corners.size(); ++j) {
            const auto current = ReadBack(Lookup(positions_, corners[j].Vertex, f, j, "vertex"));
            if (HasArea(first, previous, current)) {
                return true;
            }
            previous = current;
        }
    }
    return false;
}

void GeometryWriter::WriteFace(std::uint32_t faceIndex) {
    const FaceRecord& face = model_.FaceList[faceIndex];
    if (face.CornerCount < 3) {
        return;  // no triangle to write
    }
    const std::span<const Corner> corners = CornersOf(faceIndex);
    const bool smooth = settings_.SmoothTriangles && face.HasNormals != 0;
    const bool textured = face.HasTexCoords != 0;
    const std::size_t n = corners.size();
    cornerPositions_.resize(n);
    cornerNormals_.resize(n);
    cornerTexCoords_.resize(n);
    for (std::size_t c = 0; c < n; ++c) {
        cornerPositions_[c] = Lookup(positions_, corners[c].Vertex, faceIndex, c, "vertex");
        if (smooth) {
            cornerNormals_[c] = Lookup(normals_, corners[c].Normal, faceIndex, c, "normal");
        }
        if (textured) {
            cornerTexCoords_[c] = Lookup(texCoords_, corners[c].TexCoord, faceIndex, c, "texture vertex");
        }
    }
    const std::string_view keyword = smooth ? "smooth_triangle {" : "triangle {";
    for (std::size_t j = 1; j + 1 < n; ++j) {
        // Only a face's first triangle separates its vectors with commas.
        const bool commas = j == 1;
        const std::size_t triangle[3] = {0, j, j + 1};
        line_.assign(keyword);
        for (std::size_t k = 0; k < 3; ++k) {
            line_ += cornerPositions_[triangle[k]];
            if (smooth) {
                if (commas) {
                    line_ += ',';
                }
                line_ += cornerNormals_[triangle[k]];
            }
            if (commas && k < 2) {
                line_ += ',';
            }
        }
        if (textured) {
            line_ += "uv_vectors";
            for (std::size_t k = 0; k < 3; ++k) {
                line_ += cornerTexCoords_[triangle[k]];
            }
        }
        line_ += '}';
        out_.Line(line_);
    }
}

void GeometryWriter::WriteMesh(std::size_t group) {
    out_.Text("#declare ");
    out_.Text(names_.groups[group]);
    out_.Line("=mesh{");
    std::string logLine = "Generating POV-Ray mesh for group ";
    logLine += model_.GroupList[group].Name;
    log_.AppendLine(logLine);
    log_.ProcessPendingMessages();
    for (std::uint32_t f = head_[firstOfName_[group]]; f != kNoFace; f = next_[f]) {
        WriteFace(f);
    }
    out_.Line("uv_mapping");
    out_.Line("}");
    out_.EndLine();
}

void GeometryWriter::Write(std::string_view materialIncludeFileName) {
    const std::size_t groupCount = model_.GroupList.size();
    if (names_.groups.size() != groupCount || names_.groupMaterials.size() != groupCount) {
        throw KestrinError(ErrorKind::Write, out_.TargetPath(), 0,
                           "internal error: the run identifiers do not match the run list");
    }
    GatherRuns();
    positions_ = FormatPositions(model_.VertexList);
    if (settings_.SmoothTriangles) {
        normals_ = FormatPositions(model_.NormalList);
    }
    texCoords_ = FormatTexCoords(model_.TexCoordList);

    // Judged once per name: the first run of a name comes before the others that share its faces.
    std::vector<std::uint8_t> written(groupCount, 0);
    std::size_t writtenCount = 0;
    for (std::size_t g = 0; g < groupCount; ++g) {
        const std::uint32_t first = firstOfName_[g];
        written[g] = first == g ? RunHasKeptTriangle(first) : written[first];
        writtenCount += written[g];
    }

    out_.Line("//geometry list");
    WriteOutputHeader(out_, "//");
    if (settings_.MegaPovHeader) {
        WriteMegaPovHeader(out_);
    }
    std::string include = "#include \"";
    AppendPovStringText(include, FileNamePart(materialIncludeFileName));
    include += '"';
    out_.Line(include);
    for (std::size_t g = 0; g < groupCount; ++g) {
        if (written[g]) {
            WriteMesh(g);
        }
    }

    out_.Text("#declare ");
    out_.Text(names_.object);
    out_.Line("=");
    if (writtenCount == 0) {
        out_.Line("union {}");  // "#declare X=" followed by nothing does not parse
        return;
    }
    if (writtenCount > 1) {
        out_.Line("union {");
    }
    for (std::size_t g = 0; g < groupCount; ++g) {
        if (written[g]) {
            out_.Text("object{");
            out_.Text(names_.groups[g]);
            out_.Text(" material{");
            out_.Text(names_.groupMaterials[g]);
            out_.Line("}}");
        }
    }
    if (writtenCount > 1) {
        out_.Line("}");
    }
}

}  // namespace

void WriteGeometryInclude(OutputFile& out, const SceneModel& model, const ExportSettings& settings,
                          std::string_view materialIncludeFileName, const ExportIdentifiers& names,
                          ProgressSink& log) {
    GeometryWriter writer(out, model, settings, names, log);
    writer.Write(materialIncludeFileName);
}

}  // namespace kestrin
