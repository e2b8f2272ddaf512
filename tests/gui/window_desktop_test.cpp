// The window as a desktop program: small screens, light and dark palettes, menus, shortcuts and
// Alt keys, the focus on the colour panels. Run offscreen, with settings in a folder of the test's own.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/render/povray_runner.h"
#include "form/scripted_platform.h"
#include "form/tform1.h"
#include "gui/main_window.h"
#include "gui/model_text.h"
#include "gui/theme_colors.h"
#include "gui/widgets.h"

namespace kestrin {
namespace {

// What text needs to read against its background.
constexpr double kReadable = 4.5;

// A window over the sample figure in a fresh folder, on a scripted platform.
struct Desk {
    QTemporaryDir dir;
    ScriptedPlatform platform;
    TForm1 form{platform};
    MainWindow window{form};

    Desk() {
        for (const char* name : {"figure.obj", "figure.mtl", "face.ppm"}) {
            QFile::copy(QStringLiteral(KESTRIN_SAMPLES "/") + QLatin1String(name), dir.filePath(QLatin1String(name)));
        }
        window.show();
    }
    std::string File(const char* name) const { return PathToModel(dir.filePath(QLatin1String(name))); }
    template <typename Widget>
    Widget* Find(const char* name) const {
        return window.findChild<Widget*>(QLatin1String(name));
    }
    void Load() {
        platform.openAnswers.push_back(File("figure.obj"));
        form.BitBtn3.Click();
        QCOMPARE(form.State(), WorkflowState::Ready);
    }
    // Shortcuts go to the active window only.
    bool Activate() {
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
    QMenu* Menu(int index) const { return window.findChild<QMenuBar*>()->actions()[index]->menu(); }
};

QString Shown(QString text) { return text.remove(QLatin1Char('&')); }

QPalette DarkPalette() {
    QPalette dark(QColor(60, 60, 60), QColor(45, 45, 45));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Link, QColor(120, 170, 255));
    return dark;
}

// Every colour the log paints its lines in.
QSet<QRgb> LogColours(const QPlainTextEdit& log) {
    QSet<QRgb> colours;
    for (QTextBlock block = log.document()->begin(); block.isValid(); block = block.next()) {
        if (!block.text().isEmpty()) colours.insert(block.begin().fragment().charFormat().foreground().color().rgb());
    }
    return colours;
}

// Whether every part of the widget lies inside the window, so none of it is cut off.
bool InsideWindow(const QWidget& widget, const QWidget& window) {
    const QRect shown(widget.mapTo(&window, QPoint(0, 0)), widget.size());
    return window.rect().contains(shown);
}

}  // namespace

class WindowDesktopTest : public QObject {
    Q_OBJECT

private slots:
    // Nothing here reads or writes the user's settings: Qt's test folders stand in for them.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void cleanup() { QApplication::setPalette(QPalette()); }

    // At its least size and at a 1024x600 screen's room (less a panel and the title bar) every
    // page's controls are whole in the window, and the log shows its last line.
    void theWholeWindowIsUsableOnA1024x600Screen() {
        constexpr int kPanelAndTitleBar = 60;
        const QSize room(1024, 600 - kPanelAndTitleBar);
        Desk desk;
        // It opens within its screen (the offscreen one is 800x600).
        const QSize screen = desk.window.screen()->availableSize();
        QVERIFY(desk.window.width() <= screen.width() && desk.window.height() <= screen.height());
        desk.Load();
        const QSize least = desk.window.minimumSize();
        QVERIFY2(least.width() <= room.width() && least.height() <= room.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(least.width()).arg(least.height())));
        QVERIFY(desk.window.maximumSize().height() > room.height());
        for (const QSize size : {least, room}) {
            desk.window.resize(size);
            QTRY_COMPARE(desk.window.size(), size);
            QTabWidget& tabs = desk.window.Tabs();
            for (int page = 0; page < tabs.count(); ++page) {
                if (!tabs.isTabVisible(page)) continue;
                tabs.setCurrentIndex(page);
                QApplication::processEvents();
                for (const QWidget* widget : tabs.widget(page)->findChildren<QWidget*>()) {
                    if (widget->isVisible() &&
                        widget->parentWidget()->objectName() != QLatin1String("qt_scrollarea_viewport"))
                        QVERIFY2(InsideWindow(*widget, desk.window), qPrintable(widget->objectName()));
                }
            }
            tabs.setCurrentIndex(0);
            QApplication::processEvents();
            const auto* log = desk.Find<QPlainTextEdit>("RichEdit1");
            QTextCursor end(log->document());
            end.movePosition(QTextCursor::End);
            const QRect lastLine = log->cursorRect(end);
            // Its rows; the log does not wrap, so a long line may run on to the right.
            QVERIFY2(lastLine.top() >= 0 && lastLine.bottom() < log->viewport()->height(),
                     qPrintable(QStringLiteral("%1..%2 of %3")
                                    .arg(lastLine.top())
                                    .arg(lastLine.bottom())
                                    .arg(log->viewport()->height())));
            QVERIFY(InsideWindow(*log->viewport(), desk.window));
        }
    }

