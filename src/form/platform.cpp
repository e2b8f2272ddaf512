/*
 * Fallbacks for platforms without a dialog for folders or several files, where asking counts as a
 * cancel, and the shared completion of typed file names.
 */
#include "form/platform.h"

#include "core/render/povray_runner.h"

namespace kestrin {

std::string WithDefaultExtension(const std::string& fileName, std::string_view defaultExtension) {
    if (defaultExtension.empty() || fileName.empty()) return fileName;
    const std::size_t lastPart = fileName.find_last_of("/\\:");
    const std::size_t start = lastPart == std::string::npos ? 0 : lastPart + 1;
    // Searching from the last part on keeps a folder's dot from counting: with "pov", "a.b/scene"
    // becomes "a.b/scene.pov", while "scene." stays as typed.
    if (fileName.find('.', start) != std::string::npos) return fileName;
    std::string result = fileName;
    result += '.';
    result += defaultExtension;
    return result;
}

std::optional<std::string> Platform::PovrayExecutable() { return FindPovray(); }

std::optional<std::vector<std::string>> Platform::OpenFilesDialog(const FileDialogRequest&) { return std::nullopt; }

std::optional<std::string> Platform::FolderDialog(const std::string&) { return std::nullopt; }

}  // namespace kestrin
