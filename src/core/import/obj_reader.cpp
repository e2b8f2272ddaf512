#include "import/obj_reader.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

#include "import/foreign_file.h"
#include "import/material_library_path.h"
#include "import/mtl_reader.h"
#include "import/name_index.h"
#include "import/obj_line.h"
#include "text/fields.h"
#include "text/kestrin_error.h"
#include "text/numbers.h"
#include "text/text_file.h"

namespace kestrin {

namespace {

enum class ObjKeyword { kOther, kVertex, kNormal, kTexCoord, kMaterialLibrary, kUseMaterial, kGroup, kFace };

// Face and vertex lines are nearly all of a file, so the first letter decides most lines.
ObjKeyword Classify(std::string_view keyword) {
    if (keyword.empty()) return ObjKeyword::kOther;
    switch (keyword[0]) {
        case 'v':
        case 'V':
            if (keyword.size() == 1) return ObjKeyword::kVertex;
            if (KeywordIs(keyword, "VN")) return ObjKeyword::kNormal;
            if (KeywordIs(keyword, "VT")) return ObjKeyword::kTexCoord;
            return ObjKeyword::kOther;
        case 'f':
        case 'F':
            if (keyword.size() == 1 || KeywordIs(keyword, "FO")) return ObjKeyword::kFace;
            return ObjKeyword::kOther;
        case 'g':
        case 'G':
            return keyword.size() == 1 ? ObjKeyword::kGroup : ObjKeyword::kOther;
        case 'u':
        case 'U':
            return KeywordIs(keyword, "USEMTL") ? ObjKeyword::kUseMaterial : ObjKeyword::kOther;
        case 'm':
        case 'M':
            return KeywordIs(keyword, "MTLLIB") ? ObjKeyword::kMaterialLibrary : ObjKeyword::kOther;
        default:
            return ObjKeyword::kOther;
    }
}

constexpr std::string_view kDefaultMaterial = "Default";
constexpr std::uint64_t kVertexReportStep = 5000;

// The material a usemtl line names, as runs and materials both store it.
std::string UsedMaterialName(std::string_view textAfterKeyword) {
    if (TrimControls(textAfterKeyword).empty()) return std::string(kDefaultMaterial);
    return Bounded(SanitizeIdentifier(textAfterKeyword), kNameCapacity);
}

// "figure.mtl" for figure.obj, figure.obz and figure.obj.gz.
std::string DefaultMaterialFileName(const std::string& objFileName) {
    return std::filesystem::path(WithoutGzipSuffix(objFileName)).filename().replace_extension(".mtl").string();
}

struct IndexCounts {
    std::int64_t vertices = 0;
    std::int64_t texCoords = 0;
    std::int64_t normals = 0;
};

class ObjLoad {
public:
    ObjLoad(const std::string& objFileName, SceneModel& model, ProgressSink& log, const ObjReadOptions& options)
        : objFileName_(objFileName), model_(model), log_(log), options_(options) {}

    void Run() {
        Prepare();
        const TextFile file(objFileName_, options_.text);
        RefuseForeignFile(file, ExpectedText::kObjModel);
        LineReader reader(file, options_.chunkSize);
        ScanVertices(reader);
        ReadMaterials();
        ReadPolygons(reader);
        CloseReport();
    }

private:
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

    void AppendCountLine(std::string_view label, std::uint64_t count, std::string_view suffix = {}) {
        std::string text(label);
        AppendInteger(text, static_cast<std::int64_t>(count));
        text += suffix;
        log_.AppendLine(text);
    }