    // At the window's least size each number box shows whole the longest text the form writes into
    // it: nothing scrolled out to either side, a minus sign included.
    void everyNumberBoxShowsTheLongestTextTheFormWrites() {
        struct Row {
            const char* box;
            const char* page;
            const char* text;
        };
        // clang-format off
        const Row rows[] = {
            {"Edit10", "TabSheet3", "-1.234568E-05"},
            {"Edit4",  "TabSheet4", "-12345.6789012"}, {"Edit5",  "TabSheet4", "-12345.6789012"},
            {"Edit6",  "TabSheet4", "-12345.6789012"}, {"Edit8",  "TabSheet4", "-12345.6789012"},
            {"Edit9",  "TabSheet4", "-12345.6789012"}, {"Edit7",  "TabSheet4", "-12345.6789012"},
            {"Edit14", "TabSheet7", "-1234.56"},       {"Edit29", "TabSheet7", "12345.6789012"},
            {"Edit15", "TabSheet7", "-12345.6789012"}, {"Edit16", "TabSheet7", "-12345.6789012"},
            {"Edit17", "TabSheet7", "-12345.6789012"}, {"Edit18", "TabSheet7", "-1234.56"},
            {"Edit19", "TabSheet7", "-1234.56"},       {"Edit20", "TabSheet7", "-1234.56"},
            {"Edit21", "TabSheet8", "-12345.6789012"}, {"Edit22", "TabSheet8", "-12345.6789012"},
            {"Edit23", "TabSheet8", "-12345.6789012"}, {"Edit24", "TabSheet8", "-1234.56"},
            {"Edit25", "TabSheet8", "-1234.56"},       {"Edit26", "TabSheet8", "-1234.56"},
            {"Edit27", "TabSheet8", "-1234.56"},       {"Edit28", "TabSheet8", "-1234.56"},
        };
        // clang-format on
        Desk desk;
        desk.Load();
        desk.form.BitBtn8.Click();  // a light, whose boxes the page then shows
        desk.window.resize(desk.window.minimumSize());
        QTRY_COMPARE(desk.window.size(), desk.window.minimumSize());
        QTabWidget& tabs = desk.window.Tabs();
        for (const Row& row : rows) {
            tabs.setCurrentWidget(desk.Find<QWidget>(row.page));
            QApplication::processEvents();
            auto* edit = desk.Find<QLineEdit>(row.box);
            QVERIFY2(edit != nullptr, row.box);
            edit->setText(QLatin1String(row.text));
            const int width = edit->fontMetrics().horizontalAdvance(edit->text());
            QVERIFY2(width <= edit->contentsRect().width(), row.box);
            // The box scrolls its text only when it does not fit: from its start to its end the cursor
            // then moves less than the text is wide.
            edit->setCursorPosition(0);
            edit->grab();
            const int start = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
            edit->setCursorPosition(static_cast<int>(edit->text().size()));
            edit->grab();
            const int end = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
            QVERIFY2(
                end - start >= width - 1,
                qPrintable(QStringLiteral("%1: %2 of %3 px").arg(QLatin1String(row.box)).arg(end - start).arg(width)));
        }
    }

