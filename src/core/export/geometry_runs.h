#pragma once

// Shared by the two forms of the geometry include, a mesh of triangles and a mesh2 per run: the
// runs' faces, the formatted vectors, the index checks and which runs are written at all.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_settings.h"
#include "export/writers.h"
#include "model/scene_model.h"
#include "text/output_file.h"

namespace kestrin {

inline constexpr std::uint32_t kNoFace = std::numeric_limits<std::uint32_t>::max();

// Every vertex, normal and texture vertex is used by several corners: its "<...>" text is made once
// and copied per corner, which is most of what writing a large mesh costs.
class VectorTexts {
public:
    void Add(std::initializer_list<float> components);
    void Reserve(std::size_t count, std::size_t bytesEach);
    std::size_t Size() const { return ends_.size() - 1; }
    std::string_view At(std::size_t i) const {
        return std::string_view(arena_).substr(ends_[i], ends_[i + 1] - ends_[i]);
    }

private:
    std::string arena_;
    std::vector<std::size_t> ends_{0};
};

class GeometryRuns {
public:
    // Gathers every run's faces in one pass and judges which runs keep a triangle. Throws
    // KestrinError (ErrorKind::Write, naming the file) for an index that names no entry.
    GeometryRuns(const SceneModel& model, const ExportSettings& settings, const ExportIdentifiers& names,
                 const std::string& fileName);

    const SceneModel& Model() const { return model_; }
    const ExportSettings& Settings() const { return settings_; }

    bool Written(std::size_t group) const { return written_[group] != 0; }
    std::size_t WrittenCount() const { return writtenCount_; }

    // The faces of a run in FaceList order: FirstFace, then NextFace until kNoFace.
    std::uint32_t FirstFace(std::size_t group) const { return head_[firstOfName_[group]]; }
    std::uint32_t NextFace(std::uint32_t face) const { return next_[face]; }

    std::span<const Corner> CornersOf(std::uint32_t faceIndex) const;
    bool Smooth(const FaceRecord& face) const { return settings_.SmoothTriangles && face.HasNormals != 0; }

    // 0-based entry of a corner's 1-based index, checked against its list.
    std::size_t VertexOf(const Corner& corner, std::uint32_t faceIndex, std::size_t cornerNumber) const {
        return Checked(positions_.Size(), corner.Vertex, faceIndex, cornerNumber, "vertex");
    }
    std::size_t NormalOf(const Corner& corner, std::uint32_t faceIndex, std::size_t cornerNumber) const {
        return Checked(normals_.Size(), corner.Normal, faceIndex, cornerNumber, "normal");
    }
    std::size_t TexCoordOf(const Corner& corner, std::uint32_t faceIndex, std::size_t cornerNumber) const {
        return Checked(texCoords_.Size(), corner.TexCoord, faceIndex, cornerNumber, "texture vertex");
    }

    const VectorTexts& Positions() const { return positions_; }
    const VectorTexts& Normals() const { return normals_; }  // empty unless smooth triangles are asked for
    const VectorTexts& TexCoords() const { return texCoords_; }

private:
    void Gather();
    bool RunHasKeptTriangle(std::uint32_t run) const;
    std::size_t Checked(std::size_t listSize, std::int32_t index, std::uint32_t faceIndex, std::size_t cornerNumber,
                        const char* what) const;

    const SceneModel& model_;
    const ExportSettings& settings_;
    const std::string& fileName_;

    // Runs that share a Name share their faces: each GroupList entry points at the first run of its
    // name, and that run's faces are chained in FaceList order.
    std::vector<std::uint32_t> firstOfName_;
    std::vector<std::uint32_t> head_;
    std::vector<std::uint32_t> next_;
    std::vector<std::uint8_t> written_;
    std::size_t writtenCount_ = 0;

    VectorTexts positions_;
    VectorTexts normals_;
    VectorTexts texCoords_;
};

// Runs as mesh2 blocks. Kept for all runs of a file, so its per-entry tables are made once.
class Mesh2Writer {
public:
    Mesh2Writer(OutputFile& out, const GeometryRuns& runs);

    // One run, from its "#declare" to the blank line after it.
    void Write(std::size_t group, std::string_view identifier);

private:
    struct Triangle {
        std::uint32_t vertex[3];
        std::uint32_t normal[3];
        std::uint32_t texCoord[3];
    };

    // A run's own list of one kind: model entries in first-use order, and each entry's place in it.
    struct LocalList {
        std::vector<std::uint32_t> placeOf;  // per model entry; kNoFace when unused in this run
        std::vector<std::uint32_t> entries;  // model entry per place
        std::uint32_t Place(std::size_t modelEntry);
        void Clear();
    };

    void Gather(std::size_t group);
    void WriteVectors(std::string_view keyword, const LocalList& list, const VectorTexts& texts);
    void WriteIndices(std::string_view keyword, std::size_t count, std::uint32_t (Triangle::*member)[3]);
    void Item(std::string_view text, bool last);
    bool SameAsFaceIndices(std::uint32_t (Triangle::*member)[3], const LocalList& list) const;

    OutputFile& out_;
    const GeometryRuns& runs_;
    LocalList vertices_;
    LocalList normals_;
    LocalList texCoords_;
    std::vector<Triangle> triangles_;  // the smooth ones first
    std::size_t smoothCount_ = 0;
    bool anyTextured_ = false;
    std::string line_;
    std::size_t itemsOnLine_ = 0;
};

}  // namespace kestrin
