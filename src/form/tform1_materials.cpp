#include <algorithm>
#include <optional>
#include <utility>

#include "core/text/fields.h"
#include "core/text/kestrin_error.h"
#include "core/text/numbers.h"
#include "form/tform1.h"

namespace kestrin {
namespace {

constexpr const char* kTextureFilter = "All texture map formats|*.gif;*.tga;*.iff;*.ppm;*.pgm;*.png;*.jpg;*.tif;*.bmp";
constexpr const char* kBumpFilter = "All bump map formats|*.gif;*.tga;*.iff;*.ppm;*.pgm;*.png;*.jpg;*.tif;*.bmp";
constexpr const char* kMaskFilter =
    "All transparency map formats|*.gif;*.tga;*.iff;*.ppm;*.pgm;*.png;*.jpg;*.tif;*.bmp";

// The roughness scale: position 0 is 0.0005, position 100 is 1.0.
constexpr double kRoughnessStep = 0.009995;
constexpr double kRoughnessBase = 0.0005;

// The caption of a map label as a file name: the "nothing chosen" text is no file.
std::string ChosenMapName(const TLabel& label, const char* placeholder) {
    return label.Caption() == placeholder ? std::string() : Bounded(label.Caption(), kNameCapacity);
}

// A file Browse... chose is shown and kept by its whole path and named by its file name alone.
void StoreMapName(const TLabel& label, const char* placeholder, const std::string& chosenPath, std::string& file,
                  std::string& path) {
    // The caption equals the path only for a map with a known path. A bare caption such as
    // "wood.png" fails the test, is kept as the name, and leaves the path empty.
    if (!chosenPath.empty() && label.Caption() == chosenPath) {
        file = Bounded(FileNameWithoutFolder(chosenPath), kNameCapacity);
        path = chosenPath;
    } else {
        file = ChosenMapName(label, placeholder);
        path.clear();
    }
}

// A map row's file, path and type from its label; emptied when the row is unticked (the type is kept).
void StoreMapRow(bool checked, const TLabel& label, const char* placeholder, const std::string& chosenPath,
                 std::string& file, std::string& path, std::string& type) {
    if (!checked) {
        file.clear();
        path.clear();
        return;
    }
    StoreMapName(label, placeholder, chosenPath, file, path);
    type = Bounded(ImageTypeKeyword(file), kImageTypeCapacity);
}

void AppendKey(std::string& text, std::string_view key, std::initializer_list<float> values) {
    text += text.empty() ? "From the MTL file (written with the POV-Ray 3.7 header or mesh2): " : ", ";
    text += key;
    for (const float value : values) {
        text += ' ';
        text += FormatGeneralNumber(value);
    }
}

// What the library gave beyond the page's controls, so the user sees what the newer output adds.
std::string FurtherKeysText(const MaterialRecord& m) {
    std::string text;
    if (m.Emission != Rgb{0, 0, 0}) AppendKey(text, "Ke", {m.Emission[0], m.Emission[1], m.Emission[2]});
    if (m.Ior > 0) AppendKey(text, "Ni", {m.Ior});
    const Rgb& tf = m.TransmissionFilter;
    if (tf != Rgb{1, 1, 1}) AppendKey(text, "Tf", {tf[0], tf[1], tf[2]});
    if (m.Illumination >= 0) AppendKey(text, "illum", {static_cast<float>(m.Illumination)});
    // refl alone pictures the surroundings; with its file, the picture lies on the surface.
    if (m.Mirrored != 0) AppendKey(text, "refl", {});
    if (m.ReflectionMap.On != 0) text += " " + m.ReflectionMap.File;
    for (const auto& [key, map] : {std::pair{"map_Ks", &m.SpecularMap}, std::pair{"map_Ns", &m.RoughnessMap},
                                   std::pair{"map_Ke", &m.EmissionMap}}) {
        if (map->On == 0) continue;
        AppendKey(text, key, {});
        text += " " + map->File;
    }
    const struct {
        const char* key;
        float value;
    } pbr[] = {{"Pr", m.PbrRoughness}, {"Pm", m.PbrMetallic}, {"Pc", m.Clearcoat}, {"Pcr", m.ClearcoatRoughness}};
    for (const auto& key : pbr) {
        if (key.value >= 0) AppendKey(text, key.key, {key.value});
    }
    return text;
}

float Percent(const TTrackBar& bar) { return static_cast<float>(bar.Position()) / 100.0f; }

Rgb ColorOf(const TPanel& panel) {
    const ColorVector color = ColorToVector(panel.Color());
    return {color.red, color.green, color.blue};
}

std::uint32_t PanelColor(const Rgb& color) { return VectorToColor(color[0], color[1], color[2]); }

// Where the sliders stand for a material's values: beyond their ends they stand at the end.
int SliderAt(double position) { return std::clamp(RoundHalfEven(position), TTrackBar::kMin, TTrackBar::kMax); }
int RoughnessPosition(float roughness) { return SliderAt((roughness - kRoughnessBase) / kRoughnessStep); }
int SpecularPosition(const Rgb& specular) {
    return SliderAt((static_cast<double>(specular[0]) + specular[1] + specular[2]) / 3 * 100);
}
int PercentPosition(float value) { return SliderAt(value * 100.0); }

// What the page shows of a material's maps: the label's text, and the bump size as its box reads back.
std::string MapLabel(std::uint8_t has, const std::string& path, const std::string& file) {
    return has == 0 ? std::string() : path.empty() ? file : path;
}
float ShownBumpSize(const MaterialRecord& material) {
    return material.HasBump == 0 ? 0.0f : ToFloat32(ParseNumberOrZero(FormatGeneralNumber(material.BumpSize)));
}

}  // namespace

bool SameOnMaterialsPage(const MaterialRecord& a, const MaterialRecord& b) {
    return a.Name == b.Name && a.HasBump == b.HasBump && a.HasTexture == b.HasTexture &&
           MapLabel(a.HasBump, a.BumpPath, a.BumpFile) == MapLabel(b.HasBump, b.BumpPath, b.BumpFile) &&
           ShownBumpSize(a) == ShownBumpSize(b) &&
           MapLabel(a.HasTexture, a.TexturePath, a.TextureFile) ==
               MapLabel(b.HasTexture, b.TexturePath, b.TextureFile) &&
           PanelColor(a.Diffuse) == PanelColor(b.Diffuse) && PanelColor(a.Ambient) == PanelColor(b.Ambient) &&
           RoughnessPosition(a.Roughness) == RoughnessPosition(b.Roughness) &&
           SpecularPosition(a.Specular) == SpecularPosition(b.Specular) &&
           PercentPosition(a.Transparency) == PercentPosition(b.Transparency) &&
           PercentPosition(a.Reflection) == PercentPosition(b.Reflection) && a.Metallic == b.Metallic &&
           a.Blend == b.Blend && PercentPosition(a.Filter) == PercentPosition(b.Filter);
}

void TForm1::ComboBox1Change() {
    const int selected = ComboBox1.ItemIndex();
    // Another material, while the page holds a bump size that is not a number: the page stays.
    if (selected != ShownMaterialIndex && MaterialPageRefused()) return;
    if (selected != ShownMaterialIndex) StoreMaterialEdits(ShownMaterialIndex);
    ShowMaterial(selected);
}

bool TForm1::MaterialPageRefused() {
    if (!MaterialShown || !CheckBox3.Checked() || ParseWholeNumber(BoxNumberText(Edit10.Text()))) return false;
    if (ShownMaterialIndex < 0 || ShownMaterialIndex >= static_cast<int>(Model.MaterialList.size())) return false;
    ComboBox1.SetItemIndex(ShownMaterialIndex);
    RefuseBox(Edit10, TabSheet3,
              "Material " + Model.MaterialList[static_cast<std::size_t>(ShownMaterialIndex)].Name + " Bump size \"" +
                  Edit10.Text() + "\" is not a number");
    return true;
}

bool TForm1::RefuseMaterialValue(const KestrinError& refusal) {
    for (std::size_t i = 0; i < Model.MaterialList.size(); ++i) {
        const MaterialRecord& material = Model.MaterialList[i];
        if (material.HasBump == 0 || !refusal.Message().starts_with("material " + material.Name + ": Bump size ")) {
            continue;
        }
        const int index = static_cast<int>(i);
        if (!MaterialShown || index != ShownMaterialIndex) {
            ComboBox1.SetItemIndex(index);
            ComboBox1Change();
        }
        RefuseBox(Edit10, TabSheet3, refusal.what());
        return true;
    }
    return false;
}

void TForm1::ShowMaterial(int selected) {
    MaterialShown = false;
    if (selected < 0 || selected >= static_cast<int>(Model.MaterialList.size())) return;
    const MaterialRecord material = Model.MaterialList[static_cast<std::size_t>(selected)];

    shownBumpPath_ = material.HasBump != 0 ? material.BumpPath : std::string();
    shownTexturePath_ = material.HasTexture != 0 ? material.TexturePath : std::string();
    if (material.HasBump != 0) {
        CheckBox3.SetChecked(true);
        const std::string& name = shownBumpPath_.empty() ? material.BumpFile : shownBumpPath_;
        // Ticked without a map chosen: the label says so, as when the box was ticked.
        Label28.SetCaption(name.empty() ? kNoBumpMapLoaded : name);
        Edit10.SetText(FormatGeneralNumber(material.BumpSize));
    } else {
        CheckBox3.SetChecked(false);
        Label28.SetCaption(kNoBumpMapLoaded);
    }
    shownMaskPath_ = material.HasMask != 0 ? material.MaskPath : std::string();
    MaskCheckBox.SetChecked(material.HasMask != 0);
    if (material.HasMask != 0) MaskFileLabel.SetCaption(shownMaskPath_.empty() ? material.MaskFile : shownMaskPath_);
    if (material.HasTexture != 0) {
        CheckBox1.SetChecked(true);
        const std::string& name = shownTexturePath_.empty() ? material.TextureFile : shownTexturePath_;
        Label27.SetCaption(name.empty() ? kNoTextureLoaded : name);
    } else {
        CheckBox1.SetChecked(false);
        Label27.SetCaption(kNoTextureLoaded);
    }
    Panel1.SetColor(PanelColor(material.Diffuse));
    Panel3.SetColor(PanelColor(material.Ambient));
    // The boxes' own handlers do this, but not while a restored state is shown.
    BitBtn5.SetEnabled(material.HasBump != 0);
    Edit10.SetEnabled(material.HasBump != 0);
    BitBtn6.SetEnabled(material.HasTexture != 0);
    TrackBar3.SetPosition(RoughnessPosition(material.Roughness));
    TrackBar1.SetPosition(SpecularPosition(material.Specular));
    TrackBar2.SetPosition(PercentPosition(material.Transparency));
    TrackBar4.SetPosition(PercentPosition(material.Reflection));
    CheckBox7.SetChecked(material.Metallic != 0);
    FurtherKeysLabel.SetCaption(FurtherKeysText(material));
    CheckBox10.SetChecked(material.Blend != 0);
    TrackBar6.SetPosition(PercentPosition(material.Filter));

    MaterialShown = true;
    ShownMaterialIndex = selected;
}

void TForm1::StoreMaterialEdits(int index) {
    if (!MaterialShown || index < 0 || index >= static_cast<int>(Model.MaterialList.size())) return;
    // The export is reading the list; a page change while it lets the window breathe must wait.
    if (state_ == WorkflowState::Writing) return;
    StoreMaterialPage(Model.MaterialList[static_cast<std::size_t>(index)]);
}

void TForm1::StoreMaterialPage(MaterialRecord& material) const {
    material.HasBump = CheckBox3.Checked() ? 1 : 0;
    material.HasTexture = CheckBox1.Checked() ? 1 : 0;
    if (CheckBox3.Checked()) {
        StoreMapName(Label28, kNoBumpMapLoaded, shownBumpPath_, material.BumpFile, material.BumpPath);
        material.BumpType = Bounded(ImageTypeKeyword(material.BumpFile), kImageTypeCapacity);
        // A box that is not one number keeps the material's size; leaving the material refuses it.
        if (const std::optional<double> size = ParseWholeNumber(BoxNumberText(Edit10.Text()))) {
            material.BumpSize = ToFloat32(*size);
        }
    } else {
        material.BumpFile.clear();
        material.BumpPath.clear();
        material.BumpSize = 5;
    }
    StoreMapRow(CheckBox1.Checked(), Label27, kNoTextureLoaded, shownTexturePath_, material.TextureFile,
                material.TexturePath, material.TextureType);
    material.HasMask = MaskCheckBox.Checked() ? 1 : 0;
    StoreMapRow(MaskCheckBox.Checked(), MaskFileLabel, kNoMaskLoaded, shownMaskPath_, material.MaskFile,
                material.MaskPath, material.MaskType);
    material.Diffuse = ColorOf(Panel1);
    material.Ambient = ColorOf(Panel3);
    const float specular = Percent(TrackBar1);
    material.Specular = {specular, specular, specular};
    material.Roughness = static_cast<float>(TrackBar3.Position() * kRoughnessStep + kRoughnessBase);
    material.Transparency = Percent(TrackBar2);
    material.Reflection = Percent(TrackBar4);
    material.Metallic = CheckBox7.Checked() ? 1 : 0;
    material.Blend = CheckBox10.Checked() ? 1 : 0;
    material.Filter = Percent(TrackBar6);
}

void TForm1::PageControl1Change() {
    // The Output Files tab is visible exactly while a model is loaded.
    if (!TabSheet2.TabVisible()) return;
    // Each refusal shows its page again.
    if (MaterialPageRefused()) return;
    StoreMaterialEdits(ComboBox1.ItemIndex());
    if (LightPageRefused()) return;
    StoreLightEdits(ComboBox2.ItemIndex() + 1);
}

void TForm1::CheckBox1Click() {
    if (CheckBox1.Checked()) {
        BitBtn6.SetEnabled(true);
    } else {
        BitBtn6.SetEnabled(false);
        Label27.SetCaption(kNoTextureLoaded);
        // Caption and path are dropped together, so the next store finds the placeholder and no
        // path and keeps no file name.
        shownTexturePath_.clear();
    }
}

void TForm1::CheckBox3Click() {
    const bool checked = CheckBox3.Checked();
    BitBtn5.SetEnabled(checked);
    Edit10.SetEnabled(checked);
    if (!checked) {
        Label28.SetCaption(kNoBumpMapLoaded);
        shownBumpPath_.clear();
    }
}

void TForm1::ChooseMapFile(const std::string& filter, TLabel& nameLabel, std::string& chosenPath) {
    const std::optional<std::string> chosen = AskOpenFile(filter);
    // The whole path, so the check, the copy and the preview find the file wherever it lies.
    if (!chosen) return;
    // Path and caption get the same text, which is the match StoreMapName looks for. A cancelled
    // dialog has returned already and leaves the earlier choice in place.
    chosenPath = *chosen;
    nameLabel.SetCaption(chosenPath);
}

void TForm1::BitBtn6Click() { ChooseMapFile(kTextureFilter, Label27, shownTexturePath_); }

void TForm1::BitBtn5Click() { ChooseMapFile(kBumpFilter, Label28, shownBumpPath_); }

void TForm1::MaskCheckBoxClick() {
    const bool checked = MaskCheckBox.Checked();
    MaskBrowseButton.SetEnabled(checked);
    if (!checked) {
        MaskFileLabel.SetCaption(kNoMaskLoaded);
        shownMaskPath_.clear();
    }
}

void TForm1::MaskBrowseButtonClick() { ChooseMapFile(kMaskFilter, MaskFileLabel, shownMaskPath_); }

void TForm1::ChoosePanelColor(TPanel& panel) {
    ColorDialog1.SetColor(panel.Color());
    // The dialog opens on the panel's present colour, and the panel changes only when Execute
    // returns true. The record follows with the next StoreMaterialEdits.
    if (ColorDialog1.Execute(platform_)) panel.SetColor(ColorDialog1.Color());
}

void TForm1::Panel1Click() { ChoosePanelColor(Panel1); }

void TForm1::Panel3Click() { ChoosePanelColor(Panel3); }

}  // namespace kestrin
