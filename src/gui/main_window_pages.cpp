/*
 * Builds nine of the window's tab pages and the preview choices of the first one. Each page
 * builder makes a parentless widget, asks the window's helpers for widgets already bound to their
 * model controls, and arranges them in layouts. The helpers first make those widgets children of
 * the window; putting them in a page's layout moves them to that page, and the constructor's
 * addTab then takes the page over. After that, data flows through the bindings between form_ and
 * the widgets, so little here reacts at run time. The exception is the preview page, which reports
 * the size of its picture area back to the form.
 */
#include <QCheckBox>
#include <QEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>
#include <functional>
#include <utility>

#include "gui/control_bindings.h"
#include "gui/main_window.h"
#include "gui/widgets.h"

// The model control and its name, which becomes the widget's object name.
#define KESTRIN_CONTROL(name) form_.name, #name

namespace kestrin {
namespace {

// Counted in lines of 13 design pixels, the line height the window's scale is based on.
constexpr int kLogMinimumLines = 6;

// Lays widgets out from left to right; a null entry stands for a stretch, which pushes what
// follows it to the right. The row has no parent yet: the caller must hand it to a page's layout,
// which then owns it and gives the widgets their parent.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, bool stretchAtEnd = true) {
    auto* row = new QHBoxLayout;
    for (QWidget* widget : widgets) {
        if (widget == nullptr) {
            row->addStretch();
        } else {
            row->addWidget(widget);
        }
    }
    // Packs the widgets to the left. Callers that place a null entry themselves pass false, as a
    // second stretch here would share the free width with theirs and leave the last button short
    // of the right edge.
    if (stretchAtEnd) row->addStretch();
    return row;
}

// Tells a widget's new size once it has one: a page's room for a picture.
class SizeWatcher : public QObject {
public:
    // Becomes a child of the widget it watches, so it needs no delete and ends with that widget.
    // Whatever the callback captures must stay valid for as long as the widget can be resized.
    SizeWatcher(QWidget& widget, std::function<void(QSize)> resized)
        : QObject(&widget), widget_(widget), resized_(std::move(resized)) {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt sends Resize after the geometry has changed, so size() already gives the new size.
        // The event is only observed: the base class lets it go on to the widget.
        if (watched == &widget_ && event->type() == QEvent::Resize) resized_(widget_.size());
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& widget_;
    std::function<void(QSize)> resized_;
};

// "0%" and "100%" at the two ends of a track bar.
QHBoxLayout* ScaleMarks(QLabel* low, QLabel* high) {
    // The stretch between the two labels holds them at the opposite ends of whatever width the row
    // gets.
    auto* marks = new QHBoxLayout;
    marks->addWidget(low);
    marks->addStretch();
    marks->addWidget(high);
    return marks;
}

}  // namespace

QWidget* MainWindow::BuildMainPage() {
    // No parent until addTab takes the page; its object name is set by the constructor as well,
    // from the list of pages there.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(Row({Label(KESTRIN_CONTROL(Label3), Look::Bold), nullptr, RecentModelsButton(),
                           Button(KESTRIN_CONTROL(BitBtn3), QStyle::SP_DialogOpenButton)},
                          false));
    layout->addWidget(Label(KESTRIN_CONTROL(Label39), Look::Path));
    layout->addSpacing(Scaled(6));
    layout->addLayout(Row({Label(KESTRIN_CONTROL(Label38), Look::Bold), nullptr,
                           Button(KESTRIN_CONTROL(BitBtn2), QStyle::SP_DialogApplyButton)},
                          false));
    // POV-Ray's progress beside the button that started it; its place stays while it is hidden.
    auto* progress = new QProgressBar(page);
    progress->setObjectName(QStringLiteral("ProgressBar1"));
    progress->setFixedWidth(Scaled(160));
    // sizePolicy() returns a copy, so the change takes effect only when it is set back on the bar.
    // Without it the hint and the buttons would shift each time the bar is shown or hidden.
    QSizePolicy keepPlace = progress->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    progress->setSizePolicy(keepPlace);
    new ProgressBarBinding(form_.ProgressBar1, *progress);
    // The note on why "Preview" cannot work takes the room left; the buttons keep their size.
    auto* previewRow = new QHBoxLayout;
    previewRow->addWidget(progress);
    // Wrapped: the hint names the package to install first, and must be read whole.
    previewRow->addWidget(Label(KESTRIN_CONTROL(Label98), Look::Wrapped), 1);
    // Adds two boxes at this point of the row, so the call must stay between the hint and the
    // "BitBtn9" button for the choices to stand beside the button they apply to.
    AddPreviewChoices(*previewRow);
    previewRow->addWidget(Button(KESTRIN_CONTROL(BitBtn9), QStyle::SP_MediaPlay));
    previewRow->addWidget(Button(KESTRIN_CONTROL(BitBtn1), QStyle::SP_DialogCloseButton));
    layout->addLayout(previewRow);
    layout->addWidget(Label(KESTRIN_CONTROL(Label56), Look::Bold));

    auto* log = new QPlainTextEdit(page);
    log->setObjectName(QStringLiteral("RichEdit1"));
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font comes with a size of its own; taking the window's point size keeps
    // the log in proportion to the other text.
    fixed.setPointSizeF(font().pointSizeF());
    log->setFont(fixed);
    // A few lines at the least: on a small screen the log gives up its room first, and takes
    // whatever the window grows by.
    log->setMinimumHeight(Scaled(kLogMinimumLines * 13));
    new RichEditBinding(form_.RichEdit1, *log);
    // The one stretch factor in the page's vertical layout, which is what sends the extra height
    // to the log and not to the rows above.
    layout->addWidget(log, 1);

    // The chosen OBJ file's full path: the model reads it, the user never sees it.
    layout->addWidget(Edit(KESTRIN_CONTROL(Edit1)));
    return page;
}

