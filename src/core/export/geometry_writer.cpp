#include "core/export/geometry_writer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/export_identifiers.h"
#include "core/export/face_fan.h"
#include "core/export/geometry_runs.h"
#include "core/export/mesh2_writer.h"
#include "core/export/output_header.h"
#include "core/parallel/ordered_blocks.h"
#include "core/povray/povray_text.h"
#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"
#include "core/text/text_output.h"

namespace kestrin {
namespace {

// A worker's texts of the entries its faces use: a direct-mapped table, so its size is fixed however
// large the model is. An entry that is pushed out is made again, to the same text.
template <typename Element>
class DirectVectorTexts {
public:
    // Face reads this to choose how it looks texts up: here the next At may overwrite the slot or
    // scratch_ that a view points into.
    static constexpr bool kViewsStay = false;

    explicit DirectVectorTexts(const std::vector<Element>& list) : list_(list), slots_(kSlotCount) {}

    // Valid until the next call.
    std::string_view At(std::size_t entry) {
        Slot& slot = slots_[entry & (kSlotCount - 1)];
        if (slot.entry == entry) return {slot.text, slot.size};
        scratch_.clear();
        TextOutput out(scratch_);
        WriteVectorText(out, list_[entry]);
        if (scratch_.size() > sizeof slot.text) {
            slot.entry = kNoEntry;
            return scratch_;
        }
        slot.entry = static_cast<std::uint32_t>(entry);
        slot.size = static_cast<std::uint8_t>(scratch_.size());
        std::memcpy(slot.text, scratch_.data(), scratch_.size());
        return {slot.text, slot.size};
    }

    void NextRun() {}

private:
    // A block's faces mostly use entries close together, which fall into slots of their own.
    static constexpr std::size_t kSlotCount = std::size_t{1} << 11;
    static constexpr std::size_t kNoEntry = std::numeric_limits<std::uint32_t>::max();
    struct Slot {
        std::uint32_t entry = kNoEntry;
        std::uint8_t size = 0;
        char text[43];  // "<-0.123456,-0.123456,-0.123456>" and longer
    };

    const std::vector<Element>& list_;
    std::vector<Slot> slots_;
    std::string scratch_;
};

// The triangle lines of faces, with the texts of the entries they use.
template <template <typename> class Texts>
class FaceFormatter {
public:
    FaceFormatter(const GeometryRuns& runs)
        : runs_(runs),
          view_(runs.View()),
          positions_(view_.Positions()),
          normals_(view_.Normals()),
          texCoords_(view_.TexCoords()) {}

    // Call it between runs, before the first Face of the next: with RunVectorTexts it drops the
    // texts of the run before, and the views Face keeps are refilled before they are read again.
    void NextRun() {
        positions_.NextRun();
        normals_.NextRun();
        texCoords_.NextRun();
    }

    void Face(std::uint32_t faceIndex, TextOutput& out);

private:
    template <typename Position, typename Normal, typename TexCoordText>
    void WriteTriangles(std::size_t n, bool smooth, bool textured, TextOutput& out, const Position& position,
                        const Normal& normal, const TexCoordText& texCoord);

