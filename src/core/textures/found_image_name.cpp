#include "core/textures/found_image_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/povray/povray_text.h"
#include "core/textures/image_convert.h"
#include "core/textures/image_header.h"

namespace kestrin {

namespace fs = std::filesystem;

namespace {

// An image that cannot be opened is left for POV-Ray (and the copy) to tell.
ImageHeader HeaderOf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    // The first bytes tell every format but TIFF, whose directory may lie further on: a model of
    // many images reads 64 bytes of each.
    constexpr std::size_t kFirstBytes = 64;
    std::string head(kFirstBytes, '\0');
    struct stat status {};
    ssize_t count =
        ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? ::pread(fd, head.data(), head.size(), 0) : ssize_t{-1};
    if (count == static_cast<ssize_t>(kFirstBytes) && (head.starts_with("II") || head.starts_with("MM"))) {
        head.resize(kImageHeaderBytes);
        count = ::pread(fd, head.data(), head.size(), 0);
    }
    ::close(fd);
    if (count <= 0) return {};
    head.resize(static_cast<std::size_t>(count));
    return ReadImageHeader(head, static_cast<std::uint64_t>(status.st_size));
}

// The name without the extension when POV-Ray adds that extension itself for the type (it tries
// the bare name last, so any other name is written whole).
std::string BaseForType(const std::string& name, std::string_view typeKeyword) {
    const std::size_t point = name.rfind('.');
    const std::size_t slash = name.rfind('/');
    if (point == std::string::npos || (slash != std::string::npos && point < slash)) return name;
    const std::string stem = name.substr(0, point);
    const std::vector<std::string> candidates = PovrayImageCandidates(stem, typeKeyword);
    return std::find(candidates.begin(), candidates.end(), name) != candidates.end() ? stem : name;
}

bool IsRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

PovrayImageName ConvertedName(TextureCheckImage& image, const fs::path& outputFolder) {
    const fs::path found(image.foundPath);
    std::string extension = found.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    image.mapBaseName = ConvertedImageBaseName(found.stem().string(), extension);
    // The PNG is ours to name: one POV-Ray 3.7 can open.
    for (char& c : image.mapBaseName) {
        if (c == '\0' || static_cast<unsigned char>(c) > 127) c = '_';
    }
    image.mapType = "png";
    const std::string fileName = image.mapBaseName + ".png";
    const fs::path path = outputFolder / fileName;
    // A PNG from an earlier run is there, but the copy compares it: it is present only once placed.
    return {fileName, path.string(), false};
}

// By the path from the scene's folder, which POV-Ray run by hand opens too; where there is none
// it can open, by the file name, with the folder given as +L.
PovrayImageName PathName(TextureCheckImage& image, std::string_view typeKeyword, const fs::path& outputFolder) {
    const std::string relative = IncludeFileName((outputFolder / "scene.pov").string(), image.foundPath);
    image.mapType = std::string(typeKeyword);
    const bool usable = !relative.empty() && relative.front() != '/' && PovrayCanOpenName(relative) &&
                        relative.find_first_of("\\:") == std::string::npos;
    if (usable) {
        image.mapBaseName = BaseForType(relative, typeKeyword);
        // It is the file found: the log names it as found, and no output may replace it.
        return {relative, image.foundPath, true};
    }
    const fs::path found(image.foundPath);
    const std::string fileName = found.filename().string();
    image.mapBaseName = BaseForType(fileName, typeKeyword);
    const fs::path path = outputFolder / fileName;
    PovrayImageName name{fileName, path.string(), IsRegularFile(path)};
    std::error_code error;
    const fs::path folder = fs::absolute(found, error).lexically_normal().parent_path();
    if (!error) name.libraryFolder = folder.string();
    return name;
}

}  // namespace

PovrayImageName NameOfFoundImage(TextureCheckImage& image, std::string_view typeKeyword,
                                 const std::string& outputFolder, bool copyTextures) {
    JudgeFoundImage(image);
    const fs::path folder = outputFolder.empty() ? fs::path(".") : fs::path(outputFolder);
    if (!image.unreadable.empty()) return ConvertedName(image, folder);
    if (copyTextures) return {};
    return PathName(image, typeKeyword, folder);
}

bool JudgeFoundImage(TextureCheckImage& image) {
    if (!image.judged) {
        image.judged = true;
        const ImageHeader header = HeaderOf(image.foundPath);
        image.unreadable = header.problem;
        image.convertible = header.convertible;
    }
    return !image.unreadable.empty();
}

std::string UnreadableImageText(const TextureCheckImage& image, const PovrayImageName& name) {
    std::string text = "image " + image.foundPath + " cannot be read by POV-Ray 3.7 (" + image.unreadable + "): ";
    if (image.convertible) {
        return text +
               "--render and Preview convert it to a PNG for their run; --copy-textures (Copy the textures "
               "in the window) writes that PNG beside the scene as " +
               name.path + ", and POV-Ray run by hand renders the material without this map until then";
    }
    return text + "the material renders without this map; save the image as an 8-bit PNG at " + name.path;
}

std::vector<PendingConversion> PendingConversions(const TextureCheckResult& result) {
    std::vector<PendingConversion> pending;
    for (const TextureCheckImage& image : result.images) {
        if (image.unreadable.empty() || !image.convertible || !image.used) continue;
        const bool placed = std::any_of(image.povrayNames.begin(), image.povrayNames.end(),
                                        [](const PovrayImageName& name) { return name.present; });
        if (!placed) pending.push_back({image.foundPath, image.mapBaseName + ".png"});
    }
    return pending;
}

std::vector<std::string> ConvertForRender(const std::vector<PendingConversion>& conversions,
                                          const std::string& folder) {
    std::vector<std::string> lines;
    for (const PendingConversion& conversion : conversions) {
        const std::string target = (fs::path(folder) / conversion.fileName).string();
        try {
            WriteConvertedImage(ConvertImageToPng(conversion.source), target, false);
            lines.push_back("Converted " + conversion.source + " to " + conversion.fileName +
                            " for this render (--copy-textures keeps it beside the scene)");
        } catch (const std::exception& error) {
            lines.push_back(std::string("Not converted: ") + error.what() + "; the material renders in its colour");
        }
    }
    return lines;
}

}  // namespace kestrin
