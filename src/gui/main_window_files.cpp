#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <string>
#include <vector>

#include "gui/control_bindings.h"
#include "gui/main_window.h"
#include "gui/model_text.h"

namespace kestrin {
namespace {

// The files of a drop, or nothing when any of them is not a local file (a web address, a file
// inside an archive): the window reads files only.
std::vector<std::string> DroppedFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (data == nullptr || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) return {};
        files.push_back(PathToModel(QFileInfo(url.toLocalFile()).absoluteFilePath()));
    }
    return files;
}

// Wide enough for a path of some depth; the menu must not outgrow the screen.
constexpr int kRecentEntryChars = 70;

}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (form_.CanLoad() && !DroppedFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (form_.CanLoad() && !DroppedFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const std::vector<std::string> files = DroppedFiles(event->mimeData());
    if (!form_.CanLoad() || files.empty()) return;
    event->acceptProposedAction();
    // Once the drop has returned: the file manager waits for it, and the load may show boxes.
    QTimer::singleShot(0, this, [this, files] { form_.DropFiles(files); });
}

QPushButton* MainWindow::RecentModelsButton() {
    QPushButton* button = Button(form_.RecentButton, "RecentButton", QStyle::SP_FileDialogDetailedView);
    recentMenu_ = new QMenu(button);
    recentMenu_->setObjectName(QStringLiteral("RecentMenu"));
    recentMenu_->setToolTipsVisible(true);
    button->setMenu(recentMenu_);
    connect(recentMenu_, &QMenu::aboutToShow, this, [this] { FillRecentMenu(*recentMenu_); });
    return button;
}

void MainWindow::FillRecentMenu(QMenu& menu) {
    menu.clear();
    const std::vector<std::string> models = form_.RecentModelsToShow();
    if (models.empty()) {
        menu.addAction(tr("No recent models"))->setEnabled(false);
        return;
    }
    const int width = menu.fontMetrics().averageCharWidth() * kRecentEntryChars;
    int number = 1;
    for (const std::string& model : models) {
        const QString path = PathToQt(model);
        const QString shown = menu.fontMetrics().elidedText(path, Qt::ElideMiddle, width);
        QAction* action = menu.addAction(QStringLiteral("&%1  %2").arg(number++).arg(EscapeMnemonic(shown)));
        action->setToolTip(path);
        connect(action, &QAction::triggered, this, [this, model] {
            // After the menu has closed, as a click on "Load..." would.
            QTimer::singleShot(0, this, [this, model] { form_.OpenRecentModel(model); });
        });
    }
}

}  // namespace kestrin
