#include "core/import/obj_reader.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

#include "core/import/foreign_file.h"
#include "core/import/material_library_path.h"
#include "core/import/mtl_reader.h"
#include "core/import/name_index.h"
#include "core/import/obj_line.h"
#include "core/import/obj_polygons.h"
#include "core/import/obj_scan.h"
#include "core/parallel/ordered_blocks.h"
#include "core/text/fields.h"
#include "core/text/file_stamp.h"
#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"
#include "core/text/text_file.h"

namespace kestrin {

namespace {

constexpr std::string_view kDefaultMaterial = "Default";
// A part's last line mostly ends within this many bytes after the part.
constexpr std::uint64_t kPastPart = 4096;

// The material a usemtl line names, as runs and materials both store it.
std::string UsedMaterialName(std::string_view textAfterKeyword) {
    if (TrimControls(textAfterKeyword).empty()) return std::string(kDefaultMaterial);
    return Bounded(SanitizeIdentifier(textAfterKeyword), kNameCapacity);
}

// "figure.mtl" for figure.obj, figure.obz and figure.obj.gz.
std::string DefaultMaterialFileName(const std::string& objFileName) {
    return std::filesystem::path(WithoutGzipSuffix(objFileName)).filename().replace_extension(".mtl").string();
}

// A part counts its lines from its start; the file's count goes on from the parts before.
[[noreturn]] void RethrowAfterLines(const std::exception_ptr& error, std::uint64_t linesBefore) {
    try {
        std::rethrow_exception(error);
    } catch (const KestrinError& failure) {
        // Line 0 names none: a failure of the whole file, told as it was.
        if (failure.Line() == 0) throw;
        throw KestrinError(failure.Kind(), failure.File(), failure.Line() + linesBefore, failure.Message());
    }
}

// The file is cut into parts of about the same size; each part reads the lines that start in it,
// and the parts' results are joined in file order, so the model, the log and the first error are
// those of one reading from the start. Large files are read on worker threads.
class ObjLoad {
public:
    ObjLoad(const std::string& objFileName, SceneModel& model, ProgressSink& log, const ObjReadOptions& options)
        : objFileName_(objFileName), model_(model), log_(log), options_(options) {}

    void Run() {
        Prepare();
        TextFileOptions textOptions = JudgingUnpackedHead(options_.text, objFileName_, ExpectedText::kObjModel);
        textOptions.inBackground = true;
        TextFile file(objFileName_, textOptions);
        // A compressed text unpacks while its first pass reads it; where the unpacking fails, that
        // failure is the file's, whatever was found in the part unpacked before.
        try {
            Read(file);
        } catch (...) {
            file.FinishUnpacking();
            throw;
        }
        CloseReport();
    }

private:
    void Read(TextFile& file) {
        RefuseForeignFile(file, ExpectedText::kObjModel);
        const bool whileUnpacking = ScansWhileUnpacking(file);
        if (!whileUnpacking) TakeStamp(file);
        // Whatever a changed file made a pass find (a bad line, a wrong count), the change is the cause.
        try {
            ReadPasses(file, whileUnpacking);
            RefuseIfChanged(file.Fd(), stamp_, objFileName_);
        } catch (const std::exception&) {
            if (stamped_) RefuseIfChanged(file.Fd(), stamp_, objFileName_);
            throw;
        }
    }

    // Once the text is complete: its size and time are those of the whole file.
    void TakeStamp(TextFile& file) {
        file.FinishUnpacking();
        stamp_ = StampOf(file.Fd());
        stamped_ = true;
    }

    // A text that unpacks to enough for the threads is read in parts as they are unpacked.
    bool ScansWhileUnpacking(const TextFile& file) const {
        // Parts larger than any text it may unpack to leave it one part.
        if (!file.StillUnpacking() || options_.threads == 1 || PartSize() >= options_.text.unpackLimit) return false;
        const std::uint64_t enough = std::max<std::uint64_t>(options_.threadsFromBytes, PartSize() + 1);
        return file.WaitForText(enough) && HardwareOrChosenThreads() > 1;
    }

