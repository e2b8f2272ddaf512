#pragma once

#include <QSettings>
#include <QVariantMap>

#include "form/tform1.h"

namespace kestrin {

// What the window keeps from one run to the next, in the settings it is given: the options of the
// Output Files and Moray pages, the Geometry page's switches and the recent models (the file
// dialogs keep their folders through QtPlatform). The model's files, materials, camera, lights and
// Geometry scale and offset are the model's and go with it. A window built without one starts
// with the pages' own values, as it always has.
class WindowSettings {
public:
    // Restores what settings hold into the form at once; the recent models are written whenever
    // they change, the options by Save and when this goes. Both must outlive it.
    WindowSettings(QSettings& settings, TForm1& form);
    ~WindowSettings();
    WindowSettings(const WindowSettings&) = delete;
    WindowSettings& operator=(const WindowSettings&) = delete;

    void Save();

private:
    // Every kept option by its key, as the form holds it now.
    QVariantMap Options() const;
    void Restore();
    void SaveRecentModels();

    QSettings& settings_;
    TForm1& form_;
    // The pages' own start values: an option left at its start value is not written, so a later
    // version's start value reaches those who never changed it.
    QVariantMap startValues_;
};

}  // namespace kestrin