    const GeometryRuns& runs_;
    // Declared before the three text tables, which the constructor builds from this view's lists;
    // members initialize in declaration order. The tables keep references to those lists.
    const ExportView& view_;
    Texts<Vec3f> positions_;
    Texts<Vec3f> normals_;
    Texts<TexCoord> texCoords_;
    std::vector<std::size_t> cornerPositions_;
    std::vector<std::size_t> cornerNormals_;
    std::vector<std::size_t> cornerTexCoords_;
    std::vector<std::string_view> positionTexts_;
    std::vector<std::string_view> normalTexts_;
    std::vector<std::string_view> texCoordTexts_;
    std::string line_;
};

template <template <typename> class Texts>
void FaceFormatter<Texts>::Face(std::uint32_t faceIndex, TextOutput& out) {
    const FaceRecord& face = view_.Faces()[faceIndex];
    if (face.CornerCount < 3) {
        return;  // no triangle to write
    }
    const std::span<const Corner> corners = runs_.CornersOf(faceIndex);
    const bool smooth = runs_.Smooth(faceIndex);
    const bool textured = face.HasTexCoords != 0;
    const std::size_t n = corners.size();
    if constexpr (Texts<Vec3f>::kViewsStay) {
        // Each corner's texts looked up once, however many triangles share the corner.
        positionTexts_.resize(n);
        normalTexts_.resize(n);
        texCoordTexts_.resize(n);
        for (std::size_t c = 0; c < n; ++c) {
            positionTexts_[c] = positions_.At(runs_.VertexOf(corners[c], faceIndex, c));
            if (smooth) {
                normalTexts_[c] = normals_.At(runs_.NormalOf(corners[c], faceIndex, c));
            }
            if (textured) {
                texCoordTexts_[c] = texCoords_.At(runs_.TexCoordOf(corners[c], faceIndex, c));
            }
        }
        WriteTriangles(
            n, smooth, textured, out, [this](std::size_t c) { return positionTexts_[c]; },
            [this](std::size_t c) { return normalTexts_[c]; }, [this](std::size_t c) { return texCoordTexts_[c]; });
    } else {
        cornerPositions_.resize(n);
        cornerNormals_.resize(n);
        cornerTexCoords_.resize(n);
        for (std::size_t c = 0; c < n; ++c) {
            cornerPositions_[c] = runs_.VertexOf(corners[c], faceIndex, c);
            if (smooth) {
                cornerNormals_[c] = runs_.NormalOf(corners[c], faceIndex, c);
            }
            if (textured) {
                cornerTexCoords_[c] = runs_.TexCoordOf(corners[c], faceIndex, c);
            }
        }
        // A view is good only until the next lookup: each text is taken as it is appended.
        WriteTriangles(
            n, smooth, textured, out, [this](std::size_t c) { return positions_.At(cornerPositions_[c]); },
            [this](std::size_t c) { return normals_.At(cornerNormals_[c]); },
            [this](std::size_t c) { return texCoords_.At(cornerTexCoords_[c]); });
    }
}

template <template <typename> class Texts>
template <typename Position, typename Normal, typename TexCoordText>
void FaceFormatter<Texts>::WriteTriangles(std::size_t n, bool smooth, bool textured, TextOutput& out,
                                          const Position& position, const Normal& normal,
                                          const TexCoordText& texCoord) {
    const std::string_view keyword = smooth ? "smooth_triangle {" : "triangle {";
    for (const FanTriangle& triangle : FaceFan(n)) {
        // Only a face's first triangle separates its vectors with commas.
        const bool commas = triangle.first;
        line_.assign(keyword);
        for (std::size_t k = 0; k < 3; ++k) {
            line_ += position(triangle.corner[k]);
            if (smooth) {
                if (commas) {
                    line_ += ',';
                }
                line_ += normal(triangle.corner[k]);
            }
            if (commas && k < 2) {
                line_ += ',';
            }
        }
        if (textured) {
            line_ += "uv_vectors";
            for (std::size_t k = 0; k < 3; ++k) {
                line_ += texCoord(triangle.corner[k]);
            }
        }
        line_ += '}';
        out.Line(line_);
    }
}

// A stretch of one run's faces, formatted by one worker.
struct FaceBlock {
    std::uint32_t group;
    // An index into the face list. The rest of the block is reached through NextFace, since a
    // run's faces need not lie side by side in that list.
    std::uint32_t firstFace;
    std::uint32_t faceCount;
    bool firstOfRun;
    bool lastOfRun;
};

constexpr std::uint32_t kFacesPerBlock = 512;

class GeometryWriter {
public:
    GeometryWriter(OutputFile& out, const GeometryRuns& runs, const ExportIdentifiers& names, ProgressSink& log,
                   OrderedBlocks& blocks)
        : out_(out), runs_(runs), model_(runs.View().Model()), names_(names), log_(log), blocks_(blocks) {}

