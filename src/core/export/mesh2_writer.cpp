#include "core/export/mesh2_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/face_fan.h"
#include "core/text/numbers.h"
#include "core/text/text_output.h"

namespace kestrin {
namespace {

constexpr std::size_t kItemsPerLine = 10;
// Whole lines, so a block's text does not depend on the blocks before it.
constexpr std::size_t kItemsPerBlock = kItemsPerLine * 1024;
// The texture vertex of a face without any, in a run whose other faces have them: the triangle
// form gives such a face <0,0> at every corner, and mesh2 needs an index for every face.
constexpr std::string_view kNoTexCoordText = "<0,0>";

// The compact form's texts: POV-Ray keeps a vertex as 32-bit floats, so its shortest text of the
// same floats will do; a normal it scales to length 1 before it keeps it, and a texture vertex it
// keeps as read, so those keep their digits.
void WriteCompactNumber(TextOutput& out, float value, bool vertex) {
    if (vertex) {
        out.NumberForFloatReader(value, kRealPattern);
    } else {
        out.NumberWithoutLeadingZero(value, kRealPattern);
    }
}

void WriteCompactVectorText(TextOutput& out, const Vec3f& vector, bool vertex) {
    out.Vector([vertex](TextOutput& text, float value) { WriteCompactNumber(text, value, vertex); }, vector.x, vector.y,
               vector.z);
}

void WriteCompactVectorText(TextOutput& out, const TexCoord& vector, bool) {
    out.Vector([](TextOutput& text, float value) { WriteCompactNumber(text, value, false); }, vector.u, vector.v);
}

void WriteIndexTriple(TextOutput& out, const std::uint32_t (&index)[3]) {
    out.Vector([](TextOutput& text, std::uint32_t value) { text.Integer(value); }, index[0], index[1], index[2]);
}

}  // namespace

std::uint32_t Mesh2Writer::LocalList::Place(std::size_t modelEntry) {
    std::uint32_t& place = placeOf[modelEntry];
    if (place == RunPlaces::kNoPlace) {
        place = static_cast<std::uint32_t>(entries.size());
        entries.push_back(static_cast<std::uint32_t>(modelEntry));
    }
    return place;
}

void Mesh2Writer::LocalList::Reset(std::size_t first, std::size_t last, std::size_t uses) {
    placeOf.Reset(first, last, uses);
    entries.clear();
}

std::uint32_t Mesh2Writer::CornerList::Find(std::uint32_t vertex, std::uint32_t texCoord, std::uint32_t normal) const {
    for (std::uint32_t place = lastOf[vertex]; place != kNoFace; place = corners[place].next) {
        const Corner& corner = corners[place];
        if (corner.texCoord == texCoord && corner.normal == normal) {
            return place;
        }
    }
    return kNoFace;
}

std::uint32_t Mesh2Writer::CornerList::Place(std::uint32_t vertex, std::uint32_t texCoord, std::uint32_t normal) {
    const std::uint32_t found = Find(vertex, texCoord, normal);
    if (found != kNoFace) {
        return found;
    }
    std::uint32_t& last = lastOf[vertex];
    corners.push_back({vertex, texCoord, normal, last});
    last = static_cast<std::uint32_t>(corners.size() - 1);
    return last;
}

Mesh2Writer::Mesh2Writer(const GeometryRuns& runs, OrderedBlocks* listBlocks)
    : runs_(runs), listBlocks_(listBlocks), compact_(!runs.Settings().Mesh2AsListed) {}

namespace {

// The entries of one kind a run uses: their span and how many lookups.
struct EntrySpan {
    std::size_t first = SIZE_MAX;
    std::size_t last = 0;
    std::size_t uses = 0;

