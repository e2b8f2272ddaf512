#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/text/numbers.h"
#include "form/tform1.h"

namespace kestrin {

namespace {

bool AnyAction(const std::vector<WarningNotice>& notices, WarningAction action) {
    return std::any_of(notices.begin(), notices.end(),
                       [action](const WarningNotice& notice) { return notice.action == action; });
}

}  // namespace

// After the files are written: the log's red lines for these are easily scrolled past, and a box at
// every "Finish" that says the same again is soon clicked away unread.
void TForm1::ShowWarnings(std::size_t loadWarnings) {
    std::vector<WarningNotice> notices = SummarizeWarnings(RichEdit1.Warnings(), Audience::Window);
    // The export's are made again by the next "Finish".
    RichEdit1.KeepWarnings(loadWarnings);
    const bool changed = notices != warningNotices_;
    warningNotices_ = std::move(notices);
    WarningList.ClearItems();
    for (const WarningNotice& notice : warningNotices_) WarningList.AddItem(notice.text);
    const std::size_t count = warningNotices_.size();
    // A clip is named by its first and last frame, as its load told it.
    const std::string subject =
        sequence_.empty() ? FileNameWithoutFolder(Edit1.Text())
                          : FileNameWithoutFolder(sequence_.front()) + " to " + FileNameWithoutFolder(sequence_.back());
    WarningsLabel.SetCaption(IntegerText(static_cast<std::int64_t>(count)) + (count == 1 ? " warning" : " warnings") +
                             " from the last Finish of " + subject + " (the log on the Main page tells more):");
    CopyTexturesNowButton.SetEnabled(AnyAction(warningNotices_, WarningAction::CopyTextures));
    AddTextureFolderNowButton.SetEnabled(AnyAction(warningNotices_, WarningAction::AddTextureFolder));
    WarningsPage.SetTabVisible(count > 0);
    if (changed && count > 0) PageControl1.SetActivePage(WarningsPage);
}

void TForm1::CopyTexturesNowButtonClick() {
    CheckBox14.SetChecked(true);
    if (BitBtn2.Enabled()) BitBtn2Click();
}

void TForm1::AddTextureFolderNowButtonClick() {
    const std::size_t before = textureFolders_.size();
    TextureFolderAddButtonClick();
    if (textureFolders_.size() > before && BitBtn2.Enabled()) BitBtn2Click();
}

}  // namespace kestrin
