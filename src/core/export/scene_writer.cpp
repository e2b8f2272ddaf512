/*
 * Writes the text of the POV-Ray scene file in two halves. WriteSceneHead puts out the header,
 * includes, camera, lights and surroundings; WriteSceneTail places the object, which the geometry
 * include must have declared by then. The light writers print their numbers unchecked, and
 * CheckSceneValues is where a value the file cannot hold is refused. Statements within a block are
 * ordered as well, because POV-Ray applies transformations in the order they are written.
 */
#include "core/export/scene_writer.h"

#include <string>
#include <utility>

#include "core/animation/clip_frames.h"
#include "core/export/export_identifiers.h"
#include "core/export/output_header.h"
#include "core/export/plan_boxes.h"
#include "core/export/scene_quality.h"
#include "core/povray/povray_text.h"
#include "core/scene/surroundings.h"
#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"
#include "core/text/progress_sink.h"
#include "core/text/text_output.h"

namespace kestrin {

namespace {

// POV-Ray takes a spot light's definition for any type it does not know; a light_source without a
// location would not parse.
bool IsParallel(const LightRecord& light) { return light.LightType == 0; }

// The frame's include: the name without the first frame's digits, and the frame number in as many.
void WriteFrameInclude(TextOutput& out, std::string_view geometryIncludeName) {
    // substr(1) drops the leading character of the ending that FrameIncludeName gives frame 1. A
    // name without that ending is kept whole, and the frame number then follows all of it.
    const std::string firstSuffix = FrameIncludeName("", 1).substr(1);
    std::string_view stem = geometryIncludeName;
    if (stem.ends_with(firstSuffix)) stem.remove_suffix(firstSuffix.size());
    // A kestrin_frame declared beforehand, for example on the command line, chooses the frame;
    // otherwise POV-Ray's own frame_number does.
    out.Line("#ifndef (kestrin_frame) #declare kestrin_frame = frame_number; #end");
    out.Text("#include concat(");
    out.Text(PovFileNameString(stem));
    // A negative length makes str pad with zeros instead of spaces: at four digits, frame 7
    // becomes 0007.
    out.Text(", str(kestrin_frame, -" + IntegerText(kFrameDigits) + ", 0), \".inc\")");
    out.EndLine();
}

void WriteIncludes(TextOutput& out, const ExportPlan& plan, std::string_view geometryIncludeName) {
    if (plan.FrameIncludes) {
        WriteFrameInclude(out, geometryIncludeName);
    } else {
        out.Text("#include ");
        out.Text(PovFileNameString(geometryIncludeName));
        out.EndLine();
    }
    out.Line("#include \"colors.inc\"");
    // WriteSky takes S_Cloud2 from this include.
    out.Line("#include \"skies.inc\"");
    out.Line("#include \"textures.inc\"");
}

// Only declares axiso; nothing shows until WriteSceneTail places it. Each arm is a cylinder of
// length 1 with a cone from 1 to 1.5.
void WriteAxisIcon(TextOutput& out) {
    out.Line("//define the XYZ axis icon for display");
    out.Line("#declare axiso=union{");
    out.Line("cylinder{ <0,0,0> <1,0,0>*1 0.1 texture {pigment { color red 1 green 0 blue 0 } } }");
    out.Line("cylinder{ <0,0,0> <0,1,0>*1 0.1 texture {pigment { color red 0 green 1 blue 0 } } }");
    out.Line("cylinder{ <0,0,0> <0,0,1>*1 0.1 texture {pigment { color red 0 green 0 blue 1 } } }");
    out.Line("cone{ <1,0,0> 1*0.2 <1.5,0,0> 0 texture {pigment { color red 1 green 0 blue 0 } } }");
    out.Line("cone{ <0,1,0> 1*0.2 <0,1.5,0> 0 texture {pigment { color red 0 green 1 blue 0 } } }");
    out.Line("cone{ <0,0,1> 1*0.2 <0,0,1.5> 0 texture {pigment { color red 0 green 0 blue 1 } } }");
    out.Line("}");
}

// The camera's three rotate lines, its angle boxes as typed.
void WriteCameraTurns(TextOutput& out, const CameraPlan& camera) {
    // Three separate lines fix the order of the turns as z, y, x; a single rotate vector would
    // turn about x first. WriteBackdrop calls this too, so a change here turns camera and gradient
    // together.
    out.Text("        rotate ");
    out.TextVector("0", "0", camera.Rotation);
    out.EndLine();
    out.Text("        rotate ");
    out.TextVector("0", camera.Elevation, "0");
    out.EndLine();
    out.Text("        rotate ");
    out.TextVector(camera.Roll, "0", "0");
    out.EndLine();
}

// The camera starts at <1,0,0> looking towards -x, then is moved, turned and scaled in that order.
// The position therefore acts before the turns, and the scale changes the distance too: X Position
// 2, no turns and scale 0.5 put the camera at (1 + 2) * 0.5 = 1.5 on x. With twoDecimalScale, a
// scale of 0.004 would round to zero.
void WriteCamera(TextOutput& out, const CameraPlan& camera, bool twoDecimalScale) {
    out.Line(kBlankLine);
    out.Line("camera {");
    if (camera.Orthographic) out.Line("        orthographic");
    out.Line("        location <1,0,0>");
    out.Line("        look_at <-1,0,0>");
    if (!camera.Orthographic) {
        out.Text("        angle ");
        out.Number(camera.Angle, NumberPattern::kTwoDecimals);
        out.EndLine();
    }
    // The position and angle boxes go into the file as typed.
    out.Text("        translate ");
    out.TextVector(camera.PositionX, camera.PositionY, camera.PositionZ);
    out.EndLine();
    WriteCameraTurns(out, camera);
    out.Text("        scale ");
    // Seven decimals: a framed orthographic view of a small model is a small scale.
    out.Number(camera.Scale, twoDecimalScale ? NumberPattern::kTwoDecimals : NumberPattern::kSevenDecimals);
    out.EndLine();
    out.Line("        }");
}

// Under assumed_gamma 1.0 a colour as typed is sRGB; srgb takes the whole product, so the intensity
// scales the colour as it always did.
void WriteLightColor(TextOutput& out, const LightRecord& light, bool srgb) {
    out.Text(srgb ? "              color srgb " : "              color rgb ");
    out.NumberVector(NumberPattern::kThreeDecimals, light.Color[0], light.Color[1], light.Color[2]);
    out.Char('*');
    out.Number(light.Intensity, NumberPattern::kTwoDecimals);
    out.EndLine();
}

// Turns a light on the x axis, shining towards -x, about z, y and x in that order. The angles are
// negated, unlike the camera's: Rotation 90 writes rotate <0,0,-90>, which carries the light to
// <0,-100,0>, shining towards +y.
void WriteParallelLight(TextOutput& out, const LightRecord& light, bool srgb) {
    out.Line("              <100,0,0>");
    WriteLightColor(out, light, srgb);
    out.Line("              parallel");
    out.Line("              point_at <-1,0,0>");
    out.Text("              rotate <0,0,");
    out.Number(-light.Rotation, NumberPattern::kThreeDecimals);
    out.Line(">");
    out.Text("              rotate <0,");
    out.Number(-light.Elevation, NumberPattern::kThreeDecimals);
    out.Line(",0>");
    out.Text("              rotate <");
    out.Number(-light.Roll, NumberPattern::kThreeDecimals);
    out.Line(",0,0>");
}

void WriteSpotLight(TextOutput& out, const LightRecord& light, bool srgb) {
    out.Line("              <0,0,0>");
    WriteLightColor(out, light, srgb);
    out.Line("              spotlight");
    out.Text("              translate ");
    out.NumberVector(NumberPattern::kSevenDecimals, light.PositionX, light.PositionY, light.PositionZ);
    out.EndLine();
    out.Text("              radius ");
    out.Number(light.SpotRadius, NumberPattern::kTwoDecimals);
    out.EndLine();
    out.Text("              falloff ");
    out.Number(light.SpotFalloff, NumberPattern::kTwoDecimals);
    out.EndLine();
    // point_at has to come after translate, which would otherwise shift the aim as well; PointAt
    // is a place in the scene, not an offset from the light.
    out.Text("              point_at ");
    out.NumberVector(NumberPattern::kSevenDecimals, light.PointAtX, light.PointAtY, light.PointAtZ);
    out.EndLine();
}

// Type 0 becomes a parallel light, any other type a spotlight. WriteSoftShadow writes nothing for
// a light that casts no shadow, so area_light and shadowless never meet in one light.
void WriteLight(TextOutput& out, const LightRecord& light, bool srgb, RenderQuality quality) {
    std::string comment = "//";
    AppendPovCommentText(comment, light.Name);
    out.Line(comment);
    out.Line("light_source {");
    if (IsParallel(light)) {
        WriteParallelLight(out, light, srgb);
    } else {
        WriteSpotLight(out, light, srgb);
        WriteSoftShadow(out, light, quality);
    }
    if (light.CastsShadow == 0) out.Line("              shadowless");
    out.Line("        }");
}

// The default output's plane lies at the model's lowest point, written as the geometry include
// writes that vertex, so the model stands on it.
void WriteGround(TextOutput& out, const ExportPlan& plan) {
    out.Line(kBlankLine);
    out.Line("//Floor");
    out.Line("plane{");
    out.Text("      <0,1,0>,");
    // The number is the plane's distance along <0,1,0>, so -1.25 puts the floor at y = -1.25.
    // Without fitted surroundings the floor lies at y = 0.
    out.Number(plan.FittedSurroundings ? plan.GroundHeight : 0.0, kRealPattern);
    out.EndLine();
    out.Line("      texture{ pigment{color rgb <1,1,1> }} ");
    out.Line("     }");
}

// A sky_sphere, so it lies behind a model of any size. Its gradient is turned as the camera is, so
// it runs from the bottom of the picture to its top, and held at its ends beyond them (reflections).
void WriteBackdrop(TextOutput& out, const ExportPlan& plan) {
    const char* colour = plan.Pov37Header ? " color srgb " : " color rgb ";
    const double span = BackdropSpan(plan.Camera);
    out.Line(kBlankLine);
    out.Line("//A neutral backdrop, lighter towards the top of the picture");
    out.Line("sky_sphere {");
    out.Line("      pigment {");
    // Runs from 0 to 1 over y; the scale and then the translate below stretch that to -span/2 up
    // to span/2. For a span of 0.8, y = -0.4 gets the bottom grey, y = 0 the middle and 0.4 or
    // more the top grey.
    out.Line("            function { min(1, max(0, y)) }");
    out.Line("            color_map {");
    for (const auto& [at, grey] : {std::pair{0, kBackdropBottom}, std::pair{1, kBackdropTop}}) {
        out.Text("                  [");
        out.Number(at, NumberPattern::kTwoDecimals);
        out.Text(colour);
        out.NumberVector(NumberPattern::kThreeDecimals, grey, grey, grey);
        out.Line("]");
    }
    out.Line("            }");
    out.Text("            scale ");
    out.Number(span, NumberPattern::kSevenDecimals);
    out.EndLine();
    out.Text("            translate ");
    out.NumberVector(NumberPattern::kSevenDecimals, 0, -span / 2, 0);
    out.EndLine();
    WriteCameraTurns(out, plan.Camera);
    out.Line("      }");
    out.Line("     }");
}

void WriteSky(TextOutput& out) {
    out.Line(kBlankLine);
    out.Line("//A clouded sky");
    out.Line("sky_sphere { S_Cloud2 }");
}

// Named by the Lights page's boxes; the aim is no box, but follows from the angles.
void CheckLight(const LightRecord& light, int number, std::string_view povFileName) {
    const std::string prefix = "light " + IntegerText(number) + " (" + light.Name + "): ";
    RequireWritable(light.Color[0], prefix + "Light Color red", povFileName);
    RequireWritable(light.Color[1], prefix + "Light Color green", povFileName);
    RequireWritable(light.Color[2], prefix + "Light Color blue", povFileName);
    RequireWritable(light.Intensity, prefix + "Light Intensity", povFileName);
    // Each branch checks just the values its writer prints, so a bad position does not refuse a
    // parallel light. A value added to either writer needs its check here.
    if (IsParallel(light)) {
        RequireWritable(light.Rotation, prefix + "Rotation", povFileName);
        RequireWritable(light.Elevation, prefix + "Elevation", povFileName);
        RequireWritable(light.Roll, prefix + "Roll", povFileName);
        return;
    }
    RequireWritable(light.PositionX, prefix + "X Position", povFileName);
    RequireWritable(light.PositionY, prefix + "Y Position", povFileName);
    RequireWritable(light.PositionZ, prefix + "Z Position", povFileName);
    RequireWritable(light.SpotRadius, prefix + "Spot radius", povFileName);
    RequireWritable(light.SpotFalloff, prefix + "Spot Falloff", povFileName);
    RequireWritable(light.PointAtX, prefix + "point_at x", povFileName);
    RequireWritable(light.PointAtY, prefix + "point_at y", povFileName);
    RequireWritable(light.PointAtZ, prefix + "point_at z", povFileName);
}

}  // namespace

// LightTable counts from 1. The first bad value throws, so later lights are not looked at.
void CheckLightValues(const LightTable& lights, std::string_view povFileName) {
    for (int i = 1; i <= lights.LightCount(); ++i) CheckLight(lights.Light(i), i, povFileName);
}

void CheckSceneValues(const ExportSettings& settings, const LightTable& lights, std::string_view povFileName) {
    // The returned plan is dropped; the call is made for its checks, and a bad camera box is
    // reported before any light.
    PlanCamera(settings.Camera, povFileName);
    CheckLightValues(lights, povFileName);
}

// WriteQualitySwitch declares the switch that the lights' soft-shadow #if tests, so it must come
// before them; both get the same quality and write nothing at draft. The clouded sky takes the
// backdrop's place, so at most one sky_sphere is written.
void WriteSceneHead(TextOutput& out, const ExportPlan& plan, const LightTable& lights,
                    std::string_view geometryIncludeName) {
    WriteOutputHeader(out, "//");
    if (plan.MegaPovHeader) WriteMegaPovHeader(out);
    if (plan.Pov37Header) WritePov37Header(out);
    WriteIncludes(out, plan, geometryIncludeName);
    WriteQualitySwitch(out, plan.Quality);
    if (plan.AxisIcon) WriteAxisIcon(out);
    WriteCamera(out, plan.Camera, plan.TwoDecimalCameraScale);
    for (int i = 1; i <= lights.LightCount(); ++i) WriteLight(out, lights.Light(i), plan.Pov37Header, plan.Quality);
    if (plan.FittedSurroundings && !plan.Sky) WriteBackdrop(out, plan);
    if (plan.Ground) WriteGround(out, plan);
    if (plan.Sky) WriteSky(out);
}

// names.object has to be the identifier the geometry include declares. axiso exists only if the
// head was written with plan.AxisIcon set, so settings.AxisIcon must agree with it.
void WriteSceneTail(TextOutput& out, const ExportFlags& settings, std::string_view geometryIncludeName,
                    const ExportIdentifiers& names) {
    out.Line(kBlankLine);
    std::string comment = "//Assembled object that is contained in ";
    AppendPovCommentText(comment, geometryIncludeName);
    out.Line(comment);
    out.Text("object{");
    out.Text(names.object);
    out.Line("}");
    if (settings.AxisIcon) out.Line("object{ axiso }");
}

}  // namespace kestrin
