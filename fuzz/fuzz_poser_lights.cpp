// The Poser light reader and its hand-over to the light table.
#include <cstdlib>

#include "core/import/foreign_file.h"
#include "core/import/poser_light_reader.h"
#include "core/text/gzip_unpack.h"
#include "core/text/kestrin_error.h"
#include "fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = kestrin::fuzz::AsText(data, size);
    const std::string path = kestrin::fuzz::WriteScratchFile("scene.pz3", input);
    kestrin::PoserLights scene;
    try {
        scene = kestrin::ReadPoserLights(path, kestrin::fuzz::SmallChunkSize(input));
    } catch (const kestrin::KestrinError& error) {
        // Only the verdict on the whole file, that it is no scene, names no line.
        const bool noScene = !kestrin::DescribeForeignContent(input.substr(0, kestrin::kForeignHeadSize),
                                                              kestrin::ExpectedText::kPoserScene)
                                  .empty();
        // A compressed scene is judged by its unpacked text, which may hold a bad line.
        const bool compressed = kestrin::StartsWithGzipMagic(input);
        if (error.File() != path || (!compressed && (error.Line() == 0) != noScene)) std::abort();
        return 0;
    }
    const std::vector<kestrin::LightRecord>& lights = scene.lights;
    if (lights.size() > static_cast<std::size_t>(kestrin::kLightCapacity)) std::abort();
    // Lights left out only once the table is full.
    if (scene.lightsOnLeftOut > 0 && lights.size() != static_cast<std::size_t>(kestrin::kLightCapacity)) std::abort();
    kestrin::LightTable table;
    const int count = kestrin::ApplyPoserLights(table, scene);
    if (count < 0 || count > kestrin::kLightCapacity || count != table.LightCount()) std::abort();
    if (table.LightsLeftOut() != scene.lightsOnLeftOut) std::abort();
    return 0;
}
