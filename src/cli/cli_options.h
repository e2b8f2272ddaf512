#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/cli_materials.h"
#include "core/export/export_settings.h"

namespace kestrin::cli {

// A --light option: its type and the key=value texts that follow it, each checked by the parser.
struct LightOption {
    int type = 1;  // 0 parallel, 1 spot
    std::vector<std::pair<std::string, std::string>> values;
};

struct CliOptions {
    std::vector<std::string> models;
    std::string outputDir;
    std::string pov, inc, mat, udo;  // explicit names, one model only
    ExportSettings settings;
    std::string cameraFrom;
    // Camera boxes given on the command line, applied after --camera-from.
    std::vector<std::pair<std::string CameraSettings::*, std::string>> cameraTexts;
    bool orthographic = false;
    bool frame = false;  // --frame: the camera framed on each model, whatever camera was given
    std::string lightsFrom;
    std::vector<LightOption> lights;
    std::vector<MaterialOption> materials;  // applied to each model after it is read, in order
    bool classic = false;                   // the older output: no framing, no studio lights, no 3.7 header, no mesh2
    bool strict = false;                    // any warning fails the model (exit 5)
    bool force = false;                     // also lets --copy-textures replace a different image
    int jobs = 0;                           // 0: all cores
    bool quiet = false;
    bool verbose = false;
    std::string logFile;
    bool render = false;
    int renderWidth = 320;
    int renderHeight = 240;
    // --preview: the picture MODEL-preview.png, of a simplified copy of a large model's geometry.
    bool preview = false;
    int previewWidth = 320;
    int previewHeight = 240;
    bool animation = false;  // the models are the frames of one clip
    std::string video;       // --video FILE.mp4: the rendered frames assembled by ffmpeg
    int fps = 24;
    bool fpsGiven = false;
    std::string hosts;          // --hosts FILE: the frames rendered through GNU parallel on these logins
    bool sharedFolder = false;  // every host sees the output folder at the same path: nothing is sent
    bool help = false;
    bool version = false;
};

struct ParseResult {
    CliOptions options;
    std::string error;  // a usage error naming the option; empty when the command line is sound
};

// Strict: an unknown option, a value given to a flag, a value that is not wholly a number (or lies
// beyond the 32-bit float range the scene's numbers must keep to), a bad yes/no and a value option
// given twice are usage errors.
ParseResult ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace kestrin::cli
