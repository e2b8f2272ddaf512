#pragma once

#include <QKeySequence>
#include <QList>
#include <QStyle>
#include <QWidget>

#include <functional>

#include "form/tform1.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QTimer;

namespace kestrin {

class ColorPanel;
class LinkLabel;

// The window of TForm1: a menu bar over the page control, resizable down to a size that fits a
// 1024x600 screen. Every widget of a model control carries that control's name as its object name
// ("Edit13", "BitBtn2"), and each menu entry a name of its own ("Open1", "Undo1"), so tests and
// tools find them with findChild.
// The form must outlive the window.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(TForm1& form, QWidget* parent = nullptr);
    ~MainWindow() override;

    QTabWidget& Tabs() const { return *tabs_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // A model dropped from a file manager loads as "Load..." loads it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildMainPage();
    QWidget* BuildOutputFilesPage();
    QWidget* BuildMaterialsPage();
    QWidget* BuildGeometryPage();
    QWidget* BuildCameraPage();
    QWidget* BuildLightsPage();
    QWidget* BuildMorayPage();
    QWidget* BuildHelpPage();
    QWidget* BuildPreviewPage();
    QWidget* BuildWarningsPage();

    // A widget bound to each model control, named after it.
    // Growing: a caption set at run time; Path, BoldPath: one that names a path, its middle left out
    // when it does not fit.
    enum class Look { Plain, Bold, Growing, BoldGrowing, Wrapped, Path, BoldPath };
    QLabel* Label(TLabel& label, const char* name, Look look = Look::Plain);
    LinkLabel* Link(TLabel& label, const char* name);
    QLineEdit* Edit(TEdit& edit, const char* name, int width = 0);
    // A number box, as wide as the widest text the form writes into it.
    QLineEdit* NumberBox(TEdit& edit, const char* name);
    // A box that holds a path: its middle is left out when it does not fit.
    QLineEdit* PathBox(TEdit& edit, const char* name);
    QPushButton* Button(TButton& button, const char* name, QStyle::StandardPixmap picture);
    QCheckBox* CheckBox(TCheckBox& box, const char* name);
    QRadioButton* RadioButton(TRadioButton& button, const char* name);
    // The slider with its value beside it (named NAME "Value").
    QWidget* TrackBar(TTrackBar& bar, const char* name);
    // "Recent" with the menu of the models loaded last.
    QPushButton* RecentModelsButton();
    void FillRecentMenu(QMenu& menu);

    // File, Edit and Help, each entry with the desktop's keys.
    QMenuBar* BuildMenuBar();
    QAction* Action(QMenu& menu, const QString& text, const char* name, const QList<QKeySequence>& keys,
                    std::function<void()> run);
    // Each entry enabled as the control it stands for is.
    void RefreshActions();
    // F5: "Preview", with "Finish" first when there is nothing written to render.
    void PreviewKey();
    // An Alt key for every tab, button and check box, none twice in view.
    void GiveAltKeys(const QMenuBar& bar);
    QComboBox* ComboBox(TComboBox& box, const char* name);
    void AddPreviewChoices(QHBoxLayout& row);
    ColorPanel* Panel(TPanel& panel, const char* name);
    QGroupBox* GroupBox(const TGroupBox& group, const char* name);
    // Labels the model has no control for: units and captions of boxes.
    QLabel* Caption(const char* text);
    QFrame* Bevel();
    // Sizes are those of the window's 8-point design, grown with the desktop's font.
    int Scaled(int pixels) const;

    void RequestedCloseDone();

    TForm1& form_;
    QTabWidget* tabs_ = nullptr;
    double scale_ = 1.0;
    bool insideCloseEvent_ = false;
    // Polls the preview's POV-Ray while it runs, so the window stays responsive.
    QTimer* previewTimer_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QMenu* openRecentMenu_ = nullptr;
    QAction* openAction_ = nullptr;
    QAction* loadSequenceAction_ = nullptr;
    QAction* finishAction_ = nullptr;
    QAction* previewAction_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
};

}  // namespace kestrin
