#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kestrin::tools {

// A Poser-like animation export for tests and benchmarks: the sample figure (samples/figure.obj,
// its MTL library and face image) as frames NAME_0001.obj ... in folder, walking along +x by step
// per frame, so its bounds move. Returns the frames' paths in order.
std::vector<std::string> WriteWalkingClip(const std::string& samplesFolder, const std::string& folder,
                                          std::size_t frames, double step = 0.05, const std::string& name = "walk");

}  // namespace kestrin::tools