    // The log's blue, red and green read on a light palette and a dark one,
    // also when the palette changes while the window is open.
    void theLogReadsOnLightAndDarkPalettes() {
        Desk desk;
        desk.Load();
        desk.platform.messageAnswers.push_back(MessageResult::Yes);  // no lights
        desk.form.BitBtn2.Click();
        const auto* log = desk.Find<QPlainTextEdit>("RichEdit1");
        for (const QPalette& palette : {QPalette(Qt::white), DarkPalette()}) {
            QApplication::setPalette(palette);
            QApplication::processEvents();
            const QColor background = log->palette().color(QPalette::Base);
            QCOMPARE(background, palette.color(QPalette::Base));
            const QSet<QRgb> colours = LogColours(*log);
            // Blue, red and green.
            QVERIFY2(colours.size() >= 3, qPrintable(QString::number(colours.size())));
            for (const QRgb colour : colours) {
                QVERIFY2(ContrastRatio(QColor(colour), background) >= kReadable, qPrintable(QColor(colour).name()));
            }
        }
    }

    // The About page's title and links take the palette's colours, which the theme made to read.
    void theAboutPageTakesThePalettesColours() {
        QApplication::setPalette(DarkPalette());
        Desk desk;
        for (const char* name : {"Label89", "Label22", "Label23", "Label24"}) {
            const auto* label = desk.Find<QLabel>(name);
            const QColor text = label->palette().color(label->foregroundRole());
            QVERIFY2(ContrastRatio(text, label->palette().color(QPalette::Window)) >= kReadable, name);
        }
        const auto* link = desk.Find<QLabel>("Label24");
        QCOMPARE(link->palette().color(link->foregroundRole()), DarkPalette().color(QPalette::Link));
    }

    // Kept in hue, lightened or darkened until it reads; what reads already stays as it is.
    void aColourIsMadeReadableOnItsBackground() {
        struct Row {
            QColor wanted;
            QColor background;
            bool kept;
        };
        // clang-format off
        const Row rows[] = {
            {QColor(0, 0, 255),   QColor(30, 30, 30),    false},
            {QColor(255, 0, 0),   QColor(30, 30, 30),    false},
            {QColor(0, 128, 0),   QColor(30, 30, 30),    false},
            {QColor(255, 0, 0),   QColor(255, 255, 255), false},
            {QColor(0, 0, 255),   QColor(255, 255, 255), true},
            {QColor(0, 128, 0),   QColor(255, 255, 255), true},
            {QColor(255, 255, 0), QColor(255, 255, 255), false},
            {QColor(0, 0, 255),   QColor(118, 118, 118), false},
            {QColor(0, 128, 0),   QColor(128, 128, 128), false},
        };
        // clang-format on
        for (const Row& row : rows) {
            const QColor shown = ReadableOn(row.wanted, row.background);
            const QString what = row.wanted.name() + QStringLiteral(" on ") + row.background.name();
            QVERIFY2(ContrastRatio(shown, row.background) >= kReadable, qPrintable(what));
            QVERIFY2((shown == row.wanted) == row.kept, qPrintable(what));
            QVERIFY2(shown.hslHue() == row.wanted.hslHue(), qPrintable(what));
        }
        QCOMPARE(ContrastRatio(Qt::black, Qt::white), 21.0);
        QCOMPARE(ContrastRatio(Qt::white, Qt::white), 1.0);
    }

