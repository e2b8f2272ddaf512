#include <algorithm>
#include <array>
#include <exception>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "core/export/export_plan.h"
#include "core/import/poser_light_reader.h"
#include "core/scene/framing.h"
#include "core/scene/studio_lights.h"
#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"
#include "form/tform1.h"

namespace kestrin {
namespace {

std::string Seven(double value) { return FormatNumber(value, NumberPattern::kSevenDecimals); }
std::string Two(double value) { return FormatNumber(value, NumberPattern::kTwoDecimals); }

// The page's boxes, each with the field it shows, how many decimals it shows, and its caption.
struct LightBox {
    TEdit TForm1::*box;
    double LightRecord::*value;
    std::string (*shown)(double);
    const char* label;
};
constexpr std::array<LightBox, 8> kLightBoxes{{
    {&TForm1::Edit21, &LightRecord::PositionX, Seven, "X Position"},
    {&TForm1::Edit22, &LightRecord::PositionY, Seven, "Y Position"},
    {&TForm1::Edit23, &LightRecord::PositionZ, Seven, "Z Position"},
    {&TForm1::Edit24, &LightRecord::Rotation, Two, "Rotation"},
    {&TForm1::Edit25, &LightRecord::Elevation, Two, "Elevation"},
    {&TForm1::Edit26, &LightRecord::Roll, Two, "Roll"},
    {&TForm1::Edit27, &LightRecord::SpotRadius, Two, "Spot radius"},
    {&TForm1::Edit28, &LightRecord::SpotFalloff, Two, "Spot Falloff"},
}};
constexpr std::size_t kFirstConeBox = 6;

std::optional<double> NumberIn(const TEdit& edit) { return ParseWholeNumber(BoxNumberText(edit.Text())); }

}  // namespace

bool SameOnLightsPage(const LightRecord& a, const LightRecord& b) {
    const bool spot = a.LightType != 0;
    if (a.Name != b.Name || spot != (b.LightType != 0) || a.CastsShadow != b.CastsShadow ||
        VectorToColor(a.Color[0], a.Color[1], a.Color[2]) != VectorToColor(b.Color[0], b.Color[1], b.Color[2]) ||
        std::clamp(RoundHalfEven(a.Intensity * 100), TTrackBar::kMin, TTrackBar::kMax) !=
            std::clamp(RoundHalfEven(b.Intensity * 100), TTrackBar::kMin, TTrackBar::kMax)) {
        return false;
    }
    // A parallel light has no cones to show.
    const std::size_t shown = spot ? kLightBoxes.size() : kFirstConeBox;
    for (std::size_t i = 0; i < shown; ++i) {
        const LightBox& box = kLightBoxes[i];
        if (box.shown(a.*box.value) != box.shown(b.*box.value)) return false;
    }
    return true;
}

void TForm1::ComboBox2Change() {
    const int number = ComboBox2.ItemIndex() + 1;
    const bool showing = CurrentLight >= 1 && CurrentLight <= Lights.LightCount();
    // Another light, while the page holds a box that is not a number: the page stays.
    if (number != CurrentLight && showing && LightPageRefused()) return;
    // The same light again drops the page's unsaved changes.
    if (number != CurrentLight) StoreLightEdits(CurrentLight);
    if (number < 1 || number > Lights.LightCount()) return;
    ShowLight(number);
}

void TForm1::ShowLight(int number) {
    if (number < 1 || number > Lights.LightCount()) return;
    const LightRecord light = Lights.Light(number);
    // Every light the page shows as a spot light shows its cones: the store right below would
    // otherwise give an imported light of another type the cones of the light shown before.
    const bool cones = light.LightType != 0 || lightPageCleared_;
    for (std::size_t i = 0; i < kLightBoxes.size(); ++i) {
        const LightBox& box = kLightBoxes[i];
        if (i < kFirstConeBox || cones) (this->*box.box).SetText(box.shown(light.*box.value));
    }
    lightPageCleared_ = false;
    Panel2.SetColor(VectorToColor(light.Color[0], light.Color[1], light.Color[2]));
    CheckBox6.SetChecked(light.CastsShadow == 1);
    TrackBar5.SetPosition(RoundHalfEven(light.Intensity * 100));
    // A button that becomes checked stores the page into this light at once.
    if (light.LightType == 0) {
        RadioButton8.SetChecked(true);
    } else {
        RadioButton7.SetChecked(true);
    }
    CurrentLight = number;
    UpdateLightPage();
}

void TForm1::StoreLightEdits(int number) {
    if (number < 1 || number > Lights.LightCount()) return;
    StoreLightPage(Lights.Light(number));
}

void TForm1::StoreLightPage(LightRecord& light) const {
    if (RadioButton8.Checked()) light.LightType = 0;
    if (RadioButton7.Checked()) light.LightType = 1;
    // A box that is not one number keeps the light's value; leaving the light refuses it.
    for (const LightBox& box : kLightBoxes) {
        if (const std::optional<double> number = NumberIn(this->*box.box)) light.*box.value = *number;
    }
    const ColorVector color = ColorToVector(Panel2.Color());
    light.Color = {color.red, color.green, color.blue};
    light.CastsShadow = CheckBox6.Checked() ? 1 : 0;
    light.Intensity = TrackBar5.Position() / 100.0;
}

bool TForm1::LightPageRefused() {
    if (CurrentLight < 1 || CurrentLight > Lights.LightCount()) return false;
    for (const LightBox& box : kLightBoxes) {
        TEdit& edit = this->*box.box;
        if (NumberIn(edit)) continue;
        ComboBox2.SetItemIndex(CurrentLight - 1);
        RefuseBox(
            edit, TabSheet8,
            "Light " + Lights.Light(CurrentLight).Name + " " + box.label + " \"" + edit.Text() + "\" is not a number");
        return true;
    }
    return false;
}

bool TForm1::RefuseLightValue(const KestrinError& refusal) {
    for (int number = 1; number <= Lights.LightCount(); ++number) {
        const std::string prefix = "light " + IntegerText(number) + " (" + Lights.Light(number).Name + "): ";
        if (!refusal.Message().starts_with(prefix)) continue;
        for (const LightBox& box : kLightBoxes) {
            if (!refusal.Message().starts_with(prefix + box.label + " ")) continue;
            if (number != CurrentLight) {
                ComboBox2.SetItemIndex(number - 1);
                ComboBox2Change();
            }
            RefuseBox(this->*box.box, TabSheet8, refusal.what());
            return true;
        }
    }
    return false;
}

void TForm1::UpdateLightPage() {
    const bool any = Lights.LightCount() > 0;
    for (TControl* control : std::initializer_list<TControl*>{&ComboBox2, &DeleteLightButton, &RadioButton7,
                                                              &RadioButton8, &Panel2, &TrackBar5, &CheckBox6}) {
        control->SetEnabled(any);
    }
    for (const LightBox& box : kLightBoxes) (this->*box.box).SetEnabled(any);
    if (any) return;
    // Nothing here belongs to a light: no box may look as if it did.
    for (const LightBox& box : kLightBoxes) (this->*box.box).SetText({});
    lightPageCleared_ = true;
}

void TForm1::ListLights() {
    ComboBox2.ClearItems();
    for (int i = 1; i <= Lights.LightCount(); ++i) ComboBox2.AddItem(Lights.Light(i).Name);
}

void TForm1::RadioButton7Click() { StoreLightEdits(ComboBox2.ItemIndex() + 1); }

void TForm1::RadioButton8Click() { StoreLightEdits(ComboBox2.ItemIndex() + 1); }

void TForm1::Panel2Click() {
    // Not preset with the panel's colour: the dialog opens on the colour last chosen in it.
    if (ColorDialog1.Execute(platform_)) Panel2.SetColor(ColorDialog1.Color());
}

void TForm1::BitBtn8Click() {
    if (LightPageRefused()) return;
    if (!Lights.AddLight()) {
        platform_.MessageBox(MessageKind::Plain, "Maximum number of lights already loaded", MessageButtons::Ok);
        return;
    }
    const int number = Lights.LightCount();
    ComboBox2.AddItem(Lights.Light(number).Name);
    ComboBox2.SetItemIndex(number - 1);
    ComboBox2Change();
}

void TForm1::StudioLightsButtonClick() {
    if (LightPageRefused()) return;
    std::array<LightRecord, 2> studio;
    try {
        const std::string objName = CurrentOutputFileNames().obj;
        const ExportPlan plan = ReadExportPlan(CurrentExportSettings(), objName);
        const std::optional<ModelBounds> bounds = TransformedBounds(Model, plan.Transform, objName);
        if (!bounds) return;
        studio = StudioLights(*bounds, ViewOfCamera(plan.Camera));
    } catch (const std::exception& error) {
        RefuseSetting(error);
        return;
    }
    const int firstNew = Lights.LightCount() + 1;
    bool full = false;
    for (const LightRecord& light : studio) {
        if (!Lights.AddLight()) {
            full = true;
            break;
        }
        Lights.Light(Lights.LightCount()) = light;
        ComboBox2.AddItem(light.Name);
    }
    if (Lights.LightCount() >= firstNew) {
        ComboBox2.SetItemIndex(firstNew - 1);
        ComboBox2Change();
    }
    if (full) platform_.MessageBox(MessageKind::Plain, "Maximum number of lights already loaded", MessageButtons::Ok);
}

bool TForm1::ImportLights(const std::string& scene) {
    const PoserLights imported = ReadPoserLights(scene);
    std::vector<LightRecord> lightsOn;
    for (const LightRecord& light : imported.lights) {
        if (light.LightOn == 1) lightsOn.push_back(light);
    }
    const bool found = !lightsOn.empty();
    // Told by Finish, in the log and its warnings box.
    if (found || imported.lightsOnLeftOut > 0) Lights.SetLightsLeftOut(scene, imported.lightsOnLeftOut);
    // A file without lights is no reason to lose the lights the user has.
    if (!found) return false;
    RememberImportedScene(scene);
    ReplaceLights(lightsOn);
    return true;
}

void TForm1::BitBtn7Click() { ImportChosenScene(&TForm1::ImportLights, kNoLightsMessage); }

void TForm1::ReplaceLights(const std::vector<LightRecord>& lights) {
    Lights.ReplaceAll(lights);
    ListLights();
    // The page still holds the old light: it must not be stored into the new table.
    CurrentLight = 1;
    ComboBox2.SetItemIndex(0);
    ComboBox2Change();
}

void TForm1::DeleteLightButtonClick() {
    const int number = ComboBox2.ItemIndex() + 1;
    if (!Lights.RemoveLight(number)) return;
    ListLights();
    // The page holds the deleted light: showing the next one must not store it anywhere.
    CurrentLight = 0;
    if (Lights.LightCount() == 0) {
        CurrentLight = 1;
        UpdateLightPage();
        return;
    }
    ComboBox2.SetItemIndex(std::min(number, Lights.LightCount()) - 1);
    ComboBox2Change();
}

}  // namespace kestrin
