#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

// What a file dialog is asked: the window sets these before every showing.
struct FileDialogRequest {
    std::string filter;            // "Description|*.ext;*.ext2"
    std::string fileName;          // proposed name, empty for none
    std::string defaultExtension;  // without the dot; empty for none (save dialogs only)
};

enum class MessageKind { Error, Confirmation, Information, Plain };
// SaveDiscardCancel: the question before unwritten work would go; Save writes it first.
// StudioLightsYesNo: the question before a scene without lights, whose first answer is "Add studio
// lights" (MessageResult::StudioLights), then Yes (go on without) and No.
enum class MessageButtons { Ok, YesNo, YesNoAll, SaveDiscardCancel, StudioLightsYesNo };
enum class MessageResult { Ok, Yes, No, All, Save, Discard, Cancel, StudioLights };

// Everything the window needs from outside itself: dialogs, boxes, the cursor and the desktop.
// The Qt view implements it with real widgets; tests script it.
class Platform {
public:
    virtual ~Platform() = default;

    // The chosen full path, or nothing when the user cancels.
    virtual std::optional<std::string> OpenFileDialog(const FileDialogRequest& request) = 0;
    // Several existing files chosen at once, as full paths; nothing when the user cancels. Without
    // such a dialog, nothing.
    virtual std::optional<std::vector<std::string>> OpenFilesDialog(const FileDialogRequest& request);
    // Asks before overwriting; a typed name without extension gets the default extension.
    virtual std::optional<std::string> SaveFileDialog(const FileDialogRequest& request) = 0;
    // A folder to open, starting in startFolder (empty: wherever the dialog likes); the chosen full
    // path, or nothing when the user cancels. Without a dialog, nothing.
    virtual std::optional<std::string> FolderDialog(const std::string& startFolder);
    // Opens on initialColor (24-bit RGB, red in the lowest byte); the chosen colour or nothing.
    virtual std::optional<std::uint32_t> ColorDialog(std::uint32_t initialColor) = 0;

    // Modal; returns the button pressed.
    virtual MessageResult MessageBox(MessageKind kind, std::string_view text, MessageButtons buttons) = 0;

    virtual void Beep() = 0;
    virtual void SetBusyCursor(bool busy) = 0;
    virtual void ProcessPendingMessages() = 0;
    // Hands a file, address or mailto: link to the desktop; false when it has nothing to open it with.
    virtual bool ShellOpen(const std::string& target) = 0;
    // Full path of the running program.
    virtual std::string ExecutablePath() = 0;
    // The POV-Ray the preview runs (the build setting, else PATH); nothing when there is none.
    virtual std::optional<std::string> PovrayExecutable();
};

// What a save dialog does to a typed name: a name whose last part has no extension gets
// "." + defaultExtension. Shared by every platform so they agree.
std::string WithDefaultExtension(const std::string& fileName, std::string_view defaultExtension);

// Shows the hourglass for as long as it lives, so every way out of a handler restores the cursor.
class BusyCursor {
public:
    explicit BusyCursor(Platform& platform) : platform_(platform) { platform_.SetBusyCursor(true); }
    ~BusyCursor() { platform_.SetBusyCursor(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    Platform& platform_;
};

}  // namespace kestrin
