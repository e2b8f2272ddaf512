#include <filesystem>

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

void TForm1::Label22Click() { ShellOpen(Label22.Caption()); }

void TForm1::Label23Click() { ShellOpen("mailto:" + Label23.Caption()); }

void TForm1::Label24Click() { ShellOpen(HelpFilePath()); }

std::string TForm1::HelpFilePath() {
    // Beside the program, wherever the current folder is.
    const std::filesystem::path program(platform_.ExecutablePath());
    return (program.parent_path() / kHelpFileName).string();
}

std::string TForm1::ReadVersionString() const { return kestrin::ReadVersionString(); }

void TForm1::ShellOpen(const std::string& target) { platform_.ShellOpen(target); }

}  // namespace kestrin
