#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/model/scene_model.h"
#include "core/text/output_file.h"

namespace kestrin {

// How one image is tested and told missing in a guarded material include.
struct ImageGuard {
    std::function<void(OutputFile&)> condition;  // the "#if (...)" line
    std::function<void(OutputFile&)> missing;    // the "#warning ..." line
};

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
FinishValues FinishOf(const MaterialRecord& material, bool full, std::string_view rgb);

// The colour pigment's see-through parts: all transmit in the older output; with `full`, Tf other
// than white passes part of the light filtered by the pigment's colour.
struct ClearParts {
    float filter = -1;  // none written when below 0
    float transmit = 0;
};
ClearParts ClearPartsOf(const MaterialRecord& material, bool full);

// "interior { ior N }" for a transparent material with an Ni other than 1.
void WriteInterior(OutputFile& out, const MaterialRecord& material, bool full);

// A map_d mask around one texture layer: clear where the mask is black, the layer where it is
// white, a mix between. Writes nothing when the material has no mask or `on` is false.
class MaskLayer {
public:
    MaskLayer(const MaterialRecord& material, std::string_view fileName, std::string_view gamma, bool on,
              const ImageGuard* guard);
    bool On() const { return on_; }
    void Open(OutputFile& out) const;
    // The last layer tells a missing mask.
    void Close(OutputFile& out, bool last) const;

private:
    const MaterialRecord& material_;
    std::string_view fileName_;
    std::string_view gamma_;
    bool on_;
    const ImageGuard* guard_;  // null when the maps go unguarded
};

}  // namespace kestrin
