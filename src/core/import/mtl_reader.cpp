#include "core/import/mtl_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/import/mtl_map_line.h"
#include "core/import/mtl_unused_keys.h"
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

// A word of a stranger's file as a warning shows it: control characters would act on the terminal.
std::string Printable(std::string_view word) {
    std::string text(word);
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    }
    return text;
}

// What a map_d line, read when its block ends, makes of the material.
struct TransparencyMap {
    std::string file;
    MapOptions options;
    std::uint64_t line = 0;
};

// One pass over a library: a block starts at each newmtl line and ends at the next or at the end.
class MaterialFileReader {
public:
    MaterialFileReader(const std::string& path, SceneModel& model, ProgressSink& log, std::size_t chunkSize)
        : reader_(path, chunkSize), model_(model), log_(log) {}

    int Read() {
        std::string_view raw;
        while (reader_.Next(raw)) ReadLine(cleaner_.Clean(raw));
        if (current_) EndBlock();
        if (!unusedKeys_.Empty()) WarnFile(unusedKeys_.Text());
        return counter_;
    }

private:
    using LineRule = void (MaterialFileReader::*)(std::string_view rest);
    struct KeyRule {
        std::string_view upper;
        LineRule read;
    };

    void ReadLine(std::string_view line) {
        const std::string_view keyword = KeywordOf(line);
        const std::string_view rest = TextAfterKeyword(line);
        if (KeywordIs(keyword, "NEWMTL")) {
            StartBlock(rest);
            return;
        }
        // Settings before the first newmtl line belong to no material.
        if (!current_ || keyword.empty() || keyword.front() == '#') return;
        // clang-format off
        static constexpr KeyRule kRules[] = {
            {"NS", &MaterialFileReader::ReadRoughness},       {"KA", &MaterialFileReader::ReadAmbient},
            {"KD", &MaterialFileReader::ReadDiffuse},         {"KS", &MaterialFileReader::ReadSpecular},
            {"MAP_KD", &MaterialFileReader::ReadTexture},     {"D", &MaterialFileReader::ReadDissolve},
            {"TR", &MaterialFileReader::ReadTr},              {"BUMP", &MaterialFileReader::ReadBump},
            {"MAP_BUMP", &MaterialFileReader::ReadBump},      {"MAP_D", &MaterialFileReader::ReadMask},
            {"KE", &MaterialFileReader::ReadEmission},        {"NI", &MaterialFileReader::ReadIor},
            {"TF", &MaterialFileReader::ReadFilterColor},     {"ILLUM", &MaterialFileReader::ReadIllumination},
            {"REFL", &MaterialFileReader::ReadReflectionMap}, {"MAP_REFL", &MaterialFileReader::ReadReflectionMap},
            {"PR", &MaterialFileReader::ReadPbrRoughness},    {"PM", &MaterialFileReader::ReadPbrMetallic},
            {"PC", &MaterialFileReader::ReadClearcoat},       {"PCR", &MaterialFileReader::ReadClearcoatRoughness},
            {"MAP_KS", &MaterialFileReader::ReadSpecularMap}, {"MAP_NS", &MaterialFileReader::ReadRoughnessMap},
            {"MAP_KE", &MaterialFileReader::ReadEmissionMap},
        };
        // clang-format on
        for (const KeyRule& rule : kRules) {
            if (!KeywordIs(keyword, rule.upper)) continue;
            (this->*rule.read)(rest);
            return;
        }
        unusedKeys_.Add(Printable(keyword), counter_);
    }

    void EndBlock() {
        ApplyTransparencyMap();
        KeepOnePattern();
        WarnUnappliedOptions();
    }

    // POV-Ray patterns no texture twice over: the mask's pattern comes first, then the map whose
    // loss shows most (light given off, the highlight, the mirror, the highlight's size); the
    // others are named unused.
    void KeepOnePattern() {
        const struct {
            PatternMap* map;
            std::string_view key;
            // clang-format off
        } maps[] = {
            {&current_->EmissionMap, "map_Ke"},     {&current_->SpecularMap, "map_Ks"},
            {&current_->ReflectionMap, "refl"},     {&current_->RoughnessMap, "map_Ns"},
        };
        // clang-format on
        bool patterned = current_->HasMask != 0;
        for (const auto& entry : maps) {
            if (entry.map->On == 0) continue;
            if (patterned) {
                *entry.map = {};
                unusedKeys_.Add(entry.key, counter_);
            }
            patterned = true;
        }
    }

    // POV-Ray takes an image map's transparency from the picture's own alpha channel, so a map_d
    // that names the texture itself, as a PNG or TGA, needs only the texture alone, without the
    // colour layer under it. Any other picture is a mask of its own, cut out by its grey levels;
    // the texture itself in a type without alpha is what exporters write for an opaque one.
    void ApplyTransparencyMap() {
        if (transparencyMap_.file.empty()) return;
        const std::string type = ImageTypeKeyword(transparencyMap_.file);
        const bool texture =
            current_->HasTexture != 0 && EqualsIgnoringAsciiCase(transparencyMap_.file, current_->TextureFile);
        if (texture && (type == "png" || type == "tga")) {
            current_->Blend = 0;
        } else if (texture) {
            Warn(transparencyMap_.line, "map_d " + transparencyMap_.file +
                                            " is not used: it names the texture itself, and only a PNG or TGA "
                                            "texture has the alpha channel POV-Ray cuts by; the Transparency "
                                            "value applies");
        } else {
            current_->HasMask = 1;
            current_->MaskFile = transparencyMap_.file;
            current_->MaskType = Bounded(type, kImageTypeCapacity);
            current_->MaskOptions = transparencyMap_.options;
        }
        transparencyMap_ = {};
    }