    // A 1-based index; one that names no entry is the writer's error to tell, later.
    void Add(std::int64_t index, std::size_t listSize) {
        ++uses;
        if (index < 1 || static_cast<std::size_t>(index) > listSize) return;
        const auto entry = static_cast<std::size_t>(index - 1);
        first = std::min(first, entry);
        last = std::max(last, entry);
    }
};

}  // namespace

// The run's shading and texture vertices, and the span of the entries it uses, so the tables of its
// own lists are sized by the run.
void Mesh2Writer::Survey() {
    anyTextured_ = false;
    anyFlat_ = false;
    const ExportView& view = runs_.View();
    const std::vector<FaceRecord>& faces = view.Faces();
    EntrySpan vertex, normal, texCoord;
    for (const std::uint32_t f : faces_) {
        const FaceRecord& face = faces[f];
        if (face.CornerCount < 3) {
            continue;
        }
        const bool textured = face.HasTexCoords != 0;
        const bool smooth = runs_.Smooth(f);
        anyTextured_ = anyTextured_ || textured;
        anyFlat_ = anyFlat_ || !smooth;
        if (!view.CornersInRange(face)) {
            continue;  // Gather refuses it
        }
        for (const Corner& corner : view.CornersOf(face)) {
            vertex.Add(corner.Vertex, view.Positions().size());
            if (smooth) {
                normal.Add(view.NormalIndex(f, corner), view.Normals().size());
            }
            // A face without texture vertices takes the entry after the list's last.
            texCoord.Add(textured ? corner.TexCoord : static_cast<std::int64_t>(view.TexCoords().size()) + 1,
                         view.TexCoords().size() + 1);
        }
    }
    vertices_.Reset(vertex.first, vertex.last, vertex.uses);
    normals_.Reset(normal.first, normal.last, normal.uses);
    texCoords_.Reset(texCoord.first, texCoord.last, texCoord.uses);
}

// Same faces, fan and index checks as the triangle form. A mesh2 that has normal_vectors takes
// normal_indices for its first faces only and makes the rest flat, so a run that mixes smooth and
// flat faces lists its smooth triangles first; each face's shading stays what the triangle form
// gives it, and no normal is invented for a flat face. Only the places are kept: the index lists
// walk the faces again, so a run of millions of triangles holds no list of them.
void Mesh2Writer::Gather(std::size_t group) {
    group_ = group;
    Survey();
    triangleCount_ = 0;
    smoothCount_ = 0;
    normalsAsVertices_ = true;
    texCoordsAsVertices_ = true;
    const ExportView& view = runs_.View();
    const std::vector<FaceRecord>& faces = view.Faces();
    for (const std::uint32_t f : faces_) {
        const FaceRecord& face = faces[f];
        if (face.CornerCount < 3) {
            continue;
        }
        const std::span<const Corner> corners = runs_.CornersOf(f);
        const bool smooth = runs_.Smooth(f);
        const bool textured = face.HasTexCoords != 0;
        for (std::size_t c = 0; c < corners.size(); ++c) {
            const std::uint32_t vertex = vertices_.Place(runs_.VertexOf(corners[c], f, c));
            if (smooth) {
                normalsAsVertices_ = normals_.Place(runs_.NormalOf(corners[c], f, c)) == vertex && normalsAsVertices_;
            }
            std::uint32_t texCoord = 0;
            if (textured) {
                texCoord = texCoords_.Place(runs_.TexCoordOf(corners[c], f, c));
            } else if (anyTextured_) {
                texCoord = texCoords_.Place(view.TexCoords().size());
            }
            texCoordsAsVertices_ = texCoordsAsVertices_ && texCoord == vertex;
        }
        // Every corner is in some triangle of the fan.
        triangleCount_ += corners.size() - 2;
        if (smooth) {
            smoothCount_ += corners.size() - 2;
        }
    }
}

Mesh2Writer::CornerPlaces Mesh2Writer::PlacesOf(std::uint32_t face, const Corner& corner, bool smooth,
                                                bool textured) const {
    // The indices were checked as Gather placed them.
    const ExportView& view = runs_.View();
    CornerPlaces places{vertices_.placeOf.At(static_cast<std::size_t>(corner.Vertex) - 1), 0, 0};
    if (smooth) {
        places.normal = normals_.placeOf.At(static_cast<std::size_t>(view.NormalIndex(face, corner)) - 1);
    }
    if (textured) {
        places.texCoord = texCoords_.placeOf.At(static_cast<std::size_t>(corner.TexCoord) - 1);
    } else if (anyTextured_) {
        places.texCoord = texCoords_.placeOf.At(view.TexCoords().size());
    }
    return places;
}

// The place after `at` among the faces being written, or kNoFace.
std::uint32_t Mesh2Writer::Next(std::uint32_t at) const {
    return at + std::size_t{1} < faces_.size() ? at + 1 : kNoFace;
}

std::uint32_t Mesh2Writer::First() const { return faces_.empty() ? kNoFace : 0; }

// The first place from `at` on whose face has triangles and is flat (flatFaces) or smooth.
std::uint32_t Mesh2Writer::FaceFrom(std::uint32_t at, bool flatFaces) const {
    const std::vector<FaceRecord>& faces = runs_.View().Faces();
    for (; at != kNoFace; at = Next(at)) {
        const std::uint32_t face = faces_[at];
        if (faces[face].CornerCount >= 3 && runs_.Smooth(face) != flatFaces) {
            return at;
        }
    }
    return kNoFace;
}

Mesh2Writer::TriangleCursor Mesh2Writer::FirstTriangle() const { return {FaceFrom(First(), false), 0, false}; }

// visit(a, b, c) for `count` triangles from `from` on, in the order of the lists.
template <typename Visit>
void Mesh2Writer::WalkTriangles(TriangleCursor from, std::size_t count, const Visit& visit) const {
    const ExportView& view = runs_.View();
    std::uint32_t at = from.face;
    bool flat = from.flatFaces;
    std::size_t skip = from.fan;
    while (count > 0) {
        if (at == kNoFace) {
            if (flat) {
                return;
            }
            flat = true;
            at = FaceFrom(First(), true);
            continue;
        }
        const std::uint32_t f = faces_[at];
        const FaceRecord& face = view.Faces()[f];
        const std::span<const Corner> corners = view.CornersOf(face);
        const bool textured = face.HasTexCoords != 0;
        const CornerPlaces first = PlacesOf(f, corners[0], !flat, textured);
        CornerPlaces previous = PlacesOf(f, corners[skip + 1], !flat, textured);
        for (std::size_t j = skip + 1; j + 1 < corners.size() && count > 0; ++j, --count) {
            const CornerPlaces next = PlacesOf(f, corners[j + 1], !flat, textured);
            visit(first, previous, next);
            previous = next;
        }
        skip = 0;
        at = FaceFrom(Next(at), flat);
    }
}

// Where each block of kItemsPerBlock triangles begins, for the first `count` triangles.
std::vector<Mesh2Writer::TriangleCursor> Mesh2Writer::BlockStarts(std::size_t count) const {
    std::vector<TriangleCursor> starts;
    std::size_t before = 0;  // triangles of the faces passed
    for (const bool flat : {false, true}) {
        for (std::uint32_t at = FaceFrom(First(), flat); at != kNoFace && before < count;
             at = FaceFrom(Next(at), flat)) {
            const std::size_t triangles = runs_.View().Faces()[faces_[at]].CornerCount - 2;
            for (std::size_t next = starts.size() * kItemsPerBlock; next < before + triangles && next < count;
                 next = starts.size() * kItemsPerBlock) {
                starts.push_back({at, next - before, flat});
            }
            before += triangles;
        }
    }
    return starts;
}

// Over the run's own places, in the triangles' order. A corner holds a normal only where every face
// is smooth: without normal_indices POV-Ray smooths every face.
void Mesh2Writer::GatherCorners() {
    corners_.corners.clear();
    corners_.lastOf.assign(vertices_.entries.size(), kNoFace);
    WalkTriangles(FirstTriangle(), triangleCount_,
                  [this](const CornerPlaces& a, const CornerPlaces& b, const CornerPlaces& c) {
                      for (const CornerPlaces* corner : {&a, &b, &c}) {
                          corners_.Place(corner->vertex, corner->texCoord, anyFlat_ ? 0 : corner->normal);
                      }
                  });
}

bool Mesh2Writer::InBlocks(std::size_t itemCount) const {
    return listBlocks_ != nullptr && listBlocks_->Workers() > 0 && itemCount >= 2 * kItemsPerBlock;
}

namespace {

void EndItem(TextOutput& out, std::size_t item, std::size_t count) {
    const bool last = item + 1 == count;
    if (!last) {
        out.Char(',');
    }
    if ((item + 1) % kItemsPerLine == 0 || last) {
        out.EndLine();
    }
}

}  // namespace

// Ten items a line, each but the last followed by a comma: writeItems(out, first, end) writes items
// first .. end-1, each followed by EndItem. A long list goes a block of whole lines per worker.
template <typename ItemsWriter>
void Mesh2Writer::WriteItems(std::size_t count, const ItemsWriter& writeItems) {
    if (!InBlocks(count)) {
        writeItems(*out_, 0, count);
        return;
    }
    listBlocks_->Run((count + kItemsPerBlock - 1) / kItemsPerBlock,
                     [&](unsigned, std::size_t block, std::string& text) {
                         TextOutput out(text);
                         writeItems(out, block * kItemsPerBlock, std::min(count, (block + 1) * kItemsPerBlock));
                     },
                     [&](std::size_t, std::string_view text) { out_->Block(text); });
}

void Mesh2Writer::ListHead(std::string_view keyword, std::size_t count) {
    out_->Text(keyword);
    out_->Text(" { ");
    out_->Integer(static_cast<std::int64_t>(count));
    out_->Line(",");
}

// Each entry of a run's own list is written once, so its text is made right here.
template <typename Element, typename EntryAt>
void Mesh2Writer::WriteVectors(std::string_view keyword, std::size_t count, const EntryAt& entryAt,
                               const std::vector<Element>& elements, VectorKind kind) {
    ListHead(keyword, count);
    const bool compact = compact_;
    const bool vertex = kind == VectorKind::kVertex;
    const auto write = [&](TextOutput& out, std::size_t i) {
        const std::uint32_t entry = entryAt(i);
        if (entry >= elements.size()) {
            out.Text(kNoTexCoordText);
        } else if (compact) {
            WriteCompactVectorText(out, elements[entry], vertex);
        } else {
            WriteVectorText(out, elements[entry]);
        }
    };
    WriteItems(count, [&](TextOutput& out, std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            write(out, i);
            EndItem(out, i, count);
        }
    });
    out_->Line("}");
}