QWidget* MainWindow::BuildOutputFilesPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // Adds one caption with its path box and browse button below. KESTRIN_CONTROL expands to two
    // arguments, the control and its name, so the three uses in each call fill all six parameters.
    auto addName = [&](TLabel& label, const char* labelName, TEdit& edit, const char* editName, TButton& button,
                       const char* buttonName) {
        QLabel* caption = Label(label, labelName, Look::Wrapped);
        layout->addWidget(caption);
        auto* row = new QHBoxLayout;
        row->addWidget(PathBox(edit, editName), 1);
        row->addWidget(Button(button, buttonName, QStyle::SP_DirOpenIcon));
        layout->addLayout(row);
        layout->addSpacing(Scaled(4));
    };
    // The numbers of the controls do not run in step: "Edit2" goes with "Button4", but "Edit13"
    // with "Button7". Keep the three arguments of a call together when the rows are moved.
    addName(KESTRIN_CONTROL(Label7), KESTRIN_CONTROL(Edit2), KESTRIN_CONTROL(Button4));
    addName(KESTRIN_CONTROL(Label19), KESTRIN_CONTROL(Edit13), KESTRIN_CONTROL(Button7));
    addName(KESTRIN_CONTROL(Label18), KESTRIN_CONTROL(Edit12), KESTRIN_CONTROL(Button6));
    addName(KESTRIN_CONTROL(Label17), KESTRIN_CONTROL(Edit11), KESTRIN_CONTROL(Button5));

    QGroupBox* options = GroupBox(KESTRIN_CONTROL(GroupBox2));
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(CheckBox(KESTRIN_CONTROL(CheckBox8)));
    optionsLayout->addWidget(CheckBox(KESTRIN_CONTROL(CheckBox12)));
    optionsLayout->addWidget(CheckBox(KESTRIN_CONTROL(CheckBox14)));
    optionsLayout->addWidget(CheckBox(KESTRIN_CONTROL(SkipUdoCheckBox)));
    layout->addWidget(options);

    layout->addWidget(Label(KESTRIN_CONTROL(TextureFoldersLabel), Look::Wrapped));
    auto* folders = new QListWidget(page);
    folders->setObjectName(QStringLiteral("TextureFolderList"));
    folders->setMinimumHeight(Scaled(60));
    // Leaving out the middle of a long folder path keeps both its start and its last folder
    // readable.
    folders->setTextElideMode(Qt::ElideMiddle);
    new ListBoxBinding(form_.TextureFolderList, *folders);
    auto* folderButtons = new QVBoxLayout;
    folderButtons->addWidget(Button(KESTRIN_CONTROL(TextureFolderAddButton), QStyle::SP_DirOpenIcon));
    folderButtons->addWidget(Button(KESTRIN_CONTROL(TextureFolderRemoveButton), QStyle::SP_TrashIcon));
    // Holds the two buttons at the top of their column while the list beside them grows in height.
    folderButtons->addStretch();
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folders, 1);
    folderRow->addLayout(folderButtons);
    // The stretch gives the list the height left over by the file names and the options.
    layout->addLayout(folderRow, 1);
    return page;
}

