#include "import/mtl_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "import/obj_line.h"
#include "text/fields.h"
#include "text/kestrin_error.h"
#include "text/line_reader.h"
#include "text/numbers.h"

namespace kestrin {

MaterialRecord DefaultMaterial(std::string_view name) {
    MaterialRecord material;
    material.Name = Bounded(name, kNameCapacity);
    return material;
}

std::string SourceNameOf(std::string_view text, std::string_view storedName) {
    const std::string_view source = TrimControls(text);
    return source == storedName ? std::string() : std::string(source);
}

bool MaterialFileExists(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) return false;
    if (std::filesystem::is_directory(status)) {
        throw KestrinError(ErrorKind::Read, path, 0, "the material library is a folder, not a file");
    }
    if (!std::filesystem::is_regular_file(status)) {
        throw KestrinError(ErrorKind::Read, path, 0, "the material library is not a regular file");
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int reason = errno;
        throw KestrinError(ErrorKind::Read, path, 0, "cannot open the material library: " + SystemReason(reason));
    }
    ::close(fd);
    return true;
}

namespace {

// One pass over a library: a block starts at each newmtl line and ends at the next or at the end.
class MaterialFileReader {
public:
    MaterialFileReader(const std::string& path, SceneModel& model, ProgressSink& log, std::size_t chunkSize)
        : reader_(path, chunkSize), model_(model), log_(log) {}

    int Read() {
        std::string_view raw;
        while (reader_.Next(raw)) ReadLine(cleaner_.Clean(raw));
        return counter_;
    }

private:
    void ReadLine(std::string_view line) {
        const std::string_view keyword = KeywordOf(line);
        const std::string_view rest = TextAfterKeyword(line);
        if (KeywordIs(keyword, "NEWMTL")) {
            StartBlock(rest);
            return;
        }
        // Settings before the first newmtl line belong to no material.
        if (!current_) return;
        if (KeywordIs(keyword, "NS")) {
            ReadRoughness(rest);
        } else if (KeywordIs(keyword, "KA")) {
            ReadColor(rest, current_->Ambient);
        } else if (KeywordIs(keyword, "KD")) {
            ReadColor(rest, current_->Diffuse);
        } else if (KeywordIs(keyword, "KS")) {
            ReadColor(rest, current_->Specular);
        } else if (KeywordIs(keyword, "MAP_KD")) {
            ReadTexture(rest);
        }
    }

    // The block's material goes into the list at once and is filled there: a library may hold
    // 100,000 materials, and each move of a record costs.
    void StartBlock(std::string_view rest) {
        ++counter_;
        std::string name;
        if (TrimControls(rest).empty()) {
            name = "Mat_";
            AppendInteger(name, counter_);
        } else {
            name = SanitizeIdentifier(rest);
        }
        model_.MaterialList.push_back(DefaultMaterial(name));
        current_ = &model_.MaterialList.back();
        current_->SourceName = SourceNameOf(rest, current_->Name);
        logText_ = "New Material [";
        AppendInteger(logText_, counter_);
        logText_ += "]: ";
        logText_ += current_->Name;
        log_.AppendLine(logText_);
    }

    // Maps the specular exponent 1 to 0.1 and 100 to 0.0005, linear in between, held to the range
    // the Materials page offers: beyond 100 the line would go below zero, which POV-Ray renders as a
    // white glare over the whole surface (and 0 as no highlight at all).
    void ReadRoughness(std::string_view rest) {
        const double exponent = ValueCursor(rest).NextFloat(reader_.Path(), reader_.LineNumber());
        const double roughness = (exponent - 100) * (-0.001005050505) + 0.0005;
        current_->Roughness = ToFloat32(std::clamp(roughness, kLeastRoughness, kMostRoughness));
    }

    void ReadColor(std::string_view rest, Rgb& color) {
        ValueCursor values(rest);
        for (float& component : color) component = values.NextFloat(reader_.Path(), reader_.LineNumber());
    }

    void ReadTexture(std::string_view rest) {
        current_->HasTexture = 1;
        current_->TextureFile = Bounded(TrimControls(rest), kNameCapacity);
        current_->TextureType = Bounded(ImageTypeKeyword(current_->TextureFile), kImageTypeCapacity);
    }

    LineReader reader_;
    LineCleaner cleaner_;
    SceneModel& model_;
    ProgressSink& log_;
    std::string logText_;  // kept from line to line
    MaterialRecord* current_ = nullptr;  // the last of model_.MaterialList, once a block started
    int counter_ = 0;
};

}  // namespace

int ReadMaterialFile(const std::string& path, SceneModel& model, ProgressSink& log, std::size_t chunkSize) {
    return MaterialFileReader(path, model, log, chunkSize).Read();
}

}  // namespace kestrin
