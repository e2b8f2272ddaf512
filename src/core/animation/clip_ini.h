#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/povray/render_quality.h"

namespace kestrin {

// POV-Ray's own name for the picture of the frame at place: the scene's name and the frame number in
// as many digits as the last frame's number has (walk01.png ... walk24.png).
std::string FramePictureName(std::string_view sceneStem, std::size_t place, std::size_t frameCount);

// The animation settings `povray NAME.ini` renders the clip with, run in the scene's folder: the
// scene, the frames, the picture size and the quality's anti-aliasing, as --render gives them.
std::string ClipIniText(std::string_view sceneFileName, std::size_t frameCount, int width, int height,
                        RenderQuality quality);

// Puts text in ini: a file holding these bytes already is left as it was (its pictures stay current);
// another file there is replaced only when replace is set. KestrinError naming the file otherwise.
void WriteClipIni(const std::string& ini, const std::string& text, bool replace);

// Whether WriteClipIni would replace a file: one is there under the name without exactly these bytes.
bool ClipIniWouldChange(const std::string& ini, const std::string& text);

}  // namespace kestrin
