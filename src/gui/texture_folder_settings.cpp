/*
 * Moves the form's list of texture folders to and from the settings, converting each path on the
 * way.
 */
#include "gui/texture_folder_settings.h"

#include <QSettings>
#include <QStringList>

#include <string>
#include <vector>

#include "form/tform1.h"
#include "gui/model_text.h"

namespace kestrin {

void RestoreTextureFolders(TForm1& form, const QSettings& settings) {
    std::vector<std::string> folders;
    // A missing key reads as an empty list, and the form is then given no folders.
    for (const QString& folder : settings.value(QLatin1String(kTextureFoldersKey)).toStringList()) {
        folders.push_back(PathToModel(folder));
    }
    form.SetTextureFolders(folders);
}

void RememberTextureFolders(const TForm1& form, QSettings& settings) {
    QStringList folders;
    for (const std::string& folder : form.TextureFolders()) folders.push_back(PathToQt(folder));
    settings.setValue(QLatin1String(kTextureFoldersKey), folders);
    // Writes the list out now instead of leaving it to a later automatic save.
    settings.sync();
}

}  // namespace kestrin
