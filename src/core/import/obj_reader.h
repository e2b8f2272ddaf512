#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/model/scene_model.h"
#include "core/text/line_reader.h"
#include "core/text/progress_sink.h"

namespace kestrin {

struct ObjReadOptions {
    std::size_t chunkSize = LineReader::kDefaultChunkSize;
    TextFileOptions text;
    // Threads that read a large file in parts; 0: the hardware's cores. The model, the log and any
    // error are the same for every count.
    unsigned threads = 0;
    // Smaller files are read on the calling thread alone: starting the threads would cost more
    // than they save.
    std::uint64_t threadsFromBytes = std::uint64_t{8} << 20;
    // The file is read in parts of this many bytes, each line in the part where it starts.
    std::uint64_t partSize = std::uint64_t{1} << 20;
    // Called before each pass after the first, with its number: 2 reads the numbers (only when the
    // file is read in parts), 3 the polygons. The tests change the file there.
    std::function<void(int nextPass)> betweenPasses;
};

// Reads an OBJ file and its MTL library into model, reporting into log; either may be
// gzip-compressed (.obz, .obj.gz), detected by its content. A relative MTL name is looked up in the
// OBJ file's folder. Bad input, corrupt compressed data, a file that is no model (compressed, an image, a
// Poser scene, binary), a file that changed while it was read (its size or time, or what a later
// pass finds) and running out of memory throw KestrinError naming the file and line; the model is
// then released (empty lists). A file without vertices and faces loads with a warning.
void LoadObjFile(const std::string& objFileName, SceneModel& model, ProgressSink& log,
                 const ObjReadOptions& options = {});

}  // namespace kestrin
