/*
 * Turns an image file into a PNG in two separate steps. ConvertImageToPng reads the whole file,
 * decodes it with stb_image and encodes it again in memory, while WriteConvertedImage puts the
 * result on disk. The source's permission bits travel with the bytes from the first step to the
 * second. Failures are thrown as KestrinError, so a caller handling several images has to catch
 * them for each one.
 */
#include "core/textures/image_convert.h"

#include <fcntl.h>
#include <stb_image.h>
#include <stb_image_write.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"
#include "core/text/output_file.h"

namespace kestrin {

namespace {

struct SourceImage {
    std::string bytes;
    mode_t mode = 0600;
};

[[noreturn]] void ThrowRead(const std::string& path, const std::string& why) {
    throw KestrinError(ErrorKind::Read, path, 0, why);
}

SourceImage ReadSource(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ThrowRead(path, "Cannot open file: " + SystemReason(errno));
    // Closes the descriptor on every way out from here, including the throws below.
    const std::unique_ptr<int, void (*)(int*)> closer(new int(fd), [](int* held) {
        ::close(*held);
        delete held;
    });
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) ThrowRead(path, "Not a regular file");
    // Checked before the buffer is sized, so an oversized file is refused without allocating
    // memory for it.
    if (static_cast<std::uint64_t>(status.st_size) > kMostConvertedBytes) {
        ThrowRead(path, "the image is larger than " + IntegerText(kMostConvertedBytes >> 20) + " MB");
    }
    SourceImage source;
    source.mode = status.st_mode;
    source.bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < source.bytes.size()) {
        const ssize_t count = ::read(fd, source.bytes.data() + done, source.bytes.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) ThrowRead(path, "Cannot read file: " + SystemReason(errno));
        // The file may have become shorter since fstat; the loop then ends early and the resize
        // below cuts off the unread rest. Bytes added meanwhile are not read.
        if (count == 0) break;
        done += static_cast<std::size_t>(count);
    }
    source.bytes.resize(done);
    return source;
}

struct Decoded {
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels{nullptr, stbi_image_free};
    int width = 0;
    int height = 0;
    int channels = 0;
};

Decoded Decode(const std::string& path, const std::string& bytes) {
    // stb_image takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) ThrowRead(path, "the image is too large to convert");
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    Decoded image;
    // The size is asked first, so a hostile header costs no allocation.
    if (stbi_info_from_memory(data, size, &image.width, &image.height, &image.channels) == 0) {
        ThrowRead(path, std::string("cannot decode the image: ") + stbi_failure_reason());
    }
    // Multiplied in 64 bits, since 65536 x 65536 would already overflow an int. A negative side
    // becomes a huge number here, but the sign tests that follow refuse it.
    const auto pixels = static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height);
    if (image.width <= 0 || image.height <= 0 || pixels > kMostConvertedPixels) {
        ThrowRead(path, "the image is larger than " + IntegerText(8192) + " x " + IntegerText(8192) +
                            " pixels; not converted");
    }
    // The final 0 keeps the image's own number of channels, so image.channels describes the buffer
    // and the encoder can use it.
    image.pixels.reset(stbi_load_from_memory(data, size, &image.width, &image.height, &image.channels, 0));
    if (!image.pixels) ThrowRead(path, std::string("cannot decode the image: ") + stbi_failure_reason());
    return image;
}

// The PNG writer hands over its output through this callback; context is the string that collects
// it, so pieces must be appended and not assigned.
void AppendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

// Keeping the old extension in the name keeps wood.tif and wood.bmp apart, as wood_tif and
// wood_bmp. An empty extension adds nothing.
std::string ConvertedImageBaseName(std::string_view baseName, std::string_view extension) {
    std::string name(baseName);
    if (!extension.empty()) {
        name += '_';
        name += extension;
    }
    return name;
}

ConvertedImage ConvertImageToPng(const std::string& source) {
    const SourceImage input = ReadSource(source);
    const Decoded image = Decode(source, input.bytes);
    ConvertedImage converted;
    converted.sourceMode = input.mode;
    // The last argument is the length of a row in bytes: rows lie without gaps, so 100 pixels of 3
    // channels take 300.
    if (stbi_write_png_to_func(AppendBytes, &converted.png, image.width, image.height, image.channels,
                               image.pixels.get(), image.width * image.channels) == 0) {
        ThrowRead(source, "cannot encode the image as PNG");
    }
    return converted;
}

void WriteConvertedImage(const ConvertedImage& image, const std::string& target, bool replace) {
    OutputFile out(target);
    struct stat created {};
    const std::string& temporary = out.TemporaryPath();
    // The masks can only take permissions away: a temporary file of 0644 and a source of 0600 give
    // 0600. This comes before the content is written, so a private image's pixels are not put into
    // a file open to more readers than the source.
    if (!temporary.empty() && ::stat(temporary.c_str(), &created) == 0 &&
        ::chmod(temporary.c_str(), created.st_mode & image.sourceMode & 0666) != 0) {
        throw KestrinError(ErrorKind::Write, target, 0, "Cannot set the file's permissions: " + SystemReason(errno));
    }
    out.Block(image.png);
    if (replace) {
        out.Commit();
    } else {
        out.CommitNoReplace();
    }
}

}  // namespace kestrin