    void Write(std::string_view materialIncludeName);

private:
    void LogRun(std::size_t group);
    void WriteMesh(std::size_t group, FaceFormatter<RunVectorTexts>& faces);
    void WriteMeshesInBlocks();
    void WriteMesh2s();
    void MeshHead(std::size_t group, TextOutput& out) const;
    static void MeshTail(TextOutput& out);

    OutputFile& out_;
    const GeometryRuns& runs_;
    const SceneModel& model_;
    const ExportIdentifiers& names_;
    ProgressSink& log_;
    OrderedBlocks& blocks_;
};

void GeometryWriter::LogRun(std::size_t group) {
    std::string logLine = "Generating POV-Ray mesh for group ";
    logLine += model_.GroupList[group].Name;
    log_.AppendLine(logLine);
    log_.ProcessPendingMessages();
}

void GeometryWriter::MeshHead(std::size_t group, TextOutput& out) const {
    std::string line = "#declare ";
    line += names_.groups[group];
    line += "=mesh{";
    out.Line(line);
}

void GeometryWriter::MeshTail(TextOutput& out) {
    out.Line("uv_mapping");
    out.Line("}");
    out.Line("");
}

void GeometryWriter::WriteMesh(std::size_t group, FaceFormatter<RunVectorTexts>& faces) {
    MeshHead(group, out_);
    faces.NextRun();
    for (std::uint32_t f = runs_.FirstFace(group); f != kNoFace; f = runs_.NextFace(f)) {
        faces.Face(f, out_);
    }
    MeshTail(out_);
}

void GeometryWriter::WriteMeshesInBlocks() {
    std::vector<FaceBlock> list;
    for (std::size_t g = 0; g < model_.GroupList.size(); ++g) {
        if (!runs_.Written(g)) {
            continue;
        }
        const std::size_t runStart = list.size();
        std::uint32_t count = 0;
        for (std::uint32_t f = runs_.FirstFace(g); f != kNoFace; f = runs_.NextFace(f)) {
            if (count == 0) {
                list.push_back({static_cast<std::uint32_t>(g), f, 0, list.size() == runStart, false});
            }
            ++list.back().faceCount;
            if (++count == kFacesPerBlock) count = 0;
        }
        list.back().lastOfRun = true;
    }
    std::vector<std::unique_ptr<FaceFormatter<DirectVectorTexts>>> formatters;
    for (unsigned w = 0; w < blocks_.States(); ++w) {
        formatters.push_back(std::make_unique<FaceFormatter<DirectVectorTexts>>(runs_));
    }
    blocks_.Run(
        list.size(),
        [&](unsigned worker, std::size_t b, std::string& text) {
            const FaceBlock& block = list[b];
            TextOutput out(text);
            if (block.firstOfRun) MeshHead(block.group, out);
            std::uint32_t f = block.firstFace;
            for (std::uint32_t i = 0; i < block.faceCount; ++i, f = runs_.NextFace(f)) {
                formatters[worker]->Face(f, out);
            }
            if (block.lastOfRun) MeshTail(out);
        },
        [&](std::size_t, std::string_view text) { out_.Block(text); },
        [&](std::size_t b, std::string_view) {
            if (list[b].firstOfRun) LogRun(list[b].group);
        });
}

// Runs up to this many triangles are each written whole by one worker, several at once; a larger
// one is written by the calling thread with its long lists formatted in blocks on the workers.
constexpr std::uint64_t kTrianglesPerRunBlock = std::uint64_t{1} << 16;
// What the runs being written or waiting for their turn may hold at once, at about this many bytes a
// triangle (its text and the writer's lists), so the figure's memory stays near the model's.
constexpr std::uint64_t kRunBlocksBudget = std::uint64_t{32} << 20;
constexpr std::uint64_t kRunBlockBytesPerTriangle = 96;

// Writers for the runs workers write whole: one is taken for a run and given back after it, so there
// are never more than the runs held at once.
class Mesh2WriterPool {
public:
    explicit Mesh2WriterPool(const GeometryRuns& runs) : runs_(runs) {}

