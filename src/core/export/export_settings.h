#pragma once

#include <string>
#include <vector>

#include "core/export/output_names.h"
#include "core/model/camera_light_model.h"
#include "core/povray/render_quality.h"

namespace kestrin {

// The switches of an export: the same in the settings the window and the command line fill and
// in the plan the writers take.
struct ExportFlags {
    // Geometry page
    bool AxisIcon = false;        // CheckBox4
    bool Sky = false;             // CheckBox2
    bool Ground = false;          // CheckBox5
    bool SmoothTriangles = true;  // RadioButton1 (RadioButton2 when false)
    bool Mesh2 = false;           // CheckBox11: one mesh2 per run instead of a mesh of triangles
    // The mesh2 form before the compact one: the runs' own vertex, normal and texture vertex lists
    // with their index lists, every number "0.######". The compact form gives a run's corners one list
    // where that is shorter and writes each number in its shortest text of the same value.
    bool Mesh2AsListed = false;
    // A run of more triangles than this is written as a union of mesh2 blocks of at most this many
    // (whole faces each, so a larger face is a block of its own; compact patches of faces that share
    // vertices): POV-Ray parses many small meshes faster than one large one. 0: one mesh2 per run,
    // as the older files have it.
    unsigned Mesh2BlockTriangles = 0;
    bool ComputeNormals = false;  // CheckBox13: smooth normals for faces the model gives none
    // Output Files page
    bool MegaPovHeader = false;  // CheckBox8
    bool Pov37Header = false;    // CheckBox12: #version 3.7 and assumed_gamma 1.0, colours in sRGB
    bool CopyTextures = false;   // CheckBox14: the images found are copied next to the POV-Ray files
    bool SkipUdo = false;        // SkipUdoCheckBox: no Moray file; the other three are written
    // "Texture folders" (--texture-path): where the texture check also looks, each with every folder below it
    std::vector<std::string> TextureFolders{};
    // Moray page
    bool UdoBoundingBoxOnly = false;  // RadioButton3 (RadioButton4 when false)
    // The camera scale in the two-decimal form of the older output, for files byte-equal to it;
    // otherwise seven decimals, which a framed orthographic view of a small model needs.
    bool TwoDecimalCameraScale = false;
    // Each image and bump map under #if (file_exists(...)): a missing image renders the material's
    // colour with a #warning of its own instead of stopping the render.
    bool GuardedImageMaps = false;
    // The choice beside "Preview" (--quality): above draft the scene declares its switch with the
    // soft shadows and radiosity it turns on, and the render takes finer anti-aliasing.
    RenderQuality Quality = RenderQuality::Draft;
    // The surroundings of the default output: a grey backdrop (unless the sky is asked for) and the
    // ground at the model's lowest point. The older output has a black background and the ground at
    // y = 0.
    bool FittedSurroundings = false;
    // Faces without normals of their own in a smoothing group ("s N") are smooth, with normals
    // averaged over the faces of their group around each vertex; the older output keeps them flat.
    bool GroupNormals = false;
    // What the older output never wrote from an MTL library: the cut-out of a separate map_d image,
    // emission, index of refraction, filter, illum, reflection and the PBR keys.
    bool FullMaterials = false;
};

// Everything the export reads besides the model: the window fills it from its controls, the command
// line from its flags. Box texts stay texts here; PlanExport checks and converts them once.
struct ExportSettings : ExportFlags {
    // Geometry page (setting_fields.h maps each to its box and option)
    std::string ScaleX = "1.0";
    std::string ScaleY = "1.0";
    std::string ScaleZ = "1.0";
    std::string TranslateX = "0.0";
    std::string TranslateY = "0.0";
    std::string TranslateZ = "0.0";
    // Camera page
    CameraSettings Camera;
    // The Poser scenes the camera and the lights were taken from (Import..., --camera-from,
    // --lights-from): inputs no output may replace.
    std::vector<std::string> SceneFiles{};
};

// The outputs an export writes: the UDO file only when it is not skipped.
inline std::vector<const std::string*> WrittenOutputs(const OutputFileNames& names, const ExportSettings& settings) {
    return OutputNames(names, !settings.SkipUdo);
}

// The author's address in the output header; a build setting.
#ifndef KESTRIN_AUTHOR_EMAIL
#define KESTRIN_AUTHOR_EMAIL "corvane@kestrin.invalid"
#endif
inline constexpr const char* kAuthorEmail = KESTRIN_AUTHOR_EMAIL;

}  // namespace kestrin
