/*
 * Fills the camera boxes from a Poser scene or by framing the loaded model, and keeps the
 * orthographic choice in step with them. Scene buttons go through ImportChosenScene, which asks
 * for a file, runs the importer it is handed and shows at most one message. An importer returns
 * false when it finds nothing and throws when it fails.
 */
#include <exception>

#include "core/export/export_plan.h"
#include "core/import/poser_camera_reader.h"
#include "core/scene/framing.h"
#include "form/tform1.h"

namespace kestrin {

namespace {

constexpr const char* kPoserSceneFilter = "Poser 4.0 scene |*.pz3;*.pzz";

}  // namespace

bool TForm1::ImportCamera(const std::string& scene) {
    const PoserCamera camera = ImportPoserCamera(scene);
    CameraSettings settings = CurrentExportSettings().Camera;
    // Applied to a copy of the form's settings, so a false return or a throw up to here leaves the
    // boxes untouched.
    if (!ApplyPoserCamera(settings, camera)) return false;
    RememberImportedScene(scene);
    for (const SettingField& field : kCameraFields) SettingBox(field).SetText(settings.*field.camera);
    CameraName = settings.CameraName;
    Label48.SetCaption(CameraName);
    Edit14.SetEnabled(!settings.OrthographicCamera);
    OrthographicCamera = settings.OrthographicCamera;
    CheckBox9.SetChecked(settings.OrthographicCamera);
    return true;
}

void TForm1::ImportChosenScene(bool (TForm1::*import)(const std::string&), std::string_view nothingFound) {
    const std::optional<std::string> chosen = AskOpenFile(kPoserSceneFilter);
    if (!chosen) return;
    bool found = false;
    // Only the text is kept, so that the busy cursor's scope has closed before a message box
    // opens.
    std::string failure;
    {
        BusyCursor busy(platform_);
        try {
            found = (this->*import)(*chosen);
        } catch (const std::exception& error) {
            failure = error.what();
        }
    }
    if (!failure.empty()) {
        ShowError(failure);
    } else if (!found) {
        platform_.MessageBox(MessageKind::Information, nothingFound, MessageButtons::Ok);
    }
}

void TForm1::BitBtn4Click() { ImportChosenScene(&TForm1::ImportCamera, kNoCameraMessage); }

void TForm1::FrameModelButtonClick() {
    std::optional<FramedCamera> framed;
    try {
        const std::string objName = CurrentOutputFileNames().obj;
        // The whole plan is read first: one refused setting goes to RefuseSetting and no box
        // changes.
        const ExportPlan plan = ReadExportPlan(CurrentExportSettings(), objName);
        framed = FrameModel(Model, plan.Transform, plan.Camera, objName);
    } catch (const std::exception& error) {
        RefuseSetting(error);
        return;
    }
    if (!framed) return;
    Edit15.SetText(framed->PositionX);
    Edit16.SetText(framed->PositionY);
    Edit17.SetText(framed->PositionZ);
    // An empty scale leaves the user's own in the box.
    if (!framed->Scale.empty()) Edit29.SetText(framed->Scale);
}

void TForm1::CheckBox9Click() {
    // An orthographic camera takes no angle from the aperture; its text stays for later.
    Edit14.SetEnabled(!CheckBox9.Checked());
    OrthographicCamera = CheckBox9.Checked();
}

}  // namespace kestrin
