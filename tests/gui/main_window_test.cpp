#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/render/povray_runner.h"
#include "form/scripted_platform.h"
#include "form/tform1.h"
#include "gui/main_window.h"
#include "gui/model_text.h"
#include "gui/qt_platform.h"
#include "gui/texture_folder_settings.h"
#include "gui/theme_colors.h"
#include "gui/widgets.h"

namespace kestrin {
namespace {

// The order matters to the geometry test, which picks figure.inc by its index 1. That test's
// arrays and loops also repeat the count of 4, so a name added here has to be matched there.
const char* const kOutputNames[] = {"figure.pov", "figure.inc", "figure_mat.inc", "figure.udo"};

// The sample figure copied into a fresh folder, so the outputs derived from its name land there.
class SampleFolder {
public:
    // KESTRIN_SAMPLES has to be a string literal supplied by the build, because it is joined to
    // the slash at compile time.
    SampleFolder() {
        for (const char* name : {"figure.obj", "figure.mtl", "face.ppm"}) {
            QFile::copy(QStringLiteral(KESTRIN_SAMPLES "/") + QLatin1String(name), dir_.filePath(QLatin1String(name)));
        }
    }
    std::string File(const char* name) const { return PathToModel(dir_.filePath(QLatin1String(name))); }
    // A file that cannot be opened reads as empty bytes, just like an empty file. Equal results
    // from two reads therefore do not prove by themselves that something was written.
    QByteArray Read(const char* name) const {
        QFile file(dir_.filePath(QLatin1String(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    // Deletes the folder and what was written into it when the object goes, so paths from File()
    // are good only while the SampleFolder lives.
    QTemporaryDir dir_;
};

// A window over a form on a scripted platform: dialogs and boxes answer from queues, never block.
struct Session {
    // Members are built in this order and destroyed in reverse. The form refers to the platform
    // and the window to the form, so each must come after what it uses; the sample comes first so
    // that its files outlast all three.
    SampleFolder sample;
    ScriptedPlatform platform;
    TForm1 form{platform};
    MainWindow window{form};

    // Shown at once because the tests ask widgets whether they are visible, which is false for
    // children of a window that was not shown.
    Session() { window.show(); }

    template <typename Widget>
    Widget* Find(const char* name) const {
        // Looks through all descendants by object name and type, and gives null when no widget
        // matches both. Click() passes the result straight on, so its name must exist.
        return window.findChild<Widget*>(QLatin1String(name));
    }
    void Click(const char* name) const { QTest::mouseClick(Find<QAbstractButton>(name), Qt::LeftButton); }
    void ClickTab(int index) const {
        // The index counts hidden tabs too, but a hidden tab has a null rectangle and so no place
        // to click. The page has to be showing first, which for the model's pages means calling
        // Load() before.
        QTabBar* bar = window.Tabs().tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
    // "Load..." on the sample, as the user clicks it.
    void Load() {
        // The answer must be queued before the click: the handler asks for the file and loads it
        // inside Click(), so the tests can check the form's state as soon as Load() returns.
        platform.openAnswers.push_back(sample.File("figure.obj"));
        Click("BitBtn3");
    }
};

// Reads the first fragment only, which is enough when a whole log line has one colour. An empty
// block has no fragment, so callers must not pass one.
QColor ForegroundOf(const QTextBlock& block) { return block.begin().fragment().charFormat().foreground().color(); }

// A caption as the user reads it, without the mark of its Alt key.
QString Shown(QString text) { return text.remove(QLatin1Char('&')); }

void ExpectLogColour(const QColor& shown, const LogColor& logged, const QPalette& palette) {
    if (logged == LogColor{}) {
        QCOMPARE(shown, palette.color(QPalette::Text));
        return;
    }
    QCOMPARE(shown.hslHue(), QColor(logged.red, logged.green, logged.blue).hslHue());
    QVERIFY2(ContrastRatio(shown, palette.color(QPalette::Base)) >= 4.5, qPrintable(shown.name()));
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir settingsHome_;

private slots:
    void initTestCase() {
        QApplication::setApplicationName(QStringLiteral("Kestrin"));
        // The file dialogs keep their history in the user's settings; a private folder keeps runs
        // that go on at once (and the user's own settings) out of each other's way.
        QVERIFY(settingsHome_.isValid());
        // Has to be set before the first file dialog is made, since Qt looks up the settings
        // folder from the environment.
        qputenv("XDG_CONFIG_HOME", settingsHome_.path().toLocal8Bit());
    }

    // Added and removed on the Output Files page as the user clicks, and there again after a restart.
    void textureFoldersAreListedAndRememberedAcrossARestart() {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("kestrin.conf"));
        {
            QSettings settings(file, QSettings::IniFormat);
            Session session;
            session.form.OnTextureFoldersChanged = [&] { RememberTextureFolders(session.form, settings); };
            session.Load();
            session.ClickTab(1);
            auto* list = session.Find<QListWidget>("TextureFolderList");
            QVERIFY(list != nullptr && list->isVisible());
            QVERIFY(!session.Find<QPushButton>("TextureFolderRemoveButton")->isEnabled());
            session.platform.folderAnswers = {"/lib/one", "/lib/tw\xc3\xa9"};
            session.Click("TextureFolderAddButton");
            session.Click("TextureFolderAddButton");
            QCOMPARE(list->count(), 2);
            QCOMPARE(list->item(1)->text(), QStringLiteral("/lib/twé"));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
            QCOMPARE(session.form.TextureFolderList.ItemIndex(), 0);
            QVERIFY(session.Find<QPushButton>("TextureFolderRemoveButton")->isEnabled());
            session.Click("TextureFolderRemoveButton");
            QCOMPARE(list->count(), 1);
            QCOMPARE(session.form.TextureFolders(), std::vector<std::string>{"/lib/tw\xc3\xa9"});
        }
        const QSettings settings(file, QSettings::IniFormat);
        QCOMPARE(settings.value(QLatin1String(kTextureFoldersKey)).toStringList(),
                 QStringList{QStringLiteral("/lib/twé")});
        Session restarted;
        RestoreTextureFolders(restarted.form, settings);
        QCOMPARE(restarted.form.TextureFolders(), std::vector<std::string>{"/lib/tw\xc3\xa9"});
        QCOMPARE(restarted.Find<QListWidget>("TextureFolderList")->count(), 1);
    }

    void startShowsOnlyMainAndHelp() {
        Session session;
        const QTabWidget& tabs = session.window.Tabs();
        const QStringList captions = {"Main",   "Output Files", "Materials",    "Geometry", "Camera",
                                      "Lights", "Moray",        "Help / About", "Preview",  "Warnings"};
        QCOMPARE(tabs.count(), captions.size());
        for (int i = 0; i < tabs.count(); ++i) {
            QCOMPARE(Shown(tabs.tabText(i)), captions[i]);
            QCOMPARE(tabs.isTabVisible(i), i == 0 || i == captions.indexOf("Help / About"));
        }
        QCOMPARE(tabs.currentIndex(), 0);
        QVERIFY(!session.Find<QPushButton>("BitBtn2")->isEnabled());
        QVERIFY(session.Find<QPushButton>("BitBtn3")->isEnabled());
        QVERIFY(!session.Find<QLabel>("Label38")->isEnabled());
        QCOMPARE(session.Find<QLabel>("Label3")->text(), QStringLiteral("Step 1:  Select the input OBJ file:"));
        QCOMPARE(session.Find<QLabel>("Label56")->text(), QStringLiteral("Ready for preprocess"));
        QCOMPARE(session.window.windowTitle(), QStringLiteral("Kestrin"));
        QCOMPARE(session.Find<QLabel>("LicenseCaption")->text(), QStringLiteral("License:"));
        QCOMPARE(session.Find<QLabel>("LicenseLabel")->text(),
                 QStringLiteral("MIT License, Copyright (c) The Kestrin developers"));
    }

    void loadShowsEveryPageAndTheColouredLog() {
        Session session;
        session.Load();
        QCOMPARE(session.form.State(), WorkflowState::Ready);
        const QTabWidget& tabs = session.window.Tabs();
        // Every page but the preview's, which waits for a picture, and the warnings', which wait for
        // a "Finish".
        for (int i = 0; i < tabs.count(); ++i) {
            QVERIFY2(tabs.isTabVisible(i) == (Shown(tabs.tabText(i)) != "Preview" && Shown(tabs.tabText(i)) != "Warnings"),
                     qPrintable(tabs.tabText(i)));
        }
        QVERIFY(session.Find<QPushButton>("BitBtn3")->isEnabled());
        QVERIFY(session.Find<QPushButton>("BitBtn2")->isEnabled());
        QCOMPARE(session.Find<QComboBox>("ComboBox1")->count(), 6);  // the sample's materials

        // The log shows the model's lines, each in its colour (its hue, made to read on the log's
        // background; black is the theme's text); the sample's log has both colours.
        const QPlainTextEdit* log = session.Find<QPlainTextEdit>("RichEdit1");
        const std::vector<LoggedLine>& lines = session.form.RichEdit1.Lines();
        QCOMPARE(log->document()->blockCount(), static_cast<int>(lines.size()));
        bool sawBlue = false;
        bool sawRed = false;
        QTextBlock block = log->document()->begin();
        for (const LoggedLine& line : lines) {
            QCOMPARE(block.text(), ToQt(line.text));
            if (!line.text.empty()) ExpectLogColour(ForegroundOf(block), line.color, log->palette());
            sawBlue = sawBlue || line.color == kProgressBlue;
            sawRed = sawRed || line.color == kInstructionRed;
            block = block.next();
        }
        QVERIFY(sawBlue && sawRed);
        QVERIFY(log->isReadOnly());
        QCOMPARE(log->lineWrapMode(), QPlainTextEdit::NoWrap);
    }

    void skipUdoBoxReachesTheExportSettings() {
        Session session;
        session.Load();
        session.ClickTab(1);
        auto* box = session.Find<QCheckBox>("SkipUdoCheckBox");
        QVERIFY(box != nullptr);
        QCOMPARE(Shown(box->text()), QStringLiteral("Skip the Moray UDO file"));
        QVERIFY(!session.form.CurrentExportSettings().SkipUdo);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        QVERIFY(session.form.CurrentExportSettings().SkipUdo);
    }

    void deleteRemovesTheShownLightFromTheList() {
        Session session;
        session.Load();
        session.ClickTab(5);
        session.Click("BitBtn8");
        session.Click("BitBtn8");
        auto* names = session.Find<QComboBox>("ComboBox2");
        QCOMPARE(names->count(), 2);
        QCOMPARE(Shown(session.Find<QPushButton>("DeleteLightButton")->text()), QStringLiteral("Delete"));
        session.Click("DeleteLightButton");
        QCOMPARE(session.form.Lights.LightCount(), 1);
        QCOMPARE(names->count(), 1);
        QCOMPARE(names->currentText(), QStringLiteral("NewLIGHT1"));
    }

    // The box a Finish refuses is on screen, framed, with the keyboard in it; put right, the frame goes.
    void aRefusedBoxIsShownFramedAndFocused() {
        Session session;
        session.Load();
        session.form.Edit15.SetText("2x");
        session.Click("BitBtn2");
        QCOMPARE(session.window.Tabs().currentIndex(), 4);
        auto* box = session.Find<QLineEdit>("Edit15");
        QCOMPARE(session.window.focusWidget(), box);
        QVERIFY(box->styleSheet().contains(QLatin1String("border")));
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QStringLiteral("2"));
        QCOMPARE(session.form.Edit15.Text(), std::string("2"));
        QVERIFY(box->styleSheet().isEmpty());
    }

    void typedGeometryReachesTheWrittenFiles() {
        Session session;
        session.Load();
        session.ClickTab(3);
        QCOMPARE(session.window.Tabs().currentIndex(), 3);
        for (const auto& [name, typed] : {std::pair{"Edit4", "2.5"}, std::pair{"Edit7", "-1"}}) {
            QLineEdit* edit = session.Find<QLineEdit>(name);
            edit->setFocus();
            // Selects the text already in the box, so that the keys that follow replace it.
            // Without this, "2.5" would be added to the default value.
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, QLatin1String(typed));
        }
        session.ClickTab(0);
        session.platform.messageAnswers.push_back(MessageResult::Yes);  // no lights: continue
        session.Click("BitBtn2");
        QCOMPARE(session.form.State(), WorkflowState::Ready);
        QCOMPARE(session.form.RichEdit1.Lines().back().text, std::string("Done. Thanks for using Kestrin."));
        // Kept in memory now, because the conversions below write to the same file names and would
        // replace these results.
        QByteArray written[4];
        for (int i = 0; i < 4; ++i) written[i] = session.sample.Read(kOutputNames[i]);

        // The same conversion with the texts set in the model directly, into the same names.
        auto convert = [&](const char* scaleX, const char* translateZ) {
            // This form has no window, so its files show what the model alone produces. Its texts
            // are set before the load, while those above were typed after it; the files must come
            // out the same either way.
            ScriptedPlatform platform;
            TForm1 form(platform);
            form.Edit4.SetText(scaleX);
            form.Edit7.SetText(translateZ);
            platform.openAnswers.push_back(session.sample.File("figure.obj"));
            form.BitBtn3.Click();
            // The same page changes, which store the shown material.
            form.PageControl1.UserSelectPage(form.TabSheet4);
            form.PageControl1.UserSelectPage(form.TabSheet1);
            // Yes goes on without lights, as before. All is needed in addition because the outputs
            // of the earlier conversion are still in the folder and the form asks before it
            // overwrites them.
            platform.messageAnswers = {MessageResult::Yes, MessageResult::All};
            form.BitBtn2.Click();
            QByteArray files[4];
            for (int i = 0; i < 4; ++i) files[i] = session.sample.Read(kOutputNames[i]);
            // A function cannot return a built-in array, so the four contents go out as a
            // std::array.
            return std::to_array(files);
        };
        const auto expected = convert("2.5", "-1");
        for (int i = 0; i < 4; ++i) QVERIFY2(written[i] == expected[i], kOutputNames[i]);
        // The typed values matter: the defaults give other geometry.
        QVERIFY(convert("1.0", "0.0")[1] != expected[1]);
    }

    // Each user action runs its model handler exactly once; code setting a control runs none
    // beyond what the model itself runs.
    void userActionsRunEachHandlerOnce() {
        Session session;
        session.Load();
        TForm1& form = session.form;
        // The handler is a reference to the form's own callback, so the loop can put a counting
        // wrapper in its place and later restore it. The last member is called after the action
        // and tells whether widget and model show the same.
        struct Row {
            const char* what;
            std::function<void()>& handler;
            std::function<void()> act;
            int expectedRuns;
            std::function<bool()> widgetsAgree;
        };
        QComboBox* materials = session.Find<QComboBox>("ComboBox1");
        // A manual to open: a missing one is told instead of handed to the desktop.
        session.platform.executablePath = session.sample.File("kestrin");
        // Opening for writing creates an empty file next to the executable path set above, and
        // that is enough: the click on the link has to hand over the path, not read the manual.
        QFile help(PathToQt(session.sample.File("kestrinhelp.htm")));
        QVERIFY(help.open(QIODevice::WriteOnly));
        help.close();
        auto radioAgrees = [&](const char* name, const TRadioButton& model) {
            return session.Find<QRadioButton>(name)->isChecked() == model.Checked();
        };
        // clang-format off
        Row rows[] = {
            {"material chosen from code", form.ComboBox1.OnChange, [&] { form.ComboBox1.SetItemIndex(2); }, 0,
             [&] { return materials->currentIndex() == 2; }},
            {"material picked with the keyboard", form.ComboBox1.OnChange,
             [&] {
                 // Goes back from item 2, left by the row before, to item 0, so that one Down key
                 // lands on item 1. Being set from code it must not run the handler, which leaves
                 // exactly the one run of the key.
                 form.ComboBox1.SetItemIndex(0);
                 materials->setFocus();
                 QTest::keyClick(materials, Qt::Key_Down);
             },
             1,
             [&] {
                 return form.ComboBox1.ItemIndex() == 1 && form.ShownMaterialIndex == 1 &&
                        session.Find<ColorPanel>("Panel1")->ShownColor() == kestrin::ToQColor(form.Panel1.Color());
             }},
            {"click on Uses Texture", form.CheckBox1.OnClick, [&] { session.Click("CheckBox1"); }, 1,
             [&] { return form.CheckBox1.Checked() && session.Find<QPushButton>("BitBtn6")->isEnabled(); }},
            {"click on the bounding-box button", form.RadioButton3.OnClick, [&] { session.Click("RadioButton3"); }, 1,
             [&] {
                 // Checks the partner button as well, since checking one radio button has to
                 // uncheck the other in the widgets and in the model alike.
                 return radioAgrees("RadioButton3", form.RadioButton3) &&
                        radioAgrees("RadioButton4", form.RadioButton4);
             }},
            {"click on the button already checked", form.RadioButton3.OnClick, [&] { session.Click("RadioButton3"); },
             0, [&] { return form.RadioButton3.Checked() && radioAgrees("RadioButton3", form.RadioButton3); }},
            {"click on a tab", form.PageControl1.OnChange, [&] { session.ClickTab(5); }, 1,
             [&] { return form.PageControl1.ActivePage() == &form.TabSheet8; }},
            {"page chosen from code", form.PageControl1.OnChange,
             [&] { form.PageControl1.SetActivePage(form.TabSheet2); }, 0,
             [&] { return session.window.Tabs().currentIndex() == 1; }},
            {"click on the manual link", form.Label24.OnClick,
             [&] { QTest::mouseClick(session.Find<QLabel>("Label24"), Qt::LeftButton); }, 1,
             [&] {
                 return !session.platform.shellOpens.empty() && session.platform.shellOpens.back() == form.HelpFilePath();
             }},
        };
        // clang-format on
        for (Row& row : rows) {
            int runs = 0;
            // A copy, not a reference: the handler itself is overwritten next, and the wrapper
            // still has to call what was there, if anything was.
            std::function<void()> original = row.handler;
            row.handler = [&runs, &original] {
                ++runs;
                if (original) original();
            };
            row.act();
            // Restored before the checks, because a failed QVERIFY2 returns from the test at once,
            // and the wrapper refers to locals that end with this pass of the loop.
            row.handler = original;
            QVERIFY2(runs == row.expectedRuns, row.what);
            QVERIFY2(row.widgetsAgree(), row.what);
        }
    }

    void closingDuringLoadEndsAfterTheLoad() {
        Session session;
        bool visibleAfterCloseRequest = false;
        session.platform.whilePending = [&] {
            // The platform calls this hook while the load is under way, possibly more than once.
            // The test makes the window close request the first time and leaves later calls alone.
            if (session.form.CloseRequested()) return;
            session.window.close();
            visibleAfterCloseRequest = session.window.isVisible();
        };
        session.Load();
        // While the load runs, closing the window is only noted: it stays visible. The Ready state
        // checked next shows that the load was finished rather than broken off, and only then is
        // the window gone.
        QVERIFY(visibleAfterCloseRequest);
        QCOMPARE(session.form.State(), WorkflowState::Ready);
        QVERIFY(session.form.Closed());
        QVERIFY(!session.window.isVisible());
    }

    // The timer polls POV-Ray while the event loop runs on; the picture arrives on its own page.
    void previewShowsThePictureOnThePreviewPage() {
        const std::optional<std::string> povray = FindPovray();
        if (!povray) {
            if (qEnvironmentVariable("CI") == QStringLiteral("true")) QFAIL("no POV-Ray");
            QSKIP("POV-Ray is not installed");
        }
        Session session;
        session.platform.povray = povray;
        session.Load();
        session.platform.messageAnswers.push_back(MessageResult::Yes);  // no lights
        session.Click("BitBtn2");
        QCOMPARE(session.form.State(), WorkflowState::Ready);
        auto* preview = session.Find<QPushButton>("BitBtn9");
        QVERIFY(preview->isEnabled());

        QVERIFY(session.Find<QComboBox>("QualityComboBox")->isVisible());
        QVERIFY(session.Find<QComboBox>("PreviewSizeComboBox")->isVisible());
        const auto looksLike = [&](QStyle::StandardPixmap picture) {
            return preview->icon().pixmap(16).toImage() == preview->style()->standardIcon(picture).pixmap(16).toImage();
        };
        QVERIFY(looksLike(QStyle::SP_MediaPlay));

        session.Click("BitBtn9");
        QCOMPARE(Shown(preview->text()), QStringLiteral("Cancel"));
        QVERIFY(looksLike(QStyle::SP_MediaStop));
        QVERIFY(session.Find<QLabel>("Label56")->text().startsWith(QStringLiteral("Preview: ")));
        QVERIFY(session.Find<QProgressBar>("ProgressBar1")->isVisible());
        const QTabWidget& tabs = session.window.Tabs();
        const int previewTab = tabs.indexOf(session.Find<QWidget>("TabSheet9"));
        QTRY_VERIFY_WITH_TIMEOUT(tabs.isTabVisible(previewTab), 30000);
        QCOMPARE(tabs.currentIndex(), previewTab);
        QCOMPARE(Shown(preview->text()), QStringLiteral("Preview"));
        QVERIFY(looksLike(QStyle::SP_MediaPlay));
        QVERIFY(!session.Find<QProgressBar>("ProgressBar1")->isVisible());
        const auto* picture = session.Find<PictureLabel>("Image1");
        QCOMPARE(picture->Picture().size(), QSize(320, 240));
        QVERIFY(!picture->pixmap().isNull());
        QVERIFY(session.Find<QPushButton>("SavePictureButton")->isEnabled());
    }

    // What Finish found is listed on a page of its own, not in a box; its buttons fix it, and the
    // page goes once there is nothing left to tell.
    void warningsPageListsWhatFinishFoundWithTheStepsThatFixIt() {
        Session session;
        QTemporaryDir library;
        const std::string image = session.sample.File("face.ppm");
        QVERIFY(QFile::rename(QString::fromStdString(image), library.filePath(QStringLiteral("face.ppm"))));
        session.Load();
        session.platform.messageAnswers = {MessageResult::Yes};  // no lights
        session.Click("BitBtn2");
        QCOMPARE(session.platform.messages.size(), std::size_t{1});
        const QTabWidget& tabs = session.window.Tabs();
        const int page = tabs.indexOf(session.Find<QWidget>("WarningsPage"));
        QVERIFY(tabs.isTabVisible(page));
        QCOMPARE(tabs.currentIndex(), page);
        auto* list = session.Find<QListWidget>("WarningList");
        QVERIFY(list->isVisible() && list->wordWrap());
        QCOMPARE(list->count(), 1);
        QVERIFY2(list->item(0)->text().startsWith(QStringLiteral("1 image missing: face.ppm")),
                 qPrintable(list->item(0)->text()));
        QVERIFY(!list->item(0)->text().contains(QStringLiteral("--")));
        QVERIFY(session.Find<QPushButton>("AddTextureFolderNowButton")->isEnabled());
        QVERIFY(!session.Find<QPushButton>("CopyTexturesNowButton")->isEnabled());

        session.platform.folderAnswers = {PathToModel(library.path())};
        session.platform.messageAnswers = {MessageResult::Yes, MessageResult::All};  // no lights, the outputs
        session.Click("AddTextureFolderNowButton");
        // Found now, and named by its path from the scene's folder: nothing is left to warn of.
        QCOMPARE(list->count(), 0);
        QVERIFY(!tabs.isTabVisible(page));
        QCOMPARE(session.platform.unansweredBoxes, 0);
    }

    // The real boxes, answered by a timer inside their own event loop.
    void qtBoxesReturnTheButtonPressed() {
        QtPlatform platform;
        const struct {
            MessageButtons buttons;
            QString press;  // a button's caption; empty for the Escape key
            MessageResult expected;
            // clang-format off
        } rows[] = {
            {MessageButtons::YesNoAll, QStringLiteral("All"), MessageResult::All},
            {MessageButtons::YesNoAll, QStringLiteral("&Yes"), MessageResult::Yes},
            {MessageButtons::YesNoAll, QString(), MessageResult::No},
            {MessageButtons::YesNo, QStringLiteral("&No"), MessageResult::No},
            {MessageButtons::Ok, QString(), MessageResult::Ok},
            {MessageButtons::SaveDiscardCancel, QStringLiteral("&Save (Finish)"), MessageResult::Save},
            {MessageButtons::SaveDiscardCancel, QString(), MessageResult::Cancel},
            {MessageButtons::StudioLightsYesNo, QStringLiteral("Add studio lights"), MessageResult::StudioLights},
            {MessageButtons::StudioLightsYesNo, QStringLiteral("Continue without"), MessageResult::Yes},
            {MessageButtons::StudioLightsYesNo, QString(), MessageResult::No},
        };
        // clang-format on
        for (const auto& row : rows) {
            QString pressed = QStringLiteral("nothing");
            // Polls until the box is up, so a slow start cannot leave it waiting for ever.
            QTimer answer;
            answer.setInterval(10);
            QObject::connect(&answer, &QTimer::timeout, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (box == nullptr) return;
                answer.stop();
                if (row.press.isEmpty()) {
                    pressed = QStringLiteral("Escape");
                    QTest::keyClick(box, Qt::Key_Escape);
                    return;
                }
                for (QAbstractButton* button : box->buttons()) {
                    if (button->text() == row.press) {
                        pressed = button->text();
                        button->click();
                    }
                }
                // A caption that is not there would leave the box open: close it as a failure.
                if (pressed != row.press) box->done(-1);
            });
            answer.start();
            const MessageResult result =
                platform.MessageBox(MessageKind::Confirmation, "File x already exists. Overwrite?", row.buttons);
            QCOMPARE(pressed, row.press.isEmpty() ? QStringLiteral("Escape") : row.press);
            QCOMPARE(result, row.expected);
        }
    }

    // The real file dialogs, filled in by a timer: the open dialog moves the working folder to
    // the chosen file's, the save dialog gives a typed name its default extension.
    void qtFileDialogsReturnFullPaths() {
        QtPlatform platform;
        SampleFolder folder;
        const QString start = QDir::currentPath();
        const QString chosenFolder = QFileInfo(PathToQt(folder.File("figure.obj"))).absolutePath();
        auto answerWith = [](const QString& typed, QString& filter) {
            // Made on the heap since it has to outlive this call: the dialog opens only after
            // answerWith() has returned. The filter is held by reference, so the caller's string
            // must last until the dialog is closed.
            auto* answer = new QTimer;
            answer->setInterval(10);
            QObject::connect(answer, &QTimer::timeout, [answer, typed, &filter] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (dialog == nullptr) return;
                // The dialog reads its folder in the background and may put its first selection back
                // when that ends, and selectFile() leaves a focused name box alone: type the name into
                // the box and answer once it has stuck.
                auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                const QString typedName = QFileInfo(typed).fileName();
                if (nameBox == nullptr) return;
                // Takes at least two ticks: for "typed", the first finds another text, fills the
                // box and returns, and a later one finds "typed" still there and goes on to
                // accept. If the dialog has put its own selection back, the name is typed again.
                if (nameBox->text() != typedName) {
                    dialog->selectFile(typed);
                    nameBox->setText(typedName);
                    return;
                }
                answer->stop();
                // Deleted later, not here, because the timer's own signal is still being handled.
                answer->deleteLater();
                filter = dialog->nameFilters().join(QLatin1String(";;"));
                // Called by name because accept() is protected in QFileDialog.
                QMetaObject::invokeMethod(dialog, "accept");
            });
            answer->start();
        };

        QString filter;
        answerWith(PathToQt(folder.File("figure.obj")), filter);
        const auto opened = platform.OpenFileDialog({"Wavefront OBJ file|*.obj", "", ""});
        QCOMPARE(filter, QStringLiteral("Wavefront OBJ file (*.obj)"));
        QVERIFY(opened.has_value());
        QCOMPARE(PathToQt(*opened), PathToQt(folder.File("figure.obj")));
        QCOMPARE(QDir::currentPath(), chosenFolder);

        // A name without folder or extension. The folder comes from the dialog, which is in the
        // sample's folder by now, and the extension from the "inc" passed below, which makes it
        // typed.inc.
        answerWith(QStringLiteral("typed"), filter);
        const auto saved = platform.SaveFileDialog({"POV include files|*.inc", folder.File("figure_mat.inc"), "inc"});
        // The open dialog moved the working folder into the temporary sample folder, which is
        // deleted when this test ends. Going back comes before the checks that follow, since a
        // failed one would return early.
        QDir::setCurrent(start);
        QVERIFY(saved.has_value());
        QCOMPARE(PathToQt(*saved), chosenFolder + QStringLiteral("/typed.inc"));
    }