QWidget* MainWindow::BuildMaterialsPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // The list takes the page's width: material names run long.
    auto* materialRow = new QHBoxLayout;
    materialRow->addWidget(Label(KESTRIN_CONTROL(Label6)));
    materialRow->addWidget(ComboBox(KESTRIN_CONTROL(ComboBox1)), 1);
    layout->addLayout(materialRow);
    layout->addWidget(Label(KESTRIN_CONTROL(Label40)));

    QGroupBox* surface = GroupBox(KESTRIN_CONTROL(GroupBox3));
    auto* surfaceGrid = new QGridLayout(surface);
    // The next free row of the grid. A caption is placed with row and its control with row++, so
    // both share a line: "Label57" and "Panel1" land in row 0, "Label35" and "Panel3" in row 1. A
    // new pair must keep that order of the increments.
    int row = 0;
    surfaceGrid->addWidget(Label(KESTRIN_CONTROL(Label57)), row, 0);
    surfaceGrid->addWidget(Panel(KESTRIN_CONTROL(Panel1)), row++, 1, Qt::AlignLeft);
    surfaceGrid->addWidget(Label(KESTRIN_CONTROL(Label35)), row, 0);
    surfaceGrid->addWidget(Panel(KESTRIN_CONTROL(Panel3)), row++, 1, Qt::AlignLeft);
    surfaceGrid->addWidget(Label(KESTRIN_CONTROL(Label37)), row, 0);
    surfaceGrid->addWidget(TrackBar(KESTRIN_CONTROL(TrackBar1)), row++, 1);
    surfaceGrid->addWidget(Label(KESTRIN_CONTROL(Label58)), row, 0);
    surfaceGrid->addWidget(TrackBar(KESTRIN_CONTROL(TrackBar3)), row++, 1);
    // Has no caption in column 0, so it increments the row itself and stands right-aligned under
    // "TrackBar3".
    surfaceGrid->addWidget(Label(KESTRIN_CONTROL(Label94)), row++, 1, Qt::AlignRight);
    surfaceGrid->addWidget(Label(KESTRIN_CONTROL(Label8)), row, 0);
    surfaceGrid->addWidget(TrackBar(KESTRIN_CONTROL(TrackBar2)), row++, 1);
    surfaceGrid->addWidget(Label(KESTRIN_CONTROL(Label34)), row, 0);
    surfaceGrid->addWidget(TrackBar(KESTRIN_CONTROL(TrackBar4)), row++, 1);
    // In column 1, so that the marks lie under "TrackBar4" and not under its caption.
    surfaceGrid->addLayout(ScaleMarks(Label(KESTRIN_CONTROL(Label4)), Label(KESTRIN_CONTROL(Label5))), row++, 1);
    // Spans one row and both columns, as this box and the note below it have no separate caption.
    surfaceGrid->addWidget(CheckBox(KESTRIN_CONTROL(CheckBox7)), row++, 0, 1, 2);
    surfaceGrid->addWidget(Label(KESTRIN_CONTROL(FurtherKeysLabel), Look::Wrapped), row++, 0, 1, 2);
    // By now row is 10, one past the last line in use. Stretching that empty row takes up spare
    // height, which would otherwise be spread between the lines.
    surfaceGrid->setRowStretch(row, 1);

    QGroupBox* texture = GroupBox(KESTRIN_CONTROL(GroupBox4));
    auto* textureLayout = new QVBoxLayout(texture);
    textureLayout->addLayout(
        Row({CheckBox(KESTRIN_CONTROL(CheckBox1)), nullptr, Button(KESTRIN_CONTROL(BitBtn6), QStyle::SP_DirOpenIcon)},
            false));
    // The file name on a line of its own: names run long.
    textureLayout->addWidget(Label(KESTRIN_CONTROL(Label52)));
    textureLayout->addWidget(Label(KESTRIN_CONTROL(Label27), Look::BoldPath));
    textureLayout->addWidget(Label(KESTRIN_CONTROL(Label51), Look::Wrapped));
    textureLayout->addWidget(CheckBox(KESTRIN_CONTROL(CheckBox10)));
    textureLayout->addWidget(Label(KESTRIN_CONTROL(Label97), Look::Wrapped));
    // No stretch at the end here, so the track bar can use the free width of the row.
    textureLayout->addLayout(Row({Label(KESTRIN_CONTROL(Label50)), TrackBar(KESTRIN_CONTROL(TrackBar6))}, false));
    auto* filterMarks = new QHBoxLayout;
    filterMarks->addStretch();
    filterMarks->addLayout(ScaleMarks(Label(KESTRIN_CONTROL(Label95)), Label(KESTRIN_CONTROL(Label96))), 3);
    textureLayout->addLayout(filterMarks);

    QGroupBox* bump = GroupBox(KESTRIN_CONTROL(GroupBox1));
    auto* bumpLayout = new QVBoxLayout(bump);
    bumpLayout->addLayout(
        Row({CheckBox(KESTRIN_CONTROL(CheckBox3)), nullptr, Button(KESTRIN_CONTROL(BitBtn5), QStyle::SP_DirOpenIcon)},
            false));
    // The file name on a line of its own: names run long.
    bumpLayout->addWidget(Label(KESTRIN_CONTROL(Label54)));
    bumpLayout->addWidget(Label(KESTRIN_CONTROL(Label28), Look::BoldPath));
    // With the default stretch at the end, the number box and its two labels stay together at the
    // left.
    bumpLayout->addLayout(
        Row({Label(KESTRIN_CONTROL(Label16)), NumberBox(KESTRIN_CONTROL(Edit10)), Label(KESTRIN_CONTROL(Label25))}));

    QGroupBox* mask = GroupBox(KESTRIN_CONTROL(MaskGroupBox));
    auto* maskLayout = new QVBoxLayout(mask);
    maskLayout->addLayout(Row({CheckBox(KESTRIN_CONTROL(MaskCheckBox)), nullptr,
                               Button(KESTRIN_CONTROL(MaskBrowseButton), QStyle::SP_DirOpenIcon)},
                              false));
    maskLayout->addWidget(Label(KESTRIN_CONTROL(MaskNameLabel)));
    maskLayout->addWidget(Label(KESTRIN_CONTROL(MaskFileLabel), Look::BoldPath));
    maskLayout->addWidget(Label(KESTRIN_CONTROL(MaskNoteLabel), Look::Wrapped));

    // Two columns: the page is taller than the window otherwise.
    // The transparency map under the surface: the column of the other two maps is the taller.
    auto* columns = new QHBoxLayout;
    auto* surfaceColumn = new QVBoxLayout;
    // The surface group takes the spare height of its column, so the mask group below keeps its
    // natural height at the bottom.
    surfaceColumn->addWidget(surface, 1);
    surfaceColumn->addWidget(mask);
    columns->addLayout(surfaceColumn, 1);
    auto* maps = new QVBoxLayout;
    maps->addWidget(texture);
    maps->addWidget(bump);
    // Unlike the left column, neither group grows here; both stay at the top and the rest is left
    // empty.
    maps->addStretch();
    // The same factor as the surface column, so the two share the page's width evenly as far as
    // their least widths allow.
    columns->addLayout(maps, 1);
    layout->addLayout(columns, 1);
    return page;
}

