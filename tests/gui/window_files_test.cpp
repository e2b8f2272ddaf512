// The window's files and looks: what it keeps between runs, drops, recent models, long paths,
// slider values, the preview's size. Run offscreen, with settings in a folder of the test's own.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "form/scripted_platform.h"
#include "form/tform1.h"
#include "gui/main_window.h"
#include "gui/model_text.h"
#include "gui/qt_platform.h"
#include "gui/widgets.h"
#include "gui/window_geometry.h"
#include "gui/window_settings.h"

namespace kestrin {
namespace {

// The sample figure in a fresh folder.
class SampleCopy {
public:
    SampleCopy() {
        for (const char* name : {"figure.obj", "figure.mtl", "face.ppm"}) {
            QFile::copy(QStringLiteral(KESTRIN_SAMPLES "/") + QLatin1String(name), dir_.filePath(QLatin1String(name)));
        }
    }
    QString Path(const char* name) const { return dir_.filePath(QLatin1String(name)); }
    std::string File(const char* name) const { return PathToModel(Path(name)); }

private:
    QTemporaryDir dir_;
};

// One run of the program: a form on a scripted platform, the settings it keeps (when given), the window.
struct Run {
    ScriptedPlatform platform;
    TForm1 form{platform};
    std::unique_ptr<WindowSettings> kept;
    std::unique_ptr<MainWindow> window;

    explicit Run(QSettings* settings) {
        if (settings != nullptr) kept = std::make_unique<WindowSettings>(*settings, form);
        window = std::make_unique<MainWindow>(form);
        window->show();
    }
    ~Run() {
        // As the program ends: the window closes, then what it keeps is written.
        window->close();
        window.reset();
        kept.reset();
    }
    template <typename Widget>
    Widget* Find(const char* name) const {
        return window->findChild<Widget*>(QLatin1String(name));
    }
    void Click(const char* name) const { QTest::mouseClick(Find<QAbstractButton>(name), Qt::LeftButton); }
    // On the box itself: the middle of a wide check box may be beside its caption.
    void Tick(const char* name) const {
        QAbstractButton* box = Find<QAbstractButton>(name);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    }
    // A page shown from code, loaded or not.
    void Reveal(TTabSheet& page) {
        page.SetTabVisible(true);
        form.PageControl1.SetActivePage(page);
    }
    void Type(const char* name, const char* text) const {
        QLineEdit* edit = Find<QLineEdit>(name);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QLatin1String(text));
    }
    void ShowPage(const char* name) const {
        QTabWidget& tabs = window->Tabs();
        QTabBar* bar = tabs.tabBar();
        const int index = tabs.indexOf(Find<QWidget>(name));
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
};

// A drag of these addresses over the window, then their drop; whether the window took each.
struct DragResult {
    bool enterAccepted = false;
    bool dropAccepted = false;
};
DragResult DragAndDrop(QWidget& window, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = window.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    DragResult result;
    result.enterAccepted = enter.isAccepted();
    if (!result.enterAccepted) return result;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    result.dropAccepted = drop.isAccepted();
    return result;
}

}  // namespace

class WindowFilesTest : public QObject {
    Q_OBJECT

    QTemporaryDir home_;

    QString SettingsFile() const { return home_.filePath(QStringLiteral("kestrin.conf")); }

private slots:
    void initTestCase() {
        QApplication::setApplicationName(QStringLiteral("Kestrin"));
        // The file dialogs keep their own history in the user's settings: a private folder.
        QVERIFY(home_.isValid());
        qputenv("XDG_CONFIG_HOME", home_.path().toLocal8Bit());
    }

    void init() { QFile::remove(SettingsFile()); }