    void ReadPasses(TextFile& file, bool whileUnpacking) {
        if (whileUnpacking) {
            OrderedBlocks workers(HardwareOrChosenThreads());
            const std::size_t lastPart = ScanWhileUnpacking(file, workers);
            ReadVerticesOfParts(file, workers, lastPart);
            ReadLaterPasses(file, workers);
            return;
        }
        const std::uint64_t size = stamp_.size;
        const unsigned threads = ThreadsFor(size);
        CutIntoParts(threads > 1 ? size : 0);
        OrderedBlocks workers(threads);
        ScanVertices(file, workers);
        ReadLaterPasses(file, workers);
    }

    void ReadLaterPasses(const TextFile& file, OrderedBlocks& workers) {
        ReadMaterials();
        PlaceRuns();
        BeginPass(file, 3);
        ReadPolygons(file, workers);
    }

    // The counts of the first pass hold only for the file it read.
    void BeginPass(const TextFile& file, int pass) {
        if (options_.betweenPasses) options_.betweenPasses(pass);
        RefuseIfChanged(file.Fd(), stamp_, objFileName_);
    }

    // ---- preparation and reports

    void Prepare() {
        mtlName_ = DefaultMaterialFileName(objFileName_);
        model_.CreateModelLists();
        model_.MaterialLibraryFile.clear();
        log_.Clear();
        log_.ClearWarnings();
        log_.SetColor(kProgressBlue);
        log_.AppendLine(kSeparatorLine);
        log_.AppendLine("Opening object file " + objFileName_);
        log_.AppendLine("Scanning for vertices, normals and texture coordinates");
        log_.ProcessPendingMessages();
    }

    void CutIntoParts(std::uint64_t size) {
        const std::uint64_t partSize = PartSize();
        const std::uint64_t parts = std::max<std::uint64_t>((size + partSize - 1) / partSize, 1);
        partStarts_.resize(parts);
        for (std::uint64_t k = 0; k < parts; ++k) partStarts_[k] = k * partSize;
    }

    // The last part reads on to the end, however far the file has grown.
    std::uint64_t PartStop(std::size_t part) const {
        return part + 1 < partStarts_.size() ? partStarts_[part + 1] : std::numeric_limits<std::uint64_t>::max();
    }

    // One thread reads the file as one part, as it goes.
    unsigned ThreadsFor(std::uint64_t size) const {
        const std::uint64_t partSize = PartSize();
        if (size < options_.threadsFromBytes || size <= partSize) return 1;
        return static_cast<unsigned>(
            std::min<std::uint64_t>(HardwareOrChosenThreads(), (size + partSize - 1) / partSize));
    }

    unsigned HardwareOrChosenThreads() const {
        return options_.threads == 0 ? OrderedBlocks::HardwareThreads() : options_.threads;
    }

    std::uint64_t PartSize() const { return std::max<std::uint64_t>(options_.partSize, 1); }

    // Small enough for the allocator's pools: the parts' readers come and go on many threads.
    std::size_t ChunkSize() const { return std::min<std::size_t>(options_.chunkSize, std::size_t{64} << 10); }

    void AppendCountLine(std::string_view label, std::uint64_t count, std::string_view suffix = {}) {
        std::string text(label);
        AppendInteger(text, static_cast<std::int64_t>(count));
        text += suffix;
        log_.AppendLine(text);
    }

