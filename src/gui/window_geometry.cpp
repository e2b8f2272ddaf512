#include "gui/window_geometry.h"

#include <QByteArray>
#include <QWidget>

namespace kestrin {
namespace {

constexpr const char* kWindowGeometryKey = "window/geometry";

}  // namespace

void RestoreWindowGeometry(QWidget& window, const QSettings& settings) {
    // Qt keeps the window on a screen that is there now, and never below its least size.
    const QByteArray kept = settings.value(QLatin1String(kWindowGeometryKey)).toByteArray();
    if (!kept.isEmpty()) window.restoreGeometry(kept);
}

void SaveWindowGeometry(const QWidget& window, QSettings& settings) {
    settings.setValue(QLatin1String(kWindowGeometryKey), window.saveGeometry());
}

}  // namespace kestrin