    void CloseReport() {
        AppendCountLine("", model_.GroupList.size(), " groups loaded");
        AppendCountLine("Number of polygons...", model_.FaceList.size());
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

    // ---- pass 1: vertices, normals, texture vertices, and what later passes need to know

    void ScanVertices(LineReader& reader) {
        std::string_view raw;
        while (reader.Next(raw)) {
            line_ = reader.LineNumber();
            const KeywordLine line = SplitKeyword(TrimControls(raw));
            switch (Classify(line.keyword)) {
                case ObjKeyword::kVertex: ReadVertex(line.rest); break;
                case ObjKeyword::kNormal: model_.NormalList.push_back(ReadVector(line.rest)); break;
                case ObjKeyword::kTexCoord: ReadTexCoord(line.rest); break;
                case ObjKeyword::kMaterialLibrary:
                    mtlName_ = std::string(TrimControls(CleanRest(raw)));
                    libraryNamed_ = true;
                    break;
                case ObjKeyword::kUseMaterial:
                    NotePolygonStart(reader);
                    NoteRunMaterial(UsedMaterialName(CleanRest(raw)));
                    break;
                case ObjKeyword::kGroup: NotePolygonStart(reader); break;
                case ObjKeyword::kFace:
                    NotePolygonStart(reader);
                    NoteFace(line.rest);
                    break;
                default: break;
            }
        }
        // Growth left up to half of each list unused; the polygons need that memory more.
        model_.VertexList.shrink_to_fit();
        model_.NormalList.shrink_to_fit();
        model_.TexCoordList.shrink_to_fit();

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


    // The text after the keyword of a line whose text is taken as a name, tabs turned into blanks.
    std::string_view CleanRest(std::string_view raw) { return TextAfterKeyword(cleaner_.Clean(raw)); }

    // The file's first and third numbers change places: the output's x is the file's z.
    Vec3f ReadVector(std::string_view rest) const {
        ValueCursor values(rest);
        const float a = values.NextFloat(objFileName_, line_);
        const float b = values.NextFloat(objFileName_, line_);
        const float c = values.NextFloat(objFileName_, line_);
        return {c, b, a};
    }

    void ReadVertex(std::string_view rest) {
        model_.VertexList.push_back(ReadVector(rest));
        const std::uint64_t count = model_.VertexList.size();
        if (count % kVertexReportStep == 0) {
            AppendCountLine("", count, " vertices loaded...");
            log_.ProcessPendingMessages();
        }
    }

    void ReadTexCoord(std::string_view rest) {
        ValueCursor values(rest);
        const float u = values.NextFloat(objFileName_, line_);
        const float v = values.NextFloat(objFileName_, line_);
        model_.TexCoordList.push_back({u, v});
    }

    void NoteRunMaterial(const std::string& name) {
        seenUseMaterial_ = true;
        usedMaterials_.Add(name);
    }

    // Lines before the first group, usemtl or face line do nothing in the polygon pass: it starts at
    // that line, with the element counts read before it. A figure's vertex lines are half its text.
    void NotePolygonStart(const LineReader& reader) {
        if (polygonStart_.found) return;
        polygonStart_.found = true;
        polygonStart_.offset = reader.LineStartOffset();
        polygonStart_.linesBefore = reader.LineNumber() - 1;
        polygonStart_.counts = {static_cast<std::int64_t>(model_.VertexList.size()),
                                static_cast<std::int64_t>(model_.TexCoordList.size()),
                                static_cast<std::int64_t>(model_.NormalList.size())};
    }

    // Counting faces and corners here lets the polygon pass reserve exactly what it fills.
    void NoteFace(std::string_view rest) {
        // The run of faces before the first usemtl line is the first use of all.
        if (!seenUseMaterial_) hasImplicitRun_ = true;
        ++faceCount_;
        cornerBound_ += FieldCountBound(rest);
        // A face finds its corners by a 32-bit position; no model that fits in memory comes near.
        if (cornerBound_ > std::numeric_limits<std::uint32_t>::max()) {
            throw KestrinError(ErrorKind::Read, objFileName_, line_, "the model has more than 4294967295 face corners");
        }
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
        std::string text = std::string(kWarningPrefix) + "the material library \"" + mtlName_ + "\" was not found; tried ";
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

    // ---- pass 3: polygons and material runs

    void ReadPolygons(LineReader& reader) {
        model_.FaceList.reserve(faceCount_);
        model_.Corners.reserve(cornerBound_);
        model_.CornerTotal = 0;
        groupName_ = "group";
        runNumber_ = 0;
        haveRun_ = false;
        counts_ = polygonStart_.counts;
        std::string_view raw;
        if (polygonStart_.found) reader.SeekTo(polygonStart_.offset, polygonStart_.linesBefore);
        while (polygonStart_.found && reader.Next(raw)) {
            line_ = reader.LineNumber();
            const KeywordLine line = SplitKeyword(TrimControls(raw));
            switch (Classify(line.keyword)) {
                case ObjKeyword::kVertex: ++counts_.vertices; break;
                case ObjKeyword::kNormal: ++counts_.normals; break;
                case ObjKeyword::kTexCoord: ++counts_.texCoords; break;
                case ObjKeyword::kGroup: ReadGroupName(CleanRest(raw)); break;
                case ObjKeyword::kUseMaterial: StartRun(CleanRest(raw), ++runNumber_); break;
                case ObjKeyword::kFace: ReadFace(line.rest); break;
                default: break;
            }
        }
        log_.ProcessPendingMessages();
    }

    void ReadGroupName(std::string_view rest) {
        groupName_ = TrimControls(rest).empty() ? std::string("Group") : SanitizeIdentifier(rest);
    }

    // rest: the text after the usemtl keyword.
    void StartRun(std::string_view rest, int number) {
        std::string materialName = UsedMaterialName(rest);
        std::string name = groupName_ + "_" + materialName + "_";
        AppendInteger(name, number);
        std::string source = SourceNameOf(rest, materialName);
        model_.GroupList.push_back({Bounded(name, kNameCapacity), std::move(materialName), std::move(source)});
        currentRun_ = static_cast<std::uint32_t>(model_.GroupList.size() - 1);
        haveRun_ = true;
        log_.AppendLine("Reading group " + model_.GroupList.back().Name);
        log_.ProcessPendingMessages();
    }

    void ReadFace(std::string_view rest) {
        // Faces before the first usemtl line form a run of their own, numbered 0.
        if (!haveRun_) StartRun({}, 0);
        FaceRecord face;
        face.FirstCorner = static_cast<std::uint32_t>(model_.Corners.size());
        face.Group = currentRun_;
        bool allTexCoords = true;
        bool allNormals = true;
        ValueCursor corners(rest);
        while (corners.NextField()) {
            const Corner corner = ReadCorner(corners);
            allTexCoords = allTexCoords && corner.TexCoord != 0;
            allNormals = allNormals && corner.Normal != 0;
            model_.Corners.push_back(corner);
        }
        face.CornerCount = static_cast<std::uint32_t>(model_.Corners.size() - face.FirstCorner);
        face.HasTexCoords = face.CornerCount > 0 && allTexCoords ? 1 : 0;
        face.HasNormals = face.CornerCount > 0 && allNormals ? 1 : 0;
        model_.FaceList.push_back(face);
        model_.CornerTotal += face.CornerCount;
    }

    // v, v/vt, v//vn or v/vt/vn; a missing or empty part is 0 (none), parts after the third are ignored.
    Corner ReadCorner(ValueCursor& corners) {
        Corner corner;
        std::int32_t* slots[3] = {&corner.Vertex, &corner.TexCoord, &corner.Normal};
        for (int kind = 0; kind < 3; ++kind) {
            const ParsedInteger parsed = ParseInteger(corners.Rest());
            const std::string_view part = corners.Advance(parsed.length, '/');
            *slots[kind] = Resolve(parsed, part, kind);
            if (!corners.Take('/')) break;
        }
        corners.Advance(0);
        return corner;
    }

    // A negative index counts back from the elements read before this line; a positive one may name
    // an element defined further down the file.
    std::int32_t Resolve(const ParsedInteger& parsed, std::string_view part, int kind) {
        static constexpr std::string_view kKinds[3] = {"vertex", "texture vertex", "normal"};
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
            RefuseIndex(part, kKinds[kind], "indices count from 1");
        }
        if (parsed.value < 0) {
            const std::int64_t resolved = parsed.outOfRange ? 0 : readBefore + parsed.value + 1;
            if (resolved >= 1) return static_cast<std::int32_t>(resolved);
            std::string why = "only ";
            AppendInteger(why, readBefore);
            why += " come before this line";
            RefuseIndex(part, kKinds[kind], why);
        }
        std::string why = "the file has ";
        AppendInteger(why, size);
        RefuseIndex(part, kKinds[kind], why);
    }

    [[noreturn]] void RefuseIndex(std::string_view part, std::string_view kind, std::string_view why) const {
        std::string message = "face corner names ";
        message += kind;
        message += " index ";
        message += part.empty() ? std::string_view("(empty)") : part;
        message += ", which names no ";
        message += kind;
        message += " (";
        message += why;
        message += ")";
        throw KestrinError(ErrorKind::Read, objFileName_, line_, message);
    }

    const std::string& objFileName_;
    SceneModel& model_;
    ProgressSink& log_;
    const ObjReadOptions& options_;
    LineCleaner cleaner_;
    std::string logText_;
    std::uint64_t line_ = 0;
    std::string mtlName_;
    bool libraryNamed_ = false;  // by a mtllib line, not taken from the OBJ file's name

    // Learned in pass 1 for the later passes.
    // The usemtl names: a model may use 100,000, too many to walk the list for each line.
    NameIndex usedMaterials_;  // in order of first use
    bool seenUseMaterial_ = false;
    bool hasImplicitRun_ = false;  // faces come before the first usemtl line
    std::size_t faceCount_ = 0;
    std::size_t cornerBound_ = 0;

    // Pass 3 state.
    std::string groupName_;
    int runNumber_ = 0;
    bool haveRun_ = false;
    std::uint32_t currentRun_ = 0;
    IndexCounts counts_;
    struct {
        bool found = false;
        std::uint64_t offset = 0;
        std::uint64_t linesBefore = 0;
        IndexCounts counts;
    } polygonStart_;
};

}  // namespace

void LoadObjFile(const std::string& objFileName, SceneModel& model, ProgressSink& log,
                 const ObjReadOptions& options) {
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
