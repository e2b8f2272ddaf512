#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <vector>

#include "gui/control_bindings.h"
#include "gui/main_window.h"
#include "gui/mnemonics.h"
#include "gui/model_text.h"

namespace kestrin {
namespace {

// The desktop's keys for the action, and ours where the desktop has none of them: some keyboard
// schemes bind no Quit at all, or only Ctrl+Y for Redo.
QList<QKeySequence> Keys(QKeySequence::StandardKey standard, const QKeySequence& ours) {
    QList<QKeySequence> keys = QKeySequence::keyBindings(standard);
    if (!keys.contains(ours)) keys.append(ours);
    return keys;
}

// Text of a button or tab without its "&" markers: what the user reads.
QString ShownCaption(const QString& text) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        plain.append(text[i]);
    }
    return plain;
}

}  // namespace

QAction* MainWindow::Action(QMenu& menu, const QString& text, const char* name, const QList<QKeySequence>& keys,
                            std::function<void()> run) {
    QAction* action = menu.addAction(text);
    action->setObjectName(QLatin1String(name));
    action->setShortcuts(keys);
    // Shortcuts work while the focus is on any page, in any box.
    action->setShortcutContext(Qt::WindowShortcut);
    // After the menu has closed, as a click would: the handler may open a dialog.
    connect(action, &QAction::triggered, this, [this, run = std::move(run)] { QTimer::singleShot(0, this, run); });
    addAction(action);
    return action;
}

QMenuBar* MainWindow::BuildMenuBar() {
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* file = bar->addMenu(tr("&File"));
    openAction_ = Action(*file, tr("&Open..."), "Open1", Keys(QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O)),
                         [this] { form_.BitBtn3.Click(); });
    loadSequenceAction_ =
        Action(*file, tr("Load &sequence..."), "LoadSequence1", {}, [this] { form_.LoadSequenceClick(); });
    openRecentMenu_ = file->addMenu(tr("Open &Recent"));
    openRecentMenu_->setObjectName(QStringLiteral("OpenRecent1"));
    openRecentMenu_->setToolTipsVisible(true);
    connect(openRecentMenu_, &QMenu::aboutToShow, this, [this] { FillRecentMenu(*openRecentMenu_); });
    file->addSeparator();
    finishAction_ = Action(*file, tr("&Write files (Finish)"), "Finish1",
                           {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)},
                           [this] { form_.FinishFromAnyPage(); });
    previewAction_ = Action(*file, tr("&Preview"), "Preview1", {QKeySequence(Qt::Key_F5)}, [this] { PreviewKey(); });
    file->addSeparator();
    Action(*file, tr("&Quit"), "Quit1", Keys(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)),
           [this] { close(); });

    QMenu* edit = bar->addMenu(tr("&Edit"));
    undoAction_ =
        Action(*edit, tr("&Undo"), "Undo1", Keys(QKeySequence::Undo, QKeySequence(Qt::CTRL | Qt::Key_Z)), [this] {
            if (form_.CanUndo()) form_.UndoClick();
        });
    redoAction_ = Action(*edit, tr("&Redo"), "Redo1",
                         Keys(QKeySequence::Redo, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)), [this] {
                             if (form_.CanRedo()) form_.RedoClick();
                         });

    QMenu* help = bar->addMenu(tr("&Help"));
    Action(*help, tr("&Manual"), "Manual1", Keys(QKeySequence::HelpContents, QKeySequence(Qt::Key_F1)),
           [this] { form_.Label24.Click(); });
    Action(*help, tr("&About"), "About1", {}, [this] { form_.PageControl1.UserSelectPage(form_.TabSheet6); });

    for (QMenu* menu : {file, edit, help}) connect(menu, &QMenu::aboutToShow, this, &MainWindow::RefreshActions);
    RefreshActions();
    return bar;
}

void MainWindow::PreviewKey() {
    // One key for "show me": the files are written first when there are none to render.
    if (!form_.PreviewRunning() && form_.PreviewNeedsFinish()) form_.FinishFromAnyPage();
    form_.BitBtn9.Click();
}

void MainWindow::RefreshActions() {
    const auto usable = [](const TControl& control) { return control.Enabled() && control.Visible(); };
    openAction_->setEnabled(usable(form_.BitBtn3));
    loadSequenceAction_->setEnabled(usable(form_.BitBtn3));
    openRecentMenu_->setEnabled(usable(form_.RecentButton));
    finishAction_->setEnabled(usable(form_.BitBtn2));
    previewAction_->setEnabled(usable(form_.BitBtn9) || (usable(form_.BitBtn2) && form_.PreviewNeedsFinish()));
    undoAction_->setEnabled(form_.CanUndo());
    redoAction_->setEnabled(form_.CanRedo());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Qt asks the focus widget about a key before it looks for a shortcut: the entries then say
    // what the pages allow at that moment, without a hook on every control.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget->window() == this) RefreshActions();
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::GiveAltKeys(const QMenuBar& bar) {
    QString reserved;
    for (const QAction* menu : bar.actions()) {
        const QKeySequence key = QKeySequence::mnemonic(menu->text());
        if (!key.isEmpty()) reserved.append(QKeySequence(key[0].key()).toString().toLower());
    }
    std::vector<MnemonicCaption> captions;
    std::vector<QWidget*> owners;
    for (int tab = 0; tab < tabs_->count(); ++tab) {
        captions.push_back({ShownCaption(tabs_->tabText(tab)), MnemonicCaption::kEverywhere});
        owners.push_back(nullptr);
    }
    for (int page = 0; page < tabs_->count(); ++page) {
        for (QAbstractButton* button : tabs_->widget(page)->findChildren<QAbstractButton*>()) {
            captions.push_back({ShownCaption(button->text()), page});
            owners.push_back(button);
        }
    }
    const std::vector<QChar> keys = AssignMnemonics(captions, reserved);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (owners[i] == nullptr) {
            tabs_->tabBar()->setTabData(static_cast<int>(i), keys[i].isNull() ? QString() : QString(keys[i]));
            continue;
        }
        SetMnemonic(*owners[i], keys[i]);
        for (QObject* child : owners[i]->children()) {
            if (auto* binding = dynamic_cast<ControlBinding*>(child)) binding->Repaint();
        }
    }
}

}  // namespace kestrin