std::uint32_t Mesh2Writer::IndexOf(const CornerPlaces& corner, IndexKind kind) const {
    switch (kind) {
        case IndexKind::kVertex: return corner.vertex;
        case IndexKind::kNormal: return corner.normal;
        case IndexKind::kTexCoord: return corner.texCoord;
        case IndexKind::kCorner: break;
    }
    return corners_.Find(corner.vertex, corner.texCoord, anyFlat_ ? 0 : corner.normal);
}

// The first `count` triangles' indices of this kind.
void Mesh2Writer::WriteIndices(std::string_view keyword, std::size_t count, IndexKind kind) {
    ListHead(keyword, count);
    const auto writeTriangle = [this, kind](TextOutput& out, const CornerPlaces& a, const CornerPlaces& b,
                                            const CornerPlaces& c) {
        const std::uint32_t index[3] = {IndexOf(a, kind), IndexOf(b, kind), IndexOf(c, kind)};
        WriteIndexTriple(out, index);
    };
    const std::vector<TriangleCursor> starts =
        InBlocks(count) ? BlockStarts(count) : std::vector<TriangleCursor>{FirstTriangle()};
    WriteItems(count, [&](TextOutput& out, std::size_t first, std::size_t end) {
        std::size_t i = first;
        WalkTriangles(starts[first / kItemsPerBlock], end - first,
                      [&](const CornerPlaces& a, const CornerPlaces& b, const CornerPlaces& c) {
                          writeTriangle(out, a, b, c);
                          EndItem(out, i++, count);
                      });
    });
    out_->Line("}");
}

