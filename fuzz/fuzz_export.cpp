// The whole way from a model to the four files. Input: OBJ text, the separator line, MTL text; two
// bytes of it choose the export options and the model's file name. Each run loads the model in a
// fresh folder beside images its names may reach (also through ".."), exports it, and checks what
// POV-Ray would read: every string closed, braces balanced, no directive the writers never write,
// and nothing written but in the output folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "core/export/export_driver.h"
#include "core/import/obj_reader.h"
#include "core/text/fields.h"
#include "core/text/kestrin_error.h"
#include "fuzz_files.h"

namespace {

namespace fs = std::filesystem;

// Model names that stress the #include lines, as files of this system may be called.
constexpr std::string_view kModelNames[] = {"model", "q\"uote", "back\\slash", "a b#{};x", "end\\"};

// A byte outside the text, so the choice does not depend on where the separator falls.
struct Choice {
    unsigned options = 0;
    std::string_view modelName;
};

Choice ChoiceOf(std::string_view input) {
    Choice choice;
    if (input.size() >= 2) choice.options = static_cast<unsigned char>(input[input.size() - 1]);
    const unsigned name = input.size() >= 2 ? static_cast<unsigned char>(input[input.size() - 2]) : 0;
    choice.modelName = kModelNames[name % std::size(kModelNames)];
    return choice;
}

kestrin::ExportSettings SettingsOf(unsigned options) {
    kestrin::ExportSettings settings;
    settings.Mesh2 = (options & 1) != 0;
    settings.SmoothTriangles = (options & 2) == 0;
    settings.ComputeNormals = (options & 4) != 0;
    settings.AxisIcon = (options & 8) != 0;
    settings.Ground = settings.Sky = (options & 16) != 0;
    settings.CopyTextures = (options & 32) != 0;
    settings.Pov37Header = (options & 64) != 0;
    settings.MegaPovHeader = !settings.Pov37Header && (options & 128) != 0;
    // The default form: each map under file_exists, as the command line writes it by default.
    settings.GuardedImageMaps = settings.Pov37Header;
    settings.FullMaterials = settings.Pov37Header;
    settings.UdoBoundingBoxOnly = (options & 3) == 3;
    return settings;
}

// One run's folder, gone with the run.
class RunFolder {
public:
    RunFolder() : path_(kestrin::fuzz::ScratchFolder() + "/run") {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
        for (const char* folder : {"in/maps", "in/elsewhere", "out", "elsewhere"})
            fs::create_directories(path_ / folder);
    }
    ~RunFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

void WriteBytes(const fs::path& path, std::string_view bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
    if (std::fclose(file) != 0) std::abort();
}

std::set<std::string> Listing(const fs::path& root) {
    std::set<std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        entries.insert(fs::relative(entry.path(), root).string());
    }
    return entries;
}

// 2x2 pixels each.
constexpr char kBmpVersion5[] =
    "\x42\x4d\x9a\x00\x00\x00\x00\x00\x00\x00\x8a\x00\x00\x00\x7c\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00\x01\x00"
    "\x18\x00\x00\x00\x00\x00\x10\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff"
    "\x00\x00\xff\x00\x00\x00\x00\xff\x00\x00\xff\x00\x00\x00";
constexpr char kPsd[] =
    "\x38\x42\x50\x53\x00\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x02\x00\x00\x00\x02\x00\x08\x00\x03\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff\x00\x00\x00\x00";

bool IsIdentifierChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// What POV-Ray 3.7's scanner sees, measured: a string ends at a '"' no '\' pairs with and holds at
// most 255 characters; a // comment ends at LF or CR. The writers write no block comment.
void CheckPovrayText(std::string_view text) {
    static const std::set<std::string_view> kDirectives{"declare", "include", "version", "if",
                                                        "else",    "end",     "warning"};
    long depth = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\0') std::abort();
        if (c == '"') {
            const std::size_t start = ++i;
            while (i < text.size() && text[i] != '"') {
                if (static_cast<unsigned char>(text[i]) > 127 || text[i] == '\0') std::abort();
                i += text[i] == '\\' ? 2 : 1;
            }
            if (i >= text.size()) std::abort();  // never closed
            if (i - start > 255) std::abort();
            ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            std::abort();
        } else if (c == '#') {
            std::size_t end = ++i;
            while (end < text.size() && IsIdentifierChar(text[end])) ++end;
            if (kDirectives.count(text.substr(i, end - i)) == 0) std::abort();
            i = end;
        } else {
            if (c == '{') ++depth;
            if (c == '}' && --depth < 0) std::abort();
            ++i;
        }
    }
    if (depth != 0) std::abort();
}

std::string ReadAll(const fs::path& path) {
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) std::abort();
    char buffer[65536];
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, count);
    std::fclose(file);
    return text;
}

