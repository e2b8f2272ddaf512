#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "form/platform.h"

namespace kestrin {

// A platform whose user is a script: dialogs and boxes take their answers from queues, and every
// question is recorded so a test can check what the window asked.
class ScriptedPlatform : public Platform {
public:
    struct FileDialogCall {
        bool save = false;
        FileDialogRequest request;
    };
    struct MessageCall {
        MessageKind kind;
        std::string text;
        MessageButtons buttons;
    };

    // Answers in order. A dialog without a queued answer is cancelled.
    std::deque<std::optional<std::string>> openAnswers;
    // The files chosen in each dialog that takes several; an empty list cancels it.
    std::deque<std::vector<std::string>> openManyAnswers;
    // What the user types into the save dialog; the default extension is applied as a real one does.
    std::deque<std::optional<std::string>> saveAnswers;
    std::deque<std::optional<std::uint32_t>> colorAnswers;
    std::deque<std::optional<std::string>> folderAnswers;
    // Answers to boxes with a choice; a box with only OK takes none. Without one, the answer is No
    // (Cancel to the discard question), which stops whatever asked.
    std::deque<MessageResult> messageAnswers;
    std::string executablePath = "/opt/kestrin/bin/kestrin";
    // No POV-Ray unless a test gives one, so the window's state does not depend on the machine.
    std::optional<std::string> povray;
    // The user acting while a long operation lets the window breathe.
    std::function<void()> whilePending;
    // False: the desktop has no program for what the window hands it.
    bool shellOpenWorks = true;
    // Looks at the window as it beeps.
    std::function<void()> whileBeeping;

    std::optional<std::string> OpenFileDialog(const FileDialogRequest& request) override;
    std::optional<std::vector<std::string>> OpenFilesDialog(const FileDialogRequest& request) override;
    std::optional<std::string> SaveFileDialog(const FileDialogRequest& request) override;
    std::optional<std::uint32_t> ColorDialog(std::uint32_t initialColor) override;
    std::optional<std::string> FolderDialog(const std::string& startFolder) override;
    MessageResult MessageBox(MessageKind kind, std::string_view text, MessageButtons buttons) override;
    void Beep() override {
        ++beeps;
        if (whileBeeping) whileBeeping();
    }
    void SetBusyCursor(bool isBusy) override;
    void ProcessPendingMessages() override;
    bool ShellOpen(const std::string& target) override {
        shellOpens.push_back(target);
        return shellOpenWorks;
    }
    std::string ExecutablePath() override { return executablePath; }
    std::optional<std::string> PovrayExecutable() override { return povray; }

    // Everything asked, in order.
    std::vector<FileDialogCall> fileDialogs;
    std::vector<std::uint32_t> colorDialogs;  // the colour each one opened on
    std::vector<std::string> folderDialogs;   // the folder each one started in
    std::vector<MessageCall> messages;
    std::vector<std::string> shellOpens;
    int beeps = 0;
    int pendingMessageCalls = 0;
    bool busy = false;
    int busyCalls = 0;        // times the hourglass was shown
    int unansweredBoxes = 0;  // boxes with a choice that found the queue empty

    std::vector<std::string> MessageTexts() const;
};

}  // namespace kestrin
