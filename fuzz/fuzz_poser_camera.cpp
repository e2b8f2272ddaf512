// The Poser camera reader and its hand-over to the Camera page.
#include <cstdlib>

#include "fuzz_files.h"
#include "import/poser_camera_reader.h"
#include "text/kestrin_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = kestrin::fuzz::AsText(data, size);
    const std::string path = kestrin::fuzz::WriteScratchFile("scene.pz3", input);
    kestrin::PoserCamera camera;
    try {
        camera = kestrin::ImportPoserCamera(path, kestrin::fuzz::SmallChunkSize(input));
    } catch (const kestrin::KestrinError& error) {
        // A refused scene must name the scratch file and a line, counted from 1, even when the
        // input is empty.
        if (error.File() != path || error.Line() == 0) std::abort();
        return 0;
    }
    kestrin::CameraSettings settings;
    // The result is not compared with anything; the run shows that whatever the reader accepts can
    // be applied.
    kestrin::ApplyPoserCamera(settings, camera);
    return 0;
}
