#pragma once

#include <QSettings>

class QWidget;

namespace kestrin {

// The window's size and place (and whether it was maximised), as it was last closed. Apart from
// WindowSettings, which needs no widget.
void RestoreWindowGeometry(QWidget& window, const QSettings& settings);
void SaveWindowGeometry(const QWidget& window, QSettings& settings);

}  // namespace kestrin
