#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/textures/texture_check.h"

namespace kestrin {

// The name the default output's material include gives an image the check found (image.Found()),
// for POV-Ray run in outputFolder. Judges the file once (its header: can POV-Ray decode it) and records in image what
// the include writes (mapBaseName, mapType) and why it is converted (unreadable). An image POV-Ray cannot decode
// becomes a PNG of its own name (ConvertedImageBaseName) beside the scene, or in the render's own folder; one it can is
// named by its path from the scene's folder, else by its file name with its folder as a library path. Returns an empty
// name where the copy's rule holds: a copied image that POV-Ray decodes.
PovrayImageName NameOfFoundImage(TextureCheckImage& image, std::string_view typeKeyword,
                                 const std::string& outputFolder, bool copyTextures);

// The log line and warning for an image POV-Ray cannot decode that is not beside the scene as
// name says: what is wrong with it and what mends it.
std::string UnreadableImageText(const TextureCheckImage& image, const PovrayImageName& name);

// Reads the found image's header once (can POV-Ray decode it) into image.unreadable and
// image.convertible; true when it cannot.
bool JudgeFoundImage(TextureCheckImage& image);

// An image the render converts for its own run: the found file and the PNG's file name.
struct PendingConversion {
    std::string source;
    std::string fileName;
};

// The images POV-Ray cannot decode that nothing converted beside the scene, each once.
std::vector<PendingConversion> PendingConversions(const TextureCheckResult& result);

// Converts each into folder (the render's own) and returns the lines for the log; one that
// fails is a line too, and the map then renders in its colour.
std::vector<std::string> ConvertForRender(const std::vector<PendingConversion>& conversions, const std::string& folder);

}  // namespace kestrin