    // The caller owns the writer until it calls Give. A new one is built only when none is free,
    // so the pool grows to the number in use at the same time and no further.
    std::unique_ptr<Mesh2Writer> Take() {
        const std::lock_guard lock(mutex_);
        if (free_.empty()) return std::make_unique<Mesh2Writer>(runs_, nullptr);
        std::unique_ptr<Mesh2Writer> writer = std::move(free_.back());
        free_.pop_back();
        return writer;
    }
    void Give(std::unique_ptr<Mesh2Writer> writer) {
        const std::lock_guard lock(mutex_);
        free_.push_back(std::move(writer));
    }

private:
    const GeometryRuns& runs_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Mesh2Writer>> free_;
};

// How many triangles of the runs written in blocks are cut up at once, on the workers: their face
// lists are held until their blocks are written.
constexpr std::uint64_t kCutTrianglesAhead = std::uint64_t{1} << 19;
// A run is cut in pieces of at most this many faces, each on one worker, so a run of millions of
// faces is cut on all of them and no worker holds the tables of a whole run.
constexpr std::uint32_t kFacesPerPiece = std::uint32_t{1} << 14;

// The blocks of the runs written in blocks, cut a window of pieces at a time.
class RunCutter {
public:
    struct Piece {
        std::uint32_t group;
        std::uint32_t firstFace;  // its faces: this one and those after it in the run
        std::uint32_t faceCount;
        std::uint64_t triangles;
        bool firstOfRun;
        bool lastOfRun;
        bool cut = false;
        GeometryRuns::Blocks blocks;
    };

    RunCutter(const GeometryRuns& runs, OrderedBlocks& workers, std::span<const std::uint64_t> triangles,
              std::uint64_t blockTriangles)
        : runs_(runs), workers_(workers), blockTriangles_(blockTriangles), firstPiece_(triangles.size(), kNoFace) {
        for (std::size_t g = 0; g < triangles.size(); ++g) {
            if (runs.Written(g) && blockTriangles > 0 && triangles[g] > blockTriangles) AddPieces(g);
        }
    }

    // The run's pieces, in order, or none when the run is written whole.
    std::span<Piece> PiecesOf(std::size_t group) {
        std::size_t end = firstPiece_[group];
        if (end == kNoFace) return {};
        while (end < pieces_.size() && pieces_[end].group == group) ++end;
        return std::span(pieces_).subspan(firstPiece_[group], end - firstPiece_[group]);
    }
    // Whether the piece would cut a new window while a full one waits to be written.
    bool MustWrite(const Piece& piece) const { return !piece.cut && held_ >= kCutTrianglesAhead; }
    const GeometryRuns::Blocks& Blocks(Piece& piece) {
        if (!piece.cut) CutFrom(static_cast<std::size_t>(&piece - pieces_.data()));
        return piece.blocks;
    }
    void Release(Piece& piece) {
        piece.blocks = {};
        held_ -= piece.triangles;
    }

private:
    void AddPieces(std::size_t group) {
        const auto first = static_cast<std::uint32_t>(pieces_.size());
        firstPiece_[group] = first;
        const std::vector<FaceRecord>& faces = runs_.View().Faces();
        for (std::uint32_t f = runs_.FirstFace(group); f != kNoFace; f = runs_.NextFace(f)) {
            if (pieces_.size() == first || pieces_.back().faceCount == kFacesPerPiece) {
                pieces_.push_back(
                    {static_cast<std::uint32_t>(group), f, 0, 0, pieces_.size() == first, false, false, {}});
            }
            ++pieces_.back().faceCount;
            pieces_.back().triangles += TrianglesOf(faces[f]);
        }
        pieces_.back().lastOfRun = true;
    }

