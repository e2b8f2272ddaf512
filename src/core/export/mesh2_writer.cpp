#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/face_fan.h"
#include "export/geometry_runs.h"
#include "text/numbers.h"
#include "text/vector_text.h"

namespace kestrin {
namespace {

constexpr std::size_t kItemsPerLine = 10;
// Whole lines, so a block's text does not depend on the blocks before it.
constexpr std::size_t kItemsPerBlock = kItemsPerLine * 1024;
// The texture vertex of a face without any, in a run whose other faces have them: the triangle
// form gives such a face <0,0> at every corner, and mesh2 needs an index for every face.
constexpr std::string_view kNoTexCoordText = "<0,0>";
constexpr int kDecimals = 6;  // the numbers' "0.######"

// The compact form's texts: POV-Ray keeps a vertex as 32-bit floats, so its shortest text of the
// same floats will do; a normal it scales to length 1 before it keeps it, and a texture vertex it
// keeps as read, so those keep their digits.
void AppendCompactNumber(std::string& text, float value, bool vertex) {
    if (vertex) {
        AppendNumberForFloatReader(text, value, kDecimals);
    } else {
        AppendNumberWithoutLeadingZero(text, value, kDecimals);
    }
}

void AppendCompactVectorText(std::string& text, const Vec3f& vector, bool vertex) {
    WriteVector(
        text, [vertex](std::string& out, float value) { AppendCompactNumber(out, value, vertex); }, vector.x,
        vector.y, vector.z);
}

void AppendCompactVectorText(std::string& text, const TexCoord& vector, bool) {
    WriteVector(
        text, [](std::string& out, float value) { AppendCompactNumber(out, value, false); }, vector.u, vector.v);
}

void AppendIndexTriple(std::string& text, const std::uint32_t (&index)[3]) {
    WriteVector(
        text, [](std::string& out, std::uint32_t value) { AppendInteger(out, value); }, index[0], index[1],
        index[2]);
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

std::uint32_t Mesh2Writer::CornerList::Place(std::uint32_t vertex, std::uint32_t texCoord, std::uint32_t normal) {
    std::uint32_t& last = lastOf[vertex];
    for (std::uint32_t place = last; place != kNoFace; place = corners[place].next) {
        const Corner& corner = corners[place];
        if (corner.texCoord == texCoord && corner.normal == normal) {
            return place;
        }
    }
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
void Mesh2Writer::Survey(std::size_t group) {
    anyTextured_ = false;
    anyFlat_ = false;
    const ExportView& view = runs_.View();
    const std::vector<FaceRecord>& faces = view.Faces();
    EntrySpan vertex, normal, texCoord;
    std::size_t triangleCount = 0;
    for (std::uint32_t f = runs_.FirstFace(group); f != kNoFace; f = runs_.NextFace(f)) {
        const FaceRecord& face = faces[f];
        if (face.CornerCount < 3) {
            continue;
        }
        const bool textured = face.HasTexCoords != 0;
        const bool smooth = runs_.Smooth(f);
        triangleCount += face.CornerCount - 2;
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
    // Grown once to the largest run, not doubled past it.
    triangles_.clear();
    triangles_.reserve(triangleCount);
}

// Same faces, fan and index checks as the triangle form. A mesh2 that has normal_vectors takes
// normal_indices for its first faces only and makes the rest flat, so a run that mixes smooth and
// flat faces lists its smooth triangles first; each face's shading stays what the triangle form
// gives it, and no normal is invented for a flat face.
void Mesh2Writer::Gather(std::size_t group) {
    Survey(group);
    smoothCount_ = 0;
    const ExportView& view = runs_.View();
    const std::vector<FaceRecord>& faces = view.Faces();

    std::vector<Triangle> flat;
    std::vector<std::uint32_t> vertex, normal, texCoord;
    for (std::uint32_t f = runs_.FirstFace(group); f != kNoFace; f = runs_.NextFace(f)) {
        const FaceRecord& face = faces[f];
        if (face.CornerCount < 3) {
            continue;
        }
        const std::span<const Corner> corners = runs_.CornersOf(f);
        const bool smooth = runs_.Smooth(f);
        const bool textured = face.HasTexCoords != 0;
        const std::size_t n = corners.size();
        vertex.resize(n);
        normal.assign(n, 0);
        texCoord.assign(n, 0);
        for (std::size_t c = 0; c < n; ++c) {
            vertex[c] = vertices_.Place(runs_.VertexOf(corners[c], f, c));
            if (smooth) {
                normal[c] = normals_.Place(runs_.NormalOf(corners[c], f, c));
            }
            if (textured) {
                texCoord[c] = texCoords_.Place(runs_.TexCoordOf(corners[c], f, c));
            } else if (anyTextured_) {
                texCoord[c] = texCoords_.Place(view.TexCoords().size());
            }
        }
        std::vector<Triangle>& target = smooth ? triangles_ : flat;
        for (const FanTriangle& fan : FaceFan(n)) {
            Triangle triangle{};
            for (std::size_t k = 0; k < 3; ++k) {
                triangle.vertex[k] = vertex[fan.corner[k]];
                triangle.normal[k] = normal[fan.corner[k]];
                triangle.texCoord[k] = texCoord[fan.corner[k]];
            }
            target.push_back(triangle);
        }
    }
    smoothCount_ = triangles_.size();
    triangles_.insert(triangles_.end(), flat.begin(), flat.end());
}

// Over the run's own places, in the triangles' order. A corner holds a normal only where every face
// is smooth: without normal_indices POV-Ray smooths every face.
void Mesh2Writer::GatherCorners() {
    corners_.corners.clear();
    corners_.lastOf.assign(vertices_.entries.size(), kNoFace);
    for (Triangle& triangle : triangles_) {
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint32_t normal = anyFlat_ ? 0 : triangle.normal[k];
            triangle.corner[k] = corners_.Place(triangle.vertex[k], triangle.texCoord[k], normal);
        }
    }
}

void Mesh2Writer::Item(std::string_view text, bool last) {
    line_ += text;
    if (!last) {
        line_ += ',';
    }
    if (++itemsOnLine_ == kItemsPerLine || last) {
        out_->Line(line_);
        line_.clear();
        itemsOnLine_ = 0;
    }
}

bool Mesh2Writer::InBlocks(std::size_t itemCount) const {
    return listBlocks_ != nullptr && listBlocks_->Workers() > 0 && itemCount >= 2 * kItemsPerBlock;
}

// The same lines as Item makes, a block of them per worker.
template <typename AppendItem>
void Mesh2Writer::WriteItemsInBlocks(std::size_t count, const AppendItem& append) {
    listBlocks_->Run(
        (count + kItemsPerBlock - 1) / kItemsPerBlock,
        [&](unsigned, std::size_t block, std::string& text) {
            const std::size_t end = std::min(count, (block + 1) * kItemsPerBlock);
            for (std::size_t i = block * kItemsPerBlock; i < end; ++i) {
                append(text, i);
                const bool last = i + 1 == count;
                if (!last) {
                    text += ',';
                }
                if ((i + 1) % kItemsPerLine == 0 || last) {
                    text += "\r\n";
                }
            }
        },
        [&](std::size_t, std::string_view text) { out_->Block(text); });
}

// Each entry of a run's own list is written once, so its text is made right here.
template <typename Element, typename EntryAt>
void Mesh2Writer::WriteVectors(std::string_view keyword, std::size_t count, const EntryAt& entryAt,
                               const std::vector<Element>& elements, VectorKind kind) {
    line_.assign(keyword);
    line_ += " { ";
    AppendInteger(line_, static_cast<std::int64_t>(count));
    line_ += ',';
    out_->Line(line_);
    line_.clear();
    itemsOnLine_ = 0;
    const bool compact = compact_;
    const bool vertex = kind == VectorKind::kVertex;
    const auto append = [&](std::string& text, std::size_t i) {
        const std::uint32_t entry = entryAt(i);
        if (entry >= elements.size()) {
            text += kNoTexCoordText;
        } else if (compact) {
            AppendCompactVectorText(text, elements[entry], vertex);
        } else {
            AppendVectorText(text, elements[entry]);
        }
    };
    if (InBlocks(count)) {
        WriteItemsInBlocks(count, append);
        out_->Line("}");
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        text_.clear();
        append(text_, i);
        Item(text_, i + 1 == count);
    }
    out_->Line("}");
}

void Mesh2Writer::WriteIndices(std::string_view keyword, std::size_t count, std::uint32_t (Triangle::*member)[3]) {
    line_.assign(keyword);
    line_ += " { ";
    AppendInteger(line_, static_cast<std::int64_t>(count));
    line_ += ',';
    out_->Line(line_);
    line_.clear();
    itemsOnLine_ = 0;
    if (InBlocks(count)) {
        WriteItemsInBlocks(count, [&](std::string& text, std::size_t i) { AppendIndexTriple(text, triangles_[i].*member); });
        out_->Line("}");
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        AppendIndexTriple(line_, triangles_[i].*member);
        Item({}, i + 1 == count);
    }
    out_->Line("}");
}

// True when every triangle's index list of this kind equals its vertex indices and the list is as
// long as the vertex list: POV-Ray then takes the face indices for it, and the section can go.
bool Mesh2Writer::SameAsFaceIndices(std::uint32_t (Triangle::*member)[3], const LocalList& list) const {
    if (list.entries.size() != vertices_.entries.size()) {
        return false;
    }
    for (const Triangle& triangle : triangles_) {
        const std::uint32_t(&index)[3] = triangle.*member;
        if (index[0] != triangle.vertex[0] || index[1] != triangle.vertex[1] || index[2] != triangle.vertex[2]) {
            return false;
        }
    }
    return true;
}

// By what POV-Ray spends on the numbers, which sets its parse time: a list of the run's corners
// against the separate lists with their index lists. A vector's decimals cost it about half again
// as much as an index's whole number.
bool Mesh2Writer::CornersAreShorter(bool writeNormalIndices, bool writeUvIndices) const {
    constexpr std::size_t kDecimal = 3, kIndex = 2;
    const std::size_t faces = triangles_.size();
    const std::size_t cornerCount = corners_.corners.size();
    const bool mixed = smoothCount_ > 0 && anyFlat_;
    std::size_t lists = kDecimal * 3 * vertices_.entries.size() + kIndex * 3 * faces;
    std::size_t corners = kDecimal * 3 * cornerCount + kIndex * 3 * faces;
    if (smoothCount_ > 0) {
        lists += kDecimal * 3 * normals_.entries.size();
        corners += mixed ? kDecimal * 3 * normals_.entries.size() + kIndex * 3 * smoothCount_
                         : kDecimal * 3 * cornerCount;
    }
    if (anyTextured_) {
        lists += kDecimal * 2 * texCoords_.entries.size();
        corners += kDecimal * 2 * cornerCount;
    }
    if (writeNormalIndices) lists += kIndex * 3 * smoothCount_;
    if (writeUvIndices) lists += kIndex * 3 * faces;
    return corners <= lists;
}

void Mesh2Writer::Write(std::size_t group, std::string_view identifier, TextTarget out) {
    out_ = &out;
    Gather(group);
    // Exported figures mostly give a corner the same vertex, normal and texture vertex number,
    // and then two of the three index lists are copies of the first.
    const bool allSmooth = smoothCount_ == triangles_.size();
    const bool writeNormalIndices = smoothCount_ > 0 && !(allSmooth && SameAsFaceIndices(&Triangle::normal, normals_));
    const bool writeUvIndices = anyTextured_ && !SameAsFaceIndices(&Triangle::texCoord, texCoords_);
    // Without index lists the corner list cannot be shorter: a run's corners are at least as many as
    // the entries of each kind it uses.
    bool byCorner = false;
    if (compact_ && (writeNormalIndices || writeUvIndices)) {
        GatherCorners();
        byCorner = CornersAreShorter(writeNormalIndices, writeUvIndices);
    }
    out_->Text("#declare ");
    out_->Text(identifier);
    out_->Line("=mesh2{");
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
        WriteIndices("face_indices", triangles_.size(), &Triangle::corner);
        if (smoothCount_ > 0 && !allSmooth) {
            WriteIndices("normal_indices", smoothCount_, &Triangle::normal);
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
        WriteIndices("face_indices", triangles_.size(), &Triangle::vertex);
        if (writeNormalIndices) {
            WriteIndices("normal_indices", smoothCount_, &Triangle::normal);
        }
        if (writeUvIndices) {
            WriteIndices("uv_indices", triangles_.size(), &Triangle::texCoord);
        }
    }
    out_->Line("uv_mapping");
    out_->Line("}");
    out_->EndLine();
    out_ = nullptr;
}

}  // namespace kestrin
