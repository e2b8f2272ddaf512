#pragma once

// Shared by the two forms of the geometry include, a mesh of triangles and a mesh2 per run: the
// runs' faces, the formatted vectors, the index checks and which runs are written at all.

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/export_identifiers.h"
#include "core/export/export_settings.h"
#include "core/export/export_view.h"
#include "core/model/scene_model.h"
#include "core/text/text_output.h"

namespace kestrin {

inline constexpr std::uint32_t kNoFace = std::numeric_limits<std::uint32_t>::max();

// "<x,y,z>" or "<u,v>", every number kRealPattern.
void WriteVectorText(TextOutput& out, const Vec3f& vector);
void WriteVectorText(TextOutput& out, const TexCoord& vector);

// The texts of the entries one run uses, each made on its first use in the run and copied for the
// corners that share it. A figure's runs mostly use vertices of their own, so a text is made about
// once, while only one run's texts are held: a table of every entry's text would cost about half the
// OBJ file's size on top of the model.
template <typename Element>
class RunVectorTexts {
public:
    static constexpr bool kViewsStay = true;  // a view stays valid while the run is written

    explicit RunVectorTexts(const std::vector<Element>& list) : list_(list) {}

    // Valid until NextRun.
    std::string_view At(std::size_t entry) {
        if (placeOf_.empty()) placeOf_.assign(list_.size(), kNoPlace);
        std::uint32_t& place = placeOf_[entry];
        if (place == kNoPlace) {
            place = static_cast<std::uint32_t>(texts_.size());
            used_.push_back(static_cast<std::uint32_t>(entry));
            texts_.push_back(Make(list_[entry]));
        }
        return texts_[place];
    }

    void NextRun() {
        for (const std::uint32_t entry : used_) placeOf_[entry] = kNoPlace;
        used_.clear();
        texts_.clear();
        block_ = 0;
        blockUsed_ = 0;
    }

private:
    static constexpr std::uint32_t kNoPlace = std::numeric_limits<std::uint32_t>::max();
    static constexpr std::size_t kBlockSize = std::size_t{1} << 18;

    // Texts live in fixed blocks, so a view stays put while later texts are added.
    std::string_view Make(const Element& element) {
        scratch_.clear();
        TextOutput out(scratch_);
        WriteVectorText(out, element);
        if (block_ < blocks_.size() && kBlockSize - blockUsed_ < scratch_.size()) {
            ++block_;
            blockUsed_ = 0;
        }
        if (block_ == blocks_.size())
            blocks_.push_back(std::make_unique<char[]>(std::max(kBlockSize, scratch_.size())));
        char* at = blocks_[block_].get() + blockUsed_;
        std::memcpy(at, scratch_.data(), scratch_.size());
        blockUsed_ += scratch_.size();
        return {at, scratch_.size()};
    }

    const std::vector<Element>& list_;
    std::vector<std::uint32_t> placeOf_;  // per list entry; kNoPlace when not made in this run
    std::vector<std::uint32_t> used_;
    std::vector<std::string_view> texts_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t block_ = 0;
    std::size_t blockUsed_ = 0;
    std::string scratch_;
};

// The triangles the export fans a face into: none for fewer than three corners.
std::size_t TrianglesOf(const FaceRecord& face);

class GeometryRuns {
public:
    // Gathers every run's faces in one pass and judges which runs keep a triangle. Throws
    // KestrinError (ErrorKind::Write, naming the file) for an index that names no entry.
    GeometryRuns(const ExportView& view, const ExportFlags& settings, const ExportIdentifiers& names,
                 const std::string& fileName);

    const ExportView& View() const { return view_; }
    const ExportFlags& Settings() const { return settings_; }

    bool Written(std::size_t group) const { return written_[group] != 0; }
    std::size_t WrittenCount() const { return writtenCount_; }

    // The faces of a run in FaceList order: FirstFace, then NextFace until kNoFace.
    std::uint32_t FirstFace(std::size_t group) const { return head_[group]; }
    std::uint32_t NextFace(std::uint32_t face) const { return next_[face]; }

    // The faces with triangles of a stretch of a run (in FaceList order) in blocks of at most
    // maxTriangles triangles (one face alone may have more): each block grown from its first face
    // over the faces that share a vertex with it, so a block is a compact patch and few vertices are
    // written twice where blocks meet. Within a block the faces keep their FaceList order. A stretch
    // with a corner the writers refuse keeps FaceList order throughout, so their error names the
    // same face.
    struct Blocks {
        std::vector<std::uint32_t> faces;  // block after block
        std::vector<std::uint32_t> ends;   // each block's end in faces
    };
    Blocks CompactBlocks(std::span<const std::uint32_t> stretch, std::size_t maxTriangles) const;

    std::span<const Corner> CornersOf(std::uint32_t faceIndex) const;
    bool Smooth(std::uint32_t faceIndex) const { return view_.Smooth(faceIndex); }

    // 0-based entry of a corner's 1-based index, checked against its list.
    std::size_t VertexOf(const Corner& corner, std::uint32_t faceIndex, std::size_t cornerNumber) const {
        return Checked(view_.Positions().size(), corner.Vertex, faceIndex, cornerNumber, "vertex");
    }
    std::size_t NormalOf(const Corner& corner, std::uint32_t faceIndex, std::size_t cornerNumber) const {
        return Checked(view_.Normals().size(), view_.NormalIndex(faceIndex, corner), faceIndex, cornerNumber, "normal");
    }
    std::size_t TexCoordOf(const Corner& corner, std::uint32_t faceIndex, std::size_t cornerNumber) const {
        return Checked(view_.TexCoords().size(), corner.TexCoord, faceIndex, cornerNumber, "texture vertex");
    }

private:
    void Gather();
    bool RunHasKeptTriangle(std::uint32_t run) const;
    bool VerticesInRange(std::span<const std::uint32_t> faces, std::size_t& first, std::size_t& last) const;
    std::size_t Checked(std::size_t listSize, std::int32_t index, std::uint32_t faceIndex, std::size_t cornerNumber,
                        const char* what) const;

    const ExportView& view_;
    const ExportFlags& settings_;
    const std::string& fileName_;

    // Each run's faces, chained in FaceList order. Runs that share a name have their own faces and
    // identifiers: a name cut to 100 characters loses the number that told them apart.
    std::vector<std::uint32_t> head_;
    std::vector<std::uint32_t> next_;
    std::vector<std::uint8_t> written_;
    std::size_t writtenCount_ = 0;
};

}  // namespace kestrin
