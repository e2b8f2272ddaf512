// The texture check over a folder tree made from the input. The input's lines up to a line "=="
// build the tree in a fresh folder, one entry a line: "f PATH" a file, "d PATH" a folder,
// "l PATH<TAB>TARGET" a symbolic link (TARGET as written: relative, absolute, a loop), "t PATH" one
// more texture folder; PATH starts with one of the tree's folders: model (the OBJ and MTL files),
// lib (a texture folder), out (the output folder) or outside (searched by nobody). The lines after
// it are the image names the materials store (Windows and Poser paths, "..", absolute paths); a
// leading "@" stands for the tree's folder. The check must not crash, must find only files that lie
// in the folders it searches (or that the name itself leads to, by ".." or as an absolute path),
// follow no link out of a texture folder, write nothing, and read a bounded number of folders.
// A line "++" among the entries parts them: those after it, with "r PATH" (remove) and
// "m PATH<TAB>PATH" (move) besides, change the tree after the first check; a second check with the
// same index, when it is one that follows the folders, must then find what a fresh index finds.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "core/text/ascii.h"
#include "core/text/fields.h"
#include "core/text/numbers.h"
#include "core/text/progress_sink.h"
#include "core/textures/folder_index.h"
#include "core/textures/texture_check.h"
#include "fuzz_files.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMostEntries = 64;
constexpr std::size_t kMostNames = 32;
constexpr const char* kTops[] = {"model", "lib", "out", "outside"};

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            if (i < text.size() || i > start) lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

// The parts of a path to make below the tree: its first part one of the tree's folders, no "."
// or "..", no NUL. Empty when the path is not one the tree takes.
std::vector<std::string> PartsToMake(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string_view part = path.substr(start, i - start);
        start = i + 1;
        if (part.empty()) continue;
        if (part == "." || part == ".." || part.find('\0') != std::string_view::npos) return {};
        parts.emplace_back(part);
    }
    if (parts.empty()) return {};
    for (const char* top : kTops) {
        if (parts.front() == top) return parts;
    }
    return {};
}

// The folder to make the last part in, made through real folders only: a link the input made
// earlier is never followed, so nothing is written outside the tree.
bool MakeParents(const fs::path& root, const std::vector<std::string>& parts, fs::path& parent) {
    parent = root;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        parent /= parts[i];
        struct stat status {};
        if (::lstat(parent.c_str(), &status) == 0) {
            if (!S_ISDIR(status.st_mode)) return false;
        } else if (::mkdir(parent.c_str(), 0700) != 0) {
            return false;
        }
    }
    return true;
}

struct Tree {
    fs::path root;
    std::vector<std::string> textureFolders;
    std::size_t entries = 0;
};

void MakeEntry(Tree& tree, std::string_view line) {
    if (line.size() < 3 || line[1] != ' ') return;
    const char kind = line[0];
    std::string_view rest = line.substr(2);
    std::string target;
    if (kind == 'l' || kind == 'm') {
        const std::size_t tab = rest.find('\t');
        if (tab == std::string_view::npos) return;
        target = std::string(rest.substr(tab + 1));
        if (target.find('\0') != std::string::npos || target.empty()) return;
        if (target[0] == '@') target = tree.root.string() + target.substr(1);
        rest = rest.substr(0, tab);
    }
    const std::vector<std::string> parts = PartsToMake(rest);
    if (parts.empty()) return;
    if (kind == 't') {
        tree.textureFolders.push_back((tree.root / std::string(rest)).string());
        return;
    }
    fs::path parent;
    if (!MakeParents(tree.root, parts, parent)) return;
    const fs::path path = parent / parts.back();
    ++tree.entries;
    if (kind == 'r') {
        std::error_code ignored;
        fs::remove_all(path, ignored);  // a link goes, not what it names
    } else if (kind == 'm') {
        const std::vector<std::string> to = PartsToMake(target);
        fs::path toParent;
        if (!to.empty() && MakeParents(tree.root, to, toParent)) ::rename(path.c_str(), (toParent / to.back()).c_str());
    } else if (kind == 'f') {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (::write(fd, "image", 5) != 5) std::abort();
            ::close(fd);
        }
    } else if (kind == 'd') {
        ::mkdir(path.c_str(), 0700);
    } else if (kind == 'l') {
        ::symlink(target.c_str(), path.c_str());
    }
}