QWidget* MainWindow::BuildGeometryPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // Column 0 holds the captions of the lines, columns 1 to 3 the values; rows 0 and 2 are the
    // headings over the boxes in rows 1 and 3.
    auto* grid = new QGridLayout;
    grid->addWidget(Label(KESTRIN_CONTROL(Label9)), 0, 1);
    grid->addWidget(Label(KESTRIN_CONTROL(Label10)), 0, 2);
    grid->addWidget(Label(KESTRIN_CONTROL(Label11)), 0, 3);
    grid->addWidget(Label(KESTRIN_CONTROL(Label41)), 1, 0);
    grid->addWidget(NumberBox(KESTRIN_CONTROL(Edit4)), 1, 1);
    grid->addWidget(NumberBox(KESTRIN_CONTROL(Edit5)), 1, 2);
    grid->addWidget(NumberBox(KESTRIN_CONTROL(Edit6)), 1, 3);
    grid->addWidget(Label(KESTRIN_CONTROL(Label12)), 2, 1);
    grid->addWidget(Label(KESTRIN_CONTROL(Label13)), 2, 2);
    grid->addWidget(Label(KESTRIN_CONTROL(Label14)), 2, 3);
    grid->addWidget(Label(KESTRIN_CONTROL(Label42)), 3, 0);
    grid->addWidget(NumberBox(KESTRIN_CONTROL(Edit8)), 3, 1);
    grid->addWidget(NumberBox(KESTRIN_CONTROL(Edit9)), 3, 2);
    // The order in this row is "Edit8", "Edit9", "Edit7", so the third column does not follow the
    // numbering as the row of "Edit4" to "Edit6" does.
    grid->addWidget(NumberBox(KESTRIN_CONTROL(Edit7)), 3, 3);
    // Column 4 is empty and takes the spare width, which keeps the number boxes close to their
    // captions.
    grid->setColumnStretch(4, 1);
    layout->addLayout(grid);
    layout->addWidget(Bevel());  // Bevel2
    layout->addWidget(Label(KESTRIN_CONTROL(Label43)));
    layout->addWidget(CheckBox(KESTRIN_CONTROL(CheckBox4)));
    layout->addWidget(CheckBox(KESTRIN_CONTROL(CheckBox2)));
    layout->addWidget(CheckBox(KESTRIN_CONTROL(CheckBox5)));
    layout->addWidget(Bevel());  // Bevel1
    layout->addWidget(Label(KESTRIN_CONTROL(Label44)));
    // By default Qt makes radio buttons exclusive among those with the same parent. These two are
    // the page's only ones; another pair would need a container of its own, as the light types
    // have.
    layout->addWidget(RadioButton(KESTRIN_CONTROL(RadioButton1)));
    layout->addWidget(RadioButton(KESTRIN_CONTROL(RadioButton2)));
    layout->addWidget(CheckBox(KESTRIN_CONTROL(CheckBox11)));
    layout->addWidget(CheckBox(KESTRIN_CONTROL(CheckBox13)));
    layout->addStretch();
    return page;
}

