// The OBJ reader on a file that another program changes between its passes. Input: OBJ text, the
// change line, then the change: byte 0 picks the reading (one thread or in parts), the pass and the
// kind (append, cut, overwrite, overwrite keeping the time), bytes 1 to 4 the offset, the rest the
// bytes written. Without a change line the file grows by its own first half, as an export still
// being written does. Whatever the change, nothing is written outside the lists (the sanitizers
// watch), a load that succeeds gives a model the export can rely on, a failure names the file and
// leaves no model, and a file whose size changed is always refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <string>

#include "core/import/obj_reader.h"
#include "fuzz_files.h"
#include "loaded_model_check.h"

namespace {

constexpr std::string_view kChangeSeparator = "\n=====CHANGE=====\n";

enum class Kind { kAppend, kCut, kOverwrite, kOverwriteKeepingTime };

struct Change {
    bool inParts = false;
    int pass = 3;
    Kind kind = Kind::kAppend;
    std::uint32_t offset = 0;
    std::string_view bytes;
};

Change ParseChange(std::string_view obj, std::string_view control, bool separated) {
    Change change;
    if (!separated) {
        change.inParts = !obj.empty() && (static_cast<unsigned char>(obj[0]) & 1) != 0;
        change.bytes = obj.substr(0, obj.size() / 2);
        return change;
    }
    const auto byte = [&](std::size_t i) { return i < control.size() ? static_cast<unsigned char>(control[i]) : 0u; };
    change.inParts = (byte(0) & 1) != 0;
    change.pass = (byte(0) & 2) != 0 ? 2 : 3;
    change.kind = static_cast<Kind>((byte(0) >> 2) & 3);
    change.offset = byte(1) | (byte(2) << 8) | (byte(3) << 16) | (byte(4) << 24);
    change.bytes = control.size() > 5 ? control.substr(5) : std::string_view{};
    return change;
}

void WriteAt(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t count = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (count <= 0) std::abort();
        bytes.remove_prefix(static_cast<std::size_t>(count));
        offset += count;
    }
}

// Applies the change to the file; true when its size is no longer what the first pass read.
bool Apply(const std::string& path, const Change& change) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    struct stat before {};
    if (::fstat(fd, &before) != 0) std::abort();
    const auto size = static_cast<std::uint64_t>(before.st_size);
    const auto offset = static_cast<off_t>(change.offset % (size + 1));
    switch (change.kind) {
        case Kind::kAppend: WriteAt(fd, change.bytes, static_cast<off_t>(size)); break;
        case Kind::kCut:
            if (::ftruncate(fd, offset) != 0) std::abort();
            break;
        case Kind::kOverwrite: WriteAt(fd, change.bytes, offset); break;
        case Kind::kOverwriteKeepingTime: {
            // Inside the file only, and its time set back: only what the later passes count tells.
            const std::string_view inside = change.bytes.substr(0, size - static_cast<std::uint64_t>(offset));
            WriteAt(fd, inside, offset);
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            if (::futimens(fd, times) != 0) std::abort();
            break;
        }
    }
    struct stat after {};
    if (::fstat(fd, &after) != 0) std::abort();
    ::close(fd);
    return after.st_size != before.st_size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = kestrin::fuzz::AsText(data, size);
    const std::size_t cut = input.find(kChangeSeparator);
    const bool separated = cut != std::string_view::npos;
    const std::string_view obj = input.substr(0, cut);
    const Change change =
        ParseChange(obj, separated ? input.substr(cut + kChangeSeparator.size()) : std::string_view{}, separated);
    const std::string path = kestrin::fuzz::WriteScratchFile("changing.obj", obj);

    kestrin::ObjReadOptions options;
    options.chunkSize = kestrin::fuzz::SmallChunkSize(input);
    options.text.unpackLimit = std::uint64_t{1} << 24;
    if (change.inParts) {
        options.threads = 3;
        options.threadsFromBytes = 0;
        options.partSize = (obj.size() > 1 ? static_cast<unsigned char>(obj[1]) % 32 + 1 : 1) * (1 + obj.size() / 3200);
    } else {
        options.threads = 1;
        options.partSize = std::numeric_limits<std::uint64_t>::max();
    }
    bool resized = false;
    bool applied = false;
    options.betweenPasses = [&](int pass) {
        // One part alone has no pass 2: the change then comes before the polygons.
        if (applied || (pass != change.pass && pass != 3)) return;
        applied = true;
        resized = Apply(path, change);
    };
    kestrin::SceneModel model;
    if (!kestrin::fuzz::LoadsOrRefusesCleanly(path, options, model)) return 0;
    if (resized) std::abort();
    kestrin::fuzz::CheckLoadedModel(model);
    return 0;
}
