#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/textures/folder_index.h"

namespace kestrin {

// The folders one texture check looks into, each listed once for the check (from the index, so a
// run's listings serve it), so a name the listing lacks costs no call to the system: a model may
// name a hundred thousand images that are nowhere. A name the listing holds is still stat()ed by
// the caller: a dangling link or a folder of that name is no image. A folder that cannot be listed
// (execute-only) answers "may be there", so the caller asks the system for the name itself.
class FolderProbe {
public:
    explicit FolderProbe(FolderIndex& index) : index_(index) {}

    // False only when folder is known to hold no entry named exactly name.
    bool MayHold(const std::filesystem::path& folder, std::string_view name);
    // False only when path is known to name nothing, by its folder's listing.
    bool MayExist(const std::filesystem::path& path);
    // The byte-wise smallest entry of folder equal to name ignoring ASCII letter case; nullopt when
    // there is none or the folder cannot be read.
    std::optional<std::string> FindIgnoringCase(const std::filesystem::path& folder, std::string_view name);

private:
    struct Folder {
        bool missing = false;  // no folder there: nothing below it can be
        std::optional<FolderNames> names;
    };
    const Folder& Look(const std::filesystem::path& folder);

    FolderIndex& index_;
    std::unordered_map<std::string, Folder> folders_;
};

}  // namespace kestrin
