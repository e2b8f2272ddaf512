// kestrin-screenshots OUTDIR [SAMPLE.obj]: a picture of every page of the window after a scripted
// load of the sample, with its camera and lights imported from the Poser scene beside it.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QTabWidget>
#include <QTextStream>

#include "core/render/povray_runner.h"
#include "form/scripted_platform.h"
#include "form/tform1.h"
#include "gui/main_window.h"
#include "gui/model_text.h"

namespace {

// In page order. The preview's page has no picture after a load, so it is hidden and left out.
constexpr const char* kPageFiles[] = {"main",   "output_files", "materials",  "geometry", "camera",
                                      "lights", "moray",        "help_about", "preview"};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrin"));
    QTextStream errors(stderr);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2 || args.size() > 3) {
        errors << "usage: kestrin-screenshots OUTDIR [SAMPLE.obj]\n";
        return 2;
    }
    const QString outDir = QFileInfo(args[1]).absoluteFilePath();
    const QFileInfo sample(args.size() == 3 ? args[2] : QStringLiteral(KESTRIN_SAMPLES "/figure.obj"));
    if (!QDir().mkpath(outDir) || !sample.exists()) {
        errors << "kestrin-screenshots: cannot write to " << outDir << " or read " << sample.filePath() << "\n";
        return 1;
    }
    // Relative names keep the pictures free of this machine's folders.
    QDir::setCurrent(sample.absolutePath());
    const QString scene = sample.completeBaseName() + QStringLiteral(".pz3");

    kestrin::ScriptedPlatform platform;
    // The pictures show the window as it is where POV-Ray is installed, as the package recommends.
    platform.povray = kestrin::FindPovray();
    kestrin::TForm1 form(platform);
    kestrin::MainWindow window(form);
    window.show();
    platform.openAnswers.push_back(kestrin::PathToModel(sample.fileName()));
    form.BitBtn3.Click();
    if (QFileInfo::exists(scene)) {
        platform.openAnswers.push_back(kestrin::PathToModel(scene));
        form.BitBtn4.Click();
        platform.openAnswers.push_back(kestrin::PathToModel(scene));
        form.BitBtn7.Click();
    }
    if (form.State() != kestrin::WorkflowState::Ready) {
        errors << "kestrin-screenshots: the sample did not load\n";
        return 1;
    }

    const auto& pages = form.PageControl1.Pages();
    for (std::size_t i = 0; i < pages.size() && i < std::size(kPageFiles); ++i) {
        if (!pages[i]->TabVisible()) continue;
        form.PageControl1.SetActivePage(*pages[i]);
        QApplication::processEvents();
        const QString file = outDir + QLatin1Char('/') + QLatin1String(kPageFiles[i]) + QStringLiteral(".png");
        if (!window.grab().save(file)) {
            errors << "kestrin-screenshots: cannot write " << file << "\n";
            return 1;
        }
    }
    return 0;
}
