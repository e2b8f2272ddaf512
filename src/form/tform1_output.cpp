/*
 * Lets the user pick the output names and the texture folders, opens the help file and the page's
 * links, and keeps the MegaPOV box apart from the two it excludes. The output buttons only fill
 * their edit boxes; BitBtn2Click later asks about files that would be replaced. The folder
 * handlers change textureFolders_ first and then rebuild the visible list from it, so an index in
 * the list is also an index in the vector. The links and the help file go through one ShellOpen
 * method, which reports failures to the user.
 */
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "form/shell_open.h"
#include "form/tform1.h"

namespace kestrin {

void TForm1::ChooseOutputFile(TEdit& edit, const std::string& filter, const std::string& defaultExtension) {
    const std::optional<std::string> chosen = platform_.SaveFileDialog({filter, edit.Text(), defaultExtension});
    if (chosen) edit.SetText(*chosen);
}

void TForm1::Button4Click() { ChooseOutputFile(Edit2, "POV files|*.pov", "pov"); }
void TForm1::Button7Click() { ChooseOutputFile(Edit13, "POV include files|*.inc", "inc"); }
void TForm1::Button6Click() { ChooseOutputFile(Edit12, "POV include files|*.inc", "inc"); }
void TForm1::Button5Click() { ChooseOutputFile(Edit11, "Moray UDO files|*.udo", "udo"); }

// Empty and repeated entries are dropped, the first of equals keeping its place.
// OnTextureFoldersChanged is not called here, unlike in the add and remove handlers.
void TForm1::SetTextureFolders(const std::vector<std::string>& folders) {
    textureFolders_.clear();
    for (const std::string& folder : folders) {
        if (!folder.empty() &&
            std::find(textureFolders_.begin(), textureFolders_.end(), folder) == textureFolders_.end()) {
            textureFolders_.push_back(folder);
        }
    }
    ShowTextureFolders(-1);
}

// Pass -1 to select nothing. The remove button follows the list's resulting index, so it must be
// set after the selection.
void TForm1::ShowTextureFolders(int selected) {
    TextureFolderList.ClearItems();
    for (const std::string& folder : textureFolders_) TextureFolderList.AddItem(folder);
    TextureFolderList.SetItemIndex(selected);
    TextureFolderRemoveButton.SetEnabled(TextureFolderList.ItemIndex() >= 0);
}

void TForm1::TextureFolderAddButtonClick() {
    const std::string start =
        textureFolders_.empty() ? std::filesystem::path(Edit1.Text()).parent_path().string() : textureFolders_.back();
    const std::optional<std::string> chosen = platform_.FolderDialog(start);
    if (!chosen || chosen->empty()) return;
    std::error_code ignored;
    // Made absolute before the search, so "maps/../tex" and "tex" count as one folder and a later
    // change of the current folder does not move it.
    const std::string folder = std::filesystem::absolute(*chosen, ignored).lexically_normal().string();
    const auto known = std::find(textureFolders_.begin(), textureFolders_.end(), folder);
    if (known != textureFolders_.end()) {
        // A folder already listed is only selected; nothing changed, so no notification follows.
        ShowTextureFolders(static_cast<int>(known - textureFolders_.begin()));
        return;
    }
    textureFolders_.push_back(folder);
    ShowTextureFolders(static_cast<int>(textureFolders_.size()) - 1);
    if (OnTextureFoldersChanged) OnTextureFoldersChanged();
}

void TForm1::TextureFolderRemoveButtonClick() {
    const int selected = TextureFolderList.ItemIndex();
    if (selected < 0 || selected >= static_cast<int>(textureFolders_.size())) return;
    textureFolders_.erase(textureFolders_.begin() + selected);
    // The selection stays at the same position, or moves to the new last entry: removing index 2
    // of three gives min(2, 1) = 1, and removing the sole folder gives min(0, -1) = -1, no
    // selection.
    ShowTextureFolders(std::min(selected, static_cast<int>(textureFolders_.size()) - 1));
    if (OnTextureFoldersChanged) OnTextureFoldersChanged();
}

void TForm1::TextureFolderListChange() { TextureFolderRemoveButton.SetEnabled(TextureFolderList.ItemIndex() >= 0); }

void TForm1::Label22Click() { ShellOpen(Label22.Caption()); }

void TForm1::Label23Click() { ShellOpen("mailto:" + Label23.Caption()); }

void TForm1::Label24Click() { ShellOpen(HelpFilePath()); }

std::string TForm1::HelpFilePath() {
    // Beside the program in a build tree; PREFIX/share/doc/kestrin for PREFIX/bin/kestrin once
    // installed. Wherever the current folder is.
    const std::filesystem::path folder = std::filesystem::path(platform_.ExecutablePath()).parent_path();
    const std::filesystem::path beside = folder / kHelpFileName;
    const std::filesystem::path installed = folder.parent_path() / "share" / "doc" / "kestrin" / kHelpFileName;
    std::error_code error;
    // The installed path wins only when it exists and the one beside does not. With neither
    // present the path beside is returned, and ShellOpen names it in its error.
    if (!std::filesystem::is_regular_file(beside, error) && std::filesystem::is_regular_file(installed, error)) {
        return installed.string();
    }
    return beside.string();
}

std::string TForm1::ReadVersionString() const { return kestrin::ReadVersionString(); }

void TForm1::ShellOpen(const std::string& target) {
    // Web and mail addresses have no file to look for, so they skip the existence check; rfind
    // from position 0 matches "mailto:" only as a prefix.
    const bool address = target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0;
    std::error_code error;
    if (!address && !std::filesystem::exists(target, error)) {
        ShowError("Cannot open " + target + ": the file does not exist.");
        return;
    }
    if (!platform_.ShellOpen(target)) {
        ShowError("Cannot open " + target +
                  ": the desktop has no program to open it with (xdg-open, of the Debian package xdg-utils).");
    }
}

void TForm1::CheckBox8Click() {
    // Without this return the log would report a switch-off that never took place.
    if (!CheckBox8.Checked() || (!CheckBox11.Checked() && !CheckBox12.Checked())) return;
    CheckBox11.SetChecked(false);
    CheckBox12.SetChecked(false);
    RichEdit1.SetColor(kInstructionRed);
    RichEdit1.AppendLine("MegaPOV 0.7 reads neither mesh2 nor the POV-Ray 3.7 header: both are switched off");
    RichEdit1.SetColor(kProgressBlue);
}

}  // namespace kestrin