// Every entry below root as it lies (links not followed): its kind, size, time and link target.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        struct stat status {};
        if (::lstat(it->path().c_str(), &status) != 0) std::abort();
        std::string state;
        for (const std::int64_t number : {std::int64_t{status.st_mode}, std::int64_t{status.st_size},
                                          std::int64_t{status.st_mtim.tv_sec}, std::int64_t{status.st_mtim.tv_nsec}}) {
            kestrin::AppendInteger(state, number);
            state += ' ';
        }
        if (S_ISLNK(status.st_mode)) state += " -> " + fs::read_symlink(it->path(), error).string();
        entries[it->path().string()] = state;
    }
    if (error) std::abort();
    return entries;
}

bool StartsWithFolder(const std::string& path, const fs::path& folder) {
    const std::string prefix = folder.string() + "/";
    return path.rfind(prefix, 0) == 0;
}

bool IsInside(const fs::path& path, const fs::path& folder) {
    const fs::path normal = path.lexically_normal();
    const fs::path base = folder.lexically_normal();
    auto p = normal.begin();
    for (auto f = base.begin(); f != base.end(); ++f, ++p) {
        if (f->empty()) continue;  // a trailing separator
        if (p == normal.end() || *p != *f) return false;
    }
    return true;
}

bool NameHasParent(std::string_view name) {
    for (std::size_t at = name.find(".."); at != std::string_view::npos; at = name.find("..", at + 1)) {
        const bool before = at == 0 || name[at - 1] == '/' || name[at - 1] == '\\' || name[at - 1] == ':';
        const bool after = at + 2 == name.size() || name[at + 2] == '/' || name[at + 2] == '\\' || name[at + 2] == ':';
        if (before && after) return true;
    }
    return false;
}

bool SameIgnoringCase(const fs::path& part, std::string_view word) {
    return kestrin::EqualsIgnoringAsciiCase(part.string(), word);
}

// The tree of a texture folder is walked from it, or from its Runtime/textures when it is a content
// folder, without following a link out of it: the folder holding the image lies in it (the image
// itself may be a link to a file).
void CheckNoLinkOut(const fs::path& found, const fs::path& folder) {
    std::error_code error;
    const fs::path holder = fs::canonical(found.parent_path(), error);
    if (error) return;
    fs::path walked = folder;
    const fs::path below = found.lexically_normal().lexically_relative(folder.lexically_normal());
    auto part = below.begin();
    if (part != below.end() && SameIgnoringCase(*part, "runtime") && std::next(part) != below.end() &&
        SameIgnoringCase(*std::next(part), "textures") && fs::is_directory(walked / *part / *std::next(part), error)) {
        walked = walked / *part / *std::next(part);
    }
    const fs::path walkedReal = fs::canonical(walked, error);
    if (!error && !IsInside(holder, walkedReal)) std::abort();
}

// Where a found image may lie: below a folder the check searches (the model's, the output
// folder, a texture folder, a Runtime/textures of a content folder of the tree), or where the
// stored name leads from the model's or the output folder by "..", or at the stored name itself
// when it is absolute.
void CheckFound(const Tree& tree, const std::vector<std::string>& textureFolders,
                const kestrin::TextureCheckImage& image) {
    if (!image.Found()) return;
    const std::string& found = image.foundPath;
    std::error_code error;
    if (!fs::is_regular_file(found, error)) std::abort();
    if (found == image.storedName && !found.empty() && found.front() == '/') return;
    const fs::path model = tree.root / "model";
    const fs::path out = tree.root / "out";
    if (IsInside(found, model) || IsInside(found, out)) return;
    if (NameHasParent(image.storedName) && (StartsWithFolder(found, model) || StartsWithFolder(found, out))) return;
    for (const std::string& folder : textureFolders) {
        if (IsInside(found, folder)) {
            CheckNoLinkOut(found, folder);
            return;
        }
    }
    std::abort();
}

// One check of the tree as it is now, with what every check must keep to.
struct Check {
    kestrin::TextureCheckResult result;