QWidget* MainWindow::BuildCameraPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(Row({Label(KESTRIN_CONTROL(Label71), Look::Bold), nullptr,
                           Button(KESTRIN_CONTROL(BitBtn4), QStyle::SP_DialogOpenButton)},
                          false));
    layout->addWidget(Label(KESTRIN_CONTROL(Label48), Look::Path));

    auto* grid = new QGridLayout;
    int row = 0;
    // Adds one line with caption, number box and optional unit, then moves to the next row. It
    // captures row by reference, so the check box placed between two calls advances the same
    // counter; a null unit leaves column 2 empty.
    auto addBox = [&](const char* caption, TEdit& edit, const char* name, const char* unit) {
        grid->addWidget(Caption(caption), row, 0);
        grid->addWidget(NumberBox(edit, name), row, 1);
        if (unit != nullptr) grid->addWidget(Caption(unit), row, 2);
        ++row;
    };
    addBox("Aperture:", KESTRIN_CONTROL(Edit14), "mm");
    // Starts in column 1 and spans the unit column too, so it lines up with the box of the
    // aperture above it.
    grid->addWidget(CheckBox(KESTRIN_CONTROL(CheckBox9)), row++, 1, 1, 2);
    addBox("Scale:", KESTRIN_CONTROL(Edit29), "%");
    addBox("X Position:", KESTRIN_CONTROL(Edit15), nullptr);
    addBox("Y Position:", KESTRIN_CONTROL(Edit16), nullptr);
    addBox("Z Position:", KESTRIN_CONTROL(Edit17), nullptr);
    addBox("Rotation:", KESTRIN_CONTROL(Edit18), "deg");
    addBox("Elevation:", KESTRIN_CONTROL(Edit19), "deg");
    addBox("Roll:", KESTRIN_CONTROL(Edit20), "deg");
    // Column 3 stays empty and takes the spare width, so the units stay next to their boxes.
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);
    layout->addLayout(Row({Button(KESTRIN_CONTROL(FrameModelButton), QStyle::SP_TitleBarMaxButton)}));
    layout->addWidget(Label(KESTRIN_CONTROL(Label72), Look::Wrapped));
    layout->addStretch();
    return page;
}