    void textConversions() {
        // A filter is a row of caption and pattern pairs split by bars. Spaces at the end of a
        // caption are dropped, semicolons between patterns become spaces, and pairs are joined by
        // two semicolons, as Qt wants them.
        const struct {
            std::string_view filter;
            QString expected;
            // clang-format off
        } filters[] = {
            {"Wavefront OBJ file|*.obj", "Wavefront OBJ file (*.obj)"},
            {"Poser 4.0 scene |*.pz3", "Poser 4.0 scene (*.pz3)"},
            {"All bump map formats|*.gif;*.tga;*.png", "All bump map formats (*.gif *.tga *.png)"},
            {"POV files|*.pov|All|*", "POV files (*.pov);;All (*)"},
        };
        // clang-format on
        for (const auto& row : filters) QCOMPARE(QtFileFilter(row.filter), row.expected);

        // Material names from old files may be Latin-1; valid UTF-8 stays UTF-8.
        const struct {
            std::string_view bytes;
            QString expected;
            // clang-format off
        } texts[] = {
            {"Caf\xc3\xa9", QStringLiteral("Caf\u00e9")},
            {"Caf\xe9", QStringLiteral("Caf\u00e9")},
            {"(<10% is better)", QStringLiteral("(<10% is better)")},
        };
        // clang-format on
        for (const auto& row : texts) QCOMPARE(ToQt(row.bytes), row.expected);
    }
};

}  // namespace kestrin

// Makes the QApplication that the widgets need and runs the test class. The include that follows
// is needed because a Q_OBJECT class defined in a .cpp file has its generated code compiled along
// with it, after the class.
QTEST_MAIN(kestrin::MainWindowTest)
#include "main_window_test.moc"
