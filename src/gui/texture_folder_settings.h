#pragma once

class QSettings;

namespace kestrin {

class TForm1;

// The Output Files page's "Texture folders" from one run of the window to the next, under the key
// "textureFolders" of the window's settings.
inline constexpr const char* kTextureFoldersKey = "textureFolders";

void RestoreTextureFolders(TForm1& form, const QSettings& settings);
void RememberTextureFolders(const TForm1& form, QSettings& settings);

}  // namespace kestrin
