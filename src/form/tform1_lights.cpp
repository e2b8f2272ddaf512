#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "core/export/export_plan.h"
#include "core/import/poser_light_reader.h"
#include "core/scene/framing.h"
#include "core/scene/studio_lights.h"
#include "core/text/numbers.h"
#include "form/tform1.h"

namespace kestrin {
namespace {

constexpr const char* kPoserSceneFilter = "Poser 4.0 scene |*.pz3;*.pzz";

std::string Seven(double value) { return FormatNumber(value, NumberPattern::kSevenDecimals); }
std::string Two(double value) { return FormatNumber(value, NumberPattern::kTwoDecimals); }
double NumberIn(const TEdit& edit) { return ParseNumberOrZero(BoxNumberText(edit.Text())); }

}  // namespace

void TForm1::ComboBox2Change() {
    const int number = ComboBox2.ItemIndex() + 1;
    // The same light again drops the page's unsaved changes.
    if (number != CurrentLight) StoreLightEdits(CurrentLight);
    if (number < 1 || number > Lights.LightCount()) return;
    const LightRecord light = Lights.Light(number);

    Edit21.SetText(Seven(light.PositionX));
    Edit22.SetText(Seven(light.PositionY));
    Edit23.SetText(Seven(light.PositionZ));
    Edit24.SetText(Two(light.Rotation));
    Edit25.SetText(Two(light.Elevation));
    Edit26.SetText(Two(light.Roll));
    // Every light the page shows as a spot light shows its cones: the store right below would
    // otherwise give an imported light of another type the cones of the light shown before.
    if (light.LightType != 0) {
        Edit27.SetText(Two(light.SpotRadius));
        Edit28.SetText(Two(light.SpotFalloff));
    }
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
}

void TForm1::StoreLightEdits(int number) {
    if (number < 1 || number > Lights.LightCount()) return;
    LightRecord& light = Lights.Light(number);
    if (RadioButton8.Checked()) light.LightType = 0;
    if (RadioButton7.Checked()) light.LightType = 1;
    light.PositionX = NumberIn(Edit21);
    light.PositionY = NumberIn(Edit22);
    light.PositionZ = NumberIn(Edit23);
    light.Rotation = NumberIn(Edit24);
    light.Elevation = NumberIn(Edit25);
    light.Roll = NumberIn(Edit26);
    light.SpotRadius = NumberIn(Edit27);
    light.SpotFalloff = NumberIn(Edit28);
    const ColorVector color = ColorToVector(Panel2.Color());
    light.Color = {color.red, color.green, color.blue};
    light.CastsShadow = CheckBox6.Checked() ? 1 : 0;
    light.Intensity = TrackBar5.Position() / 100.0;
}

void TForm1::RadioButton7Click() { StoreLightEdits(ComboBox2.ItemIndex() + 1); }

void TForm1::RadioButton8Click() { StoreLightEdits(ComboBox2.ItemIndex() + 1); }

void TForm1::Panel2Click() {
    // Not preset with the panel's colour: the dialog opens on the colour last chosen in it.
    if (ColorDialog1.Execute(platform_)) Panel2.SetColor(ColorDialog1.Color());
}

void TForm1::BitBtn8Click() {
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
    std::array<LightRecord, 2> studio;
    try {
        const std::string objName = CurrentOutputFileNames().obj;
        const ExportPlan plan = ReadExportPlan(CurrentExportSettings(), objName);
        const std::optional<ModelBounds> bounds = TransformedBounds(Model, plan.Transform, objName);
        if (!bounds) return;
        studio = StudioLights(*bounds, ViewOfCamera(plan.Camera));
    } catch (const std::exception& error) {
        ShowError(error.what());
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

void TForm1::BitBtn7Click() {
    const std::optional<std::string> chosen = AskOpenFile(kPoserSceneFilter);
    if (!chosen) return;
    std::string failure;
    bool found = false;
    {
        BusyCursor busy(platform_);
        try {
            const PoserLights imported = ReadPoserLights(*chosen);
            std::vector<LightRecord> lightsOn;
            for (const LightRecord& light : imported.lights) {
                if (light.LightOn == 1) lightsOn.push_back(light);
            }
            found = !lightsOn.empty();
            // Told by Finish, in the log and its warnings box.
            if (found || imported.lightsOnLeftOut > 0) Lights.SetLightsLeftOut(*chosen, imported.lightsOnLeftOut);
            // A file without lights is no reason to lose the lights the user has.
            if (found) {
                RememberImportedScene(*chosen);
                ReplaceLights(lightsOn);
            }
        } catch (const std::exception& error) {
            failure = error.what();
        }
    }
    if (!failure.empty()) {
        ShowError(failure);
    } else if (!found) {
        platform_.MessageBox(MessageKind::Information, kNoLightsMessage, MessageButtons::Ok);
    }
}

void TForm1::ReplaceLights(const std::vector<LightRecord>& lights) {
    ComboBox2.ClearItems();
    for (const LightRecord& light : lights) ComboBox2.AddItem(light.Name);
    Lights.ReplaceAll(lights);
    // The page still holds the old light: it must not be stored into the new table.
    CurrentLight = 1;
    ComboBox2.SetItemIndex(0);
    ComboBox2Change();
}

void TForm1::DeleteLightButtonClick() {
    const int number = ComboBox2.ItemIndex() + 1;
    if (!Lights.RemoveLight(number)) return;
    std::vector<std::string> names;
    for (int i = 1; i <= Lights.LightCount(); ++i) names.push_back(Lights.Light(i).Name);
    ComboBox2.ClearItems();
    for (std::string& name : names) ComboBox2.AddItem(std::move(name));
    // The page holds the deleted light: showing the next one must not store it anywhere.
    CurrentLight = 0;
    if (Lights.LightCount() == 0) {
        CurrentLight = 1;
        return;
    }
    ComboBox2.SetItemIndex(std::min(number, Lights.LightCount()) - 1);
    ComboBox2Change();
}

}  // namespace kestrin