    void CloseReport() {
        AppendCountLine("", model_.GroupList.size(), " groups loaded");
        AppendCountLine("Number of polygons...", model_.FaceList.size());
        WarnDroppedIndices(droppedTexCoords_, "their faces go without texture coordinates");
        WarnDroppedIndices(droppedNormals_, "their faces are shaded flat, or with computed normals");
        if (model_.FaceList.empty()) {
            const std::string text = "the model has no faces: the picture shows nothing of it";
            log_.SetColor(kInstructionRed);
            log_.AppendLine(text);
            log_.SetColor(kProgressBlue);
            log_.Warn(WarningKind::EmptyModel, text);
        }
        log_.AppendLine(kSeparatorLine);
        log_.SetColor(kInstructionRed);
        log_.AppendLine(kBlankLine);
        log_.AppendLine("Select/change options above and then press finish to complete conversion");
        log_.AppendLine(kBlankLine);
        log_.SetColor(kProgressBlue);
    }

    // The faces are kept: a corner without its texture vertex or normal is what other readers make
    // of such a file too.
    void WarnDroppedIndices(const DroppedIndices& dropped, std::string_view consequence) {
        if (dropped.count == 0) return;
        std::string text = DescribeError(objFileName_, dropped.firstLine, "face corner names " + dropped.firstProblem);
        text += "; ";
        AppendInteger(text, static_cast<std::int64_t>(dropped.count));
        text += dropped.count == 1 ? " corner goes without it" : " corners go without it";
        text += " (";
        text += consequence;
        text += ")";
        log_.SetColor(kInstructionRed);
        log_.AppendLine(std::string(kWarningPrefix) + text);
        log_.SetColor(kProgressBlue);
        log_.Warn(WarningKind::DroppedIndices, std::move(text));
    }

    // ---- pass 1: vertices, normals, texture vertices, and what later passes need to know

    void ScanVertices(const TextFile& file, OrderedBlocks& workers) {
        std::vector<ObjPartScan> scans(partStarts_.size());
        const bool onePart = scans.size() == 1;
        // Parts after code 26 or a failure matter no more; the workers skip those not yet begun.
        std::atomic<std::size_t> lastPart = partStarts_.size() - 1;
        workers.Run(
            scans.size(),
            [&](unsigned, std::size_t part, std::string&) {
                if (part > lastPart.load(std::memory_order_relaxed)) return;
                ScanObjPart(file, partStarts_[part], PartStop(part), ChunkSize(), 0, onePart ? &log_ : nullptr,
                            scans[part]);
            },
            [&](std::size_t part, std::string_view) {
                // A part after the last one may have been read before it was known to be after.
                if (part <= lastPart.load(std::memory_order_relaxed)) {
                    TakeScan(file, partStarts_[part], PartStop(part), scans[part]);
                    if (scans[part].endMark || failure_) lastPart.store(part, std::memory_order_relaxed);
                }
                if (!onePart) scans[part] = ObjPartScan{};
            });
        if (onePart) {
            if (failure_) RethrowAfterLines(failure_, 0);
            model_.VertexList = std::move(scans[0].vertices);
            model_.NormalList = std::move(scans[0].normals);
            model_.TexCoordList = std::move(scans[0].texCoords);
            // Growth left up to half of each list unused; the polygons need that memory more.
            model_.VertexList.shrink_to_fit();
            model_.NormalList.shrink_to_fit();
            model_.TexCoordList.shrink_to_fit();
            ReportElementCounts();
        } else {
            ReadVerticesOfParts(file, workers, lastPart.load());
        }
    }

