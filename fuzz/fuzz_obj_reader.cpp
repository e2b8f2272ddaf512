// The OBJ reader with its MTL library. Input: OBJ text, the separator line, MTL text. The MTL file
// carries the OBJ file's base name, so it is read even without an mtllib line. Every model that
// loads is checked for what the export relies on, and the file read again in small parts on three
// threads must give the same model, log and error.
#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <string>

#include "core/import/obj_reader.h"
#include "core/text/kestrin_error.h"
#include "fuzz_files.h"
#include "loaded_model_check.h"

namespace {

bool SameModel(const kestrin::SceneModel& a, const kestrin::SceneModel& b) {
    if (a.FaceList.size() != b.FaceList.size()) return false;
    for (std::size_t i = 0; i < a.FaceList.size(); ++i) {
        const kestrin::FaceRecord& x = a.FaceList[i];
        const kestrin::FaceRecord& y = b.FaceList[i];
        if (x.FirstCorner != y.FirstCorner || x.CornerCount != y.CornerCount || x.Group != y.Group ||
            x.HasTexCoords != y.HasTexCoords || x.HasNormals != y.HasNormals) {
            return false;
        }
    }
    return a.VertexList == b.VertexList && a.NormalList == b.NormalList && a.TexCoordList == b.TexCoordList &&
           a.MaterialList == b.MaterialList && a.GroupList == b.GroupList && a.Corners == b.Corners &&
           a.CornerTotal == b.CornerTotal && a.MaterialLibraryFile == b.MaterialLibraryFile;
}

// The load's model, log and error text.
struct Reading {
    kestrin::SceneModel model;
    kestrin::MemoryLog log;
    std::string error;
};

void Read(const std::string& path, const kestrin::ObjReadOptions& options, Reading& reading) {
    try {
        kestrin::LoadObjFile(path, reading.model, reading.log, options);
    } catch (const kestrin::KestrinError& error) {
        reading.error = error.what();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = kestrin::fuzz::AsText(data, size);
    const std::size_t cut = input.find(kestrin::fuzz::kMtlSeparator);
    const std::string_view obj = input.substr(0, cut);
    const std::string_view mtl =
        cut == std::string_view::npos ? std::string_view{} : input.substr(cut + kestrin::fuzz::kMtlSeparator.size());
    const std::string objPath = kestrin::fuzz::WriteScratchFile("model.obj", obj);
    // Without a separator there is no library, and the reader takes the materials from the OBJ file.
    const std::string mtlPath = kestrin::fuzz::WriteScratchFile("model.mtl", mtl);
    if (cut == std::string_view::npos) ::unlink(mtlPath.c_str());

    kestrin::ObjReadOptions options;
    options.chunkSize = kestrin::fuzz::SmallChunkSize(input);
    options.text.unpackLimit = std::uint64_t{1} << 24;  // a compressed input stays quick
    // Parts of 1 to 32 bytes for small inputs, about a hundred parts for large ones.
    kestrin::ObjReadOptions parts = options;
    parts.threads = 3;
    parts.threadsFromBytes = 0;
    parts.partSize = (input.size() > 1 ? static_cast<unsigned char>(input[1]) % 32 + 1 : 1) * (1 + obj.size() / 3200);
    {
        Reading whole;
        kestrin::ObjReadOptions oneThread = options;
        oneThread.threads = 1;
        oneThread.partSize = std::numeric_limits<std::uint64_t>::max();
        Read(objPath, oneThread, whole);
        Reading split;
        Read(objPath, parts, split);
        if (split.error != whole.error || !SameModel(split.model, whole.model) ||
            split.log.Lines() != whole.log.Lines() || split.log.Warnings() != whole.log.Warnings() ||
            split.log.PendingMessageCalls() != whole.log.PendingMessageCalls()) {
            std::abort();
        }
    }

    kestrin::SceneModel model;
    if (kestrin::fuzz::LoadsOrRefusesCleanly(objPath, options, model)) kestrin::fuzz::CheckLoadedModel(model);
    return 0;
}
