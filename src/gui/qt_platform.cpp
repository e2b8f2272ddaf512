/*
 * Carries out requests to the desktop through Qt: file, folder and colour dialogs, message boxes,
 * the busy cursor, and opening files or addresses. Text and paths are converted between the
 * model's strings and QString on the way in and out. The file dialogs for opening and saving turn
 * the request's filter into Qt's form, propose a starting folder, run, and on acceptance store the
 * chosen folder in the settings under a key made from that same filter. A cancelled dialog gives
 * an empty optional and stores nothing.
 */
#include "gui/qt_platform.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QUrl>

#include "gui/model_text.h"

namespace kestrin {
namespace {

// Points the dialog at the proposed name's folder, or at the working folder when it has none.
void Propose(QFileDialog& dialog, const std::string& fileName) {
    dialog.setDirectory(QDir::currentPath());
    if (fileName.empty()) return;
    const QFileInfo proposed(PathToQt(fileName));
    // QFileInfo gives "." as the path of a bare name, so "figure.obj" stays in the working folder,
    // while "sub/figure.obj" moves the dialog to that subfolder of it.
    if (proposed.isAbsolute() || proposed.path() != QLatin1String(".")) dialog.setDirectory(proposed.absolutePath());
    dialog.selectFile(proposed.fileName());
}

}  // namespace

// Turns description and pattern pairs into Qt's notation: "Objects|*.obj;*.3ds|All|*.*" becomes
// "Objects (*.obj *.3ds);;All (*.*)".
QString QtFileFilter(std::string_view filter) {
    const QStringList parts = ToQt(filter).split(QLatin1Char('|'));
    QStringList filters;
    // Steps over whole pairs; a last description without patterns is dropped, and an empty filter
    // gives an empty result.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) pattern = pattern.trimmed();
        filters.append(parts[i].trimmed() + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return filters.join(QLatin1String(";;"));
}

QString QtPlatform::FolderKey(std::string_view filter) {
    // By the first pattern's extension ("folders/obj", "folders/pz3"): the descriptions may be reworded.
    const QStringList parts = ToQt(filter).split(QLatin1Char('|'));
    QString pattern = parts.size() > 1 ? parts[1].split(QLatin1Char(';')).constFirst().trimmed() : QString();
    if (pattern.startsWith(QLatin1String("*."))) pattern.remove(0, 2);
    return QLatin1String("folders/") + (pattern.isEmpty() ? QStringLiteral("any") : pattern);
}

void QtPlatform::ProposeFolder(QFileDialog& dialog, const FileDialogRequest& request) const {
    Propose(dialog, request.fileName);
    // A request that names a file keeps the folder Propose() chose; the remembered folder serves
    // requests without a name.
    if (settings_ == nullptr || !request.fileName.empty()) return;
    const QString folder = settings_->value(FolderKey(request.filter)).toString();
    // The stored folder may have been deleted or unplugged since; the dialog then stays at the
    // working folder.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) dialog.setDirectory(folder);
}

// Open and save dialogs whose filters begin with the same extension share one remembered folder,
// since the key depends on nothing else.
void QtPlatform::RememberFolder(std::string_view filter, const QString& chosenFile) {
    if (settings_ == nullptr) return;
    settings_->setValue(FolderKey(filter), QFileInfo(chosenFile).absolutePath());
}

// Qt keeps override cursors on a stack for the whole application, so those still pushed here would
// outlive this object. Each call lowers busyDepth_ by one, which ends the loop.
QtPlatform::~QtPlatform() {
    while (busyDepth_ > 0) SetBusyCursor(false);
}

// Shared by the single and multiple open dialogs. The mode is a QFileDialog::FileMode passed as an
// int, and an empty vector means the user cancelled.
std::vector<std::string> QtPlatform::ChooseToOpen(const FileDialogRequest& request, int mode) {
    QFileDialog dialog(owner_);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(static_cast<QFileDialog::FileMode>(mode));
    dialog.setNameFilter(QtFileFilter(request.filter));
    ProposeFolder(dialog, request);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    std::vector<std::string> chosen;
    for (const QString& file : dialog.selectedFiles())
        chosen.push_back(PathToModel(QFileInfo(file).absoluteFilePath()));
    const QFileInfo first(dialog.selectedFiles().constFirst());
    // Changes the working folder of the whole process: relative paths used afterwards resolve
    // against the first chosen file's folder, and Propose() starts later dialogs there.
    QDir::setCurrent(first.absolutePath());
    RememberFolder(request.filter, first.absoluteFilePath());
    return chosen;
}

std::optional<std::string> QtPlatform::OpenFileDialog(const FileDialogRequest& request) {
    // The window itself says when a chosen file does not exist.
    std::vector<std::string> chosen = ChooseToOpen(request, QFileDialog::AnyFile);
    if (chosen.empty()) return std::nullopt;
    return std::move(chosen.front());
}

std::optional<std::string> QtPlatform::FolderDialog(const std::string& startFolder) {
    const QString chosen = QFileDialog::getExistingDirectory(owner_, QString(), PathToQt(startFolder));
    // Qt returns an empty string on cancel. This dialog neither reads nor updates the remembered
    // folders; the caller's start folder is its one proposal.
    if (chosen.isEmpty()) return std::nullopt;
    return PathToModel(QFileInfo(chosen).absoluteFilePath());
}

std::optional<std::vector<std::string>> QtPlatform::OpenFilesDialog(const FileDialogRequest& request) {
    std::vector<std::string> chosen = ChooseToOpen(request, QFileDialog::ExistingFiles);
    if (chosen.empty()) return std::nullopt;
    return chosen;
}

std::optional<std::string> QtPlatform::SaveFileDialog(const FileDialogRequest& request) {
    QFileDialog dialog(owner_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QtFileFilter(request.filter));
    // Applied before the overwrite question, so the question names the file that will be written.
    dialog.setDefaultSuffix(ToQt(request.defaultExtension));
    ProposeFolder(dialog, request);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    RememberFolder(request.filter, dialog.selectedFiles().constFirst());
    return WithDefaultExtension(PathToModel(dialog.selectedFiles().constFirst()), request.defaultExtension);
}

// Colours are packed with red in the lowest byte, then green, then blue: 0xFF8000 is red 0, green
// 128, blue 255. The top byte is ignored on input and zero in the result.
std::optional<std::uint32_t> QtPlatform::ColorDialog(std::uint32_t initialColor) {
    const QColor initial(static_cast<int>(initialColor & 0xFFu), static_cast<int>((initialColor >> 8) & 0xFFu),
                         static_cast<int>((initialColor >> 16) & 0xFFu));
    const QColor chosen = QColorDialog::getColor(initial, owner_);
    // Cancelling yields an invalid QColor, which keeps it distinct from choosing black.
    if (!chosen.isValid()) return std::nullopt;
    return static_cast<std::uint32_t>(chosen.red()) | (static_cast<std::uint32_t>(chosen.green()) << 8) |
           (static_cast<std::uint32_t>(chosen.blue()) << 16);
}

MessageResult QtPlatform::MessageBox(MessageKind kind, std::string_view text, MessageButtons buttons) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // These defaults serve the Plain kind: no icon, and the application's name as title.
    QString title = QApplication::applicationName();
    switch (kind) {
        case MessageKind::Error:
            icon = QMessageBox::Critical;
            title = QObject::tr("Error");
            break;
        case MessageKind::Confirmation:
            icon = QMessageBox::Question;
            title = QObject::tr("Confirm");
            break;
        case MessageKind::Information:
            icon = QMessageBox::Information;
            title = QObject::tr("Information");
            break;
        case MessageKind::Plain: break;
    }
    QMessageBox::StandardButtons standard = QMessageBox::Ok;
    if (buttons == MessageButtons::YesNo || buttons == MessageButtons::StudioLightsYesNo) {
        standard = QMessageBox::Yes | QMessageBox::No;
    }
    if (buttons == MessageButtons::YesNoAll) standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll;
    if (buttons == MessageButtons::SaveDiscardCancel) {
        standard = QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    }
    QMessageBox box(icon, title, ToQt(text), standard, owner_);
    // button() returns null for a standard button the box doesn't have, so these captions apply
    // just to the sets that include it.
    if (QAbstractButton* all = box.button(QMessageBox::YesToAll)) all->setText(QObject::tr("All"));
    if (QAbstractButton* save = box.button(QMessageBox::Save)) save->setText(QObject::tr("&Save (Finish)"));
    QPushButton* studioLights = nullptr;
    if (buttons == MessageButtons::StudioLightsYesNo) {
        studioLights = box.addButton(QObject::tr("Add studio lights"), QMessageBox::AcceptRole);
        // The Yes button keeps its role under the new caption, so "Continue without" is reported
        // as MessageResult::Yes.
        box.button(QMessageBox::Yes)->setText(QObject::tr("Continue without"));
    }
    if (buttons == MessageButtons::SaveDiscardCancel) {
        box.setDefaultButton(QMessageBox::Save);
        // Escape and the close box keep the work: Cancel.
        box.setEscapeButton(QMessageBox::Cancel);
    } else if (buttons != MessageButtons::Ok) {
        if (studioLights != nullptr) {
            box.setDefaultButton(studioLights);
        } else {
            box.setDefaultButton(QMessageBox::Yes);
        }
        // Escape and the close box answer No, which stops whatever asked.
        box.setEscapeButton(QMessageBox::No);
    }
    const int pressed = box.exec();
    // Must come before the switch: for a button added with addButton(text, role), exec() returns
    // an opaque value rather than a StandardButton, so the click is recognised by its pointer.
    if (studioLights != nullptr && box.clickedButton() == studioLights) return MessageResult::StudioLights;
    switch (pressed) {
        case QMessageBox::Ok: return MessageResult::Ok;
        case QMessageBox::Yes: return MessageResult::Yes;
        case QMessageBox::YesToAll: return MessageResult::All;
        case QMessageBox::Save: return MessageResult::Save;
        case QMessageBox::Discard: return MessageResult::Discard;
        default: break;
    }
    // What the switch doesn't name, including the No and Cancel buttons, becomes the refusing
    // answer of the set that was shown; a box with just Ok can answer nothing else.
    if (buttons == MessageButtons::SaveDiscardCancel) return MessageResult::Cancel;
    return buttons == MessageButtons::Ok ? MessageResult::Ok : MessageResult::No;
}

void QtPlatform::Beep() { QApplication::beep(); }

// Calls nest: after two calls with true, one with false still leaves the wait cursor showing. A
// surplus false is ignored, so a cursor pushed elsewhere isn't popped by mistake.
void QtPlatform::SetBusyCursor(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++busyDepth_;
    } else if (busyDepth_ > 0) {
        QApplication::restoreOverrideCursor();
        --busyDepth_;
    }
}

// Event handlers, including those for user input, can run inside this call, so a caller in the
// middle of work must be ready for its state to change or for being entered again.
void QtPlatform::ProcessPendingMessages() { QCoreApplication::processEvents(); }

bool QtPlatform::ShellOpen(const std::string& target) {
    const QString text = ToQt(target);
    // Addresses and mail links as they are; anything else is a file.
    const QUrl url = text.contains(QLatin1String("://")) || text.startsWith(QLatin1String("mailto:"))
                         ? QUrl(text, QUrl::TolerantMode)
                         : QUrl::fromLocalFile(PathToQt(target));
    // True means the request was handed to the desktop; the program that receives it may still
    // fail to open the target.
    return QDesktopServices::openUrl(url);
}

std::string QtPlatform::ExecutablePath() { return PathToModel(QCoreApplication::applicationFilePath()); }

}  // namespace kestrin
