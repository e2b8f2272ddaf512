#include <QApplication>
#include <QIcon>
#include <QSettings>
#include <QTimer>

#include <cstdio>
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/parallel/ordered_blocks.h"
#include "form/tform1.h"
#include "gui/main_window.h"
#include "gui/qt_platform.h"
#include "gui/texture_folder_settings.h"
#include "gui/window_geometry.h"
#include "gui/window_settings.h"

#ifndef KESTRIN_VERSION
#define KESTRIN_VERSION "unknown"
#endif

namespace {

constexpr const char* kUsage = R"(usage: kestrin [OPTIONS] [MODEL.obj]

Opens the Kestrin window. With MODEL.obj the window loads it at once, as step 1 ("Load...") does
with the file chosen in its dialog.

  -h, --help     this text
  --version      the program's version

Qt's own options, such as -platform NAME or -style NAME, are accepted as well.
)";

}  // namespace

int main(int argc, char* argv[]) {
    kestrin::OrderedBlocks::LimitAllocatorPools();
    // Before the application exists, so that these work without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("kestrin " KESTRIN_VERSION);
            return 0;
        }
    }

    // A write past the file size limit (ulimit -f) fails with EFBIG and is told as the write error
    // of its file, instead of killing the window and the loaded model with it.
    ::signal(SIGXFSZ, SIG_IGN);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrin"));
    // The settings go to ~/.config/Kestrin/Kestrin.conf.
    QApplication::setOrganizationName(QStringLiteral("Kestrin"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kestrin"));
    // The installed desktop entry and icon; in a build tree there are none and nothing changes.
    QGuiApplication::setDesktopFileName(QStringLiteral("kestrin"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("kestrin")));

    // What is left once Qt has taken its own options.
    std::string model;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const std::string argument = arguments[i].toStdString();
        if (argument.size() > 1 && argument[0] == '-') {
            std::fprintf(stderr, "kestrin: unknown option %s\nTry 'kestrin --help'.\n", argument.c_str());
            return 1;
        }
        if (!model.empty()) {
            std::fputs("kestrin: one model at a time\nTry 'kestrin --help'.\n", stderr);
            return 1;
        }
        model = argument;
    }

    QSettings settings;
    kestrin::QtPlatform platform;
    platform.KeepFoldersIn(&settings);
    // The form before the window: the window binds to it and must go first.
    kestrin::TForm1 form(platform);
    // The options of the last run, before a model named here is loaded with them.
    kestrin::WindowSettings kept(settings, form);
    kestrin::RestoreTextureFolders(form, settings);
    form.OnTextureFoldersChanged = [&form, &settings] { kestrin::RememberTextureFolders(form, settings); };
    kestrin::MainWindow window(form);
    platform.SetOwner(&window);
    kestrin::RestoreWindowGeometry(window, settings);
    window.show();
    if (!model.empty()) {
        std::error_code ignored;
        std::string path = std::filesystem::absolute(model, ignored).string();
        if (path.empty()) path = model;
        QTimer::singleShot(0, &window, [&form, path] { form.LoadModelFile(path); });
    }
    const int status = QApplication::exec();
    kestrin::SaveWindowGeometry(window, settings);
    return status;
}
