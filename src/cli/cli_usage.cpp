/*
 * Holds the help text of the command as one literal, a hand-kept description of what the option
 * table, the argument reader and the default rules accept.
 */
#include "cli/cli_usage.h"

namespace kestrin::cli {

// Nothing ties this text to the parser, so a change to an option has to be made in both. Names and
// spellings come from MakeOptionTable, except --render and --preview, which ArgumentReader handles
// itself because their size may be left out. The defaults 320x240 and 24 repeat the initialisers
// in CliOptions, and the material keys repeat kMaterialKeys. Combinations described as not going
// together, such as --megapov with --pov37 or --quality final with --classic, are enforced in
// ApplyDefaultRules, and the needs of --video, --hosts and --shared-folder in AnimationRules.
std::string UsageText() {
    // In a raw string every space and line break is printed as typed, so the columns line up only
    // if the source does. The text starts right after the opening bracket to avoid a blank first
    // line, and its last line break ends the output cleanly. Quotes may be used freely, but a
    // closing bracket directly followed by a double quote would end the literal early. Asking for
    // help skips ApplyDefaultRules, so --help works with no model named; a wrong option beside it
    // is still a usage error, since the reading goes on to the last argument.
    return R"(usage: kestrin-cli [OPTIONS] MODEL.obj...

Converts each OBJ model (with its MTL library) into a POV-Ray scene file (.pov), a geometry
include (.inc), a material include (_mat.inc) and a Moray UDO file (.udo). Models and scenes
may be gzip-compressed: Poser's .obz and .pzz, or a .obj.gz.

Output
  -o, --output-dir DIR     write the files into DIR (default: beside each model)
  --pov FILE, --inc FILE, --mat FILE, --udo FILE
                           name the four files of a single model
  --force                  overwrite existing output files (and, with --copy-textures, images)
  --copy-textures          copy the images the materials name, where they are found, next to the
                           scene file under the names POV-Ray opens; a different file of the same
                           name is kept, and named in a warning, unless --force; only images, and
                           none through a link out of the model's, MTL's and texture folders
  --texture-path DIR       also look for the images in DIR and every folder below it (for a Poser
                           content folder, its Runtime/textures); repeatable, searched in order
Geometry
  --scale X,Y,Z            scale factors (default 1.0,1.0,1.0)
  --translate X,Y,Z        offset, applied before the scale (default 0.0,0.0,0.0)
  --flat                   triangle{} instead of smooth_triangle{}
  --mesh2                  one mesh2{} per run (much faster for POV-Ray to read; the default)
  --no-mesh2               a mesh of triangle{}s per run instead
  --compute-normals        smooth normals for faces the model gives none
  --axis, --ground, --sky  add an axis icon, a flat ground under the model, a clouded sky (in place
                           of the grey backdrop)
  --megapov                add the MegaPOV 0.7 header (then no mesh2 and no 3.7 header, which
                           MegaPOV cannot read, unless asked for)
  --pov37                  write a POV-Ray 3.7 header (#version 3.7, assumed_gamma 1.0, sRGB
                           colours); the default; not with --megapov
  --no-pov37               no 3.7 header
  --classic                the older default output: no automatic view, framing or studio lights,
                           a black background and the ground at 0, no 3.7 header, no mesh2, the
                           camera scale with two decimals
  --bbox                   the UDO file holds only the bounding box
  --no-udo                 write no Moray UDO file (the other three files only)
Camera
  --camera-from SCENE.pz3  take the camera from a Poser scene (.pz3 or .pzz)
  --aperture MM            the lens's focal length in mm; longer sees less (default 100)
  --camera-scale PERCENT   the camera's scale; for an orthographic camera, how much it sees
                           (default 100)
  --camera-x X, --camera-y Y, --camera-z Z
                           the camera's position (defaults 1, 1, 1)
  --rotation DEG           tilts the camera up or down; a positive angle looks down (default 0)
  --elevation DEG          turns it around the model, about the vertical axis (default 45)
  --roll DEG               rolls it about the direction it looks in (default 0)
                           each camera option is one number, applied after --camera-from
  --orthographic           orthographic camera
  --frame                  set the camera's position (and an orthographic camera's scale) so the
                           model fills the picture, keeping its angles and aperture; done anyway
                           when no camera is given (no --camera-from, no camera text), from a
                           view raised 20 degrees (55 for a flat model) and turned 45
Lights
  --lights-from SCENE.pz3  take the lights that are on from a Poser scene (.pz3 or .pzz)
  --light spot|parallel[,key=value...]
                           add a light (repeatable); keys x, y, z, rotation, elevation, roll,
                           radius, falloff, r, g, b, intensity, shadow (yes or no)
                           without any light, each scene gets studio lights (a key spot light
                           and a soft fill) placed from its model and camera
Materials
  --material NAME|*,key=value...
                           set a material's settings after the model is read (repeatable, in
                           order; * for every material); keys diffuse, ambient (R/G/B such as
                           0.8/0.6/0.5), highlight, roughness, transparency, reflection, filter
                           (0 to 1), metallic, blend (yes or no), texture, bump,
                           transparency-map (a file name; empty for none), bump-size
Running
  -j N, --jobs N           convert N models at once (default: all cores)
  --strict                 fail a model whose files as written lack something: a missing
                           image, a map left out, nothing to render... (exit 5; its files
                           are written, it is not rendered)
  -q, --quiet              print errors only
  -v, --verbose            print the whole progress log
  --log FILE               write the whole progress log to FILE (put in place when the run
                           ends; never one of the run's inputs or outputs)
  --render[=WxH]           render each scene with POV-Ray into MODEL.png beside it, as the
                           window's preview does (default 320x240); "--render 640x480" also
                           gives the size; POV-Ray's progress is shown while it works (one
                           updating line on a terminal, plain lines otherwise, none with -q)
  --preview[=WxH]          a quick picture, MODEL-preview.png beside the scene (default
                           320x240): a model of more than 300k triangles is rendered from a
                           simplified copy of its geometry (about 200k triangles, in a folder
                           of its own; the files written stay exact), and says so
  --quality draft|good|final
                           the picture's quality, written into the scene as a switch: draft
                           (the default, quick), good (finer anti-aliasing, soft shadows), final
                           (radiosity as well); not with --classic or --megapov
  --animation              the models are the frames of one clip, in the order of the numbers
                           in their names: one scene NAME.pov choosing NAME_0001.inc... by its
                           frame number, one material include, NAME.ini for "povray NAME.ini";
                           with --render every frame is rendered (NAME01.png...), on all cores,
                           resuming where an earlier run stopped
  --video FILE             with --animation --render, assemble the frames with ffmpeg
  --fps N                  the frame rate of --video (default 24)
  --hosts FILE             with --animation --render, render the frames through GNU parallel
                           on the logins of FILE, one a line (":" this machine, user@host
                           another, reached by ssh with a key): the scene, its includes and
                           images are sent to each host, the pictures come back
  --shared-folder          with --hosts: every host sees the output folder at the same path,
                           so nothing is sent and each picture is written there
  -h, --help               this text
  -V, --version            the program's version

Numbers are plain decimals (1.5, -2, 1e3) within the 32-bit float range; yes/no values take
yes, no, true, false, on, off, 1 or 0. A model named twice is converted once. Short options
are given one by one, each a word of its own. A model is a file: "-" (standard input) is refused.

Exit codes: 0 all done, 1 usage error or refused setting, 2 a model or scene could not be read,
3 an output could not be written, 4 a render failed (POV-Ray missing included), 5 --strict
failed a model.
)";
}

}  // namespace kestrin::cli
