#include "core/povray/render_quality.h"

namespace kestrin {

std::string_view QualityName(RenderQuality quality) {
    switch (quality) {
        case RenderQuality::Good: return "good";
        case RenderQuality::Final: return "final";
        default: return "draft";
    }
}

std::optional<RenderQuality> QualityFromName(std::string_view name) {
    for (const RenderQuality quality : kRenderQualities) {
        if (QualityName(quality) == name) return quality;
    }
    return std::nullopt;
}

int QualityLevel(RenderQuality quality) { return static_cast<int>(quality); }

// Draft keeps the one threshold the preview always had. Adaptive (method 2) sampling at depth 3
// smooths the silhouette and the texture edges; jitter breaks the regular pattern the area lights'
// samples would leave in the shadows.
std::vector<std::string> AntialiasOptions(RenderQuality quality) {
    switch (quality) {
        case RenderQuality::Good: return {"+A0.1", "+AM2", "+R3"};
        case RenderQuality::Final: return {"+A0.05", "+AM2", "+R3", "+J0.5"};
        default: return {"+A0.3"};
    }
}

}  // namespace kestrin