QWidget* MainWindow::BuildLightsPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(Row({Label(KESTRIN_CONTROL(Label87), Look::Bold), nullptr,
                           Button(KESTRIN_CONTROL(BitBtn7), QStyle::SP_DialogOpenButton)},
                          false));
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(Caption("Light name:"));
    nameRow->addWidget(ComboBox(KESTRIN_CONTROL(ComboBox2)), 1);
    nameRow->addWidget(Button(KESTRIN_CONTROL(BitBtn8), QStyle::SP_FileIcon));
    nameRow->addWidget(Button(KESTRIN_CONTROL(StudioLightsButton), QStyle::SP_DialogYesButton));
    nameRow->addWidget(Button(KESTRIN_CONTROL(DeleteLightButton), QStyle::SP_TrashIcon));
    layout->addLayout(nameRow);

    // The model has no control for this group, so it is built directly with its own caption and
    // object name, without the GroupBox helper. It also keeps its two radio buttons exclusive to
    // each other.
    auto* type = new QGroupBox(QStringLiteral("Light Type"), page);
    type->setObjectName(QStringLiteral("LightTypeGroup"));
    auto* typeLayout = new QVBoxLayout(type);
    typeLayout->addWidget(RadioButton(KESTRIN_CONTROL(RadioButton8)));
    typeLayout->addWidget(RadioButton(KESTRIN_CONTROL(RadioButton7)));

    auto* look = new QGridLayout;
    look->addWidget(Caption("Light Color:"), 0, 0);
    look->addWidget(Panel(KESTRIN_CONTROL(Panel2)), 0, 1, Qt::AlignLeft);
    look->addWidget(Caption("Light Intensity:"), 1, 0);
    look->addWidget(TrackBar(KESTRIN_CONTROL(TrackBar5)), 1, 1);
    look->addLayout(ScaleMarks(Caption("0%"), Caption("100%")), 2, 1);
    auto* left = new QVBoxLayout;
    left->addWidget(type);
    left->addLayout(look);
    left->addStretch();

    auto* boxes = new QGridLayout;
    int row = 0;
    // Works like the camera page's helper, but here the only unit is degrees, so a flag decides
    // whether column 2 is filled.
    auto addBox = [&](const char* caption, TEdit& edit, const char* name, bool degrees) {
        boxes->addWidget(Caption(caption), row, 0);
        boxes->addWidget(NumberBox(edit, name), row, 1);
        if (degrees) boxes->addWidget(Caption("deg"), row, 2);
        ++row;
    };
    addBox("X Position:", KESTRIN_CONTROL(Edit21), false);
    addBox("Y Position:", KESTRIN_CONTROL(Edit22), false);
    addBox("Z Position:", KESTRIN_CONTROL(Edit23), false);
    addBox("Rotation:", KESTRIN_CONTROL(Edit24), true);
    addBox("Elevation:", KESTRIN_CONTROL(Edit25), true);
    addBox("Roll:", KESTRIN_CONTROL(Edit26), true);
    addBox("Spot radius:", KESTRIN_CONTROL(Edit27), true);
    addBox("Spot Falloff:", KESTRIN_CONTROL(Edit28), true);
    // The eight boxes fill rows 0 to 7, so row is 8: an empty row that takes the spare height and
    // keeps the boxes close together.
    boxes->setRowStretch(row, 1);

    auto* columns = new QHBoxLayout;
    // Only the left column stretches; the boxes keep their natural width at the right.
    columns->addLayout(left, 1);
    columns->addSpacing(Scaled(12));
    columns->addLayout(boxes);
    layout->addLayout(columns);
    layout->addWidget(CheckBox(KESTRIN_CONTROL(CheckBox6)));
    layout->addWidget(Label(KESTRIN_CONTROL(Label88), Look::Growing));
    layout->addStretch();
    return page;
}