    // Each menu entry's keys, pressed anywhere in the window, run what the entry stands for.
    void everyMenuShortcutReachesItsHandler() {
        const std::optional<std::string> povray = FindPovray();
        struct Row {
            const char* action;
            std::function<void(Desk&)> prepare;
            std::function<bool(Desk&)> reached;
        };
        const auto written = [](Desk& desk) { return QFile::exists(desk.dir.filePath(QStringLiteral("figure.pov"))); };
        // clang-format off
        const Row rows[] = {
            {"Open1",    [](Desk& desk) { desk.platform.openAnswers.push_back(desk.File("figure.obj")); },
                         [](Desk& desk) { return desk.form.State() == WorkflowState::Ready; }},
            {"Finish1",  [](Desk& desk) { desk.Load(); desk.platform.messageAnswers.push_back(MessageResult::Yes); },
                         written},
            // Nothing written yet: the files are written first, then rendered.
            {"Preview1", [povray](Desk& desk) { desk.platform.povray = povray; desk.Load();
                                                desk.platform.messageAnswers.push_back(MessageResult::Yes); },
                         [written](Desk& desk) { return written(desk) && desk.form.PreviewRunning(); }},
            {"Quit1",    [](Desk&) {},
                         [](Desk& desk) { return desk.form.Closed() && !desk.window.isVisible(); }},
            {"Manual1",  [](Desk& desk) { QFile help(desk.dir.filePath(QStringLiteral("kestrinhelp.htm")));
                                          QVERIFY(help.open(QIODevice::WriteOnly));
                                          desk.platform.executablePath = desk.File("kestrin"); },
                         [](Desk& desk) { return desk.platform.shellOpens == std::vector{desk.File("kestrinhelp.htm")}; }},
            {"Undo1",    nullptr, nullptr},
            {"Redo1",    nullptr, nullptr},
        };
        // clang-format on
        QSet<QString> covered;
        for (const Row& row : rows) covered.insert(QLatin1String(row.action));
        {
            Desk desk;
            for (const QAction* action : desk.window.findChildren<QAction*>()) {
                if (!action->shortcuts().isEmpty())
                    QVERIFY2(covered.contains(action->objectName()), qPrintable(action->objectName()));
            }
        }
        for (const Row& row : rows) {
            if (!row.reached) continue;  // the Edit menu has a test of its own
            if (QLatin1String(row.action) == QLatin1String("Preview1") && !povray) {
                if (qEnvironmentVariable("CI") == QStringLiteral("true")) QFAIL("no POV-Ray");
                qWarning("POV-Ray is not installed: F5 left out");
                continue;
            }
            int keys = 0;
            for (int index = 0;; ++index) {
                Desk desk;
                const QAction* action = desk.Find<QAction>(row.action);
                QVERIFY2(action != nullptr, row.action);
                if (index >= action->shortcuts().size()) break;
                const QKeySequence key = action->shortcuts()[index];
                row.prepare(desk);
                QVERIFY(desk.Activate());
                QTest::keySequence(&desk.window, key);
                QTRY_VERIFY2(row.reached(desk),
                             qPrintable(QLatin1String(row.action) + QLatin1Char(' ') + key.toString()));
                if (desk.form.PreviewRunning()) QTRY_VERIFY_WITH_TIMEOUT(!desk.form.PreviewRunning(), 30000);
                ++keys;
            }
            QVERIFY2(keys > 0, row.action);
        }
    }

