#include "core/textures/folder_probe.h"

#include <sys/stat.h>

namespace kestrin {

const FolderProbe::Folder& FolderProbe::Look(const std::filesystem::path& folder) {
    const auto [at, added] = folders_.try_emplace(folder.native());
    if (!added) return at->second;
    // When the folder itself cannot be reached, no path through it can: the system says the same
    // for every name below it.
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        at->second.missing = true;
        return at->second;
    }
    at->second.names = index_.NamesOf(folder);
    return at->second;
}

bool FolderProbe::MayHold(const std::filesystem::path& folder, std::string_view name) {
    // "." and ".." are in no listing, and the system reads a name only up to a NUL.
    if (folder.empty() || name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos) {
        return true;
    }
    const Folder& found = Look(folder);
    if (found.missing) return false;
    return !found.names || !found.names->Complete() || found.names->Holds(name);
}

bool FolderProbe::MayExist(const std::filesystem::path& path) {
    return MayHold(path.parent_path(), path.filename().native());
}

std::optional<std::string> FolderProbe::FindIgnoringCase(const std::filesystem::path& folder, std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    const Folder& found = Look(folder);
    return found.names ? found.names->FindIgnoringCase(name) : std::nullopt;
}

}  // namespace kestrin