bool SameModel(const kestrin::SceneModel& a, const kestrin::SceneModel& b) {
    if (a.FaceList.size() != b.FaceList.size()) return false;
    for (std::size_t f = 0; f < a.FaceList.size(); ++f) {
        const kestrin::FaceRecord& x = a.FaceList[f];
        const kestrin::FaceRecord& y = b.FaceList[f];
        if (x.FirstCorner != y.FirstCorner || x.CornerCount != y.CornerCount || x.Group != y.Group ||
            x.HasTexCoords != y.HasTexCoords || x.HasNormals != y.HasNormals) {
            return false;
        }
    }
    return a.VertexList == b.VertexList && a.NormalList == b.NormalList && a.TexCoordList == b.TexCoordList &&
           a.MaterialList == b.MaterialList && a.GroupList == b.GroupList && a.Corners == b.Corners &&
           a.Bounds.MinCorner == b.Bounds.MinCorner && a.Bounds.MaxCorner == b.Bounds.MaxCorner;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = kestrin::fuzz::AsText(data, size);
    const Choice choice = ChoiceOf(input);
    const std::size_t cut = input.find(kestrin::fuzz::kMtlSeparator);
    const std::string_view obj = input.substr(0, cut);
    const std::string_view mtl =
        cut == std::string_view::npos ? std::string_view{} : input.substr(cut + kestrin::fuzz::kMtlSeparator.size());

    const RunFolder run;
    const fs::path in = run.Path() / "in";
    const fs::path out = run.Path() / "out";
    const std::string modelName(choice.modelName);
    WriteBytes(in / (modelName + ".obj"), obj);
    if (cut != std::string_view::npos) WriteBytes(in / (modelName + ".mtl"), mtl);
    // Images the names may reach: beside the model, in a folder of it, and outside both.
    for (const char* image :
         {"in/skin.png", "in/maps/skin.jpg", "in/Skin.PNG", "elsewhere/evil.png", "in/elsewhere/evil.png"}) {
        WriteBytes(run.Path() / image, "image");
    }
    // Pictures POV-Ray cannot decode, which the export converts: a version-5 BMP and a PSD.
    WriteBytes(run.Path() / "in/face.bmp", std::string_view(kBmpVersion5, sizeof kBmpVersion5 - 1));
    WriteBytes(run.Path() / "in/maps/skin.psd", std::string_view(kPsd, sizeof kPsd - 1));
    const std::set<std::string> before = Listing(run.Path());

    kestrin::SceneModel model;
    kestrin::MemoryLog log;
    kestrin::ObjReadOptions readOptions;
    readOptions.chunkSize = kestrin::fuzz::SmallChunkSize(input);
    try {
        kestrin::LoadObjFile((in / (modelName + ".obj")).string(), model, log, readOptions);
    } catch (const kestrin::KestrinError&) {
        return 0;
    }

    kestrin::OutputFileNames names;
    names.obj = (in / (modelName + ".obj")).string();
    names.pov = (out / (modelName + ".pov")).string();
    names.geometryInclude = (out / (modelName + ".inc")).string();
    names.materialInclude = (out / (modelName + "_mat.inc")).string();
    names.udo = (out / (modelName + ".udo")).string();
    // The library reads no bump maps; the Materials page sets them like this.
    for (kestrin::MaterialRecord& material : model.MaterialList) {
        if (material.TextureFile.empty()) continue;
        material.HasBump = 1;
        material.BumpFile = material.TextureFile;
        material.BumpType = kestrin::Bounded(kestrin::ImageTypeKeyword(material.BumpFile), kestrin::kImageTypeCapacity);
    }
    kestrin::LightTable lights;
    if (!model.MaterialList.empty() && lights.AddLight()) {
        // A name from the file where a light's name goes, in a comment.
        lights.Light(1).Name = model.MaterialList.front().Name;
    }
    kestrin::FixedOverwriteAnswer replace(true);
    kestrin::ExportOptions exportOptions;
    exportOptions.overwriteQuestion = &replace;
    const kestrin::SceneModel loaded = model;
    bool written = true;
    try {
        kestrin::WriteOutputFiles(names, model, SettingsOf(choice.options), lights, log, exportOptions);
    } catch (const kestrin::KestrinError&) {
        written = false;
    }
    // The export only reads the model, whatever the settings and whether it wrote.
    if (!SameModel(model, loaded)) std::abort();

    // Nothing new anywhere but files in the output folder, and nothing beside the run folder.
    for (const std::string& entry : Listing(run.Path())) {
        if (before.count(entry) == 0 && entry.rfind("out/", 0) != 0) std::abort();
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(out)) {
        if (entry.is_directory()) std::abort();
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(kestrin::fuzz::ScratchFolder())) {
        if (entry.path().filename() != "run") std::abort();
    }
    if (!written) {
        if (!fs::is_empty(out)) std::abort();  // all or nothing
        return 0;
    }
    for (const std::string& name : {names.pov, names.geometryInclude, names.materialInclude}) {
        CheckPovrayText(ReadAll(name));
    }
    const std::string udo = ReadAll(names.udo);
    if (udo.find('\0') != std::string::npos || udo.size() < 7 || udo.substr(udo.size() - 7) != "[End]\r\n")
        std::abort();
    return 0;
}
