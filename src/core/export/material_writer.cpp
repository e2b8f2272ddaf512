#include "core/export/material_writer.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/export/export_identifiers.h"
#include "core/export/mask_extent.h"
#include "core/export/material_layers.h"
#include "core/export/output_header.h"
#include "core/povray/povray_text.h"
#include "core/text/ascii.h"
#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"
#include "core/text/text_output.h"
#include "core/textures/texture_check.h"

namespace kestrin {
namespace {

// A colour layer's closing brace and the last texture's closing brace take this indent too, not
// only the statements inside.
constexpr std::string_view kIndent = "         ";  // nine blanks inside a texture

// Fixed notation, four decimals, right-aligned in seven characters, never cut: the width the
// bump_size has always had in these files.
void AppendBumpSize(std::string& out, float value) {
    // The view below is built from the returned length, so the digits need no terminator.
    char digits[kMaxNumberText];
    const std::size_t length = FormatNumber(static_cast<double>(value), 4, digits);
    const std::string_view text(digits, length);
    // FormatNumber's text may have fewer than four decimals or no point at all, so both are
    // completed here. "0.5" has one decimal: its final width is 3 + 0 + 3 = 6, so one blank goes
    // in front and three zeros behind, giving " 0.5000". "2" lacks the point as well: 1 + 1 + 4 =
    // 6, giving " 2.0000".
    const std::size_t point = text.find('.');
    const std::size_t decimals = point == std::string_view::npos ? 0 : length - point - 1;
    const std::size_t width = length + (point == std::string_view::npos ? 1 : 0) + (4 - decimals);
    // The subtraction is unsigned, so it may run only when the text is narrower than seven.
    // "12.25" fills up to exactly seven and gets no blank; anything wider simply grows.
    if (width < 7) {
        out.append(7 - width, ' ');
    }
    out.append(text);
    if (point == std::string_view::npos) {
        out.push_back('.');
    }
    // The unsigned difference relies on the text having at most the four decimals asked for above.
    out.append(4 - decimals, '0');
}

void WriteColor(TextOutput& out, const Rgb& color) { out.RealVector(color[0], color[1], color[2]); }

// The colour keyword and the image gamma of a file made for POV-Ray 3.7's assumed_gamma 1.0: colours
// and pictures were made to be seen as they are, that is as sRGB, while a bump map's grey levels are
// heights. (POV-Ray 3.7 takes some image types as linear unless told, so the gamma is always given.)
struct ColorSpace {
    std::string_view rgb = "rgb ";
    std::string_view imageGamma;  // after the image map's file name
    std::string_view bumpGamma;   // after the bump map's file name
};

ColorSpace ColorSpaceFor(const ExportFlags& settings) {
    // Without the 3.7 header the defaults stand: plain rgb, and no gamma words after either file
    // name.
    if (!settings.Pov37Header) return {};
    return {"srgb ", " gamma srgb", " gamma 1.0"};
}

void WriteColorPigment(TextOutput& out, const MaterialRecord& material, const ColorSpace& space, bool full) {
    const ClearParts clear = ClearPartsOf(material, full);
    out.Text(kIndent);
    out.Text("pigment {color ");
    out.Text(space.rgb);
    WriteColor(out, PigmentColorOf(material, full));
    if (clear.filter >= 0) {
        out.Text(" filter ");
        out.Real(clear.filter);
    }
    out.Text(" transmit ");
    out.Real(clear.transmit);
    out.Line("} ");
}

void WriteImagePigment(TextOutput& out, const MaterialRecord& material, std::string_view type,
                       std::string_view baseName, bool blend, const ColorSpace& space) {
    out.Text(kIndent);
    out.Text("pigment {image_map{");
    out.Text(type);
    out.Char(' ');
    out.Text(PovFileNameString(baseName));
    out.Text(space.imageGamma);
    out.Text(OnceKeyword(material.TextureOptions));
    out.Text(" interpolate 2 transmit all ");
    out.Real(material.Transparency);
    if (blend) {
        out.Text(" filter all ");
        out.Real(material.Filter);
        out.Text("}");
    } else {
        out.Text(" filter all 0}");
    }
    out.Text(MapPlacement(material.TextureOptions));
    out.Line(" } ");
}

void WriteBumpNormal(TextOutput& out, const MaterialRecord& material, std::string_view type, std::string_view baseName,
                     const ColorSpace& space) {
    std::string text(kIndent);
    text += "normal{bump_map{";
    text += type;
    text += ' ';
    text += PovFileNameString(baseName);
    text += space.bumpGamma;
    text += OnceKeyword(material.BumpOptions);
    text += " bump_size ";
    AppendBumpSize(text, WrittenBumpSize(material));
    text += " interpolate 2 }";
    text += MapPlacement(material.BumpOptions);
    text += " }";
    out.Line(text);
}

void WriteFinish(TextOutput& out, const MaterialRecord& material, const ColorSpace& space, bool full,
                 FinishChange change) {
    const FinishValues finish = FinishOf(material, full, space.rgb, change);
    out.Text(kIndent);
    out.Text("finish {specular ");
    out.Real(finish.specular);
    out.Text(" roughness ");
    out.Real(finish.roughness);
    out.Text(" ambient ");
    out.Text(space.rgb);
    WriteColor(out, material.Ambient);
    out.Text(finish.extra);
    out.Text(" reflection{");
    out.Real(finish.reflection);
    out.Line(finish.metallicReflection ? " metallic}}" : "}}");
}

// "#if (file_exists(...) | ...)" over the names POV-Ray tries for the map, in its order: it also
// looks in the library paths, as the image map does.
void WriteImageCondition(TextOutput& out, std::string_view baseName, std::string_view type) {
    std::string text = "#if (";
    const std::vector<std::string> candidates = PovrayImageCandidates(baseName, type);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (i > 0) text += " | ";
        text += "file_exists(";
        text += PovFileNameString(candidates[i]);
        text += ')';
    }
    text += ')';
    out.Line(text);
}

void WriteMissingImageWarning(TextOutput& out, std::string_view baseName, std::string_view type,
                              std::string_view identifier, std::string_view rendered) {
    const std::vector<std::string> candidates = PovrayImageCandidates(baseName, type);
    std::string text = "#warning concat(\"Image \", ";
    text += PovFileNameString(candidates.front());
    text += ", \" not found: ";
    text += identifier;
    text += rendered;
    text += "\")";
    out.Line(text);
}

// A map POV-Ray could not open or read would stop the render, and a type keyword is written as it
// stands; such a map is left out (the texture check says so) and the colour stays.
bool WritesMap(int on, std::string_view file, std::string_view type, ImageFolders folders) {
    // The switch is tested first, so a map that is turned off is never examined, whatever its file
    // name holds.
    return on != 0 && PovrayImageMapProblem(file, type, folders) == ImageMapProblem::None;
}

void WriteColorLayer(TextOutput& out, const MaterialRecord& material, const ColorSpace& space, bool full) {
    out.Line("texture {");
    WriteColorPigment(out, material, space, full);
    if (const std::string finish = ColorLayerFinish(material, full, space.rgb); !finish.empty()) out.Line(finish);
    out.Text(kIndent);
    out.Line("}");
}

// The textures declared above under their own name, cut out by the mask.
void WriteMaskedMaterial(TextOutput& out, const MaterialRecord& material, std::string_view identifier,
                         std::string_view maskName, std::string_view maskType, const ColorSpace& space, bool guarded) {
    const ImageGuard guard{[&](TextOutput& file) { WriteImageCondition(file, maskName, maskType); },
                           [&](TextOutput& file) {
                               WriteMissingImageWarning(file, maskName, maskType, identifier,
                                                        " is rendered without its cut-out");
                           }};
    out.Text("#declare ");
    out.Text(identifier);
    out.Line("= material{");
    WriteMaskedTexture(out, material, MaskedLayersName(identifier), maskName, maskType, space.bumpGamma,
                       guarded ? &guard : nullptr);
}

// What a map names: the stored name's base and type keyword, or where the texture check found the
// image (or the PNG it was converted to), with a comment saying so.
struct MapImage {
    std::string_view baseName;
    std::string_view type;
    std::string comment;
    bool converted = false;
};

class FoundImages {
public:
    explicit FoundImages(const TextureCheckResult* textures) {
        if (textures == nullptr) return;
        for (const TextureCheckImage& image : textures->images) {
            if (!image.mapBaseName.empty()) byName_.emplace(ToLowerAscii(image.storedName), &image);
        }
    }