QWidget* MainWindow::BuildMorayPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Label(KESTRIN_CONTROL(Label29), Look::Wrapped));
    layout->addWidget(RadioButton(KESTRIN_CONTROL(RadioButton3)));
    layout->addWidget(RadioButton(KESTRIN_CONTROL(RadioButton4)));
    layout->addSpacing(Scaled(8));
    layout->addWidget(Label(KESTRIN_CONTROL(Label46), Look::Wrapped));
    layout->addWidget(Label(KESTRIN_CONTROL(Label47), Look::Wrapped));
    layout->addStretch();
    return page;
}

QWidget* MainWindow::BuildHelpPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    // The title over its grey shadow, 2 pixels right and below, painted behind it.
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setBold(true);
    titleFont.setPixelSize(Scaled(48));
    // A plain widget without a layout, because the two labels must overlap and a layout would set
    // them apart. Position and size are therefore set by hand below.
    auto* title = new QWidget(page);
    QLabel* shadow = Label(KESTRIN_CONTROL(Label90));
    QLabel* front = Label(KESTRIN_CONTROL(Label89));
    for (QLabel* label : {shadow, front}) {
        label->setParent(title);
        // Changing a widget's parent hides it, so it must be shown again. The page is not on
        // screen yet; this only lets the label appear together with it.
        label->show();
        label->setFont(titleFont);
        // Must follow setFont: with no layout to size the label, it would otherwise keep a size
        // that does not fit the large title.
        label->adjustSize();
    }
    // The theme's text colour over a shadow between it and the background, so the title reads
    // on a light palette and a dark one alike.
    shadow->setForegroundRole(QPalette::Mid);
    front->setForegroundRole(QPalette::WindowText);
    front->move(0, 0);
    shadow->move(2, 2);
    // Siblings paint in stacking order; raising the front label keeps it over the shadow whatever
    // order the two were given their parent in.
    front->raise();
    // The 2 extra pixels make room for the shadow's offset. With a scale of 1 and a front label of
    // 300 by 56, the title is 302 wide and 64 high, as 58 is below the least height.
    title->setFixedSize(front->width() + 2, std::max(front->height() + 2, Scaled(64)));
    layout->addWidget(title);

    QFont bigger = font();
    bigger.setPointSizeF(font().pointSizeF() * 1.2);
    for (QLabel* line : {Label(KESTRIN_CONTROL(Label91)), Label(KESTRIN_CONTROL(Label45))}) {
        line->setFont(bigger);
        layout->addWidget(line);
    }
    layout->addWidget(Bevel());  // Bevel4

    QFont heading(QStringLiteral("Arial"));
    heading.setBold(true);
    heading.setPointSizeF(font().pointSizeF() * 1.2);
    auto* grid = new QGridLayout;
    int row = 0;
    // Adds one line of caption and value, both in the heading's family, weight and size. The value
    // starts from its own font, so any other trait of it, such as an underline, is kept.
    auto addLine = [&](QLabel* caption, QLabel* value) {
        caption->setFont(heading);
        QFont valueFont = value->font();
        valueFont.setFamily(heading.family());
        valueFont.setBold(true);
        valueFont.setPointSizeF(heading.pointSizeF());
        value->setFont(valueFont);
        grid->addWidget(caption, row, 0);
        grid->addWidget(value, row++, 1);
    };
    addLine(Label(KESTRIN_CONTROL(Label53)), Label(KESTRIN_CONTROL(Label26), Look::Growing));
    // "Manual" in the Help menu clicks this same model control, so the link and the menu entry
    // lead to one handler.
    addLine(Label(KESTRIN_CONTROL(Label49)), Link(KESTRIN_CONTROL(Label24)));
    addLine(Label(KESTRIN_CONTROL(Label21)), Link(KESTRIN_CONTROL(Label23)));
    addLine(Label(KESTRIN_CONTROL(Label20)), Link(KESTRIN_CONTROL(Label22)));
    addLine(Label(KESTRIN_CONTROL(LicenseCaption)), Label(KESTRIN_CONTROL(LicenseLabel), Look::Growing));
    // The growing labels ignore their text's width when they ask for room; this stretch is what
    // gives them more than their small least width.
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addStretch();
    return page;
}

