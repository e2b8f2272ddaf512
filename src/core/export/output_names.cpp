#include "core/export/output_names.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "core/text/text_file.h"

namespace kestrin {

namespace fs = std::filesystem;

std::vector<const std::string*> OutputNames(const OutputFileNames& names, bool withUdo) {
    std::vector<const std::string*> outputs;
    for (const OutputFileRole& output : kOutputFiles) {
        if (withUdo || output.readByPovray) outputs.push_back(&(names.*output.name));
    }
    return outputs;
}

std::vector<const std::string*> PovrayReadNames(const OutputFileNames& names) { return OutputNames(names, false); }

std::string WithoutExtension(std::string_view path) {
    const std::size_t folderEnd = path.find_last_of("/\\:");
    const std::size_t point = path.rfind('.');
    if (point == std::string_view::npos || (folderEnd != std::string_view::npos && point < folderEnd)) {
        return std::string(path);
    }
    return std::string(path.substr(0, point));
}

OutputFileNames DeriveOutputNames(std::string_view objFileName) {
    const std::string stem = WithoutExtension(WithoutGzipSuffix(objFileName));
    OutputFileNames names;
    names.obj = std::string(objFileName);
    names.pov = stem + ".pov";
    names.geometryInclude = stem + ".inc";
    names.materialInclude = stem + "_mat.inc";
    names.udo = stem + ".udo";
    return names;
}

namespace {

// A name that is a link to nothing yet (an output to be) stands for where it leads.
fs::path DanglingLinkTarget(const fs::path& path) {
    fs::path at = path;
    std::error_code error;
    for (int hop = 0; hop < 40 && fs::is_symlink(fs::symlink_status(at, error)); ++hop) {
        const fs::path target = fs::read_symlink(at, error);
        if (error) break;
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    return at;
}

}  // namespace

fs::path ComparablePath(const std::string& name) {
    std::error_code error;
    const fs::path given = DanglingLinkTarget(fs::path(name));
    fs::path path = fs::weakly_canonical(given, error);
    if (error) path = fs::absolute(given, error).lexically_normal();
    return path;
}

FileIdentity::FileIdentity(const std::string& name) {
    struct stat status{};
    exists_ = !name.empty() && ::stat(name.c_str(), &status) == 0;
    if (exists_) {
        device_ = status.st_dev;
        inode_ = status.st_ino;
    } else {
        path_ = ComparablePath(name);
    }
}

bool FileIdentity::SameAs(const FileIdentity& other) const {
    if (exists_ != other.exists_) return false;
    if (exists_) return device_ == other.device_ && inode_ == other.inode_;
    return path_ == other.path_;
}

bool SameFile(const std::string& a, const std::string& b) { return FileIdentity(a).SameAs(FileIdentity(b)); }

}  // namespace kestrin
