#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <string_view>

#include "form/platform.h"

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

    std::optional<std::string> OpenFileDialog(const FileDialogRequest& request) override;
    std::optional<std::string> SaveFileDialog(const FileDialogRequest& request) override;
    std::optional<std::uint32_t> ColorDialog(std::uint32_t initialColor) override;
    MessageResult MessageBox(MessageKind kind, std::string_view text, MessageButtons buttons) override;
    void Beep() override;
    void SetBusyCursor(bool busy) override;
    void ProcessPendingMessages() override;
    void ShellOpen(const std::string& target) override;
    std::string ExecutablePath() override;

private:
    QPointer<QWidget> owner_;
    int busyDepth_ = 0;
};

}  // namespace kestrin
