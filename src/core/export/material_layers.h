#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/model/scene_model.h"
#include "core/text/text_output.h"

namespace kestrin {

// How one image is tested and told missing in a guarded material include.
struct ImageGuard {
    std::function<void(TextOutput&)> condition;  // the "#if (...)" line
    std::function<void(TextOutput&)> missing;    // the "#warning ..." line
};

// A material whose diffuse colour is black and which gives off light: POV-Ray's emission only
// lights a pigment's colour, so its pigment is the Ke colour, lit by nothing else.
bool EmitsAsPigment(const MaterialRecord& material);
// The colour pigment's colour: the diffuse colour, or Ke for such a material in the newer output.
const Rgb& PigmentColorOf(const MaterialRecord& material, bool full);

// The finish of the colour layer under a texture, which the texture filters: with Ke in the newer
// output the layer gives off Ke, so the texture shows it in its own colours; empty otherwise.
std::string ColorLayerFinish(const MaterialRecord& material, bool full, std::string_view rgb);

// " once" inside an image or bump map clamped to its one picture; empty otherwise.
std::string_view OnceKeyword(const MapOptions& options);
// " scale <..> translate <..>" after an image or bump map, for the MTL's -s and -o in texture
// coordinates; empty when the map lies as it is.
std::string MapPlacement(const MapOptions& options);
// -bm's size times -mm's gain: the base moves every height alike, which leaves the slopes alone.
float WrittenBumpSize(const MaterialRecord& material);

// The finish of a material: the older output's values, and with `full` what the MTL's illum, Ke,
// refl, Pr, Pm, Pc and Pcr make of them.
struct FinishValues {
    float specular = 0;
    float roughness = 0;
    float reflection = 0;
    bool metallicReflection = false;
    std::string extra;  // after the ambient colour: emission, diffuse, metallic, phong
};
// The second finish of a material whose finish a map patterns: what the map's black stands for.
enum class FinishChange {
    None,
    NoHighlight,  // map_Ks: specular 0
    Broadest,     // map_Ns: the roughness of the exponent 0
    NoMirror,     // refl laid on the surface: the reflection without it
};
FinishValues FinishOf(const MaterialRecord& material, bool full, std::string_view rgb,
                      FinishChange change = FinishChange::None);

// The colour pigment's see-through parts: all transmit in the older output; with `full`, Tf other
// than white passes part of the light filtered by the pigment's colour.
struct ClearParts {
    float filter = -1;  // none written when below 0
    float transmit = 0;
};
ClearParts ClearPartsOf(const MaterialRecord& material, bool full);

// "interior { ior N }" for a transparent material with an Ni other than 1.
void WriteInterior(TextOutput& out, const MaterialRecord& material, bool full);

// The identifier of a masked material's own textures, declared before the material: POV-Ray
// layers no texture over a patterned one, so the mask takes the layers whole, by name.
std::string MaskedLayersName(std::string_view materialIdentifier);
// The texture layer alone, when a colour layer goes under it.
std::string MaskedTopName(std::string_view materialIdentifier);

// The material's texture cut out by its map_d mask: clear where the mask is black, the layers
// named `layers` where it is white, a mix between. With a guard, a missing mask leaves the layers
// whole and says so. The mask is read as `type`, which is PNG for an image converted for POV-Ray.
void WriteMaskedTexture(TextOutput& out, const MaterialRecord& material, std::string_view layers,
                        std::string_view fileName, std::string_view type, std::string_view gamma,
                        const ImageGuard* guard);

// The textures `white` where a pattern map is white and `black` where it is black, a mix between,
// as the map's brightness and -mm say. With a guard, a missing map leaves `white` whole and says so.
void WritePatternMapTexture(TextOutput& out, const MapOptions& options, std::string_view white, std::string_view black,
                            std::string_view fileName, std::string_view type, std::string_view gamma,
                            const ImageGuard* guard);

// A map_Ke material: the textures `layers` where the map is black and, as its strongest channel
// rises, `glow`, which gives off Ke in the map's own colour: the light given off is Ke times the
// map's colour. With a guard, a missing map leaves `layers` whole and says so.
void WriteEmissionMapTexture(TextOutput& out, const MaterialRecord& material, std::string_view layers,
                             std::string_view fileName, std::string_view type, std::string_view imageGamma,
                             std::string_view rgb, const ImageGuard* guard);

}  // namespace kestrin
