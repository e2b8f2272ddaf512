#include "core/export/material_layers.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/povray/povray_text.h"
#include "core/text/numbers.h"
#include "core/text/text_output.h"

namespace kestrin {
namespace {

void AppendReal(std::string& text, float value) { text += FormatReal(value); }

void AppendReals(std::string& text, float a, float b, float c) {
    TextOutput out(text);
    out.RealVector(a, b, c);
}

float Mean(const Rgb& color) {
    return static_cast<float>(
        (static_cast<double>(color[0]) + static_cast<double>(color[1]) + static_cast<double>(color[2])) / 3.0);
}

// Pr is a microfacet roughness; the Blinn-Phong exponent nearest to it is 2 / Pr^4 - 2, and
// POV-Ray's roughness is 1 / exponent, held to the range it renders as a highlight.
float RoughnessFromPbr(float pbr) {
    const double fourth = std::pow(static_cast<double>(pbr), 4.0);
    if (fourth * 3 >= 2) return static_cast<float>(kMostRoughness);
    return ToFloat32(std::clamp(fourth / (2 - 2 * fourth), kLeastRoughness, kMostRoughness));
}

// The clear coat's own highlight: the exponent of its roughness, as for Pr, held where POV-Ray's
// phong_size still draws a spot.
float PhongSizeFromPbr(float pbr) {
    const double fourth = std::pow(static_cast<double>(std::max(pbr, 0.0f)), 4.0);
    if (fourth * 2001 <= 2) return 1000;
    return ToFloat32(std::clamp(2 / fourth - 2, 1.0, 1000.0));
}

// POV-Ray's default diffuse, which a metal gives up for the reflection.
constexpr float kPlainDiffuse = 0.6f;

bool IsBlack(const Rgb& color) { return color[0] == 0 && color[1] == 0 && color[2] == 0; }

// A colour as POV-Ray 3.7 computes with it: sRGB colours are decoded to linear light.
double Linear(float component, bool srgb) {
    const double c = component;
    if (!srgb) return c;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// POV-Ray's emission lights the pigment's own colour, where MTL's Ke is the colour given off: so
// the emission is Ke over the diffuse colour, which the pigment multiplies back.
void AppendEmissionOverDiffuse(std::string& text, const MaterialRecord& material, std::string_view rgb) {
    const bool srgb = rgb == "srgb ";
    float ratio[3];
    for (int c = 0; c < 3; ++c) {
        const double diffuse = Linear(material.Diffuse[c], srgb);
        ratio[c] = diffuse > 0 ? ToFloat32(std::min(Linear(material.Emission[c], srgb) / diffuse, 1e6)) : 0.0f;
    }
    text += "rgb ";
    AppendReals(text, ratio[0], ratio[1], ratio[2]);
}

// A black diffuse colour takes Ke as its pigment instead (EmitsAsPigment); a texture glows in its
// own colours.
void AddEmission(std::string& extra, const MaterialRecord& material, std::string_view rgb) {
    const Rgb& e = material.Emission;
    if (IsBlack(e)) return;
    extra += " emission ";
    if (EmitsAsPigment(material)) {
        extra += "1 diffuse 0";
    } else if (material.HasTexture != 0) {
        extra += rgb;
        AppendReals(extra, e[0], e[1], e[2]);
    } else {
        AppendEmissionOverDiffuse(extra, material, rgb);
    }
}

void AddMetal(std::string& extra, FinishValues& finish, const MaterialRecord& material) {
    if (material.PbrMetallic <= 0) return;
    const float metal = material.PbrMetallic;
    const float rough = std::max(material.PbrRoughness, 0.0f);
    finish.reflection = std::max(finish.reflection, metal * (1 - rough));
    finish.metallicReflection = finish.metallicReflection || metal >= 0.5f;
    if (!EmitsAsPigment(material)) {
        extra += " diffuse ";
        AppendReal(extra, kPlainDiffuse * (1 - metal));
    }
    extra += " metallic ";
    AppendReal(extra, metal);
}

void AddClearcoat(std::string& extra, const MaterialRecord& material) {
    if (material.Clearcoat <= 0) return;
    extra += " phong ";
    AppendReal(extra, material.Clearcoat);
    extra += " phong_size ";
    AppendReal(extra, PhongSizeFromPbr(material.ClearcoatRoughness));
}

}  // namespace

bool EmitsAsPigment(const MaterialRecord& material) {
    return material.HasTexture == 0 && IsBlack(material.Diffuse) && !IsBlack(material.Emission);
}

const Rgb& PigmentColorOf(const MaterialRecord& material, bool full) {
    return full && EmitsAsPigment(material) ? material.Emission : material.Diffuse;
}

std::string ColorLayerFinish(const MaterialRecord& material, bool full, std::string_view rgb) {
    if (!full || IsBlack(material.Emission)) return {};
    std::string text = "         finish {emission ";
    AppendEmissionOverDiffuse(text, material, rgb);
    text += '}';
    return text;
}

std::string_view OnceKeyword(const MapOptions& options) { return options.Clamp != 0 ? " once" : ""; }

std::string MapPlacement(const MapOptions& options) {
    const float size[] = {1 / options.ScaleU, 1 / options.ScaleV};
    // The image is read at scale x uv + offset: the offset shrinks with the image.
    const float shift[] = {-options.OffsetU * size[0], -options.OffsetV * size[1]};
    for (const float value : {size[0], size[1], shift[0], shift[1]}) {
        // A scale near 0 has no picture POV-Ray could show; the map then lies as it is.
        if (!std::isfinite(value)) return {};
    }
    std::string text;
    if (size[0] != 1 || size[1] != 1) {
        text += " scale ";
        AppendReals(text, size[0], size[1], 1);
    }
    if (shift[0] != 0 || shift[1] != 0) {
        text += " translate ";
        AppendReals(text, shift[0], shift[1], 0);
    }
    return text;
}

float WrittenBumpSize(const MaterialRecord& material) {
    const float size = material.BumpSize * material.BumpOptions.Gain;
    // A gain beyond the 32-bit range is one the file cannot hold; the size alone is.
    return std::isfinite(size) ? size : material.BumpSize;
}

FinishValues FinishOf(const MaterialRecord& material, bool full, std::string_view rgb, FinishChange change) {
    FinishValues finish;
    finish.specular = Mean(material.Specular);
    finish.roughness = material.Roughness;
    finish.reflection = material.Reflection;
    finish.metallicReflection = material.Metallic != 0;
    if (!full) return finish;
    // A reflection map stands for the surroundings the specular colour reflects.
    if (material.Mirrored != 0 && change != FinishChange::NoMirror) {
        finish.reflection = std::max(finish.reflection, finish.specular);
    }
    if (material.Illumination == 0 || material.Illumination == 1 || change == FinishChange::NoHighlight) {
        finish.specular = 0;
    }
    if (material.PbrRoughness >= 0) finish.roughness = RoughnessFromPbr(material.PbrRoughness);
    // Black in map_Ns scales the exponent to 0: the broadest highlight the MTL's Ns describes.
    if (change == FinishChange::Broadest) {
        finish.roughness = std::max(finish.roughness, ToFloat32(RoughnessOfExponent(0)));
    }
    AddEmission(finish.extra, material, rgb);
    AddMetal(finish.extra, finish, material);
    AddClearcoat(finish.extra, material);
    return finish;
}

ClearParts ClearPartsOf(const MaterialRecord& material, bool full) {
    const Rgb& tf = material.TransmissionFilter;
    if (!full || (tf[0] == 1 && tf[1] == 1 && tf[2] == 1)) return {-1, material.Transparency};
    const float least = std::min({tf[0], tf[1], tf[2]});
    return {material.Transparency * (Mean(tf) - least), material.Transparency * least};
}

void WriteInterior(TextOutput& out, const MaterialRecord& material, bool full) {
    if (!full || material.Ior <= 0 || material.Ior == 1 || material.Transparency <= 0) return;
    out.Text("interior { ior ");
    out.Real(material.Ior);
    out.Line(" }");
}

std::string MaskedLayersName(std::string_view materialIdentifier) {
    return std::string(materialIdentifier) + "_layers";
}

std::string MaskedTopName(std::string_view materialIdentifier) { return std::string(materialIdentifier) + "_top"; }

namespace {

// "png "map" gamma 1.0 interpolate 2 once", as an image pattern or map reads the picture.
std::string PatternImage(const MapOptions& options, std::string_view fileName, std::string_view type,
                         std::string_view gamma) {
    std::string text(type);
    text += ' ';
    text += PovFileNameString(fileName);
    text += gamma;
    text += " interpolate 2";
    text += OnceKeyword(options);
    return text;
}

// "texture_map {[a black] [b white]}" at -mm's ends: base + gain x value is 0 at -base/gain and 1
// at (1-base)/gain.
std::string PatternEntries(const MapOptions& options, std::string_view white, std::string_view black) {
    float blackAt = -options.Base / options.Gain;
    float whiteAt = (1 - options.Base) / options.Gain;
    if (!std::isfinite(blackAt) || !std::isfinite(whiteAt)) {
        blackAt = 0;
        whiteAt = 1;
    }
    struct Entry {
        float at;
        std::string_view texture;
    };
    Entry entries[] = {{blackAt, black}, {whiteAt, white}};
    // POV-Ray wants the entries in rising order: a negative gain turns the map over.
    if (whiteAt < blackAt) std::swap(entries[0], entries[1]);
    std::string text = "         texture_map {";
    for (const Entry& entry : entries) {
        if (&entry != entries) text += ' ';
        text += '[';
        AppendReal(text, entry.at);
        text += ' ';
        text += entry.texture;
        text += ']';
    }
    text += '}';
    return text;
}

// The guard's end: a missing map leaves `whole` as the material's texture.
void WriteGuardEnd(TextOutput& out, std::string_view whole, const ImageGuard* guard) {
    if (!guard) return;
    out.Line("#else");
    guard->missing(out);
    out.Text("texture {");
    out.Text(whole);
    out.Line("}");
    out.Line("#end");
}

// One colour channel of the mask, as a function: image patterns read only the brightness or the alpha.
std::string ChannelName(char channel) {
    switch (channel) {
        case 'r': return "red";
        case 'g': return "green";
        case 'b': return "blue";
        default: return {};
    }
}

// The mask as a pattern from 0 (clear) to 1 (solid), with its own -mm range and placement.
std::string MaskPattern(const MaterialRecord& material, std::string_view fileName, std::string_view type,
                        std::string_view gamma, std::string_view channelFunction) {
    const MapOptions& options = material.MaskOptions;
    // With the alpha channel the pattern's value is how clear a pixel is, not how solid.
    const bool alpha = options.Channel == 'm';
    const float low = std::clamp(alpha ? options.Base + options.Gain : options.Base, 0.0f, 1.0f);
    const float high = std::clamp(alpha ? options.Base : options.Base + options.Gain, 0.0f, 1.0f);
    std::string text = "         pigment_pattern {";
    const std::string channel = ChannelName(options.Channel);
    if (channel.empty()) {
        text += "image_pattern {" + PatternImage(material.MaskOptions, fileName, type, gamma);
        if (alpha) text += " use_alpha";
    } else {
        text += "function {";
        text += channelFunction;
        text += "(x,y,z)." + channel;
    }
    text += "} color_map {[0 rgb ";
    AppendReal(text, low);
    text += "] [1 rgb ";
    AppendReal(text, high);
    text += "]}";
    text += MapPlacement(options);
    text += '}';
    return text;
}

}  // namespace

void WriteMaskedTexture(TextOutput& out, const MaterialRecord& material, std::string_view layers,
                        std::string_view fileName, std::string_view type, std::string_view gamma,
                        const ImageGuard* guard) {
    if (guard) guard->condition(out);
    const std::string channelFunction = std::string(layers) + "_channel";
    if (!ChannelName(material.MaskOptions.Channel).empty()) {
        out.Line("#declare " + channelFunction + "= function {pigment {image_map {" +
                 PatternImage(material.MaskOptions, fileName, type, gamma) + "}}}");
    }
    out.Line("texture {");
    out.Line(MaskPattern(material, fileName, type, gamma, channelFunction));
    out.Text("         texture_map {[0 pigment {color rgbt 1}] [1 ");
    out.Text(layers);
    out.Line("]}");
    out.Line("         }");
    WriteGuardEnd(out, layers, guard);
}

void WritePatternMapTexture(TextOutput& out, const MapOptions& options, std::string_view white, std::string_view black,
                            std::string_view fileName, std::string_view type, std::string_view gamma,
                            const ImageGuard* guard) {
    if (guard) guard->condition(out);
    out.Line("texture {image_pattern {" + PatternImage(options, fileName, type, gamma) + "}" + MapPlacement(options));
    out.Line(PatternEntries(options, white, black));
    out.Line("         }");
    WriteGuardEnd(out, white, guard);
}

void WriteEmissionMapTexture(TextOutput& out, const MaterialRecord& material, std::string_view layers,
                             std::string_view fileName, std::string_view type, std::string_view imageGamma,
                             std::string_view rgb, const ImageGuard* guard) {
    const MapOptions& options = material.EmissionMap.Options;
    const std::string map = std::string(layers) + "_glow_map";
    const std::string strength = std::string(layers) + "_glow_strength";
    const std::string glow = std::string(layers) + "_glow";
    if (guard) guard->condition(out);
    out.Line("#declare " + map + "= function {pigment {image_map {" +
             PatternImage(options, fileName, type, imageGamma) + "}" + MapPlacement(options) + "}}");
    const std::string at = "(x,y,z)";
    // -mm on each channel: the light given off is Ke x (base + gain x the map's colour).
    const auto value = [&](std::string_view channel) {
        std::string text = map + at + "." + std::string(channel);
        if (options.Base == 0 && options.Gain == 1) return text;
        std::string range = "(";
        AppendReal(range, options.Base);
        range += " + ";
        AppendReal(range, options.Gain);
        return range + " * " + text + ")";
    };
    out.Line("#declare " + strength + "= function {max(" + value("red") + ", " + value("green") + ", " + value("blue") +
             ")}");
    // POV-Ray's emission is one colour for the finish: the glow's pigment is the map's colour at its
    // full strength, each channel over the strongest, and the mix gives the strength back. An
    // average of three pigments is how POV-Ray builds a colour from functions.
    out.Line("#declare " + glow + "= texture {pigment {average pigment_map {");
    const char* channels[][2] = {{"red", "<3,0,0>"}, {"green", "<0,3,0>"}, {"blue", "<0,0,3>"}};
    for (const auto& channel : channels) {
        out.Line(std::string("         [function {") + value(channel[0]) + " / max(" + strength + at +
                 ", 1e-6)} color_map {[0 rgb 0] [1 rgb " + channel[1] + "]}]");
    }
    // A map of black Ke would give off nothing: the exporter meant the map's own colours.
    const Rgb& ke = material.Emission;
    const Rgb emission = ke == Rgb{0, 0, 0} ? Rgb{1, 1, 1} : ke;
    std::string finish = "         }} finish {emission ";
    finish += rgb;
    AppendReals(finish, emission[0], emission[1], emission[2]);
    // The semicolon ends the declaration: POV-Ray would take the texture after it as its next layer.
    finish += " diffuse 0 ambient 0 specular 0}};";
    out.Line(finish);
    out.Line("texture {function {" + strength + at + "}");
    out.Line(PatternEntries(MapOptions{}, glow, layers));
    out.Line("         }");
    WriteGuardEnd(out, layers, guard);
}

}  // namespace kestrin