    void optionsAndRecentModelsPersistAcrossARestart() {
        SampleCopy sample;
        {
            QSettings settings(SettingsFile(), QSettings::IniFormat);
            Run first(&settings);
            first.platform.openAnswers.push_back(sample.File("figure.obj"));
            first.Click("BitBtn3");
            QCOMPARE(first.form.State(), WorkflowState::Ready);
            first.ShowPage("TabSheet2");
            for (const char* box : {"CheckBox14", "SkipUdoCheckBox", "CheckBox8"}) first.Tick(box);
            first.ShowPage("TabSheet4");
            first.Type("Edit4", "2.5");
            first.Type("Edit7", "-1");
            for (const char* box : {"CheckBox5", "RadioButton2", "CheckBox13"}) first.Tick(box);
            first.ShowPage("TabSheet5");
            first.Tick("RadioButton3");
            QVERIFY(!first.form.CheckBox12.Checked());  // MegaPOV switched the 3.7 header off
        }

        QSettings settings(SettingsFile(), QSettings::IniFormat);
        Run second(&settings);
        const TForm1& form = second.form;
        QVERIFY(form.CheckBox14.Checked());
        QVERIFY(form.SkipUdoCheckBox.Checked());
        QVERIFY(form.CheckBox8.Checked());
        QVERIFY(!form.CheckBox12.Checked());
        QVERIFY(!form.CheckBox11.Checked());
        // The scale and offset belong to the model they were typed for: the next one starts afresh.
        QCOMPARE(form.Edit4.Text(), std::string("1.0"));
        QCOMPARE(form.Edit7.Text(), std::string("0.0"));
        QVERIFY(form.CheckBox5.Checked());
        QVERIFY(!form.CheckBox4.Checked());
        QVERIFY(form.RadioButton2.Checked() && !form.RadioButton1.Checked());
        QVERIFY(form.CheckBox13.Checked());
        QVERIFY(form.RadioButton3.Checked() && !form.RadioButton4.Checked());
        // The widgets show what the model holds, and restoring logged nothing.
        QVERIFY(second.Find<QCheckBox>("CheckBox14")->isChecked());
        QCOMPARE(second.Find<QLineEdit>("Edit4")->text(), QStringLiteral("1.0"));
        QVERIFY(form.RichEdit1.Lines().empty());
        // The model itself is not kept: the next run starts at step 1.
        QCOMPARE(form.State(), WorkflowState::Idle);
        QCOMPARE(form.Edit2.Text(), std::string());

        // The recent models: the sample, chosen from the menu, loads.
        auto* recent = second.Find<QPushButton>("RecentButton");
        QVERIFY(recent->isEnabled());
        QMenu* menu = recent->menu();
        QVERIFY(menu != nullptr);
        emit menu->aboutToShow();
        QCOMPARE(menu->actions().size(), 1);
        QVERIFY(menu->actions()[0]->text().endsWith(QStringLiteral("figure.obj")));
        QCOMPARE(menu->actions()[0]->toolTip(), sample.Path("figure.obj"));
        menu->actions()[0]->trigger();
        QTRY_COMPARE(second.form.State(), WorkflowState::Ready);
        QCOMPARE(second.form.Edit1.Text(), sample.File("figure.obj"));
        QVERIFY(second.platform.fileDialogs.empty());
    }

    // Without settings the pages start as they always have, whatever an earlier run kept.
    // clang-format off
    void aWindowWithoutSettingsStartsWithThePagesOwnValues() {
        {
            QSettings settings(SettingsFile(), QSettings::IniFormat);
            Run first(&settings);
            first.form.CheckBox4.SetChecked(true);
            first.form.Edit6.SetText("3");
            first.form.SetRecentModels({"/models/man.obj"});
        }
        QSettings settings(SettingsFile(), QSettings::IniFormat);
        QVERIFY(settings.value(QStringLiteral("geometry/axisIcon")).toBool());
        QVERIFY(!settings.contains(QStringLiteral("geometry/scaleZ")));
        // What was left at its start value is not written: a later start value reaches it.
        QVERIFY(!settings.contains(QStringLiteral("geometry/scaleX")));
        QVERIFY(!settings.contains(QStringLiteral("output/pov37Header")));
        Run plain(nullptr);
        QVERIFY(!plain.form.CheckBox4.Checked());
        QCOMPARE(plain.form.Edit6.Text(), std::string("1.0"));
        QVERIFY(plain.form.RecentModelList().empty());
        QVERIFY(!plain.Find<QPushButton>("RecentButton")->isEnabled());
    }
    // clang-format on