    // Pass 1 over the parts of a text still unpacking, each begun once it is there: the parts are
    // those the whole text would be cut into. Returns the last part that matters.
    std::size_t ScanWhileUnpacking(TextFile& file, OrderedBlocks& workers) {
        struct PastTheParts {};
        const std::uint64_t partSize = PartSize();
        const std::size_t held = workers.Held();
        std::vector<ObjPartScan> scans(held);  // block b + Held() begins once b is taken
        std::vector<char> pastEnd(held, 0);
        std::atomic<std::size_t> lastPart = std::numeric_limits<std::size_t>::max();
        const std::uint64_t limit = options_.text.unpackLimit;
        const std::size_t mostParts = static_cast<std::size_t>(
            std::min<std::uint64_t>(limit / partSize + 2, std::numeric_limits<std::size_t>::max()));
        partStarts_.clear();
        try {
            workers.Run(
                mostParts,
                [&](unsigned, std::size_t part, std::string&) {
                    if (part > lastPart.load(std::memory_order_relaxed)) return;
                    const std::uint64_t from = part * partSize;
                    ObjPartScan& scan = scans[part % held];
                    scan = ObjPartScan{};
                    pastEnd[part % held] = part > 0 && !file.WaitForText(from + 1);
                    if (pastEnd[part % held]) return;
                    // Read at once when whole: waiting for each chunk would wake the reader for every one.
                    file.WaitForText(from + partSize + kPastPart);
                    ScanObjPart(file, from, from + partSize, ChunkSize(), 0, nullptr, scan);
                },
                [&](std::size_t part, std::string_view) {
                    if (part > lastPart.load(std::memory_order_relaxed) || pastEnd[part % held]) throw PastTheParts{};
                    // The last part stops past the end of the text: the same lines as reading on to it.
                    ObjPartScan& scan = scans[part % held];
                    TakeScan(file, part * partSize, (part + 1) * partSize, scan);
                    if (scan.endMark || failure_) lastPart.store(part, std::memory_order_relaxed);
                    scan = ObjPartScan{};
                });
        } catch (const PastTheParts&) {
        }
        TakeStamp(file);
        CutIntoParts(stamp_.size);
        return std::min(lastPart.load(), partStarts_.size() - 1);
    }

    void ReadVerticesOfParts(const TextFile& file, OrderedBlocks& workers, std::size_t lastPart) {
        BeginPass(file, 2);
        ReadVertices(file, workers, lastPart);
        ReportElementCounts();
    }

    void ReportElementCounts() {
        AppendCountLine("Number of vertices........... ", model_.VertexList.size());
        AppendCountLine("Number of normals............ ", model_.NormalList.size());
        AppendCountLine("Number of texture vertices .. ", model_.TexCoordList.size());
        // Valid, as an exporter with nothing selected writes it, but most likely not what was meant.
        if (model_.VertexList.empty() && faceCount_ == 0) {
            log_.AppendLine("Warning! " + objFileName_ + ": no geometry (no vertex and no face)");
        }
        log_.AppendLine(kSeparatorLine);
        log_.AppendLine(kBlankLine);
        log_.AppendLine("Reading material properties from file " + mtlName_);
        log_.ProcessPendingMessages();
    }

    // Joins what a part learned to what the parts before it did, in file order. A failure is kept:
    // a bad number on an earlier line, found when the numbers are read, comes first.
    void TakeScan(const TextFile& file, std::uint64_t from, std::uint64_t stop, ObjPartScan& scan) {
        // The corner count's limit depends on the parts before: read again knowing them.
        if (cornerBound_ + scan.cornerBound > std::numeric_limits<std::uint32_t>::max()) {
            const bool wholeFile = from == 0 && stop == std::numeric_limits<std::uint64_t>::max();
            scan = ObjPartScan{};
            ScanObjPart(file, from, stop, ChunkSize(), cornerBound_, wholeFile ? &log_ : nullptr, scan);
        }
        partCounts_.push_back(counts_);
        partLinesBefore_.push_back(linesBefore_);
        if (scan.error) {
            failure_ = scan.error;
            counts_ += scan.counts;
            return;
        }

        if (scan.libraryNamed) {
            mtlName_ = std::move(scan.libraryName);
            libraryNamed_ = true;
        }
        if (scan.polygonsFound) {
            ObjPolygonPart polygons;
            polygons.begin = scan.polygonOffset;
            polygons.stop = stop;
            polygons.linesBefore = linesBefore_ + scan.polygonLinesBefore;
            polygons.counts = counts_ + scan.polygonCounts;
            polygons.firstFace = faceCount_;
            polygons.firstCorner = cornerBound_;
            polygons.faceStop = faceCount_ + scan.faces;
            polygons.cornerStop = cornerBound_ + scan.cornerBound;
            polygons.countsAtStop = counts_ + scan.counts;
            polygons.smoothing = smoothing_;
            polygonParts_.push_back(polygons);
        }
        if (scan.smoothingLine) smoothing_ = scan.lastSmoothing;
        smoothingUsed_ = smoothingUsed_ || scan.smoothingUsed;
        for (RunLine& line : scan.runLines) {
            line.line += linesBefore_;
            if (line.kind == RunLine::Kind::kUseMaterial) {
                seenUseMaterial_ = true;
                usedMaterials_.Add(UsedMaterialName(line.text));
            } else if (line.kind == RunLine::Kind::kFace) {
                // The run of faces before the first usemtl line is the first use of all.
                if (!seenUseMaterial_) hasImplicitRun_ = true;
            }
            runLines_.push_back(std::move(line));
        }
        if (scan.polygonsFound) runLineEnds_.push_back(runLines_.size());
        faceCount_ += scan.faces;
        cornerBound_ += scan.cornerBound;
        linesBefore_ += scan.lines;
        counts_ += scan.counts;
    }

