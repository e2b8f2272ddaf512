#pragma once

#include <cstdint>
#include <optional>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/povray/render_quality.h"

namespace kestrin {

struct RenderRequest {
    std::string folder;     // POV-Ray runs here: it finds the includes and images beside the scene
    std::string sceneFile;  // name within folder
    std::string imageFile;  // PNG to write, name within folder
    int width = 320;
    int height = 240;
    std::string imageFolder;   // where the picture goes when not beside the scene (the window's preview)
    bool replaceImage = true;  // false: a file of the picture's name is kept and the render fails
    // Where POV-Ray also looks for the files the scene opens (+L), after the scene's folder: the
    // folders the texture check found images in. One PovrayTakesLibraryPath refuses is left out.
    std::vector<std::string> libraryPaths = {};
    // The geometry and material includes the scene names, which may carry the name of one of
    // POV-Ray's own includes (a model named textures.obj).
    std::vector<std::string> sceneIncludes = {};
    // The anti-aliasing; the scene holds the rest of the quality it was written with.
    RenderQuality quality = RenderQuality::Draft;
    // One frame of an animation's scene (its kestrin_frame, 1 for the first); 0 for a still.
    std::size_t frame = 0;
    // POV-Ray's render threads; 0: its own choice, one per core. Several renders at once share them.
    unsigned threads = 0;
};

// POV-Ray's own includes that the scene opens (the scene writer's three and finish.inc, which
// textures.inc opens). POV-Ray looks for each in the folder it runs in before its library, so a
// file of such a name beside the scene would be read in its place, and POV-Ray 3.7 here enforces no
// I/O restriction: such a file could write anywhere the user may.
inline constexpr std::string_view kPovrayOwnIncludes[] = {"colors.inc", "skies.inc", "textures.inc", "finish.inc"};

// The first file beside the scene under one of those names that is none of the scene's includes;
// empty when there is none.
std::string StrangerInclude(const RenderRequest& request);

// POV-Ray from the build setting, else from PATH; nothing when neither has it.
std::optional<std::string> FindPovray();
// The first executable program of that name in a folder of PATH; nothing when none is.
std::optional<std::string> FindOnPath(std::string_view program);

// The first line of POV-Ray's output that reports an error, with the line it names; empty if none.
std::string PovrayErrorSummary(const std::string& output);

// POV-Ray's whole first error: the file and line it names and its text, with the lines POV-Ray
// wrapped it onto joined again.
struct PovrayError {
    std::string file;        // as POV-Ray names it; empty when it names none
    std::uint64_t line = 0;  // 0 when it names none
    std::string message;     // "Parse Error: ..."; empty when the output holds no error
    bool Found() const { return !message.empty(); }
    // "File 'scene.pov' line 4: Parse Error: ...", or the message alone.
    std::string Summary() const;
};
PovrayError ParsePovrayError(const std::string& output);

// The options of a render without a display (the program name not included); file names travel
// inside "+I", "+O" and "+L", so one that begins with "-" is no option. A scene or picture name the
// command line cannot hold throws KestrinError (ErrorKind::Usage) naming it.
std::vector<std::string> PovrayOptions(const RenderRequest& request);
// Its parts, for a caller that gives each frame its own names: option ("+I", "+O", "+L") with a
// name, quoted where POV-Ray needs it (KestrinError as above); the frame's declaration; and the
// options that name no file of the request (size, quality, library paths, threads).
std::string PovrayFileOption(std::string_view option, const std::string& name);
std::string PovrayFrameOption(std::size_t frame);
std::vector<std::string> PovraySettingOptions(const RenderRequest& request);

// Whether POV-Ray's command line takes name as it stands, after "+I" or "+O": a spelling holds it
// (PovrayOptionName), POV-Ray can open it (no byte above 127), it does not begin with a blank
// (POV-Ray drops the option, quoted or not: "Failed to parse command-line option") and, for a
// scene, its last part holds no "\" (POV-Ray 3.7 reads the scene's name as a string with escapes:
// "Illegal escape sequence in string"; one in a folder part is taken). Found by running it.
bool PovrayCommandLineTakes(std::string_view name);

}  // namespace kestrin