    // An earlier version kept the scale and offset and applied them to every later model without a
    // word: such keys are neither applied nor kept.
    void aScaleKeptByAnEarlierRunIsNotApplied() {
        {
            QSettings settings(SettingsFile(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("geometry/scaleX"), QStringLiteral("1,5"));
            settings.setValue(QStringLiteral("geometry/translateY"), QStringLiteral("2"));
            settings.setValue(QStringLiteral("geometry/sky"), true);
        }
        {
            QSettings settings(SettingsFile(), QSettings::IniFormat);
            Run run(&settings);
            QCOMPARE(run.form.Edit4.Text(), std::string("1.0"));
            QCOMPARE(run.form.Edit9.Text(), std::string("0.0"));
            QVERIFY(run.form.CheckBox2.Checked());
        }
        QSettings settings(SettingsFile(), QSettings::IniFormat);
        QVERIFY(!settings.contains(QStringLiteral("geometry/scaleX")));
        QVERIFY(!settings.contains(QStringLiteral("geometry/translateY")));
        QVERIFY(settings.value(QStringLiteral("geometry/sky")).toBool());
    }

    // Closed at a size of the user's, the next window opens at it.
    void theWindowOpensAtTheSizeItWasClosedAt() {
        QSize chosen;
        {
            QSettings settings(SettingsFile(), QSettings::IniFormat);
            Run first(nullptr);
            // Above the least size, within the offscreen screen, which Qt keeps a window inside.
            chosen = first.window->minimumSize() + QSize(23, 17);
            first.window->resize(chosen);
            QTRY_COMPARE(first.window->size(), chosen);
            SaveWindowGeometry(*first.window, settings);
        }
        QSettings settings(SettingsFile(), QSettings::IniFormat);
        ScriptedPlatform platform;
        TForm1 form(platform);
        MainWindow window(form);
        QVERIFY(window.size() != chosen);
        RestoreWindowGeometry(window, settings);
        window.show();
        QTRY_COMPARE(window.size(), chosen);
    }

    // A model that went since the last run is not offered; with none left, the menu says so.
    void recentModelsThatWentAreNotShown() {
        {
            QSettings settings(SettingsFile(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("recentModels"), QStringList{home_.filePath(QStringLiteral("gone.obj"))});
        }
        QSettings settings(SettingsFile(), QSettings::IniFormat);
        Run run(&settings);
        QMenu* menu = run.Find<QPushButton>("RecentButton")->menu();
        emit menu->aboutToShow();
        QCOMPARE(menu->actions().size(), 1);
        QVERIFY(!menu->actions()[0]->isEnabled());
        QVERIFY(run.form.RecentModelList().empty());
        QVERIFY(!run.Find<QPushButton>("RecentButton")->isEnabled());
        QVERIFY(settings.value(QStringLiteral("recentModels")).toStringList().isEmpty());
    }

    // A dialog opens where it was last used, in this run or the one before; a chosen file's folder
    // is what is kept.
    void fileDialogsOpenInTheirLastFolder() {
        SampleCopy sample;
        const QString folder = QFileInfo(sample.Path("figure.obj")).absolutePath();
        const QString start = QDir::currentPath();
        QSettings settings(SettingsFile(), QSettings::IniFormat);
        QtPlatform platform;
        platform.KeepFoldersIn(&settings);
        // Shows an open dialog with this filter; the folder it opened in. The answer, called until
        // it says it is done, closes it.
        auto openedIn = [&](std::string_view filter, const std::function<bool(QFileDialog&)>& answer) {
            QString directory;
            QTimer timer;
            timer.setInterval(10);
            QObject::connect(&timer, &QTimer::timeout, [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (dialog == nullptr) return;
                if (directory.isEmpty()) directory = dialog->directory().absolutePath();
                if (answer(*dialog)) timer.stop();
            });
            timer.start();
            platform.OpenFileDialog({std::string(filter), "", ""});
            QDir::setCurrent(start);
            return directory;
        };
        auto cancel = [](QFileDialog& dialog) {
            dialog.reject();
            return true;
        };
        // Typed into the name box, accepted once the box holds it (the dialog reads its folder in
        // the background and may put its first selection back meanwhile).
        auto choose = [&](QFileDialog& dialog) {
            auto* nameBox = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (nameBox == nullptr) return false;
            if (nameBox->text() != QStringLiteral("figure.obj")) {
                dialog.selectFile(sample.Path("figure.obj"));
                nameBox->setText(QStringLiteral("figure.obj"));
                return false;
            }
            QMetaObject::invokeMethod(&dialog, "accept");
            return true;
        };
        constexpr std::string_view kObj = "Wavefront OBJ file|*.obj";
        constexpr std::string_view kScene = "Poser 4.0 scene |*.pz3";

        QCOMPARE(openedIn(kObj, cancel), start);  // never used: the working folder
        QVERIFY2(!settings.contains(QStringLiteral("folders/obj")), "a cancelled dialog keeps nothing");
        openedIn(kObj, choose);
        QCOMPARE(settings.value(QStringLiteral("folders/obj")).toString(), folder);

        // The next run.
        QtPlatform next;
        next.KeepFoldersIn(&settings);
        QCOMPARE(openedIn(kObj, cancel), folder);
        QCOMPARE(openedIn(kScene, cancel), start);  // another kind keeps its own
        settings.setValue(QStringLiteral("folders/pz3"), home_.filePath(QStringLiteral("gone")));
        QCOMPARE(openedIn(kScene, cancel), start);  // a kept folder that went
    }

    void aDroppedLocalObjFileLoads() {
        SampleCopy sample;
        Run run(nullptr);
        // Not a local file: not taken at all.
        QVERIFY(!DragAndDrop(*run.window, {QUrl(QStringLiteral("https://example.invalid/figure.obj"))}).enterAccepted);
        QVERIFY(!DragAndDrop(*run.window, {QUrl::fromLocalFile(sample.Path("figure.obj")),
                                           QUrl(QStringLiteral("https://example.invalid/b.obj"))})
                     .enterAccepted);

        const DragResult result = DragAndDrop(*run.window, {QUrl::fromLocalFile(sample.Path("figure.obj"))});
        QVERIFY(result.enterAccepted);
        QVERIFY(result.dropAccepted);
        QTRY_COMPARE(run.form.State(), WorkflowState::Ready);
        QCOMPARE(run.form.Edit1.Text(), sample.File("figure.obj"));
        QVERIFY(run.platform.messages.empty());

        // A scene dropped on the loaded model is imported; one with nothing to take is told.
        QFile scene(sample.Path("scene.pz3"));
        QVERIFY(scene.open(QIODevice::WriteOnly));
        scene.close();
        QVERIFY(DragAndDrop(*run.window, {QUrl::fromLocalFile(sample.Path("scene.pz3"))}).dropAccepted);
        QTRY_COMPARE(run.platform.messages.size(), std::size_t{1});
        QVERIFY(QString::fromStdString(run.platform.messages[0].text).contains(QStringLiteral("nothing imported")));
        QCOMPARE(run.form.Edit1.Text(), sample.File("figure.obj"));
    }

    // Paths keep their start and their file name; the middle goes, and the tool tip has it all.
    void longPathsAreElidedInTheMiddle() {
        Run run(nullptr);
        const std::string deep =
            "/home/someone/Poser/Runtime/Geometries/Figures/a/very/long/folder/name/"
            "that/goes/on/and/on/and/on/and/on/and/on/for/ever/figure.obj";
        run.form.Label39.SetCaption("Loaded OBJ file: " + deep);
        auto* label = run.Find<ElidingLabel>("Label39");
        QVERIFY(label != nullptr);
        QCOMPARE(label->FullText(), ToQt("Loaded OBJ file: " + deep));
        QVERIFY(label->text().contains(QChar(0x2026)));
        QVERIFY(label->text().startsWith(QStringLiteral("Loaded OBJ file: /home")));
        QVERIFY(label->text().endsWith(QStringLiteral("figure.obj")));
        QCOMPARE(label->toolTip(), label->FullText());
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width());
        // A short one is shown whole, without a tip.
        run.form.Label39.SetCaption("Loaded OBJ file: /m/figure.obj");
        QCOMPARE(label->text(), QStringLiteral("Loaded OBJ file: /m/figure.obj"));
        QVERIFY(label->toolTip().isEmpty());

        run.form.Edit2.SetText(deep.substr(0, deep.size() - 4) + ".pov");
        run.Reveal(run.form.TabSheet2);
        QTRY_VERIFY(run.Find<QLineEdit>("Edit2")->isVisible());
        auto* edit = qobject_cast<PathEdit*>(run.Find<QLineEdit>("Edit2"));
        QVERIFY(edit != nullptr);
        QCOMPARE(edit->text(), ToQt(run.form.Edit2.Text()));
        QVERIFY(edit->ShownText().contains(QChar(0x2026)));
        QVERIFY(edit->ShownText().endsWith(QStringLiteral("figure.pov")));
        QVERIFY(edit->ShownText().startsWith(QStringLiteral("/home")));
        QCOMPARE(edit->toolTip(), edit->text());
    }

    void eachSliderShowsItsValue() {
        Run run(nullptr);
        run.form.TrackBar1.SetPosition(37);
        QCOMPARE(run.Find<QLabel>("TrackBar1Value")->text(), QStringLiteral("37%"));
        QCOMPARE(run.Find<QLabel>("TrackBar5Value")->text(), QStringLiteral("100%"));
        QCOMPARE(run.Find<QLabel>("TrackBar2Value")->text(), QStringLiteral("0%"));
        // The user's move: the model and the value follow.
        auto* slider = run.Find<QSlider>("TrackBar6");
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_Left);
        QCOMPARE(run.form.TrackBar6.Position(), 99);
        QCOMPARE(run.Find<QLabel>("TrackBar6Value")->text(), QStringLiteral("99%"));
    }