    void CutFrom(std::size_t first) {
        std::size_t end = first;
        for (; end < pieces_.size() && (end == first || held_ + pieces_[end].triangles <= 2 * kCutTrianglesAhead);
             ++end) {
            pieces_[end].cut = true;
            held_ += pieces_[end].triangles;
        }
        workers_.Run(
            end - first,
            [&](unsigned, std::size_t p, std::string&) {
                Piece& piece = pieces_[first + p];
                std::vector<std::uint32_t> faces;
                faces.reserve(piece.faceCount);
                for (std::uint32_t f = piece.firstFace; faces.size() < piece.faceCount; f = runs_.NextFace(f)) {
                    faces.push_back(f);
                }
                piece.blocks = runs_.CompactBlocks(faces, blockTriangles_);
            },
            [](std::size_t, std::string_view) {});
    }

    const GeometryRuns& runs_;
    OrderedBlocks& workers_;
    const std::uint64_t blockTriangles_;
    std::vector<std::uint32_t> firstPiece_;  // per run: its first piece, or kNoFace
    std::vector<Piece> pieces_;
    std::uint64_t held_ = 0;  // the triangles of the pieces cut and not released
};

// What one worker writes of the mesh2 form: a whole run, or one block of a run written in blocks.
struct Mesh2Item {
    std::uint32_t group;
    RunCutter::Piece* piece;  // null: the whole run
    std::uint32_t block;      // its blocks in the piece's
    std::uint32_t blockEnd;
    bool firstOfRun;
    bool lastOfRun;
};

// About how many triangles of blocks one worker writes at a time: a handful of small blocks is one
// piece of work, so the workers do not wait on each other for every block.
constexpr std::uint64_t kBlockTrianglesPerItem = 8000;

// Whole runs and the blocks of long ones go through the workers together, several runs at once; the
// blocks depend on the faces alone, so the bytes do not change with the count.
void GeometryWriter::WriteMesh2s() {
    const std::size_t groupCount = model_.GroupList.size();
    std::vector<std::uint64_t> triangles(groupCount, 0);
    for (const FaceRecord& face : model_.FaceList) {
        if (face.Group < groupCount) triangles[face.Group] += TrianglesOf(face);
    }
    const std::uint64_t blockTriangles = runs_.Settings().Mesh2BlockTriangles;
    RunCutter cutter(runs_, blocks_, triangles, blockTriangles);
    Mesh2Writer onCaller(runs_, &blocks_);
    Mesh2WriterPool pool(runs_);
    std::vector<Mesh2Item> batch;
    std::uint64_t largest = 0;
    const auto writeBatch = [&] {
        const std::uint64_t held = kRunBlocksBudget / std::max<std::uint64_t>(1, kRunBlockBytesPerTriangle * largest);
        blocks_.Run(
            batch.size(),
            [&](unsigned, std::size_t b, std::string& text) {
                const Mesh2Item& item = batch[b];
                std::unique_ptr<Mesh2Writer> writer = pool.Take();
                TextOutput out(text);
                if (item.piece == nullptr) {
                    writer->Write(item.group, names_.groups[item.group], out);
                } else {
                    const GeometryRuns::Blocks& run = item.piece->blocks;
                    for (std::uint32_t block = item.block; block < item.blockEnd; ++block) {
                        const std::uint32_t first = block == 0 ? 0 : run.ends[block - 1];
                        writer->WriteBlock(item.group, std::span(run.faces).subspan(first, run.ends[block] - first),
                                           out);
                    }
                }
                pool.Give(std::move(writer));
            },
            [&](std::size_t b, std::string_view text) {
                const Mesh2Item& item = batch[b];
                const bool inBlocks = item.piece != nullptr;
                if (inBlocks && item.firstOfRun) {
                    out_.Text("#declare ");
                    out_.Text(names_.groups[item.group]);
                    out_.Line("=union{");
                }
                out_.Block(text);
                if (inBlocks && item.blockEnd == item.piece->blocks.ends.size()) cutter.Release(*item.piece);
                if (inBlocks && item.lastOfRun) {
                    out_.Line("}");
                    out_.EndLine();
                }
            },
            [&](std::size_t b, std::string_view) {
                if (batch[b].firstOfRun) LogRun(batch[b].group);
            },
            // A ready run waits for the one before it; one more than the workers keeps them busy.
            static_cast<std::size_t>(std::clamp<std::uint64_t>(held, 2, blocks_.Workers() + 1)));
        batch.clear();
        largest = 0;
    };
    for (std::size_t g = 0; g < groupCount; ++g) {
        if (!runs_.Written(g)) {
            continue;
        }
        const auto group = static_cast<std::uint32_t>(g);
        const std::span<RunCutter::Piece> pieces = cutter.PiecesOf(g);
        if (!pieces.empty()) {
            const auto perItem =
                static_cast<std::uint32_t>(std::max<std::uint64_t>(1, kBlockTrianglesPerItem / blockTriangles));
            for (RunCutter::Piece& piece : pieces) {
                if (cutter.MustWrite(piece)) writeBatch();
                const auto count = static_cast<std::uint32_t>(cutter.Blocks(piece).ends.size());
                if (count == 0) cutter.Release(piece);  // its faces have no triangles
                for (std::uint32_t b = 0; b < count; b += perItem) {
                    const std::uint32_t end = std::min(count, b + perItem);
                    batch.push_back(
                        {group, &piece, b, end, piece.firstOfRun && b == 0, piece.lastOfRun && end == count});
                }
            }
            largest = std::max(largest, blockTriangles * perItem);
            continue;
        }
        if (blocks_.Workers() > 0 && triangles[g] <= kTrianglesPerRunBlock) {
            batch.push_back({group, nullptr, 0, 0, true, true});
            largest = std::max(largest, triangles[g]);
            continue;
        }
        writeBatch();
        LogRun(g);
        onCaller.Write(g, names_.groups[g], out_);
    }
    writeBatch();
}

// POV-Ray needs an identifier declared before it is used, so the meshes are written ahead of the
// object that names them.
void GeometryWriter::Write(std::string_view materialIncludeName) {
    const std::size_t groupCount = model_.GroupList.size();
    const ExportFlags& settings = runs_.Settings();
    out_.Line("//geometry list");
    WriteOutputHeader(out_, "//");
    if (settings.MegaPovHeader) {
        WriteMegaPovHeader(out_);
    }
    std::string include = "#include ";
    include += PovFileNameString(materialIncludeName);
    out_.Line(include);
    if (settings.Mesh2) {
        WriteMesh2s();
    } else if (blocks_.Workers() > 0) {
        WriteMeshesInBlocks();
    } else {
        FaceFormatter<RunVectorTexts> faces(runs_);
        for (std::size_t g = 0; g < groupCount; ++g) {
            if (runs_.Written(g)) {
                LogRun(g);
                WriteMesh(g, faces);
            }
        }
    }

    // No written run gives an empty union, one gives a bare object, and more are wrapped in a
    // union.
    const std::size_t writtenCount = runs_.WrittenCount();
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
    // Uses the same test as the mesh bodies, so each run identifier named here has been declared
    // above.
    for (std::size_t g = 0; g < groupCount; ++g) {
        if (runs_.Written(g)) {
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

void WriteGeometryInclude(OutputFile& out, const ExportView& view, const ExportFlags& settings,
                          std::string_view materialIncludeName, const ExportIdentifiers& names, ProgressSink& log,
                          OrderedBlocks& blocks) {
    const GeometryRuns runs(view, settings, names, out.TargetPath());
    GeometryWriter writer(out, runs, names, log, blocks);
    writer.Write(materialIncludeName);
}

void WriteGeometryInclude(OutputFile& out, const SceneModel& model, const ExportFlags& settings,
                          std::string_view materialIncludeName, const ExportIdentifiers& names, ProgressSink& log) {
    const ExportView asLoaded(model, settings.SmoothTriangles);
    OrderedBlocks oneThread(1);
    WriteGeometryInclude(out, asLoaded, settings, materialIncludeName, names, log, oneThread);
}

}  // namespace kestrin
