#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/model/scene_model.h"

namespace kestrin::cli {

// A --material option: the material it names ("*" for every one) and its settings, checked and
// ready to apply in the order given.
struct MaterialOption {
    std::string name;
    std::string text;  // as typed, for messages
    std::vector<std::function<void(MaterialRecord&)>> changes;
};

// The keys a --material option takes, for the usage text and the messages.
inline constexpr const char* kMaterialKeys =
    "diffuse, ambient (R/G/B), highlight, roughness, transparency, reflection, filter (0 to 1), "
    "metallic, blend (yes or no), texture, bump, transparency-map (a file; empty for none), bump-size";

// Parses "NAME,key=value,...": what is wrong, naming the option, or empty.
std::string ParseMaterialOption(const std::string& text, MaterialOption& option);

// Applies the options in order to the materials they name, matched by the name the Materials page
// shows or by the name the MTL file wrote. Returns one line for each option that named no material.
std::vector<std::string> ApplyMaterialOptions(const std::vector<MaterialOption>& options, SceneModel& model);

}  // namespace kestrin::cli