    // At the size rendered where it fits, never blurred by scaling up; smaller, its shape kept, where not.
    void thePreviewIsShownAtItsSizeAndSmallerOnlyWhenItMust() {
        PictureLabel picture;
        picture.show();
        picture.resize(700, 600);
        QPixmap rendered(320, 240);
        rendered.fill(Qt::red);
        picture.SetPicture(rendered);
        QCOMPARE(picture.pixmap().size(), QSize(320, 240));
        picture.resize(200, 100);
        const QSize small = picture.contentsRect().size();
        QCOMPARE(picture.pixmap().size(), QSize(small.height() * 4 / 3, small.height()));
        QCOMPARE(picture.Picture().size(), QSize(320, 240));
    }

    void theMaterialListShowsLongNamesWhole() {
        Run run(nullptr);
        const QString longName = QStringLiteral("Figure_1_Left_Eyelash_Transparent_Hair_Material_Number_42");
        run.form.ComboBox1.AddItem(ToModel(longName));
        run.form.ComboBox1.SetItemIndex(0);
        auto* list = run.Find<QComboBox>("ComboBox1");
        QVERIFY(list->view()->minimumWidth() > list->fontMetrics().horizontalAdvance(longName));
        run.Reveal(run.form.TabSheet3);
        QTRY_VERIFY(list->isVisible());
        QVERIFY(list->width() > run.window->width() / 2);
    }
};

}  // namespace kestrin

QTEST_MAIN(kestrin::WindowFilesTest)
#include "window_files_test.moc"
