#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

// How long a picture may take. Draft is the quick look: anti-aliasing at a coarse threshold and
// nothing else. Good adds finer adaptive anti-aliasing and soft shadows from the spot lights (area
// lights); final adds radiosity, so the shadow side takes light from the backdrop and the model itself.
enum class RenderQuality { Draft, Good, Final };

inline constexpr RenderQuality kRenderQualities[] = {RenderQuality::Draft, RenderQuality::Good, RenderQuality::Final};

// "draft", "good", "final": the option's values and the names messages use.
std::string_view QualityName(RenderQuality quality);
// The quality of a name as QualityName spells it; nothing for any other text.
std::optional<RenderQuality> QualityFromName(std::string_view name);

// The scene's switch: a user who runs POV-Ray by hand changes this one number.
inline constexpr std::string_view kQualitySwitch = "kestrin_quality";
int QualityLevel(RenderQuality quality);  // the switch's value: 0, 1, 2

// POV-Ray's anti-aliasing options of the quality. They cannot be given in a scene, so the scene names
// them in its quality comment.
std::vector<std::string> AntialiasOptions(RenderQuality quality);

}  // namespace kestrin