    // The standard keys the desktops agree on are there whatever the keyboard scheme.
    void theMenusHaveTheUsualKeys() {
        Desk desk;
        // clang-format off
        const std::pair<const char*, QKeySequence> rows[] = {
            {"Open1",   QKeySequence(Qt::CTRL | Qt::Key_O)},
            {"Finish1", QKeySequence(Qt::CTRL | Qt::Key_Return)},
            {"Preview1", QKeySequence(Qt::Key_F5)},
            {"Quit1",   QKeySequence(Qt::CTRL | Qt::Key_Q)},
            {"Undo1",   QKeySequence(Qt::CTRL | Qt::Key_Z)},
            {"Redo1",   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
            {"Manual1", QKeySequence(Qt::Key_F1)},
        };
        // clang-format on
        for (const auto& [name, key] : rows) {
            QVERIFY2(desk.Find<QAction>(name)->shortcuts().contains(key), name);
        }
        QVERIFY(desk.Find<QAction>("About1") != nullptr);
    }

    // Undo and Redo are enabled exactly when the form has something to go back to or forth to,
    // and Ctrl+Z takes back a ticked box.
    void theEditMenuFollowsTheFormsHistory() {
        Desk desk;
        desk.Load();
        QAction* undo = desk.Find<QAction>("Undo1");
        QAction* redo = desk.Find<QAction>("Redo1");
        const auto showEditMenu = [&] { emit desk.Menu(1)->aboutToShow(); };
        showEditMenu();
        QCOMPARE(undo->isEnabled(), desk.form.CanUndo());
        QCOMPARE(redo->isEnabled(), desk.form.CanRedo());
        const bool sky = desk.form.CheckBox2.Checked();
        desk.form.CheckBox2.Click();
        showEditMenu();
        QCOMPARE(undo->isEnabled(), desk.form.CanUndo());
        QVERIFY(desk.form.CanUndo());
        QVERIFY(desk.Activate());
        desk.window.Tabs().tabBar()->setFocus();
        QTest::keySequence(&desk.window, undo->shortcuts().front());
        QTRY_COMPARE(desk.form.CheckBox2.Checked(), sky);
        QTest::keySequence(&desk.window, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
        QTRY_COMPARE(desk.form.CheckBox2.Checked(), !sky);
    }

    // Every tab, button and check box has an Alt key, none twice among what is in view at once,
    // and the keys work.
    void everyTabButtonAndCheckBoxHasItsOwnAltKey() {
        Desk desk;
        desk.Load();
        QSet<QKeySequence> always;
        const auto take = [](QSet<QKeySequence>& inView, const QString& text) {
            const QKeySequence key = QKeySequence::mnemonic(text);
            QVERIFY2(!key.isEmpty(), qPrintable(text + QStringLiteral(" has no Alt key")));
            QVERIFY2(!inView.contains(key), qPrintable(text + QStringLiteral(" shares ") + key.toString()));
            inView.insert(key);
        };
        for (const QAction* menu : desk.window.findChildren<QMenuBar*>().front()->actions()) take(always, menu->text());
        const QTabWidget& tabs = desk.window.Tabs();
        for (int tab = 0; tab < tabs.count(); ++tab) take(always, tabs.tabText(tab));
        for (int page = 0; page < tabs.count(); ++page) {
            QSet<QKeySequence> inView = always;
            for (const QAbstractButton* button : tabs.widget(page)->findChildren<QAbstractButton*>()) {
                take(inView, button->text());
            }
        }

        QVERIFY(desk.Activate());
        const int output = tabs.indexOf(desk.Find<QWidget>("TabSheet2"));
        QTest::keySequence(&desk.window, QKeySequence::mnemonic(tabs.tabText(output)));
        QTRY_COMPARE(tabs.currentIndex(), output);
        QCOMPARE(desk.form.PageControl1.ActivePage(), &desk.form.TabSheet2);
        auto* skipUdo = desk.Find<QCheckBox>("SkipUdoCheckBox");
        QVERIFY(!desk.form.SkipUdoCheckBox.Checked());
        QTest::keySequence(&desk.window, QKeySequence::mnemonic(skipUdo->text()));
        QTRY_VERIFY(desk.form.SkipUdoCheckBox.Checked());
        QCOMPARE(Shown(skipUdo->text()), QStringLiteral("Skip the Moray UDO file"));
    }

    // A colour panel with the focus shows a ring, so the keyboard user sees where Space goes.
    void aColourPanelShowsWhenItHasTheFocus() {
        Desk desk;
        desk.Load();
        desk.form.PageControl1.SetActivePage(desk.form.TabSheet3);
        QVERIFY(desk.Activate());
        auto* panel = desk.Find<ColorPanel>("Panel1");
        QTRY_VERIFY(panel->isVisible());
        desk.Find<QWidget>("ComboBox1")->setFocus();
        QTRY_VERIFY(!panel->hasFocus());
        const QImage without = panel->grab().toImage();
        panel->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(panel->hasFocus());
        const QImage with = panel->grab().toImage();
        QVERIFY(with != without);
        // The ring is drawn inside the frame, over the colour, in colours that differ from it.
        QCOMPARE(without.pixelColor(without.width() / 2, 3), panel->ShownColor());
        QVERIFY(with.pixelColor(with.width() / 2, 3) != panel->ShownColor());
    }

    // Without POV-Ray the hint beside "Preview" wraps whole, naming the package first.
    void thePovrayHintWrapsAndNamesThePackageFirst() {
        Desk desk;
        desk.Load();
        auto* hint = desk.Find<QLabel>("Label98");
        QVERIFY(hint->wordWrap());
        QVERIFY(hint->text().startsWith(QStringLiteral("Install the Debian package povray")));
        QCOMPARE(hint->text(), ToQt(desk.form.Label98.Caption()));
        QVERIFY(desk.Find<QLabel>("Label3")->isEnabled());
    }

    // File > Load sequence... is there and enabled, asks the platform's dialog for several files and
    // hands them to the form's handler, which loads the first frame; it waits while Finish writes.
    void loadSequenceInTheFileMenuTakesTheFramesChosenTogether() {
        Desk desk;
        for (const char* frame : {"figure_0001.obj", "figure_0002.obj"}) {
            QVERIFY(
                QFile::copy(desk.dir.filePath(QStringLiteral("figure.obj")), desk.dir.filePath(QLatin1String(frame))));
        }
        QAction* action = desk.Find<QAction>("LoadSequence1");
        QVERIFY(action != nullptr);
        QVERIFY(desk.Menu(0)->actions().contains(action));
        QCOMPARE(Shown(action->text()), QStringLiteral("Load sequence..."));
        emit desk.Menu(0)->aboutToShow();
        QVERIFY(action->isEnabled());

        desk.platform.openManyAnswers.push_back({desk.File("figure_0002.obj"), desk.File("figure_0001.obj")});
        action->trigger();
        QTRY_COMPARE(desk.form.SequenceFrames().size(), std::size_t{2});
        QCOMPARE(desk.platform.fileDialogs.size(), std::size_t{1});
        QCOMPARE(desk.platform.fileDialogs[0].request.filter, std::string(kObjFileFilter));
        QCOMPARE(desk.form.Edit1.Text(), desk.File("figure_0001.obj"));
        QCOMPARE(desk.form.Edit2.Text(), desk.File("figure.pov"));

        std::vector<bool> enabledWhileWriting;
        desk.platform.whilePending = [&] {
            emit desk.Menu(0)->aboutToShow();
            enabledWhileWriting.push_back(action->isEnabled());
        };
        desk.platform.messageAnswers.push_back(MessageResult::StudioLights);
        desk.form.BitBtn2.Click();
        desk.platform.whilePending = nullptr;
        QVERIFY(QFile::exists(desk.dir.filePath(QStringLiteral("figure_0002.inc"))));
        QVERIFY(!enabledWhileWriting.empty());
        QVERIFY(std::none_of(enabledWhileWriting.begin(), enabledWhileWriting.end(), [](bool on) { return on; }));
        emit desk.Menu(0)->aboutToShow();
        QVERIFY(action->isEnabled());
    }

    // The File menu's Open Recent lists the models as the Recent button does: the middle of a long
    // path left out, the whole path in the tool tip; a pick loads it.
    void openRecentListsTheModelsWithTheirPaths() {
        Desk desk;
        desk.Load();
        const std::string sample = desk.File("figure.obj");
        auto* recent = desk.Find<QMenu>("OpenRecent1");
        QVERIFY(recent != nullptr);
        emit recent->aboutToShow();
        QCOMPARE(recent->actions().size(), 1);
        QCOMPARE(recent->actions()[0]->toolTip(), PathToQt(sample));
        QVERIFY(recent->actions()[0]->text().endsWith(QStringLiteral("figure.obj")));
        desk.form.Edit1.SetText({});
        recent->actions()[0]->trigger();
        QTRY_COMPARE(desk.form.Edit1.Text(), sample);
    }
};

}  // namespace kestrin

QTEST_MAIN(kestrin::WindowDesktopTest)
#include "window_desktop_test.moc"
