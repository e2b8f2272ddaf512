/*
 * Turns the text of a mtllib line into paths and picks the library to load. The candidate list is
 * built first from the text alone, without a look at the disk, and is then walked in order until a
 * regular file turns up. A path that exists as something else is only remembered, and judged once
 * the whole list has failed.
 */
#include "core/import/material_library_path.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/import/mtl_reader.h"
#include "core/text/fields.h"

namespace kestrin {

namespace {

namespace fs = std::filesystem;

std::string WithSlashes(std::string_view name) {
    std::string text(name);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// After the last "\", "/" or ":" (a drive, or a Poser path's separator); empty when there is none.
std::string_view FolderlessName(std::string_view name) {
    // "C:\Poser\fig.mtl" and ":Runtime:fig.mtl" both give "fig.mtl"; a name that ends in a
    // separator gives an empty one, which the caller's add drops.
    const std::size_t separator = name.find_last_of("\\/:");
    if (separator == std::string_view::npos) return {};
    return name.substr(separator + 1);
}

std::string BesideObj(const std::string& objFileName, const std::string& name) {
    const fs::path path(name);
    if (path.is_absolute()) return name;
    return (fs::path(objFileName).parent_path() / path).string();
}

}  // namespace

std::vector<std::string> MaterialLibraryCandidates(const std::string& objFileName, std::string_view lineText) {
    const std::string_view whole = TrimControls(lineText);
    std::vector<std::string> candidates;
    if (whole.empty()) return candidates;
    // Without a blank, find gives npos and substr the whole text, so both names are equal and add
    // drops the repeats.
    const std::string_view firstWord = whole.substr(0, whole.find(' '));
    auto add = [&](std::string_view name) {
        if (name.empty()) return;
        std::string path = BesideObj(objFileName, std::string(name));
        if (std::find(candidates.begin(), candidates.end(), path) == candidates.end()) {
            candidates.push_back(std::move(path));
        }
    };
    for (const std::string_view name : {firstWord, whole}) {
        add(name);
        add(WithSlashes(name));
    }
    for (const std::string_view name : {firstWord, whole}) {
        add(FolderlessName(name));
    }
    return candidates;
}

MaterialLibraryLookup FindMaterialLibrary(const std::string& objFileName, std::string_view lineText) {
    MaterialLibraryLookup lookup;
    lookup.tried = MaterialLibraryCandidates(objFileName, lineText);
    std::string broken;
    for (const std::string& candidate : lookup.tried) {
        std::error_code error;
        // With an error_code a path that cannot be looked up does not throw; its status fails both
        // tests below and the search goes on.
        const fs::file_status status = fs::status(candidate, error);
        if (fs::is_regular_file(status)) {
            if (MaterialFileExists(candidate)) {
                lookup.path = candidate;
                return lookup;
            }
        } else if (fs::exists(status) && broken.empty()) {
            broken = candidate;
        }
    }
    // Called for its exception, which tells the user what stands at that path; the result is not
    // needed.
    if (!broken.empty()) MaterialFileExists(broken);
    return lookup;
}

}  // namespace kestrin
