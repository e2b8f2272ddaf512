#include <QApplication>

#include "form/tform1.h"
#include "gui/main_window.h"
#include "gui/qt_platform.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrin"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kestrin"));

    kestrin::QtPlatform platform;
    // The form before the window: the window binds to it and must go first.
    kestrin::TForm1 form(platform);
    kestrin::MainWindow window(form);
    platform.SetOwner(&window);
    window.show();
    return QApplication::exec();
}
