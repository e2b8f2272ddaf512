/*
 * Fills the derived fields of the settings in place; TwoDecimalCameraScale must be set first,
 * because the guards, surroundings and normals below read its new value.
 */
#include "core/export/derived_switches.h"

namespace kestrin {

void DeriveOutputSwitches(ExportSettings& settings, bool classic) {
    settings.TwoDecimalCameraScale = !settings.Mesh2 && !settings.Pov37Header;
    settings.GuardedImageMaps = !settings.TwoDecimalCameraScale && !settings.MegaPovHeader;
    settings.FittedSurroundings = !settings.TwoDecimalCameraScale && !classic;
    settings.GroupNormals = !settings.TwoDecimalCameraScale;
    // MegaPOV knows neither emission nor image_pattern.
    settings.FullMaterials = settings.GuardedImageMaps;
    // Any one of mesh2 off, Mesh2AsListed or classic gives 0.
    settings.Mesh2BlockTriangles =
        settings.Mesh2 && !settings.Mesh2AsListed && !classic ? kDefaultMesh2BlockTriangles : 0;
}

}  // namespace kestrin