// By what POV-Ray spends on the numbers, which sets its parse time: a list of the run's corners
// against the separate lists with their index lists. A vector's decimals cost it about half again
// as much as an index's whole number.
bool Mesh2Writer::CornersAreShorter(bool writeNormalIndices, bool writeUvIndices) const {
    constexpr std::size_t kDecimal = 3, kIndex = 2;
    const std::size_t faces = triangleCount_;
    const std::size_t cornerCount = corners_.corners.size();
    const bool mixed = smoothCount_ > 0 && anyFlat_;
    std::size_t lists = kDecimal * 3 * vertices_.entries.size() + kIndex * 3 * faces;
    std::size_t corners = kDecimal * 3 * cornerCount + kIndex * 3 * faces;
    if (smoothCount_ > 0) {
        lists += kDecimal * 3 * normals_.entries.size();
        corners +=
            mixed ? kDecimal * 3 * normals_.entries.size() + kIndex * 3 * smoothCount_ : kDecimal * 3 * cornerCount;
    }
    if (anyTextured_) {
        lists += kDecimal * 2 * texCoords_.entries.size();
        corners += kDecimal * 2 * cornerCount;
    }
    if (writeNormalIndices) lists += kIndex * 3 * smoothCount_;
    if (writeUvIndices) lists += kIndex * 3 * faces;
    return corners <= lists;
}