    // The numbers of the parts up to lastPart, read into lists allocated once at their size; the
    // first bad number, or else the failure of the first pass, is thrown in file order.
    void ReadVertices(const TextFile& file, OrderedBlocks& workers, std::size_t lastPart) {
        SizeExactly(model_.VertexList, static_cast<std::size_t>(counts_.vertices), workers);
        SizeExactly(model_.NormalList, static_cast<std::size_t>(counts_.normals), workers);
        SizeExactly(model_.TexCoordList, static_cast<std::size_t>(counts_.texCoords), workers);
        std::uint64_t failedLine = std::numeric_limits<std::uint64_t>::max();
        if (failure_) {
            try {
                std::rethrow_exception(failure_);
            } catch (const KestrinError& error) {
                failedLine = error.Line();
            } catch (...) {
                failedLine = 0;
            }
        }
        std::vector<ObjVertexResult> results(lastPart + 1);
        workers.Run(
            results.size(),
            [&](unsigned, std::size_t part, std::string&) {
                const bool last = failure_ && part == lastPart;
                const IndexCounts& stop = part + 1 < partCounts_.size() ? partCounts_[part + 1] : counts_;
                ReadObjVertices(file, partStarts_[part], PartStop(part), ChunkSize(),
                                last ? failedLine : std::numeric_limits<std::uint64_t>::max(), partCounts_[part], stop,
                                model_, results[part]);
            },
            [&](std::size_t part, std::string_view) {
                const ObjVertexResult& result = results[part];
                const std::uint64_t before = static_cast<std::uint64_t>(partCounts_[part].vertices);
                ReportVertices(log_, before, result.vertices);
                if (result.error) RethrowAfterLines(result.error, PartLinesBefore(part));
                if (failure_ && part == lastPart) RethrowAfterLines(failure_, PartLinesBefore(part));
            });
    }

    std::uint64_t PartLinesBefore(std::size_t part) const { return partLinesBefore_.at(part); }

    // A list of count elements, allocated once; the workers touch its pages first, so that one
    // thread does not meet every page fault of a large list alone.
    template <typename T>
    static void SizeExactly(std::vector<T>& list, std::size_t count, OrderedBlocks& workers) {
        list.reserve(count);
#ifdef MADV_POPULATE_WRITE
        constexpr std::uintptr_t kPage = 4096;
        const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(list.data()) + kPage - 1) & ~(kPage - 1);
        const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(list.data() + list.capacity()) & ~(kPage - 1);
        if (workers.Workers() > 1 && end > begin + (std::uintptr_t{1} << 20)) {
            const std::size_t slices = workers.Held();
            const std::uintptr_t slice = ((end - begin) / slices + kPage) & ~(kPage - 1);
            workers.Run(
                slices,
                [&](unsigned, std::size_t k, std::string&) {
                    const std::uintptr_t from = begin + k * slice;
                    if (from >= end) return;
                    // Only a hint: where the kernel refuses, the first writes fault the pages in.
                    ::madvise(reinterpret_cast<void*>(from), std::min(end, from + slice) - from, MADV_POPULATE_WRITE);
                },
                [](std::size_t, std::string_view) {});
        }
#endif
        list.resize(count);
    }

