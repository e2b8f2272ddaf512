// The window's kept settings (~/.config/Kestrin/Kestrin.conf): the input is the file. Qt reads it
// and the window's own code restores it into the form model, as the window does at its start: the
// Output Files, Geometry and Moray options, the texture folders and the recent models. Whatever
// the file holds, nothing crashes; the recent models and the texture folders come as lists the
// form can hold (no empty or repeated entry, the recent ones at most their capacity); the export's
// plan of the restored pages refuses only with the program's error; and what the window writes
// back reads back as the same pages.
#include <QSettings>
#include <QString>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/export/export_plan.h"
#include "core/text/kestrin_error.h"
#include "form/scripted_platform.h"
#include "form/tform1.h"
#include "fuzz_files.h"
#include "gui/texture_folder_settings.h"
#include "gui/window_settings.h"

namespace {

// What the pages hold of the kept settings.
struct Pages {
    std::vector<std::string> boxes;
    std::vector<bool> switches;
    std::vector<std::string> recentModels;
    std::vector<std::string> textureFolders;

    friend bool operator==(const Pages&, const Pages&) = default;
};

Pages PagesOf(const kestrin::TForm1& form) {
    Pages pages;
    for (const kestrin::SettingField& field : kestrin::kGeometryFields)
        pages.boxes.push_back(form.SettingBox(field).Text());
    const kestrin::ExportSettings settings = form.CurrentExportSettings();
    pages.switches = {settings.AxisIcon,
                      settings.Sky,
                      settings.Ground,
                      settings.SmoothTriangles,
                      settings.Mesh2,
                      settings.ComputeNormals,
                      settings.MegaPovHeader,
                      settings.Pov37Header,
                      settings.CopyTextures,
                      settings.SkipUdo,
                      settings.UdoBoundingBoxOnly};
    pages.recentModels = form.RecentModelList();
    pages.textureFolders = form.TextureFolders();
    return pages;
}

void CheckList(const std::vector<std::string>& list, std::size_t capacity) {
    if (list.size() > capacity) std::abort();
    std::set<std::string> seen;
    for (const std::string& entry : list) {
        if (entry.empty() || !seen.insert(entry).second) std::abort();
    }
}

// The window's start: the pages restored from the file.
// With save, the folder list is written back too, as the window does when the list changes.
Pages Restore(const std::string& path, bool save) {
    QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
    kestrin::ScriptedPlatform platform;
    kestrin::TForm1 form(platform);
    Pages pages;
    {
        kestrin::WindowSettings kept(settings, form);
        kestrin::RestoreTextureFolders(form, settings);
        pages = PagesOf(form);
        CheckList(pages.recentModels, kestrin::RecentModels::kCapacity);
        CheckList(pages.textureFolders, pages.textureFolders.size());
        kestrin::OutputFileNames names;
        names.obj = kestrin::fuzz::ScratchFolder() + "/model.obj";
        names.pov = kestrin::fuzz::ScratchFolder() + "/model.pov";
        names.geometryInclude = kestrin::fuzz::ScratchFolder() + "/model.inc";
        names.materialInclude = kestrin::fuzz::ScratchFolder() + "/model_mat.inc";
        names.udo = kestrin::fuzz::ScratchFolder() + "/model.udo";
        try {
            kestrin::PlanExport(names, kestrin::SceneModel{}, form.CurrentExportSettings(), kestrin::LightTable{});
        } catch (const kestrin::KestrinError& error) {
            if (std::string(error.what()).empty()) std::abort();
        }
        if (save) kestrin::RememberTextureFolders(form, settings);
        // Going, the kept settings save the pages (and write the file).
    }
    return pages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = kestrin::fuzz::WriteScratchFile("Kestrin.conf", kestrin::fuzz::AsText(data, size));
    const Pages first = Restore(path, true);
    // The file as the window wrote it back: the same pages at the next start.
    const Pages again = Restore(path, false);
    if (!(again == first)) std::abort();
    return 0;
}
