#include "gui/window_settings.h"

#include <QStringList>

#include <string>
#include <vector>

#include "core/export/setting_fields.h"
#include "gui/model_text.h"

namespace kestrin {
namespace {

constexpr const char* kRecentModelsKey = "recentModels";

struct CheckBoxKey {
    const char* key;
    TCheckBox TForm1::*box;
};
struct RadioKey {
    const char* key;
    TRadioButton TForm1::*checked;  // checked when the value is true
    TRadioButton TForm1::*otherwise;
};

// In the order they are restored: the MegaPOV box switches the other two headers off when it is
// ticked, so it comes after them and finds them as they were kept.
// clang-format off
constexpr CheckBoxKey kCheckBoxes[] = {
    {"output/pov37Header", &TForm1::CheckBox12},   {"geometry/mesh2", &TForm1::CheckBox11},
    {"output/megaPovHeader", &TForm1::CheckBox8},  {"output/copyTextures", &TForm1::CheckBox14},
    {"output/skipUdo", &TForm1::SkipUdoCheckBox},  {"geometry/axisIcon", &TForm1::CheckBox4},
    {"geometry/sky", &TForm1::CheckBox2},          {"geometry/ground", &TForm1::CheckBox5},
    {"geometry/computeNormals", &TForm1::CheckBox13},
};
// clang-format on
// The Geometry page's scale and offset belong to a model, as the Camera page does: kept once,
// they silently moved every later model. Only the keys of earlier runs are left to clear.
QString GeometryKey(const SettingField& field) {
    // The key is passed with its length, so it need not end in a null. The prefix is shared with
    // the check boxes and radio buttons, so a field key must not repeat one of theirs, such as
    // "sky".
    return QStringLiteral("geometry/") + QString::fromUtf8(field.key.data(), static_cast<qsizetype>(field.key.size()));
}
// clang-format off
constexpr RadioKey kRadios[] = {
    {"geometry/smoothTriangles", &TForm1::RadioButton1, &TForm1::RadioButton2},
    {"moray/allPolygons", &TForm1::RadioButton4, &TForm1::RadioButton3},
};
// clang-format on

}  // namespace

// Members are initialised in declaration order, so form_ is bound before Options() reads it. The
// record must precede Restore: taken later, it would hold the restored values, and Save would
// remove them as unchanged.
WindowSettings::WindowSettings(QSettings& settings, TForm1& form)
    : settings_(settings), form_(form), startValues_(Options()) {
    Restore();
    form_.OnRecentModelsChanged = [this] { SaveRecentModels(); };
}

WindowSettings::~WindowSettings() {
    // The callback holds this, and the form outlives this object.
    form_.OnRecentModelsChanged = nullptr;
    Save();
}

void WindowSettings::Restore() {
    // A key never written leaves the control as the page starts it.
    for (const CheckBoxKey& entry : kCheckBoxes) {
        const QVariant value = settings_.value(QLatin1String(entry.key));
        if (value.isValid()) (form_.*entry.box).SetChecked(value.toBool());
    }
    for (const RadioKey& entry : kRadios) {
        const QVariant value = settings_.value(QLatin1String(entry.key));
        if (value.isValid()) (form_.*(value.toBool() ? entry.checked : entry.otherwise)).SetChecked(true);
    }
    std::vector<std::string> recent;
    for (const QString& path : settings_.value(QLatin1String(kRecentModelsKey)).toStringList()) {
        recent.push_back(PathToModel(path));
    }
    form_.SetRecentModels(recent);
}

QVariantMap WindowSettings::Options() const {
    QVariantMap options;
    for (const CheckBoxKey& entry : kCheckBoxes) options[QLatin1String(entry.key)] = (form_.*entry.box).Checked();
    for (const RadioKey& entry : kRadios) options[QLatin1String(entry.key)] = (form_.*entry.checked).Checked();
    return options;
}

void WindowSettings::Save() {
    const QVariantMap options = Options();
    for (auto option = options.cbegin(); option != options.cend(); ++option) {
        if (option.value() == startValues_.value(option.key())) {
            settings_.remove(option.key());
        } else {
            settings_.setValue(option.key(), option.value());
        }
    }
    for (const SettingField& field : kGeometryFields) settings_.remove(GeometryKey(field));
    SaveRecentModels();
}

void WindowSettings::SaveRecentModels() {
    QStringList paths;
    for (const std::string& path : form_.RecentModelList()) paths.append(PathToQt(path));
    settings_.setValue(QLatin1String(kRecentModelsKey), paths);
    // Also carries out the removals and writes Save has just made, without waiting for the event
    // loop.
    settings_.sync();
}

}  // namespace kestrin