    MapImage Of(const std::string& file, const std::string& type, ImageFolders folders) const {
        MapImage map{PovrayImageBaseName(file, folders), type, {}};
        const auto at = byName_.empty() ? byName_.end() : byName_.find(ToLowerAscii(file));
        if (at == byName_.end()) return map;
        const TextureCheckImage& image = *at->second;
        map.baseName = image.mapBaseName;
        map.type = image.mapType;
        map.converted = !image.unreadable.empty();
        // A path from the scene's folder says where the image is; the other two need a word.
        if (map.converted) {
            map.comment = "// " + file + " (" + image.unreadable + ", which POV-Ray cannot read) as the PNG " +
                          image.mapBaseName +
                          ".png: --copy-textures writes it beside the scene, --render and "
                          "Preview convert it for their run";
        }
        for (const PovrayImageName& name : image.povrayNames) {
            if (!name.libraryFolder.empty()) {
                map.comment = "// " + file + " is in " + name.libraryFolder +
                              ": POV-Ray finds it there with +L (--render and Preview give it; --copy-textures puts "
                              "it beside the scene)";
            }
        }
        return map;
    }

private:
    std::unordered_map<std::string, const TextureCheckImage*> byName_;
};

void WriteMapComment(TextOutput& out, const MapImage& map) {
    if (map.comment.empty()) return;
    std::string text;
    AppendPovCommentText(text, map.comment);
    out.Line(text);
}

// The texture layer over the colour: its image or colour, bumps and finish, changed as a pattern
// map's black says.
struct LayerPlan {
    MapImage texture;
    MapImage bump;
    bool hasTexture = false;
    bool hasBump = false;
    bool blend = false;
};

void WriteTopTexture(TextOutput& out, const MaterialRecord& material, std::string_view identifier,
                     const ColorSpace& space, bool guarded, bool full, const LayerPlan& plan, FinishChange change) {
    const std::string_view textureName = plan.texture.baseName;
    const std::string_view bumpName = plan.bump.baseName;
    out.Line("texture {");
    if (plan.hasTexture) {
        WriteMapComment(out, plan.texture);
        if (guarded) WriteImageCondition(out, textureName, plan.texture.type);
        WriteImagePigment(out, material, plan.texture.type, textureName, plan.blend, space);
        if (guarded) {
            out.Line("#else");
            WriteMissingImageWarning(out, textureName, plan.texture.type, identifier, " is rendered in its colour");
            WriteColorPigment(out, material, space, full);
            out.Line("#end");
        }
    } else {
        WriteColorPigment(out, material, space, full);
    }
    if (plan.hasBump) {
        WriteMapComment(out, plan.bump);
        if (guarded) WriteImageCondition(out, bumpName, plan.bump.type);
        WriteBumpNormal(out, material, plan.bump.type, bumpName, space);
        if (guarded) {
            out.Line("#else");
            WriteMissingImageWarning(out, bumpName, plan.bump.type, identifier, " is rendered without its bumps");
            out.Line("#end");
        }
    }
    WriteFinish(out, material, space, full, change);
    out.Text(kIndent);
    out.Line("}");
}

// "#declare NAME=" and the textures under it: the colour layer first where one goes under.
void DeclareLayers(TextOutput& out, const MaterialRecord& material, std::string_view identifier, std::string_view name,
                   std::string_view top, const ColorSpace& space, bool guarded, bool full, const LayerPlan& plan,
                   bool colorUnder, FinishChange change) {
    // POV-Ray 3.7 parses no directive in a later layer of a declared texture: the texture layer
    // goes on its own first.
    out.Line("#declare " + std::string(colorUnder ? top : name) + "=");
    WriteTopTexture(out, material, identifier, space, guarded, full, plan, change);
    if (!colorUnder) return;
    out.Line("#declare " + std::string(name) + "=");
    WriteColorLayer(out, material, space, full);
    out.Line("texture {" + std::string(top) + "}");
}

// The one pattern map a material without a mask is written with: what its black changes, the
// name of the textures so changed, and what a missing map leaves.
struct PatternPlan {
    const PatternMap* map = nullptr;
    MapImage image;
    FinishChange change = FinishChange::None;
    std::string_view suffix;
    std::string_view missing;
};

// In the reader's order of precedence; it leaves at most one on.
PatternPlan PatternPlanOf(const MaterialRecord& material, const FoundImages& found, ImageFolders folders) {
    const PatternPlan plans[] = {
        {&material.EmissionMap, {}, FinishChange::None, {}, " is rendered without its glow"},
        {&material.SpecularMap, {}, FinishChange::NoHighlight, "_dull", " is rendered with an even highlight"},
        {&material.ReflectionMap, {}, FinishChange::NoMirror, "_matte", " is rendered with an even reflection"},
        {&material.RoughnessMap, {}, FinishChange::Broadest, "_rough", " is rendered with an even highlight size"},
    };
    for (PatternPlan plan : plans) {
        const PatternMap& map = *plan.map;
        plan.image = found.Of(map.File, map.Type, folders);
        // A converted image is a PNG whatever its own type.
        if (WritesMap(map.On, map.File, map.Type, folders) || (map.On != 0 && plan.image.converted)) return plan;
    }
    return {};
}

// A finish value as strong as the pattern map is bright: the textures twice, as they are and as
// the map's black changes them, mixed by the map; for map_Ke, the textures without Ke and a glow.
void WritePatternMapped(TextOutput& out, const MaterialRecord& material, std::string_view identifier,
                        const ColorSpace& space, bool guarded, bool full, const LayerPlan& plan, bool colorUnder,
                        const PatternPlan& pattern) {
    const std::string layers = MaskedLayersName(identifier);
    const bool glows = pattern.map == &material.EmissionMap;
    MaterialRecord unlit = material;
    if (glows) unlit.Emission = {0, 0, 0};
    DeclareLayers(out, unlit, identifier, layers, MaskedTopName(identifier), space, guarded, full, plan, colorUnder,
                  FinishChange::None);
    const std::string changed = std::string(identifier) + std::string(pattern.suffix);
    if (!glows) {
        DeclareLayers(out, material, identifier, changed, changed + "_top", space, guarded, full, plan, colorUnder,
                      pattern.change);
    }
    const MapImage& map = pattern.image;
    WriteMapComment(out, map);
    out.Text("#declare ");
    out.Text(identifier);
    out.Line("= material{");
    const ImageGuard guard{
        [&](TextOutput& file) { WriteImageCondition(file, map.baseName, map.type); },
        [&](TextOutput& file) { WriteMissingImageWarning(file, map.baseName, map.type, identifier, pattern.missing); }};
    const ImageGuard* used = guarded ? &guard : nullptr;
    if (glows) {
        WriteEmissionMapTexture(out, material, layers, map.baseName, map.type, space.imageGamma, space.rgb, used);
    } else {
        WritePatternMapTexture(out, pattern.map->Options, layers, changed, map.baseName, map.type, space.bumpGamma,
                               used);
    }
}

void WriteMaterial(TextOutput& out, const MaterialRecord& material, std::string_view identifier,
                   const ColorSpace& space, ImageFolders folders, bool guarded, bool full, const FoundImages& found) {
    LayerPlan plan;
    plan.texture = found.Of(material.TextureFile, material.TextureType, folders);
    plan.bump = found.Of(material.BumpFile, material.BumpType, folders);
    const MapImage mask = found.Of(material.MaskFile, material.MaskType, folders);
    // A converted image is a PNG whatever its own type.
    plan.hasTexture = WritesMap(material.HasTexture, material.TextureFile, material.TextureType, folders) ||
                      (material.HasTexture != 0 && plan.texture.converted);
    plan.hasBump = WritesMap(material.HasBump, material.BumpFile, material.BumpType, folders) ||
                   (material.HasBump != 0 && plan.bump.converted);
    const bool hasMask = full && (WritesMap(material.HasMask, material.MaskFile, material.MaskType, folders) ||
                                  (material.HasMask != 0 && mask.converted));
    const PatternPlan pattern = full && !hasMask ? PatternPlanOf(material, found, folders) : PatternPlan{};
    // A transparent image layer over an opaque colour layer would hide the transparency.
    plan.blend = material.Blend != 0 && !(plan.hasTexture && material.Transparency > 0);
    // With a mask the mask alone cuts: the colour under the texture fills what its own alpha clears.
    const bool colorUnder = plan.hasTexture && (plan.blend || (hasMask && material.Transparency <= 0));

    if (pattern.map != nullptr) {
        WritePatternMapped(out, material, identifier, space, guarded, full, plan, colorUnder, pattern);
    } else if (hasMask) {
        DeclareLayers(out, material, identifier, MaskedLayersName(identifier), MaskedTopName(identifier), space,
                      guarded, full, plan, colorUnder, FinishChange::None);
        WriteMapComment(out, mask);
        WriteMaskedMaterial(out, material, identifier, mask.baseName, mask.type, space, guarded);
    } else {
        out.Text("#declare ");
        out.Text(identifier);
        out.Line("= material{");
        if (colorUnder) WriteColorLayer(out, material, space, full);
        WriteTopTexture(out, material, identifier, space, guarded, full, plan, FinishChange::None);
    }
    WriteInterior(out, material, full);
    out.Line("}");
    out.Line(" ");
}

}  // namespace