    // ---- pass 2: materials

    void ReadMaterials() {
        const MaterialLibraryLookup lookup = FindMaterialLibrary(objFileName_, mtlName_);
        const std::string& mtlPath = lookup.path;
        if (!mtlPath.empty()) {
            model_.MaterialLibraryFile = mtlPath;
            // A library mostly declares what the model uses: one allocation instead of a growing copy.
            model_.MaterialList.reserve(usedMaterials_.Names().size() + 1);
            const int counter = ReadMaterialFile(mtlPath, model_, log_, options_.chunkSize) + 1;
            AddMissingMaterials(counter);
        } else {
            if (libraryNamed_ && !lookup.tried.empty()) {
                WarnLibraryNotFound(lookup.tried);
            } else {
                log_.Warn(WarningKind::NoMaterialFile,
                          (libraryNamed_ ? "the material library \"" + mtlName_ + "\" was not found"
                                         : "no MTL file (no mtllib line, no " + mtlName_ + ")") +
                              ": the materials get default colours");
            }
            log_.SetColor(kInstructionRed);
            log_.AppendLine("Warnig! No material file found. ");
            log_.SetColor(kProgressBlue);
            log_.AppendLine("Extracting materials from object file...");
            ExtractMaterials();
        }
        log_.ProcessPendingMessages();
        AppendCountLine("", model_.MaterialList.size(), " materials loaded");
        log_.AppendLine(kSeparatorLine);
        log_.AppendLine(kBlankLine);
        log_.AppendLine("Reading polygons...");
    }

    // A library the OBJ names but nobody has loses every material: the user must hear of it.
    void WarnLibraryNotFound(const std::vector<std::string>& tried) {
        std::string text =
            std::string(kWarningPrefix) + "the material library \"" + mtlName_ + "\" was not found; tried ";
        for (std::size_t i = 0; i < tried.size(); ++i) {
            if (i > 0) text += ", ";
            text += tried[i];
        }
        log_.SetColor(kInstructionRed);
        log_.AppendLine(text);
        log_.SetColor(kProgressBlue);
        log_.Warn(WarningKind::NoMaterialFile, text.substr(kWarningPrefix.size()));
    }

    // Without a library every distinct usemtl name becomes a material, numbered from 0 in the order
    // of the file; the run before the first usemtl line adds its material after them.
    void ExtractMaterials() {
        const std::vector<std::string>& used = usedMaterials_.Names();
        model_.MaterialList.reserve(used.size() + 1);
        int counter = 0;
        for (const std::string& name : used) AddMaterial(name, counter++);
        if (hasImplicitRun_ && !usedMaterials_.Contains(kDefaultMaterial)) {
            AddMaterial(std::string(kDefaultMaterial), counter);
        }
    }

    // A run whose material nobody declared would name an undeclared identifier in the output.
    // The run before the first usemtl line comes first, then the usemtl names in order of first use.
    void AddMissingMaterials(int counter) {
        const std::vector<std::string>& used = usedMaterials_.Names();
        std::vector<bool> declared(used.size(), false);
        bool defaultDeclared = false;
        for (const MaterialRecord& material : model_.MaterialList) {
            if (const auto position = usedMaterials_.PositionOf(material.Name)) declared[*position] = true;
            defaultDeclared = defaultDeclared || material.Name == kDefaultMaterial;
        }
        const bool addDefault = hasImplicitRun_ && !defaultDeclared;
        if (addDefault) AddMaterial(std::string(kDefaultMaterial), counter++);
        for (std::size_t i = 0; i < used.size(); ++i) {
            if (declared[i] || (addDefault && used[i] == kDefaultMaterial)) continue;
            AddMaterial(used[i], counter++);
        }
    }