QWidget* MainWindow::BuildPreviewPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // Why the last preview failed, whole (POV-Ray names the file and the line), or that it was simplified.
    QLabel* failure = Label(KESTRIN_CONTROL(PreviewMessageLabel), Look::Wrapped);
    // Lets the user select and copy the message with the mouse.
    failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(failure);
    auto* picture = new PictureLabel(page);
    picture->setObjectName(QStringLiteral("Image1"));
    new ImageBinding(form_.Image1, *picture);
    // The picture takes all the height the message and the button leave, so a longer message
    // reduces the size reported below.
    layout->addWidget(picture, 1);
    // The null entry comes first and pushes the button to the right edge.
    layout->addLayout(Row({nullptr, Button(KESTRIN_CONTROL(SavePictureButton), QStyle::SP_DialogSaveButton)}, false));
    // The largest preview offered is the room the picture has on this page.
    new SizeWatcher(*picture, [this](QSize size) { form_.SetPreviewPageSize(size.width(), size.height()); });
    return page;
}

// The quality and the size of the preview, beside the button that starts it.
void MainWindow::AddPreviewChoices(QHBoxLayout& row) {
    QComboBox* quality = ComboBox(KESTRIN_CONTROL(QualityComboBox));
    // Overrides the 140 design pixels that ComboBox sets as the least width; two boxes of that
    // width would take too much of the row from the hint and the buttons.
    quality->setMinimumWidth(Scaled(80));
    quality->setToolTip(
        tr("The picture's quality: Finish writes it into the scene (good: soft shadows; "
           "final: radiosity as well), and Preview renders it"));
    QComboBox* size = ComboBox(KESTRIN_CONTROL(PreviewSizeComboBox));
    size->setMinimumWidth(Scaled(100));
    size->setToolTip(tr("The size of the preview picture"));
    row.addWidget(quality);
    row.addWidget(size);
}

}  // namespace kestrin