// Stops at the first infinite or NaN value, in list order. Values are checked even when unused by
// the output, such as a bump size with bumps turned off.
void CheckMaterialValues(const SceneModel& model, std::string_view fileName) {
    for (const MaterialRecord& material : model.MaterialList) {
        const struct {
            const char* box;
            float value;
            // clang-format off
        } values[] = {
            {"Roughness", material.Roughness},          {"Ambient Color red", material.Ambient[0]},
            {"Ambient Color green", material.Ambient[1]}, {"Ambient Color blue", material.Ambient[2]},
            {"Diffuse Color red", material.Diffuse[0]}, {"Diffuse Color green", material.Diffuse[1]},
            {"Diffuse Color blue", material.Diffuse[2]}, {"Highlight", material.Specular[0]},
            {"Highlight", material.Specular[1]},         {"Highlight", material.Specular[2]},
            {"Bump size", material.BumpSize},           {"Transparency", material.Transparency},
            {"Reflectivity", material.Reflection},       {"Filtering", material.Filter},
        };
        // clang-format on
        for (const auto& value : values) {
            // The three highlight channels share one label, so the message does not tell which of
            // them failed.
            if (std::isfinite(value.value)) continue;
            throw KestrinError(ErrorKind::Usage, std::string(fileName), 0,
                               "material " + material.Name + ": " + value.box +
                                   " is beyond the range of a 32-bit number; the material include cannot hold it");
        }
    }
}

