#include "core/export/scene_quality.h"

#include <cmath>
#include <string>

#include "core/text/numbers.h"
#include "core/text/progress_sink.h"

namespace kestrin {

namespace {

std::string SwitchAtLeast(RenderQuality quality) {
    std::string text = "#if (";
    text += kQualitySwitch;
    text += " >= ";
    AppendInteger(text, QualityLevel(quality));
    return text + ")";
}

std::string OptionsText(RenderQuality quality) {
    std::string text;
    for (const std::string& option : AntialiasOptions(quality)) text += (text.empty() ? "" : " ") + option;
    return text;
}

void WriteQualityComment(TextOutput& out) {
    out.Line("//Picture quality: 0 draft, 1 good (soft shadows), 2 final (soft shadows and radiosity).");
    out.Line("//Change the number below and render again; anti-aliasing is given to POV-Ray on its");
    out.Line("//command line: " + OptionsText(RenderQuality::Draft) + " for draft, " +
             OptionsText(RenderQuality::Good) + " for good, " + OptionsText(RenderQuality::Final) + " for final.");
}

// Light bounced once more than the lights give, from the backdrop onto the model and between its
// parts: a figure's shadow side and the inside of its arms stop being flat. The counts are those of
// a still picture of one object (fewer would blotch its skin); normal on lets bump maps shade it.
void WriteRadiosity(TextOutput& out) {
    out.Line(SwitchAtLeast(RenderQuality::Final));
    out.Line("global_settings { radiosity {");
    out.Line("        pretrace_start 0.08 pretrace_end 0.01");
    out.Line("        count 150 nearest_count 10 error_bound 0.5 recursion_limit 2");
    out.Line("        low_error_factor 0.5 gray_threshold 0 minimum_reuse 0.015");
    out.Line("        brightness 1 adc_bailout 0.005 normal on");
    out.Line("        } }");
    out.Line("#end");
}

double Distance(const LightRecord& light) {
    const double dx = light.PositionX - light.PointAtX;
    const double dy = light.PositionY - light.PointAtY;
    const double dz = light.PositionZ - light.PointAtZ;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

void WriteQualitySwitch(TextOutput& out, RenderQuality quality) {
    if (quality == RenderQuality::Draft) return;
    out.Line(kBlankLine);
    WriteQualityComment(out);
    std::string line = "#declare ";
    line += kQualitySwitch;
    line += " = ";
    AppendInteger(line, QualityLevel(quality));
    out.Line(line + ";");
    WriteRadiosity(out);
}

// A disc facing what it lights, a twelfth of the way to its aim across: the soft edge of a studio
// light's shadow. Only for spot lights: POV-Ray 3.7 draws a parallel light's shadow as sharp with an
// area light as without (tried up to an area larger than the model).
void WriteSoftShadow(TextOutput& out, const LightRecord& light, RenderQuality quality) {
    if (quality == RenderQuality::Draft || light.CastsShadow == 0) return;
    double size = Distance(light) / 12.0;
    if (!std::isfinite(size) || size <= 0) return;
    out.Line("              " + SwitchAtLeast(RenderQuality::Good));
    out.Text("              area_light <");
    out.Number(size, NumberPattern::kSevenDecimals);
    out.Text(",0,0>, <0,0,");
    out.Number(size, NumberPattern::kSevenDecimals);
    out.Line(">, 9, 9 adaptive 1 jitter circular orient");
    out.Line("              #end");
}

}  // namespace kestrin