    Check(const Tree& tree, const std::vector<kestrin::MaterialRecord>& materials, unsigned options,
          kestrin::FolderIndex& index, std::size_t nameBytes) {
        std::vector<std::string> textureFolders{(tree.root / "lib").string()};
        textureFolders.insert(textureFolders.end(), tree.textureFolders.begin(), tree.textureFolders.end());
        const std::map<std::string, std::string> before = Snapshot(tree.root);
        const std::size_t readsBefore = index.FolderReads();
        kestrin::TextureCheckRequest request;
        request.materials = materials;
        request.objFile = (tree.root / "model" / "model.obj").string();
        request.materialLibraryFile = (options & 2) != 0 ? (tree.root / "model" / "model.mtl").string() : std::string();
        request.outputFolder = (tree.root / "out").string();
        request.povrayFileNames = {"model.pov", "model.inc", "model_mat.inc"};
        request.folderIndex = &index;
        request.copyTextures = (options & 4) != 0;
        request.guardedMaps = (options & 8) != 0;
        request.textureFolders = textureFolders;
        result = kestrin::CheckTextures(request);

        if (result.images.size() > materials.size() * 2) std::abort();
        for (const kestrin::TextureCheckImage& image : result.images) CheckFound(tree, textureFolders, image);
        for (const std::string& folder : kestrin::ImageLibraryFolders(result)) {
            if (folder.empty() || folder.front() != '/') std::abort();
        }
        kestrin::MemoryLog log;
        kestrin::AppendTextureCheck(log, result);
        if (Snapshot(tree.root) != before) std::abort();
        // Each folder is read once: the tree's folders, the folders above the model, and those a
        // name reaches through a link or "..".
        const auto depth = static_cast<std::size_t>(std::distance(tree.root.begin(), tree.root.end()));
        const std::size_t bound = 64 + 2 * depth + 4 * tree.entries + 4 * textureFolders.size() + 2 * nameBytes;
        if (index.FolderReads() - readsBefore > bound) std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = kestrin::fuzz::AsText(data, size);
    const std::string rootText = kestrin::fuzz::ScratchFolder() + "/tree";
    std::error_code ignored;
    fs::remove_all(rootText, ignored);
    Tree tree;
    tree.root = rootText;
    for (const char* top : kTops) fs::create_directories(tree.root / top);

    const std::vector<std::string_view> lines = Lines(input);
    std::size_t at = 0;
    for (; at < lines.size() && lines[at] != "==" && lines[at] != "++"; ++at) {
        if (tree.entries < kMostEntries) MakeEntry(tree, lines[at]);
    }
    std::vector<std::string_view> changes;
    if (at < lines.size() && lines[at] == "++") {
        for (++at; at < lines.size() && lines[at] != "=="; ++at) changes.push_back(lines[at]);
    }
    std::vector<kestrin::MaterialRecord> materials;
    std::size_t nameBytes = 0;
    for (++at; at < lines.size() && materials.size() < kMostNames; ++at) {
        std::string name(lines[at]);
        if (!name.empty() && name[0] == '@') name = tree.root.string() + name.substr(1);
        kestrin::MaterialRecord material;
        material.Name = "m" + kestrin::IntegerText(static_cast<std::int64_t>(materials.size()));
        material.HasTexture = 1;
        material.TextureFile = name;
        material.TextureType = kestrin::Bounded(kestrin::ImageTypeKeyword(name), kestrin::kImageTypeCapacity);
        // Every third as a bump map too, with the whole path Browse... would give.
        if (materials.size() % 3 == 2) {
            material.HasBump = 1;
            material.BumpFile = name;
            material.BumpType = material.TextureType;
            material.BumpPath = name;
        }
        nameBytes += name.size();
        materials.push_back(std::move(material));
    }
    const unsigned options = size > 0 ? static_cast<unsigned char>(input.back()) : 0;
    const bool watched = (options & 1) != 0;
    kestrin::FolderIndex index(watched ? kestrin::FolderIndex::Mode::Watched : kestrin::FolderIndex::Mode::Snapshot);
    const Check first(tree, materials, options, index, nameBytes);
    // A snapshot serves one check only; a watched index serves a run, whatever changes meanwhile.
    if (changes.empty() || !watched) return 0;
    for (const std::string_view line : changes) {
        if (tree.entries < 2 * kMostEntries) MakeEntry(tree, line);
    }
    const Check again(tree, materials, options, index, nameBytes);
    if (!index.StaysCurrent()) return 0;
    kestrin::FolderIndex fresh;
    const Check fromScratch(tree, materials, options, fresh, nameBytes);
    if (again.result.images.size() != fromScratch.result.images.size()) std::abort();
    for (std::size_t i = 0; i < again.result.images.size(); ++i) {
        if (again.result.images[i].foundPath != fromScratch.result.images[i].foundPath) std::abort();
    }
    if (again.result.notes != fromScratch.result.notes) std::abort();
    return 0;
}
