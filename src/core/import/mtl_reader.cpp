#include "core/import/mtl_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/import/obj_line.h"
#include "core/text/ascii.h"
#include "core/text/fields.h"
#include "core/text/kestrin_error.h"
#include "core/text/line_reader.h"
#include "core/text/numbers.h"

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
        if (current_) ApplyTransparencyMap();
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
        } else if (KeywordIs(keyword, "D")) {
            ReadDissolve(rest);
        } else if (KeywordIs(keyword, "TR")) {
            ReadTr(rest);
        } else if (KeywordIs(keyword, "BUMP") || KeywordIs(keyword, "MAP_BUMP")) {
            ReadBump(rest);
        } else if (KeywordIs(keyword, "MAP_D")) {
            transparencyMap_ = Bounded(ReadMapOptions(rest).file, kNameCapacity);
            transparencyMapLine_ = reader_.LineNumber();
        }
    }

    // POV-Ray takes an image map's transparency from the picture's own alpha channel, so a map_d
    // that names the texture itself, as a PNG or TGA, needs only the texture alone, without the
    // colour layer under it. Another picture has no place in the material include.
    void ApplyTransparencyMap() {
        if (transparencyMap_.empty()) return;
        const std::string type = ImageTypeKeyword(transparencyMap_);
        if (current_->HasTexture != 0 && EqualsIgnoringAsciiCase(transparencyMap_, current_->TextureFile) &&
            (type == "png" || type == "tga")) {
            current_->Blend = 0;
        } else {
            Warn(transparencyMapLine_, "map_d " + transparencyMap_ +
                                           " is not used: POV-Ray takes transparency only from the alpha channel "
                                           "of the texture itself (a PNG or TGA named by map_Kd); the "
                                           "Transparency value applies");
        }
        transparencyMap_.clear();
    }

    void Warn(std::uint64_t line, const std::string& what) {
        std::string text(kWarningPrefix);
        text += reader_.Path();
        text += " line ";
        AppendInteger(text, static_cast<std::int64_t>(line));
        text += ": material ";
        text += current_->Name;
        text += ": ";
        text += what;
        log_.SetColor(kInstructionRed);
        log_.AppendLine(text);
        log_.SetColor(kProgressBlue);
        log_.Warn(WarningKind::MaterialLineUnused, text.substr(kWarningPrefix.size()));
    }

    // One number after the keyword and its options ("d -halo 0.3"), within 0..1; none for a line
    // without one, which must not make a material wholly clear.
    std::optional<float> UnitValue(std::string_view rest) {
        ValueCursor values(rest);
        while (values.NextField() && values.Rest().front() == '-' && ParseNumber(values.Rest()).length == 0) {
            values.Advance(0);
        }
        if (!values.NextField()) return std::nullopt;
        const float value = values.NextFloat(reader_.Path(), reader_.LineNumber());
        return std::clamp(value, 0.0f, 1.0f);
    }

    // d is how much of the surface is there: 1 opaque, 0 wholly clear.
    void ReadDissolve(std::string_view rest) {
        const std::optional<float> value = UnitValue(rest);
        if (!value) return;
        current_->Transparency = 1.0f - *value;
        dissolveGiven_ = true;
    }

    // Tr is most often 1 - d, but some exporters write d's value under this name. Only its ends tell
    // them apart: "Tr 1" alone would hide the material wholly, which no file means, so it is read as
    // d's 1, opaque. A d line of the same material decides in either order.
    void ReadTr(std::string_view rest) {
        if (dissolveGiven_) return;
        const std::optional<float> value = UnitValue(rest);
        if (value) current_->Transparency = *value >= 1.0f ? 0.0f : *value;
    }

    void ReadBump(std::string_view rest) {
        const MapLine map = ReadMapOptions(rest);
        if (map.file.empty()) return;
        current_->HasBump = 1;
        current_->BumpFile = Bounded(map.file, kNameCapacity);
        current_->BumpType = Bounded(ImageTypeKeyword(current_->BumpFile), kImageTypeCapacity);
        if (map.bumpSize) current_->BumpSize = *map.bumpSize;
    }

    struct MapLine {
        std::optional<float> bumpSize;
        std::string_view file;
    };

    // A map line's options, each with its count of values, then the file name (blanks and all).
    // A word starting with "-" that is no option begins the name.
    MapLine ReadMapOptions(std::string_view rest) {
        struct Option {
            std::string_view name;
            int least;
            int most;
        };
        // clang-format off
        static constexpr Option kOptions[] = {
            {"-blendu", 1, 1}, {"-blendv", 1, 1}, {"-bm", 1, 1},  {"-boost", 1, 1}, {"-cc", 1, 1},
            {"-clamp", 1, 1},  {"-imfchan", 1, 1}, {"-mm", 2, 2}, {"-o", 1, 3},     {"-s", 1, 3},
            {"-t", 1, 3},      {"-texres", 1, 1},  {"-type", 1, 1},
        };
        // clang-format on
        MapLine map;
        ValueCursor words(rest);
        while (words.NextField()) {
            const std::string_view word = words.Rest().substr(0, words.Rest().find(' '));
            const Option* option = nullptr;
            for (const Option& known : kOptions) {
                if (KeywordIs(word, ToUpperAscii(known.name))) option = &known;
            }
            if (option == nullptr) break;
            words.Advance(word.size());
            for (int count = 0; count < option->most && words.NextField(); ++count) {
                const bool number = ParseNumber(words.Rest()).length > 0;
                if (count >= option->least && !number) break;
                if (option->name == "-bm") {
                    if (!number) {
                        throw KestrinError(ErrorKind::Read, reader_.Path(), reader_.LineNumber(),
                                           "-bm needs a number before the bump map's name");
                    }
                    map.bumpSize = words.NextFloat(reader_.Path(), reader_.LineNumber());
                } else {
                    words.Advance(0);
                }
            }
        }
        map.file = words.NextField() ? TrimControls(words.Rest()) : std::string_view{};
        return map;
    }

    // The block's material goes into the list at once and is filled there: a library may hold
    // 100,000 materials, and each move of a record costs.
    void StartBlock(std::string_view rest) {
        // Before the list grows: current_ points into it.
        if (current_) ApplyTransparencyMap();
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
        dissolveGiven_ = false;
        transparencyMap_.clear();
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
    std::string logText_;                // kept from line to line
    MaterialRecord* current_ = nullptr;  // the last of model_.MaterialList, once a block started
    int counter_ = 0;
    bool dissolveGiven_ = false;   // by this block's d line
    std::string transparencyMap_;  // this block's map_d file, applied when the block ends
    std::uint64_t transparencyMapLine_ = 0;
};

}  // namespace

int ReadMaterialFile(const std::string& path, SceneModel& model, ProgressSink& log, std::size_t chunkSize) {
    return MaterialFileReader(path, model, log, chunkSize).Read();
}

}  // namespace kestrin