// Gives the same result as the longer form with default-made flags.
void WriteMaterialInclude(OutputFile& out, const SceneModel& model, const ExportIdentifiers& names) {
    WriteMaterialInclude(out, model, names, ExportFlags{});
}

void WriteMaterialInclude(OutputFile& out, const SceneModel& model, const ExportIdentifiers& names,
                          const ExportFlags& settings) {
    WriteMaterialInclude(out, model, names, settings, nullptr);
}

void WriteMaterialInclude(OutputFile& out, const SceneModel& model, const ExportIdentifiers& names,
                          const ExportFlags& settings, const TextureCheckResult* textures) {
    const FoundImages found(textures);
    const ColorSpace space = ColorSpaceFor(settings);
    const ImageFolders folders = settings.CopyTextures ? ImageFolders::Drop : ImageFolders::Keep;
    if (names.materials.size() != model.MaterialList.size()) {
        throw KestrinError(ErrorKind::Write, out.TargetPath(), 0,
                           "internal error: the material identifiers do not match the material list");
    }
    out.Line("//materials list");
    WriteOutputHeader(out, "//");
    const std::vector<bool> masksOnce =
        settings.FullMaterials ? MasksWithinTheirPicture(model) : std::vector<bool>(model.MaterialList.size(), false);
    for (std::size_t i = 0; i < model.MaterialList.size(); ++i) {
        MaterialRecord once;
        if (masksOnce[i]) {
            once = model.MaterialList[i];
            once.MaskOptions.Clamp = 1;
        }
        WriteMaterial(out, masksOnce[i] ? once : model.MaterialList[i], names.materials[i], space, folders,
                      settings.GuardedImageMaps, settings.FullMaterials, found);
    }
}

}  // namespace kestrin