    void WarnUnappliedOptions() {
        if (unapplied_.empty()) return;
        Warn(unappliedLine_, "map options without effect in POV-Ray: " + unapplied_);
        unapplied_.clear();
    }

    void Warn(std::uint64_t line, const std::string& what) {
        std::string text(reader_.Path());
        text += " line ";
        AppendInteger(text, static_cast<std::int64_t>(line));
        text += ": material ";
        text += current_->Name;
        text += ": ";
        text += what;
        WarnFile(text, false);
    }

    void WarnFile(const std::string& what, bool namePath = true) {
        const std::string text = namePath ? reader_.Path() + ": " + what : what;
        log_.SetColor(kInstructionRed);
        log_.AppendLine(std::string(kWarningPrefix) + text);
        log_.SetColor(kProgressBlue);
        log_.Warn(WarningKind::MaterialLineUnused, text);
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

    void ReadPbrRoughness(std::string_view rest) { current_->PbrRoughness = UnitValue(rest).value_or(-1); }
    void ReadPbrMetallic(std::string_view rest) { current_->PbrMetallic = UnitValue(rest).value_or(-1); }
    void ReadClearcoat(std::string_view rest) { current_->Clearcoat = UnitValue(rest).value_or(-1); }
    void ReadClearcoatRoughness(std::string_view rest) { current_->ClearcoatRoughness = UnitValue(rest).value_or(-1); }

    void ReadIor(std::string_view rest) {
        const float ior = ValueCursor(rest).NextFloat(reader_.Path(), reader_.LineNumber());
        // POV-Ray refuses an index of refraction of 0 or below; no file means one.
        current_->Ior = ior > 0 ? ior : 0;
    }

    void ReadIllumination(std::string_view rest) {
        const ParsedInteger model = ParseInteger(TrimControls(rest));
        current_->Illumination = model.length > 0 && model.value >= 0 && model.value <= 10
                                     ? static_cast<std::int8_t>(model.value)
                                     : std::int8_t{-1};
    }

    // A reflection map of the format's -type pictures the surroundings, which POV-Ray traces
    // instead (the warning names -type); without -type the picture lies on the surface, as Blender
    // writes its metallic map, and says how much of it mirrors.
    void ReadReflectionMap(std::string_view rest) {
        const MapLine map = ReadMap(rest, "refl");
        if (map.file.empty()) return;
        current_->Mirrored = 1;
        const bool surroundings = std::any_of(map.unapplied.begin(), map.unapplied.end(),
                                              [](const std::string& option) { return option.starts_with("-type"); });
        if (!surroundings) ReadPatternMap(map, "refl", current_->ReflectionMap);
    }

    // The map line's options and file; options the material include cannot give are remembered
    // for the block's one warning.
    MapLine ReadMap(std::string_view rest, std::string_view keyword) {
        MapLine map = ReadMapLine(rest, reader_.Path(), reader_.LineNumber());
        for (const std::string& option : map.unapplied) NoteUnapplied(option, keyword);
        return map;
    }

    void NoteUnapplied(std::string_view option, std::string_view keyword) {
        if (unapplied_.empty()) unappliedLine_ = reader_.LineNumber();
        // A stranger's file may repeat an option without end; the warning names the first ones.
        constexpr std::size_t kMostText = 400;
        if (unapplied_.size() > kMostText) return;
        if (!unapplied_.empty()) unapplied_ += ", ";
        unapplied_ += Printable(option);
        unapplied_ += " (";
        unapplied_ += keyword;
        unapplied_ += ')';
    }

    // POV-Ray reads a bump map's brightness; a mask's brightness, alpha or one colour channel.
    void NoteChannel(const MapOptions& options, std::string_view keyword, std::string_view channels) {
        if (options.Channel == 0 || channels.find(options.Channel) != std::string_view::npos) return;
        NoteUnapplied(std::string("-imfchan ") + options.Channel, keyword);
    }

    void NoteValueRange(const MapOptions& options, std::string_view keyword) {
        if (options.Base == 0 && options.Gain == 1) return;
        std::string text = "-mm ";
        AppendNumber(text, options.Base, NumberPattern::kSixDecimals);
        text += ' ';
        AppendNumber(text, options.Gain, NumberPattern::kSixDecimals);
        NoteUnapplied(text, keyword);
    }

    void ReadBump(std::string_view rest) {
        const MapLine map = ReadMap(rest, "bump");
        if (map.file.empty()) return;
        NoteChannel(map.options, "bump", "l");
        current_->HasBump = 1;
        current_->BumpFile = Bounded(map.file, kNameCapacity);
        current_->BumpType = Bounded(ImageTypeKeyword(current_->BumpFile), kImageTypeCapacity);
        current_->BumpOptions = map.options;
        if (map.bumpSize) current_->BumpSize = *map.bumpSize;
    }

    void ReadMask(std::string_view rest) {
        const MapLine map = ReadMap(rest, "map_d");
        NoteChannel(map.options, "map_d", "lmrgb");
        transparencyMap_ = {Bounded(map.file, kNameCapacity), map.options, reader_.LineNumber()};
    }

    // The block's material goes into the list at once and is filled there: a library may hold
    // 100,000 materials, and each move of a record costs.
    void StartBlock(std::string_view rest) {
        // Before the list grows: current_ points into it.
        if (current_) EndBlock();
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
        transparencyMap_ = {};
        current_->SourceName = SourceNameOf(rest, current_->Name);
        logText_ = "New Material [";
        AppendInteger(logText_, counter_);
        logText_ += "]: ";
        logText_ += current_->Name;
        log_.AppendLine(logText_);
    }

    void ReadRoughness(std::string_view rest) {
        const double exponent = ValueCursor(rest).NextFloat(reader_.Path(), reader_.LineNumber());
        current_->Roughness = ToFloat32(RoughnessOfExponent(exponent));
    }

    void ReadColor(std::string_view rest, Rgb& color) {
        ValueCursor values(rest);
        for (float& component : color) component = values.NextFloat(reader_.Path(), reader_.LineNumber());
    }

    void ReadAmbient(std::string_view rest) { ReadColor(rest, current_->Ambient); }
    void ReadDiffuse(std::string_view rest) { ReadColor(rest, current_->Diffuse); }
    void ReadSpecular(std::string_view rest) { ReadColor(rest, current_->Specular); }

    // Ke and Tf may give one number for all three components.
    void ReadGrayOrColor(std::string_view rest, Rgb& color) {
        ValueCursor values(rest);
        color[0] = values.NextFloat(reader_.Path(), reader_.LineNumber());
        if (!values.NextField()) {
            color = {color[0], color[0], color[0]};
            return;
        }
        color[1] = values.NextFloat(reader_.Path(), reader_.LineNumber());
        color[2] = values.NextFloat(reader_.Path(), reader_.LineNumber());
    }

    void ReadEmission(std::string_view rest) { ReadGrayOrColor(rest, current_->Emission); }
    void ReadFilterColor(std::string_view rest) {
        ReadGrayOrColor(rest, current_->TransmissionFilter);
        for (float& component : current_->TransmissionFilter) component = std::clamp(component, 0.0f, 1.0f);
    }

    void ReadTexture(std::string_view rest) {
        const MapLine map = ReadMap(rest, "map_Kd");
        // A colour map's values are its colours: POV-Ray has no range or channel for them.
        NoteChannel(map.options, "map_Kd", "");
        NoteValueRange(map.options, "map_Kd");
        current_->HasTexture = 1;
        StoreMap(map, current_->TextureFile, current_->TextureType, current_->TextureOptions);
    }

    static void StoreMap(const MapLine& map, std::string& file, std::string& type, MapOptions& options) {
        file = Bounded(map.file, kNameCapacity);
        type = Bounded(ImageTypeKeyword(file), kImageTypeCapacity);
        options = map.options;
    }

    void ReadSpecularMap(std::string_view rest) {
        ReadPatternMap(ReadMap(rest, "map_Ks"), "map_Ks", current_->SpecularMap);
    }
    void ReadRoughnessMap(std::string_view rest) {
        ReadPatternMap(ReadMap(rest, "map_Ns"), "map_Ns", current_->RoughnessMap);
    }
    void ReadEmissionMap(std::string_view rest) {
        ReadPatternMap(ReadMap(rest, "map_Ke"), "map_Ke", current_->EmissionMap);
    }

    // A map read by its brightness, with -mm's range; only a colour map reads no channel of it.
    void ReadPatternMap(const MapLine& map, std::string_view keyword, PatternMap& pattern) {
        if (map.file.empty()) return;
        NoteChannel(map.options, keyword, "l");
        pattern.On = 1;
        StoreMap(map, pattern.File, pattern.Type, pattern.Options);
    }

    LineReader reader_;
    LineCleaner cleaner_;
    SceneModel& model_;
    ProgressSink& log_;
    std::string logText_;                // kept from line to line
    MaterialRecord* current_ = nullptr;  // the last of model_.MaterialList, once a block started
    int counter_ = 0;
    bool dissolveGiven_ = false;       // by this block's d line
    TransparencyMap transparencyMap_;  // this block's map_d, applied when the block ends
    std::string unapplied_;            // this block's options without effect, for one warning
    std::uint64_t unappliedLine_ = 0;  // the first line with one
    UnusedMtlKeys unusedKeys_;
};

}  // namespace

int ReadMaterialFile(const std::string& path, SceneModel& model, ProgressSink& log, std::size_t chunkSize) {
    return MaterialFileReader(path, model, log, chunkSize).Read();
}

}  // namespace kestrin