    void AddMaterial(const std::string& name, int number) {
        model_.MaterialList.push_back(DefaultMaterial(name));
        // One buffer for every such line: a model may have 100,000 of them.
        logText_ = "New Material [";
        AppendInteger(logText_, number);
        logText_ += "]: ";
        logText_ += model_.MaterialList.back().Name;
        log_.AppendLine(logText_);
    }

    // ---- pass 3: material runs, then polygons

    // The runs in file order, and the run each part starts in: the parts' faces then name them.
    void PlaceRuns() {
        std::string groupName = "group";
        int runNumber = 0;
        bool haveRun = false;
        std::uint32_t currentRun = 0;
        const auto startRun = [&](std::string_view rest, int number, std::size_t part, std::uint64_t line) {
            std::string materialName = UsedMaterialName(rest);
            std::string name = groupName + "_" + materialName + "_";
            AppendInteger(name, number);
            std::string source = SourceNameOf(rest, materialName);
            model_.GroupList.push_back({Bounded(name, kNameCapacity), std::move(materialName), std::move(source)});
            runStarts_.push_back({part, line});
            currentRun = static_cast<std::uint32_t>(model_.GroupList.size() - 1);
            haveRun = true;
        };
        std::size_t first = 0;
        for (std::size_t part = 0; part < polygonParts_.size(); ++part) {
            ObjPolygonPart& polygons = polygonParts_[part];
            polygons.haveRun = haveRun;
            polygons.currentRun = currentRun;
            polygons.nextRun = static_cast<std::uint32_t>(model_.GroupList.size());
            for (std::size_t i = first; i < runLineEnds_[part]; ++i) {
                const RunLine& line = runLines_[i];
                switch (line.kind) {
                    case RunLine::Kind::kGroup:
                        groupName =
                            TrimControls(line.text).empty() ? std::string("Group") : SanitizeIdentifier(line.text);
                        break;
                    case RunLine::Kind::kUseMaterial: startRun(line.text, ++runNumber, part, line.line); break;
                    // Faces before the first usemtl line form a run of their own, numbered 0.
                    case RunLine::Kind::kFace:
                        if (!haveRun) startRun({}, 0, part, line.line);
                        break;
                }
            }
            first = runLineEnds_[part];
        }
        for (std::size_t part = 0; part < polygonParts_.size(); ++part) {
            polygonParts_[part].runStop = part + 1 < polygonParts_.size()
                                              ? polygonParts_[part + 1].nextRun
                                              : static_cast<std::uint32_t>(model_.GroupList.size());
        }
        runLines_.clear();
        runLines_.shrink_to_fit();
    }

    void ReadPolygons(const TextFile& file, OrderedBlocks& workers) {
        // Each part fills its own places; the corner bound leaves room for every corner.
        SizeExactly(model_.FaceList, faceCount_, workers);
        SizeExactly(model_.Corners, cornerBound_, workers);
        if (smoothingUsed_) SizeExactly(model_.SmoothingGroups, faceCount_, workers);
        std::vector<ObjPolygonResult> results(polygonParts_.size());
        std::size_t corners = 0;
        workers.Run(
            polygonParts_.size(),
            [&](unsigned, std::size_t part, std::string&) {
                ReadObjPolygons(file, polygonParts_[part], ChunkSize(), model_, results[part]);
            },
            [&](std::size_t part, std::string_view) {
                const ObjPolygonResult& result = results[part];
                if (result.error) {
                    LogRunsOf(part, result.errorLine);
                    std::rethrow_exception(result.error);
                }
                LogRunsOf(part, std::numeric_limits<std::uint64_t>::max());
                droppedTexCoords_ += result.droppedTexCoords;
                droppedNormals_ += result.droppedNormals;
                // Padded face lines leave room unused: the corners close up, in order.
                const ObjPolygonPart& polygons = polygonParts_[part];
                if (polygons.firstCorner != corners) {
                    const std::uint32_t shift = static_cast<std::uint32_t>(polygons.firstCorner - corners);
                    std::copy(
                        model_.Corners.begin() + static_cast<std::ptrdiff_t>(polygons.firstCorner),
                        model_.Corners.begin() + static_cast<std::ptrdiff_t>(polygons.firstCorner + result.corners),
                        model_.Corners.begin() + static_cast<std::ptrdiff_t>(corners));
                    for (std::size_t f = polygons.firstFace; f < polygons.firstFace + result.faces; ++f) {
                        model_.FaceList[f].FirstCorner -= shift;
                    }
                }
                corners += result.corners;
            });
        model_.Corners.resize(corners);
        model_.CornerTotal = static_cast<std::int64_t>(corners);
        log_.ProcessPendingMessages();
    }

