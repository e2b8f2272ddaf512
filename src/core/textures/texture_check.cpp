/*
 * Finds the image files that materials name, works out which file POV-Ray will open for each, and
 * reports or copies accordingly. CheckTextures gathers the map names, searches for each distinct
 * one through a SearchPlan and fills a TextureCheckResult with the found path, the names POV-Ray
 * tries and any warnings. The later functions work from that result: some word it or list folders
 * and files, while CopyTextures places images under the names POV-Ray opens, as plain copies or as
 * converted PNGs. Copying reads copyFolders to decide which sources it may open, so the check has
 * to run first.
 */
#include "core/textures/texture_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <system_error>
#include <utility>
#include <unordered_map>
#include <unordered_set>

#include "core/text/ascii.h"
#include "core/text/fields.h"
#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"
#include "core/text/output_file.h"
#include "core/text/same_file.h"
#include "core/textures/folder_probe.h"
#include "core/textures/found_image_name.h"
#include "core/textures/image_content.h"
#include "core/textures/image_convert.h"

namespace kestrin {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCopyBlock = std::size_t{1} << 20;

bool IsFolderSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

bool HasHighBytes(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 127; });
}

// The parts of a stored name between folder separators, a leading Windows drive dropped.
std::vector<std::string_view> NameParts(std::string_view storedName) {
    if (storedName.size() >= 2 && storedName[1] == ':' &&
        ((storedName[0] >= 'A' && storedName[0] <= 'Z') || (storedName[0] >= 'a' && storedName[0] <= 'z'))) {
        storedName.remove_prefix(2);
    }
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Runs one step past the end, so that the last part, which no separator follows, is added too.
    for (std::size_t i = 0; i <= storedName.size(); ++i) {
        if (i == storedName.size() || IsFolderSeparator(storedName[i])) {
            if (i > start) parts.push_back(storedName.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

bool IsRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Asked of the system only when the folder's listing holds the name.
bool IsRegularFile(const fs::path& path, FolderProbe& probe) { return probe.MayExist(path) && IsRegularFile(path); }

bool IsFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// The entry of folder called name, or failing that one whose name differs only in ASCII letter
// case: the names come from Windows, where "Skin.JPG" and "skin.jpg" are one file.
std::optional<fs::path> FindEntry(const fs::path& folder, std::string_view name, FolderProbe& probe) {
    fs::path exact = folder / fs::path(std::string(name));
    std::error_code error;
    if (probe.MayHold(folder, name) && fs::exists(exact, error)) return exact;
    if (auto entry = probe.FindIgnoringCase(folder, name)) return folder / fs::path(*entry);
    return std::nullopt;
}

// Goes down one part at a time because a folder on the way may differ in letter case as well as
// the file: "Maps/Skin.JPG" can end at "maps/skin.jpg". The last part has to be a regular file; a
// folder of that name is no match.
std::optional<fs::path> FindUnder(const fs::path& folder, std::span<const std::string_view> parts, FolderProbe& probe) {
    fs::path current = folder;
    for (std::string_view part : parts) {
        auto next = FindEntry(current, part, probe);
        if (!next) return std::nullopt;
        current = *next;
    }
    return IsRegularFile(current) ? std::optional<fs::path>(current) : std::nullopt;
}

// A folder holding Runtime/textures (any letter case) is searched there only.
std::optional<fs::path> ContentTextures(const fs::path& folder, FolderProbe& probe) {
    const std::optional<fs::path> runtime = FindEntry(folder, "Runtime", probe);
    if (!runtime || !IsFolder(*runtime)) return std::nullopt;
    std::optional<fs::path> textures = FindEntry(*runtime, "textures", probe);
    if (!textures || !IsFolder(*textures)) return std::nullopt;
    return textures;
}

// A bare "model.obj" has an empty parent path, which becomes "." here. Normalising gives "./maps"
// and "maps" one spelling, which AddOnce needs because it compares paths as written.
fs::path Normal(const fs::path& folder) { return (folder.empty() ? fs::path(".") : folder).lexically_normal(); }

void AddOnce(std::vector<fs::path>& list, const fs::path& folder) {
    if (std::find(list.begin(), list.end(), folder) == list.end()) list.push_back(folder);
}

// The libraries are looked up only once an image is not beside the model: most checks of a batch
// never list the folders above it.
class SearchPlan {
public:
    // The request is kept by reference and read again by Trees and CopyFolders, so it must outlive
    // the plan. An OBJ and an MTL file in the same folder give one entry in folders.
    SearchPlan(const TextureCheckRequest& request, FolderIndex& folderIndex) : index(folderIndex), request_(request) {
        outputFolder = Normal(fs::path(request.outputFolder));
        if (!request.objFile.empty()) AddOnce(folders, Normal(fs::path(request.objFile).parent_path()));
        if (!request.materialLibraryFile.empty()) {
            AddOnce(folders, Normal(fs::path(request.materialLibraryFile).parent_path()));
        }
    }

    // Must stay declared before probe: members are initialised in the order of their declaration,
    // and probe is built from index.
    FolderIndex& index;
    FolderProbe probe{index};
    fs::path outputFolder;
    std::vector<fs::path> folders;  // the stored name's tails below each

    // Every file below each, matched by its tail: the texture folders, then the content folders
    // from the OBJ's folder up.
    const std::vector<fs::path>& Trees() {
        // The list is worked out on the first call and then kept, so later images reuse it and the
        // returned reference stays valid as long as the plan.
        if (trees_) return *trees_;
        trees_.emplace();
        for (const std::string& given : request_.textureFolders) {
            if (given.empty()) continue;
            const fs::path folder = Normal(fs::path(given));
            AddOnce(*trees_, ContentTextures(folder, probe).value_or(folder));
        }
        if (!request_.objFile.empty()) {
            std::error_code error;
            // Made absolute first, because a relative path such as "model.obj" has no parents to
            // climb through.
            fs::path folder = fs::absolute(fs::path(request_.objFile), error).lexically_normal().parent_path();
            // For /a/b/model.obj this looks at /a/b, /a and /, then stops at the root. It also
            // ends after 64 levels, and does not start when the path could not be made absolute.
            for (std::size_t up = 0; !error && !folder.empty() && up < 64; ++up) {
                if (std::optional<fs::path> textures = ContentTextures(folder, probe)) AddOnce(*trees_, *textures);
                if (folder == folder.root_path()) break;
                folder = folder.parent_path();
            }
        }
        return *trees_;
    }

    // Where a copy may read from: the OBJ's and the MTL's folders, the folders the user gave and
    // the libraries searched, each with its links resolved.
    std::vector<std::string> CopyFolders() const {
        std::vector<fs::path> trusted = folders;
        AddOnce(trusted, outputFolder);
        for (const std::string& given : request_.textureFolders) {
            if (!given.empty()) AddOnce(trusted, Normal(fs::path(given)));
        }
        // Trees that no search has asked for are left out rather than looked up now. CopyFolders
        // therefore has to run after the last FindImage call; earlier, an image later found in a
        // content folder above the model could be refused by the copy.
        if (trees_) {
            for (const fs::path& tree : *trees_) AddOnce(trusted, tree);
        }
        std::vector<std::string> resolved;
        for (const fs::path& folder : trusted) {
            std::error_code error;
            const fs::path real = fs::canonical(folder, error);
            // A folder that cannot be resolved, such as an output folder not made yet, is dropped.
            // The others are stored resolved because TrustedSource compares them with the image's
            // resolved path.
            if (!error) resolved.push_back(real.string());
        }
        return resolved;
    }

private:
    const TextureCheckRequest& request_;
    std::optional<std::vector<fs::path>> trees_;
};

std::optional<fs::path> FindInFolder(const fs::path& folder, std::span<const std::string_view> parts,
                                     FolderProbe& probe) {
    // The stored path below the folder first, then shorter and shorter tails of it down to the bare file name.
    for (std::size_t first = 0; first < parts.size(); ++first) {
        // For the parts Maps, Skin and a.jpg the tries are Maps/Skin/a.jpg, Skin/a.jpg and a.jpg
        // below folder. The longest tail wins, so a file that keeps more of its stored path is
        // preferred to one that shares only the name.
        if (auto found = FindUnder(folder, parts.subspan(first), probe)) return found;
    }
    return std::nullopt;
}

// The first hit ends the search, so the order of the steps decides which of several files with the
// same name is used: the chosen path, a stored absolute path, the model's folders, the trees, then
// the output folder. An empty string means that all of them failed, or that the name has no parts
// to look for.
std::string FindImage(std::string_view storedName, std::string_view chosenPath, SearchPlan& plan,
                      std::vector<std::string>& notes) {
    FolderProbe& probe = plan.probe;
    if (!chosenPath.empty() && IsRegularFile(fs::path(std::string(chosenPath)), probe)) return std::string(chosenPath);
    if (!storedName.empty() && storedName.front() == '/' && IsRegularFile(fs::path(std::string(storedName)), probe)) {
        return std::string(storedName);
    }
    const std::vector<std::string_view> parts = NameParts(storedName);
    if (parts.empty()) return {};
    for (const fs::path& folder : plan.folders) {
        if (auto found = FindInFolder(folder, parts, probe)) return found->string();
    }
    std::vector<fs::path> cut;
    for (const fs::path& root : plan.Trees()) {
        const std::shared_ptr<const FolderTree> tree = plan.index.TreeOf(root);
        if (!tree) continue;
        // Remembered instead of reported at once: a listing that was cut short matters only if the
        // image turns up nowhere.
        if (tree->Cut()) cut.push_back(root);
        // The tree answers from a listing, so the file system is asked as well before the path is
        // returned.
        if (auto found = tree->Find(parts); found && IsRegularFile(*found)) return found->string();
    }
    // Beside the model is where the outputs go by default: that folder has been searched already.
    const bool searched = std::find(plan.folders.begin(), plan.folders.end(), plan.outputFolder) != plan.folders.end();
    if (!searched) {
        if (auto found = FindInFolder(plan.outputFolder, parts, probe)) return found->string();
    }
    for (const fs::path& root : cut) {
        const std::string note = "Only part of " + root.string() + " was searched for textures (at most " +
                                 IntegerText(static_cast<std::int64_t>(FolderTree::kMostFolders)) + " folders, " +
                                 IntegerText(static_cast<std::int64_t>(FolderTree::kMostDepth)) +
                                 " deep): a missing image may lie beyond; give its folder with --texture-path "
                                 "(Texture folders on the Output Files page)";
        // notes is shared by all the images of a check, so a hundred missing images still give one
        // note for each root.
        if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
    }
    return {};
}

// Takes the first candidate that exists, in the order POV-Ray tries them. When there is none, the
// first candidate is returned with present false, and its path becomes the target of a later copy:
// "skin" of type "jpeg" gives skin.jpg in the output folder.
PovrayImageName NameInOutputFolder(std::string_view baseName, std::string_view typeKeyword,
                                   const fs::path& outputFolder, FolderProbe& probe) {
    const std::vector<std::string> candidates = PovrayImageCandidates(baseName, typeKeyword);
    auto pathOf = [&](const std::string& name) {
        return name.front() == '/' ? fs::path(name) : outputFolder / fs::path(name);
    };
    for (const std::string& candidate : candidates) {
        if (IsRegularFile(pathOf(candidate), probe)) return {candidate, pathOf(candidate).string(), true};
    }
    return {candidates.front(), pathOf(candidates.front()).string(), false};
}

// The folder below which name (relative, as POV-Ray opens it) is the found image or one of the
// other files POV-Ray tries for it; empty when there is none.
std::string LibraryFolderFor(const std::string& foundPath, const std::string& name,
                             const std::vector<std::string>& candidates, FolderProbe& probe) {
    // Climbs once for the file name and once more for each slash in name. For /lib/maps/skin.png
    // and the name "maps/skin.png" it goes from /lib/maps to /lib, the folder from which the name
    // leads back to the image.
    fs::path folder = fs::path(foundPath).parent_path();
    for (char c : name) {
        if (c != '/') continue;
        // Stops when no folder is left to climb out of: the name then has more folder parts than
        // the found path.
        if (!folder.has_relative_path()) return {};
        folder = folder.parent_path();
    }
    std::error_code error;
    folder = fs::absolute(folder, error).lexically_normal();
    if (error) return {};
    // The climb only counted slashes and compared no folder names, so the result holds good only
    // if one of the candidates is really there.
    for (const std::string& candidate : candidates) {
        if (IsRegularFile(folder / fs::path(candidate), probe)) {
            std::string text = folder.string();
            // Normalising can leave a slash at the end. It is removed except from "/" itself,
            // which would become empty.
            if (text.size() > 1 && text.back() == '/') text.pop_back();
            return text;
        }
    }
    return {};
}

// The views point into the material records, which must stay alive and unchanged while the uses
// are read.
struct ImageUse {
    std::string_view storedName;
    std::string_view chosenPath;  // where Browse... took it from
    std::string_view typeKeyword;
    bool used;                // the material include writes the map
    ImageMapProblem problem;  // why a switched-on map is not written
};

// A map that is switched off gets NoName without being judged. It is then not used, and since
// LeftOut does not count NoName, it brings no warning either.
ImageUse UseOf(int on, std::string_view file, std::string_view path, std::string_view type, ImageFolders folders) {
    const ImageMapProblem problem = on != 0 ? PovrayImageMapProblem(file, type, folders) : ImageMapProblem::NoName;
    return {file, path, type, problem == ImageMapProblem::None, problem};
}

// Every name the reminder lists, in its order: texture, bump, mask, then the pattern maps, per material.
std::vector<ImageUse> ImageUses(std::span<const MaterialRecord> materials, ImageFolders folders, bool masks) {
    std::vector<ImageUse> uses;
    for (const MaterialRecord& material : materials) {
        if (!material.TextureFile.empty()) {
            uses.push_back(
                UseOf(material.HasTexture, material.TextureFile, material.TexturePath, material.TextureType, folders));
        }
        if (!material.BumpFile.empty()) {
            uses.push_back(UseOf(material.HasBump, material.BumpFile, material.BumpPath, material.BumpType, folders));
        }
        if (!material.MaskFile.empty()) {
            uses.push_back(
                UseOf(masks ? material.HasMask : 0, material.MaskFile, material.MaskPath, material.MaskType, folders));
        }
        for (const PatternMap* map : PatternMapsOf(material)) {
            // With masks false, mask and pattern maps stay in the list but count as off, so they
            // are still searched for and reported as not used. A pattern map is passed without a
            // chosen path.
            if (!map->File.empty()) uses.push_back(UseOf(masks ? map->On : 0, map->File, {}, map->Type, folders));
        }
    }
    return uses;
}

void AddTypeWarning(TextureCheckImage& image) {
    if (image.typeKeyword.empty()) {
        image.warnings.push_back("No image type for " + image.storedName +
                                 ": POV-Ray will guess it from its output type");
    }
}

const char* kHighBytesNote = "POV-Ray 3.7 cannot open a file name with characters above code 127: ";
const char* kLeftOut = "; the material is written without this map";

// Expects a problem that LeftOut accepts. Once UnreadableType has returned, the name itself is at
// fault: either it holds a NUL or, failing that, the message about characters above 127 applies.
std::string LeftOutWarning(const ImageUse& use, ImageFolders folders) {
    const std::string stored(use.storedName);
    const std::string type(use.typeKeyword);
    if (use.problem == ImageMapProblem::UnreadableType) {
        if (type == "iff" || type == "sys") return "POV-Ray 3.7 cannot read " + type + " images: " + stored + kLeftOut;
        return "POV-Ray 3.7 has no reader for " + type + " images: " + stored + kLeftOut;
    }
    const std::string_view baseName = PovrayImageBaseName(use.storedName, folders);
    if (baseName.find('\0') != std::string_view::npos) {
        return "POV-Ray 3.7 cannot open a file name with a NUL character: " + stored + kLeftOut;
    }
    return kHighBytesNote + std::string(baseName) + kLeftOut;
}

bool LeftOut(ImageMapProblem problem) {
    return problem == ImageMapProblem::UnreadableType || problem == ImageMapProblem::UnopenableName;
}

// ---- copying

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The source is left with -1, which its destructor passes over, so the descriptor is closed
    // once.
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

int OpenForReading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw KestrinError(ErrorKind::Read, path, 0, "Cannot open file: " + SystemReason(errno));
    return fd;
}

// Up to size bytes; fewer only at the end of the file.
std::size_t ReadBlock(int fd, char* buffer, std::size_t size, const std::string& path) {
    std::size_t done = 0;
    // read may deliver less than was asked for before the end of the file, and a signal may
    // interrupt it. The loop goes on in both cases, because SameBytes and CopyFile take a short
    // block as the end of the file and would otherwise stop too soon.
    while (done < size) {
        const ssize_t count = ::read(fd, buffer + done, size - done);
        if (count < 0) {
            if (errno == EINTR) continue;
            throw KestrinError(ErrorKind::Read, path, 0, "Cannot read file: " + SystemReason(errno));
        }
        if (count == 0) break;
        done += static_cast<std::size_t>(count);
    }
    return done;
}

// Different sizes, or a size that cannot be read, settle the matter without opening either file. A
// file that then fails to open or read throws KestrinError rather than counting as different.
bool SameBytes(const std::string& first, const std::string& second) {
    std::error_code error;
    const auto firstSize = fs::file_size(first, error);
    if (error) return false;
    const auto secondSize = fs::file_size(second, error);
    if (error || firstSize != secondSize) return false;
    FileDescriptor a(OpenForReading(first));
    FileDescriptor b(OpenForReading(second));
    const auto bufferA = std::make_unique<char[]>(kCopyBlock);
    const auto bufferB = std::make_unique<char[]>(kCopyBlock);
    for (;;) {
        const std::size_t countA = ReadBlock(a.Get(), bufferA.get(), kCopyBlock, first);
        const std::size_t countB = ReadBlock(b.Get(), bufferB.get(), kCopyBlock, second);
        if (countA != countB || !std::equal(bufferA.get(), bufferA.get() + countA, bufferB.get())) return false;
        // Two equal files of exactly 2 MiB take three rounds: two full blocks, then 0 bytes from
        // both, which compare equal and end the loop. If one file shrinks meanwhile, the counts
        // differ and the answer is false.
        if (countA < kCopyBlock) return true;
    }
}

// Compares whole path elements, so /lib/maps2/a.png is not inside /lib/maps although the text
// begins alike. The folder itself counts as inside. Links are not followed here, so both paths
// must have been resolved beforehand.
bool IsInsideFolder(const fs::path& path, const fs::path& folder) {
    const auto [mismatch, ignored] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return mismatch == folder.end();
}

const char* kHowToAllow =
    " (to copy it, add the folder it is in to the texture folders: --texture-path, or Texture folders on the "
    "Output Files page)";

// The found image, opened for the copy once it is known to be one: its real path (links resolved)
// lies in a folder the copy may read, and its content is an image. Refused, problem tells why.
struct CopySource {
    // Empty when the image is refused; otherwise the open file that CopyFile reads from.
    std::optional<FileDescriptor> file;
    mode_t mode = 0;
    std::string problem;
};

// The found image's real path, when it lies in a folder the copy may read; else problem says why.
fs::path TrustedSource(const TextureCheckImage& image, const TextureCheckResult& result, std::string& problem) {
    const std::string& found = image.foundPath;
    std::error_code error;
    const fs::path real = fs::canonical(found, error);
    if (error) {
        problem = "image " + found + " cannot be read: " + error.message() + "; not copied";
        return {};
    }
    // An image found at the very path the user chose is accepted wherever it lies. Any other must
    // have its resolved path inside one of copyFolders, so a link within such a folder that leads
    // out of it is refused.
    const bool trusted =
        image.chosen || std::any_of(result.copyFolders.begin(), result.copyFolders.end(),
                                    [&](const std::string& folder) { return IsInsideFolder(real, folder); });
    if (!trusted) {
        const fs::path plain = fs::absolute(found, error).lexically_normal();
        // If the path as found differs from the resolved one, a link led elsewhere, and the
        // message then names the place it leads to.
        problem = plain == real ? "image " + found +
                                      " lies outside the folders of the model, its MTL file and "
                                      "the texture folders; not copied"
                                : "image " + found + " is a link to " + real.string() +
                                      ", outside the folders of the model, its MTL file and the texture "
                                      "folders; not copied, the link not followed";
        problem += kHowToAllow;
        return {};
    }
    return real;
}

CopySource OpenCopySource(const TextureCheckImage& image, const TextureCheckResult& result) {
    CopySource source;
    const std::string& found = image.foundPath;
    const fs::path real = TrustedSource(image, result, source.problem);
    if (!source.problem.empty()) return source;
    // The real path, not the link: what was judged is what is read.
    const int fd = ::open(real.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    // The type is asked of the open descriptor, not of the path, so the answer concerns the very
    // file that will be read.
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        // errno explains the failure only when open failed; a failed fstat and a file that is not
        // regular share EINVAL. The descriptor has no owner yet, so it is closed by hand.
        const int reason = fd < 0 ? errno : EINVAL;
        if (fd >= 0) ::close(fd);
        source.problem = "image " + found + " cannot be read: " + SystemReason(reason) + "; not copied";
        return source;
    }
    source.file.emplace(fd);
    char head[kImageHeadBytes];
    // A failed read counts as no content. pread leaves the file position alone, so judging the
    // head takes nothing away from the later copy.
    const ssize_t count = ::pread(fd, head, sizeof head, 0);
    const std::string_view content(head, count > 0 ? static_cast<std::size_t>(count) : 0);
    if (ImageFormatOf(content, static_cast<std::uint64_t>(status.st_size)).empty()) {
        source.problem = "image " + found +
                         " is no picture: its content is none of the formats POV-Ray reads "
                         "(PNG, JPEG, TGA, GIF, BMP, PPM/PGM, TIFF, IFF, HDR, EXR); not copied";
        source.file.reset();
        return source;
    }
    // Kept for CopyFile, which limits the copy's permissions by it.
    source.mode = status.st_mode;
    return source;
}

// replace false: a file that appears under target meanwhile is kept (KestrinError naming it). The
// copy is readable by no one the source is not.
void CopyFile(CopySource& source, const std::string& sourcePath, const std::string& target, bool replace) {
    const int in = source.file->Get();
    if (::lseek(in, 0, SEEK_SET) != 0) {
        throw KestrinError(ErrorKind::Read, sourcePath, 0, "Cannot read file: " + SystemReason(errno));
    }
    OutputFile out(target, kCopyBlock);
    struct stat created {};
    const std::string& temporary = out.TemporaryPath();
    // The permissions are narrowed before the first byte of the image is handed over. With 0644 on
    // the temporary file and 0600 on the source the copy gets 0600; the mask 0666 also drops
    // execute bits.
    if (!temporary.empty() && ::stat(temporary.c_str(), &created) == 0 &&
        ::chmod(temporary.c_str(), created.st_mode & source.mode & 0666) != 0) {
        throw KestrinError(ErrorKind::Write, target, 0, "Cannot set the file's permissions: " + SystemReason(errno));
    }
    const auto buffer = std::make_unique<char[]>(kCopyBlock);
    for (;;) {
        const std::size_t count = ReadBlock(in, buffer.get(), kCopyBlock, sourcePath);
        out.Text(std::string_view(buffer.get(), count));
        if (count < kCopyBlock) break;
    }
    if (replace) {
        out.Commit();
    } else {
        out.CommitNoReplace();
    }
}

// Asks before a different file in the copy's way is replaced; one kept is told in copy.
bool MayReplace(const TextureCheckImage& image, TextureCopy& copy, OverwriteQuestion& question, bool& overwriteAll) {
    // overwriteAll belongs to the whole run of CopyTextures: after an answer of All no further
    // question is put, while a plain yes holds for this one file.
    bool overwrite = overwriteAll;
    if (!overwrite) {
        const OverwriteAnswer answer = question.AskOverwrite(copy.target, image.foundPath);
        overwriteAll = answer == OverwriteAnswer::All;
        overwrite = answer != OverwriteAnswer::No;
    }
    if (!overwrite) copy.action = CopyAction::Kept;
    return overwrite;
}

// One copy of a found image to the name POV-Ray opens.
void CopyOne(const TextureCheckImage& image, const TextureCheckResult& result, TextureCopy& copy,
             OverwriteQuestion& question, bool& overwriteAll) {
    std::error_code error;
    const bool exists = fs::exists(copy.target, error);
    // Has to come before the copy: when the image already lies under the wanted name, or a link
    // makes both the same file, there is nothing to move and nothing to ask.
    if (exists && SameFile(image.foundPath, copy.target)) {
        copy.action = CopyAction::SameFile;
        return;
    }
    if (exists && SameBytes(image.foundPath, copy.target)) {
        copy.action = CopyAction::Identical;
        return;
    }
    // The source is opened and judged before the overwrite question, so nobody is asked about
    // replacing a file with an image that is then refused.
    CopySource source = OpenCopySource(image, result);
    if (!source.problem.empty()) {
        copy.action = CopyAction::Refused;
        copy.problem = std::move(source.problem);
        return;
    }
    if (exists && !MayReplace(image, copy, question, overwriteAll)) return;
    CopyFile(source, image.foundPath, copy.target, exists);
    copy.action = exists ? CopyAction::Replaced : CopyAction::Copied;
}

// The size is compared first, so no more is read into memory than the PNG itself holds. A missing
// or unreadable size counts as a mismatch.
bool HoldsBytes(const std::string& path, std::string_view bytes) {
    std::error_code error;
    if (fs::file_size(path, error) != bytes.size() || error) return false;
    FileDescriptor file(OpenForReading(path));
    std::string held(bytes.size(), '\0');
    return ReadBlock(file.Get(), held.data(), held.size(), path) == bytes.size() && held == bytes;
}

// An image POV-Ray cannot decode goes beside the scene as the PNG the material include names.
void ConvertOne(const TextureCheckImage& image, const TextureCheckResult& result, TextureCopy& copy,
                OverwriteQuestion& question, bool& overwriteAll) {
    std::string problem;
    const fs::path real = TrustedSource(image, result, problem);
    if (!problem.empty()) {
        copy.action = CopyAction::Refused;
        copy.problem = std::move(problem);
        return;
    }
    // Converted before the target is looked at, because the file already there has to be compared
    // with the PNG's bytes and not with the source's. A picture that cannot be decoded throws,
    // which CopyTextures turns into Failed.
    const ConvertedImage converted = ConvertImageToPng(real.string());
    std::error_code error;
    const bool exists = fs::exists(copy.target, error);
    if (exists && HoldsBytes(copy.target, converted.png)) {
        copy.action = CopyAction::Identical;
        return;
    }
    if (exists && !MayReplace(image, copy, question, overwriteAll)) return;
    WriteConvertedImage(converted, copy.target, exists);
    copy.action = CopyAction::Converted;
    // Not a failure here: TextureCopyLines prints this text as the reason for the conversion.
    copy.problem = image.unreadable;
}

}  // namespace

// True for an empty list as well, which is what an image keeps when none of its maps is used.
// AddImageLines therefore sorts out unused images before it asks this.
bool TextureCheckImage::Ready() const {
    return std::all_of(povrayNames.begin(), povrayNames.end(),
                       [](const PovrayImageName& name) { return name.present; });
}

std::vector<std::string> PovrayImageCandidates(std::string_view baseName, std::string_view typeKeyword) {
    // Measured with strace on POV-Ray 3.7: "jpeg" tries .jpg, .JPG, .jpeg, .JPEG, then the bare name;
    // "sys" tries the bare name only.
    static constexpr std::array<std::pair<std::string_view, std::array<std::string_view, 2>>, 2> kTwoExtensions{{
        {"jpeg", {"jpg", "jpeg"}},
        {"tiff", {"tif", "tiff"}},
    }};
    std::vector<std::string_view> extensions;
    for (const auto& [keyword, pair] : kTwoExtensions) {
        if (typeKeyword == keyword) extensions.assign(pair.begin(), pair.end());
    }
    // Types other than jpeg and tiff use their keyword as the extension: "skin" with "png" gives
    // skin.png, skin.PNG, then skin. An empty keyword or "sys" leaves just the bare name.
    if (extensions.empty() && !typeKeyword.empty() && typeKeyword != "sys") extensions.push_back(typeKeyword);
    std::vector<std::string> candidates;
    for (std::string_view extension : extensions) {
        const std::string lower = ToLowerAscii(extension);
        candidates.push_back(std::string(baseName) + "." + lower);
        candidates.push_back(std::string(baseName) + "." + ToUpperAscii(lower));
    }
    // The bare name is added whatever the type, so the list is never empty and NameInOutputFolder
    // can rely on its first entry.
    candidates.emplace_back(baseName);
    return candidates;
}

TextureCheckResult CheckTextures(const TextureCheckRequest& request) {
    TextureCheckResult result;
    result.guardedMaps = request.guardedMaps;
    FolderIndex snapshot;
    // The caller's index is used only if it says that it stays current. Otherwise the local one
    // serves, which begins empty and lives for this call; it is declared before plan because plan
    // refers to it.
    FolderIndex& index =
        request.folderIndex != nullptr && request.folderIndex->StaysCurrent() ? *request.folderIndex : snapshot;
    SearchPlan plan(request, index);
    const fs::path& outputFolder = plan.outputFolder;
    std::vector<std::string> notes;
    // Copies lie directly in the output folder, so with copying on the names lose their folder
    // parts; otherwise they keep them and may point to a library folder.
    const ImageFolders imageFolders = request.copyTextures ? ImageFolders::Drop : ImageFolders::Keep;
    // Each image by its lower-case name: a model may name a hundred thousand.
    const std::vector<ImageUse> uses = ImageUses(request.materials, imageFolders, request.masks);
    std::unordered_map<std::string, std::size_t> imageAt;
    imageAt.reserve(uses.size());
    for (const ImageUse& use : uses) {
        // The index offered is the one a new image will get. If the name is known in another
        // letter case, emplace inserts nothing and gives the earlier index: "Skin.jpg" and
        // "SKIN.JPG" share one image, spelled as first met and searched for once.
        const auto [at, added] = imageAt.emplace(ToLowerAscii(use.storedName), result.images.size());
        if (added) {
            TextureCheckImage image;
            image.storedName = std::string(use.storedName);
            image.typeKeyword = std::string(use.typeKeyword);
            image.foundPath = FindImage(use.storedName, use.chosenPath, plan, notes);
            image.chosen = image.Found() && image.foundPath == use.chosenPath;
            result.images.push_back(std::move(image));
        }
        // Fetched after the push_back above, because growing the vector would invalidate an
        // iterator taken before it.
        const auto same = result.images.begin() + static_cast<std::ptrdiff_t>(at->second);
        // A type POV-Ray has no reader for is no loss when the file is an image it can be given as a PNG.
        const bool used = use.used || (request.namesAsFound && use.problem == ImageMapProblem::UnreadableType &&
                                       same->Found() && JudgeFoundImage(*same));
        if (LeftOut(use.problem) && !used) {
            const std::string warning = LeftOutWarning(use, imageFolders);
            // Several materials may use the same image with the same problem; the warning is then
            // kept once.
            if (std::find(same->warnings.begin(), same->warnings.end(), warning) == same->warnings.end()) {
                same->warnings.push_back(warning);
            }
        }
        if (!used) continue;
        // The first mention may have been a map that is off, with another type. The first use that
        // counts replaces that type, and later uses leave it alone.
        if (!same->used) {
            same->used = true;
            same->typeKeyword = std::string(use.typeKeyword);
        }
        const std::string_view baseName = PovrayImageBaseName(use.storedName, imageFolders);
        PovrayImageName name;
        if (request.namesAsFound && same->Found()) {
            name = NameOfFoundImage(*same, use.typeKeyword, outputFolder.string(), request.copyTextures);
        }
        // Reached with an empty name when names are not taken from the found files, when the image
        // was not found, or when NameOfFoundImage gave none.
        if (name.name.empty()) name = NameInOutputFolder(baseName, use.typeKeyword, outputFolder, plan.probe);
        // A library folder is looked for only when the name is relative, no file stands under it
        // yet, and the image was found somewhere.
        if (same->mapBaseName.empty() && !name.present && same->Found() && name.name.front() != '/') {
            name.libraryFolder = LibraryFolderFor(same->foundPath, name.name,
                                                  PovrayImageCandidates(baseName, use.typeKeyword), plan.probe);
        }
        // Used twice as "jpeg", an image gets one entry; used as "jpeg" and as "png", it may need
        // both skin.jpg and skin.png, so the entries are told apart by name.
        const bool known = std::any_of(same->povrayNames.begin(), same->povrayNames.end(),
                                       [&](const PovrayImageName& earlier) { return earlier.name == name.name; });
        if (!known) same->povrayNames.push_back(std::move(name));
    }
    // Done after the loop, when each image's type is settled, so the warning comes at most once
    // for an image.
    for (TextureCheckImage& image : result.images) {
        if (image.used) AddTypeWarning(image);
    }
    for (const std::string& name : request.povrayFileNames) {
        if (HasHighBytes(name)) result.warnings.push_back(kHighBytesNote + name);
    }
    result.notes = std::move(notes);
    result.copyFolders = plan.CopyFolders();
    return result;
}

std::vector<std::string> ImageLibraryFolders(const TextureCheckResult& result) {
    std::vector<std::string> folders;
    for (const TextureCheckImage& image : result.images) {
        for (const PovrayImageName& name : image.povrayNames) {
            // A file that is already present under its name needs no library folder. The rest are
            // listed once each, in the order the images name them.
            if (name.present || !PovrayTakesLibraryPath(name.libraryFolder)) continue;
            if (std::find(folders.begin(), folders.end(), name.libraryFolder) == folders.end()) {
                folders.push_back(name.libraryFolder);
            }
        }
    }
    return folders;
}

// The found file and the one POV-Ray opens can differ, so both are listed. The set removes repeats
// while the vector keeps the order in which the files were met.
std::vector<std::string> ImagesRead(const TextureCheckResult& result) {
    std::vector<std::string> files;
    std::unordered_set<std::string> listed;
    auto add = [&](const std::string& file) {
        if (listed.insert(file).second) files.push_back(file);
    };
    for (const TextureCheckImage& image : result.images) {
        if (image.Found()) add(image.foundPath);
        for (const PovrayImageName& name : image.povrayNames) {
            if (name.present) add(name.path);
        }
    }
    return files;
}

namespace {

// The lines of one image: where it was found, or that it is missing, then its warnings.
void AddImageLines(const TextureCheckImage& image, std::string_view stops, std::vector<TextureCheckLine>& lines) {
    const auto add = [&lines](CheckLineKind kind, std::string text) { lines.push_back({kind, std::move(text)}); };
    // The order of the branches matters: the first two deal with unused images, so those after
    // them can take the image as used.
    if (!image.used && !image.warnings.empty()) {
        // Left out of the material include: the warning says all there is.
    } else if (!image.used) {
        constexpr std::string_view kUnused = " (not used: its map is off or names no file)";
        if (image.Found()) {
            add(CheckLineKind::Info, "Found " + image.storedName + " in " + image.foundPath + std::string(kUnused));
        } else {
            add(CheckLineKind::Warning, "Missing: " + image.storedName + std::string(kUnused));
        }
    } else if (!image.Found() && !image.Ready()) {
        // One line stands for the image however many names it has. An image that was not found but
        // has a file under each of its POV-Ray names does not come here and is reported as found
        // further down.
        add(CheckLineKind::Warning, "Missing: " + image.storedName + std::string(stops));
    } else if (!image.unreadable.empty()) {
        for (const PovrayImageName& name : image.povrayNames) {
            if (name.present) {
                add(CheckLineKind::Info, "Found " + image.storedName + " as POV-Ray reads it: " + name.path +
                                             " (a PNG of " + image.foundPath + ")");
            } else {
                // Tells of a picture that was found but has no readable PNG under this name yet.
                add(CheckLineKind::Warning, UnreadableImageText(image, name));
            }
        }
    } else {
        for (const PovrayImageName& name : image.povrayNames) {
            if (name.present) {
                add(CheckLineKind::Info, "Found " + image.storedName + " as POV-Ray reads it: " + name.path);
            } else if (!image.Found()) {
                add(CheckLineKind::Warning, "Missing: " + name.path + std::string(stops));
            } else {
                add(CheckLineKind::Warning, "Found " + image.storedName + " in " + image.foundPath +
                                                ", but POV-Ray looks for " + name.path + ": copy it there");
            }
        }
    }
    for (const std::string& warning : image.warnings) add(CheckLineKind::Warning, warning);
}

}  // namespace

std::vector<TextureCheckLine> TextureCheckLines(const TextureCheckResult& result) {
    std::vector<TextureCheckLine> lines;
    const std::string_view stops =
        result.guardedMaps ? " (POV-Ray renders the material's colour and warns)" : " (POV-Ray will stop at it)";
    for (const TextureCheckImage& image : result.images) AddImageLines(image, stops, lines);
    for (const std::string& warning : result.warnings) lines.push_back({CheckLineKind::Warning, warning});
    for (const std::string& note : result.notes) lines.push_back({CheckLineKind::Warning, note});
    return lines;
}

LogColor CheckLineColor(CheckLineKind kind) { return kind == CheckLineKind::Info ? kSummaryGreen : kInstructionRed; }

// Returns whether anything was written, so the caller can tell a check with nothing to say from
// one with lines.
bool AppendTextureCheck(ProgressSink& log, const TextureCheckResult& result) {
    const std::vector<TextureCheckLine> lines = TextureCheckLines(result);
    for (const TextureCheckLine& line : lines) {
        log.SetColor(CheckLineColor(line.kind));
        log.AppendLine(line.text);
    }
    return !lines.empty();
}

std::vector<TextureCopy> CopyTextures(const TextureCheckResult& result, OverwriteQuestion& question) {
    std::vector<TextureCopy> copies;
    // Outlives the single copy, so that one answer of All covers the images still to come.
    bool overwriteAll = false;
    for (const TextureCheckImage& image : result.images) {
        for (const PovrayImageName& name : image.povrayNames) {
            // Starts as NotCopied and is added to the list whatever happens, so the result has one
            // entry for each POV-Ray name, in the order of the images.
            TextureCopy copy{image.foundPath, name.path, CopyAction::NotCopied};
            // A name with a folder part is read where it is: a copy would land outside the output
            // folder. (Copying drops those parts from the names the check is asked about.)
            const bool convert = !image.unreadable.empty();
            // An image that was not found, or that is unreadable and cannot be converted, is
            // passed over and stays NotCopied.
            if (image.Found() && name.name.find('/') == std::string::npos && (!convert || image.convertible)) {
                try {
                    if (convert) {
                        ConvertOne(image, result, copy, question, overwriteAll);
                    } else {
                        CopyOne(image, result, copy, question, overwriteAll);
                    }
                } catch (const std::exception& error) {
                    // A failure ends this one copy; the loop goes on with the next image, and the
                    // reason travels in problem to TextureCopyLines and CopyWarnings.
                    copy.action = CopyAction::Failed;
                    copy.problem = "image " + image.foundPath + " not copied: " + error.what();
                }
            }
            copies.push_back(std::move(copy));
        }
    }
    return copies;
}

std::vector<std::string> TextureCopyLines(const std::vector<TextureCopy>& copies) {
    std::vector<std::string> lines;
    for (const TextureCopy& copy : copies) {
        switch (copy.action) {
            case CopyAction::Copied:
            case CopyAction::Replaced: lines.push_back("Copied " + copy.source + " to " + copy.target); break;
            case CopyAction::Converted:
                lines.push_back("Converted " + copy.source + " (" + copy.problem + ", which POV-Ray cannot read) to " +
                                copy.target);
                break;
            case CopyAction::Identical: lines.push_back("Already there: " + copy.target); break;
            case CopyAction::Kept: lines.push_back("Not copied: a different " + copy.target + " is kept"); break;
            case CopyAction::Refused:
            case CopyAction::Failed: lines.push_back(copy.problem); break;
            // Nothing was moved and nothing needs doing, so these two give no line; the list can
            // be shorter than copies.
            case CopyAction::SameFile:
            case CopyAction::NotCopied: break;
        }
    }
    return lines;
}

void MarkCopied(TextureCheckResult& result, const std::vector<TextureCopy>& copies) {
    // Holds views into the targets in copies, which is not changed while the set is in use.
    std::unordered_set<std::string_view> placed;
    for (const TextureCopy& copy : copies) {
        if (copy.action != CopyAction::Kept && copy.action != CopyAction::NotCopied) placed.insert(copy.target);
    }
    if (placed.empty()) return;
    for (TextureCheckImage& image : result.images) {
        for (PovrayImageName& name : image.povrayNames) {
            // Matched by path and not by position, so images that share one target are marked
            // together.
            if (placed.contains(name.path)) name.present = true;
        }
    }
}

std::vector<std::string> KeptImageWarnings(const std::vector<TextureCopy>& copies) {
    std::vector<std::string> warnings;
    for (const TextureCopy& copy : copies) {
        if (copy.action != CopyAction::Kept) continue;
        warnings.push_back("image " + copy.target + " differs from " + copy.source +
                           ", the one found, and is kept: POV-Ray renders the one beside the scene (replace it "
                           "with --force, or Yes in the window)");
    }
    return warnings;
}

std::vector<Warning> CopyWarnings(const std::vector<TextureCopy>& copies) {
    std::vector<Warning> warnings;
    // Warnings about kept images come first, ahead of those about refused and failed copies, and
    // not in the order of copies. The list is a temporary that lives as long as the loop, so its
    // texts can be moved out.
    for (std::string& text : KeptImageWarnings(copies)) warnings.push_back({WarningKind::KeptImage, std::move(text)});
    for (const TextureCopy& copy : copies) {
        if (copy.action == CopyAction::Refused || copy.action == CopyAction::Failed) {
            warnings.push_back({WarningKind::ImageNotCopied, copy.problem});
        }
    }
    return warnings;
}

void AppendTextureCopies(ProgressSink& log, const std::vector<TextureCopy>& copies) {
    const std::vector<std::string> lines = TextureCopyLines(copies);
    // With nothing to say the log is left untouched, its colour included.
    if (lines.empty()) return;
    log.SetColor(kInstructionRed);
    for (const std::string& line : lines) log.AppendLine(line);
}

}  // namespace kestrin
