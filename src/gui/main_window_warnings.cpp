#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/control_bindings.h"
#include "gui/main_window.h"

// The model control and its name, which becomes the widget's object name.
#define KESTRIN_CONTROL(name) form_.name, #name

namespace kestrin {

// The list of the last "Finish"'s warnings, each in full (they are at most two lines), and the
// buttons of the steps that fix them.
QWidget* MainWindow::BuildWarningsPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Label(KESTRIN_CONTROL(WarningsLabel), Look::Wrapped));
    auto* list = new QListWidget(page);
    list->setObjectName(QStringLiteral("WarningList"));
    list->setWordWrap(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    new ListBoxBinding(form_.WarningList, *list);
    layout->addWidget(list, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button(KESTRIN_CONTROL(CopyTexturesNowButton), QStyle::SP_DialogSaveButton));
    buttons->addWidget(Button(KESTRIN_CONTROL(AddTextureFolderNowButton), QStyle::SP_DirOpenIcon));
    buttons->addStretch();
    layout->addLayout(buttons);
    return page;
}

}  // namespace kestrin