    // The runs that part opens at or before line, as the log tells them.
    void LogRunsOf(std::size_t part, std::uint64_t line) {
        while (nextLoggedRun_ < runStarts_.size() && runStarts_[nextLoggedRun_].part == part &&
               runStarts_[nextLoggedRun_].line <= line) {
            log_.AppendLine("Reading group " + model_.GroupList[nextLoggedRun_].Name);
            log_.ProcessPendingMessages();
            ++nextLoggedRun_;
        }
    }

    const std::string& objFileName_;
    SceneModel& model_;
    ProgressSink& log_;
    const ObjReadOptions& options_;
    std::string logText_;
    std::string mtlName_;
    bool libraryNamed_ = false;  // by a mtllib line, not taken from the OBJ file's name
    std::vector<std::uint64_t> partStarts_;
    FileStamp stamp_;  // when the file was opened, or its text unpacked
    bool stamped_ = false;

    // Learned in pass 1 for the later passes.
    // The usemtl names: a model may use 100,000, too many to walk the list for each line.
    NameIndex usedMaterials_;  // in order of first use
    bool seenUseMaterial_ = false;
    bool hasImplicitRun_ = false;  // faces come before the first usemtl line
    std::size_t faceCount_ = 0;
    std::size_t cornerBound_ = 0;
    std::uint64_t linesBefore_ = 0;
    IndexCounts counts_;
    std::uint32_t smoothing_ = 0;          // the group the last "s" line so far opened
    bool smoothingUsed_ = false;           // some "s" line opens a group
    std::vector<IndexCounts> partCounts_;  // the elements before each part
    std::vector<std::uint64_t> partLinesBefore_;
    std::exception_ptr failure_;                // the first pass's, in the last part taken
    std::vector<ObjPolygonPart> polygonParts_;  // the parts that hold polygon lines
    std::vector<RunLine> runLines_;             // with line numbers in the file
    std::vector<std::size_t> runLineEnds_;      // of each polygon part's run lines

    // Pass 3.
    struct RunStart {
        std::size_t part;  // in polygonParts_
        std::uint64_t line;
    };
    std::vector<RunStart> runStarts_;  // of each run in GroupList
    std::size_t nextLoggedRun_ = 0;
    DroppedIndices droppedTexCoords_;
    DroppedIndices droppedNormals_;
};

}  // namespace

void LoadObjFile(const std::string& objFileName, SceneModel& model, ProgressSink& log, const ObjReadOptions& options) {
    try {
        ObjLoad(objFileName, model, log, options).Run();
    } catch (const std::bad_alloc&) {
        model.CreateModelLists();
        model.MaterialLibraryFile.clear();
        ThrowOutOfMemory(objFileName);
    } catch (...) {
        // A half-built model must not reach the export or the materials page.
        model.CreateModelLists();
        model.MaterialLibraryFile.clear();
        throw;
    }
}

}  // namespace kestrin
