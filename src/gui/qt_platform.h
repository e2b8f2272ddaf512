#pragma once

#include <QPointer>
#include <QSettings>
#include <QString>
#include <QWidget>

#include <string_view>

#include "form/platform.h"

class QFileDialog;

namespace kestrin {

// The window's filter text ("Description|*.a;*.b", pairs joined by "|") as Qt writes it:
// "Description (*.a *.b)", pairs joined by ";;".
QString QtFileFilter(std::string_view filter);

// The platform of the real desktop: Qt dialogs and boxes over the owner window.
class QtPlatform : public Platform {
public:
    QtPlatform() = default;
    ~QtPlatform() override;
    // Dialogs and boxes are modal to this window; none until it exists.
    void SetOwner(QWidget* owner) { owner_ = owner; }
    // Each kind of file dialog then opens in the folder last chosen in it, in this run or an
    // earlier one, when it is given no name to propose; without, in the working folder.
    void KeepFoldersIn(QSettings* settings) { settings_ = settings; }

    std::optional<std::string> OpenFileDialog(const FileDialogRequest& request) override;
    std::optional<std::vector<std::string>> OpenFilesDialog(const FileDialogRequest& request) override;
    std::optional<std::string> SaveFileDialog(const FileDialogRequest& request) override;
    std::optional<std::uint32_t> ColorDialog(std::uint32_t initialColor) override;
    std::optional<std::string> FolderDialog(const std::string& startFolder) override;
    MessageResult MessageBox(MessageKind kind, std::string_view text, MessageButtons buttons) override;
    void Beep() override;
    void SetBusyCursor(bool busy) override;
    void ProcessPendingMessages() override;
    bool ShellOpen(const std::string& target) override;
    std::string ExecutablePath() override;

private:
    // The settings key of the folder last chosen in a dialog with this filter.
    static QString FolderKey(std::string_view filter);
    void ProposeFolder(QFileDialog& dialog, const FileDialogRequest& request) const;
    // The open dialog in mode: the chosen files as full paths, none when cancelled; the folder of the
    // first becomes the current one and is remembered for the filter.
    std::vector<std::string> ChooseToOpen(const FileDialogRequest& request, int mode);
    void RememberFolder(std::string_view filter, const QString& chosenFile);

    QPointer<QWidget> owner_;
    QSettings* settings_ = nullptr;
    int busyDepth_ = 0;
};

}  // namespace kestrin