void Mesh2Writer::Write(std::size_t group, std::string_view identifier, TextOutput& out) {
    out.Text("#declare ");
    out.Text(identifier);
    out.Text("=");
    runFaces_.clear();
    for (std::uint32_t f = runs_.FirstFace(group); f != kNoFace; f = runs_.NextFace(f)) {
        runFaces_.push_back(f);
    }
    WriteBlock(group, runFaces_, out);
    out.EndLine();
}

void Mesh2Writer::WriteBlock(std::size_t group, std::span<const std::uint32_t> faces, TextOutput& out) {
    out_ = &out;
    faces_ = faces;
    Gather(group);
    out_->Line("mesh2{");
    WriteLists();
    out_->Line("uv_mapping");
    out_->Line("}");
    out_ = nullptr;
}

void Mesh2Writer::WriteLists() {
    // Exported figures mostly give a corner the same vertex, normal and texture vertex number,
    // and then two of the three index lists are copies of the first.
    // When every index of a kind equals the vertex index and its list is as long as the vertex
    // list, POV-Ray takes the face indices for it, and the section can go.
    const bool allSmooth = smoothCount_ == triangleCount_;
    const bool writeNormalIndices =
        smoothCount_ > 0 && !(allSmooth && normalsAsVertices_ && normals_.entries.size() == vertices_.entries.size());
    const bool writeUvIndices =
        anyTextured_ && !(texCoordsAsVertices_ && texCoords_.entries.size() == vertices_.entries.size());
    // Without index lists the corner list cannot be shorter: a run's corners are at least as many as
    // the entries of each kind it uses.
    bool byCorner = false;
    if (compact_ && (writeNormalIndices || writeUvIndices)) {
        GatherCorners();
        byCorner = CornersAreShorter(writeNormalIndices, writeUvIndices);
    }
    const ExportView& view = runs_.View();
    const auto listEntry = [](const LocalList& list) { return [&list](std::size_t i) { return list.entries[i]; }; };
    if (byCorner) {
        // One list per kind, all as long as the corner list: POV-Ray then takes the face indices
        // for the normals and texture vertices too.
        const std::vector<CornerList::Corner>& corners = corners_.corners;
        const auto vertexOf = [&](std::size_t i) { return vertices_.entries[corners[i].vertex]; };
        const auto normalOf = [&](std::size_t i) { return normals_.entries[corners[i].normal]; };
        const auto texCoordOf = [&](std::size_t i) { return texCoords_.entries[corners[i].texCoord]; };
        WriteVectors("vertex_vectors", corners.size(), vertexOf, view.Positions(), VectorKind::kVertex);
        if (smoothCount_ > 0 && allSmooth) {
            WriteVectors("normal_vectors", corners.size(), normalOf, view.Normals(), VectorKind::kNormal);
        } else if (smoothCount_ > 0) {
            WriteVectors("normal_vectors", normals_.entries.size(), listEntry(normals_), view.Normals(),
                         VectorKind::kNormal);
        }
        if (anyTextured_) {
            WriteVectors("uv_vectors", corners.size(), texCoordOf, view.TexCoords(), VectorKind::kTexCoord);
        }
        WriteIndices("face_indices", triangleCount_, IndexKind::kCorner);
        if (smoothCount_ > 0 && !allSmooth) {
            WriteIndices("normal_indices", smoothCount_, IndexKind::kNormal);
        }
    } else {
        WriteVectors("vertex_vectors", vertices_.entries.size(), listEntry(vertices_), view.Positions(),
                     VectorKind::kVertex);
        if (smoothCount_ > 0) {
            WriteVectors("normal_vectors", normals_.entries.size(), listEntry(normals_), view.Normals(),
                         VectorKind::kNormal);
        }
        if (anyTextured_) {
            WriteVectors("uv_vectors", texCoords_.entries.size(), listEntry(texCoords_), view.TexCoords(),
                         VectorKind::kTexCoord);
        }
        WriteIndices("face_indices", triangleCount_, IndexKind::kVertex);
        if (writeNormalIndices) {
            WriteIndices("normal_indices", smoothCount_, IndexKind::kNormal);
        }
        if (writeUvIndices) {
            WriteIndices("uv_indices", triangleCount_, IndexKind::kTexCoord);
        }
    }
}

}  // namespace kestrin
