#include "gui/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "gui/control_bindings.h"
#include "gui/model_text.h"
#include "gui/widgets.h"

namespace kestrin {
namespace {

// The 8-point design's client area and the line height of its font.
constexpr int kClientWidth = 522;
constexpr int kClientHeight = 431;
constexpr double kDesignLineHeight = 13.0;
constexpr int kTitleBarAllowance = 40;
// Often enough for the progress bar, rarely enough to cost nothing.
constexpr int kPreviewPollMilliseconds = 100;

}  // namespace

MainWindow::MainWindow(TForm1& form, QWidget* parent) : QWidget(parent, Qt::Window), form_(form) {
    setWindowTitle(QStringLiteral("Kestrin"));
    setObjectName(QStringLiteral("Form1"));
    scale_ = std::max(1.0, QFontMetricsF(font()).height() / kDesignLineHeight);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("PageControl1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QMenuBar* menus = BuildMenuBar();
    layout->setMenuBar(menus);
    layout->addWidget(tabs_);

    // In the model's page order: TabSheet1, 2, 3, 4, 7, 8, 5, 6, 9, then the warnings.
    // clang-format off
    const std::pair<QWidget*, const char*> pages[] = {
        {BuildMainPage(), "TabSheet1"},     {BuildOutputFilesPage(), "TabSheet2"}, {BuildMaterialsPage(), "TabSheet3"},
        {BuildGeometryPage(), "TabSheet4"}, {BuildCameraPage(), "TabSheet7"},      {BuildLightsPage(), "TabSheet8"},
        {BuildMorayPage(), "TabSheet5"},    {BuildHelpPage(), "TabSheet6"},        {BuildPreviewPage(), "TabSheet9"},
        {BuildWarningsPage(), "WarningsPage"},
    };
    // clang-format on
    for (const auto& [page, name] : pages) {
        page->setObjectName(QLatin1String(name));
        const TTabSheet& sheet = *form_.PageControl1.Pages()[static_cast<std::size_t>(tabs_->count())];
        tabs_->addTab(page, EscapeMnemonic(ToQt(sheet.Caption())));
    }
    // Sized while every tab is shown, so they fit side by side: after "Finish" the preview's tab
    // joins those of the model.
    tabs_->setUsesScrollButtons(false);
    setAcceptDrops(true);
    // The pages' own least size is the window's; it starts at the size it was designed for, and
    // the log and the preview take whatever it grows by.
    setMinimumSize(minimumSizeHint());
    const QSize designed(Scaled(kClientWidth), Scaled(kClientHeight));
    QSize start = designed.expandedTo(sizeHint());
    if (const QScreen* shown = screen()) {
        // Room for the title bar, which the frame adds once the window is shown.
        start = start.boundedTo(shown->availableSize() - QSize(0, Scaled(kTitleBarAllowance)));
    }
    resize(start.expandedTo(minimumSize()));
    auto* pageBinding = new PageControlBinding(form_.PageControl1, *tabs_);
    GiveAltKeys(*menus);
    pageBinding->Repaint();
    QApplication::instance()->installEventFilter(this);

    form_.OnClosed = [this] { RequestedCloseDone(); };

    previewTimer_ = new QTimer(this);
    previewTimer_->setInterval(kPreviewPollMilliseconds);
    connect(previewTimer_, &QTimer::timeout, this, [this] { form_.PollPreview(); });
    form_.OnPreviewRunning = [this](bool running) {
        if (running) {
            previewTimer_->start();
        } else {
            previewTimer_->stop();
        }
    };
}

MainWindow::~MainWindow() {
    // The form lives longer than the window. Without these resets it could still call lambdas that
    // point to a destroyed window.
    form_.OnClosed = nullptr;
    form_.OnPreviewRunning = nullptr;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Form and window can each close the other. The flag marks that the window is already closing,
    // so a form that reports OnClosed from within Close() does not make RequestedCloseDone() call
    // close() a second time.
    insideCloseEvent_ = true;
    // During a load or an export the model only notes the request and closes when it returns.
    if (!form_.Closed()) form_.Close();
    insideCloseEvent_ = false;
    if (form_.Closed()) {
        event->accept();
    } else {
        // The window stays open for now. When the form does close, OnClosed leads to close() and a
        // new close event, which finds Closed() true and is accepted.
        event->ignore();
    }
}

void MainWindow::RequestedCloseDone() {
    // The model closed outside a close event: "Close", or an operation that returned after one.
    if (!insideCloseEvent_) close();
}

// Rounds to the nearest pixel, halves upward for positive sizes: at a scale of 1.25, 70 becomes
// 87.5 and then 88.
int MainWindow::Scaled(int pixels) const { return static_cast<int>(std::lround(pixels * scale_)); }

QLabel* MainWindow::Label(TLabel& label, const char* name, Look look) {
    const bool path = look == Look::Path || look == Look::BoldPath;
    auto* widget = path ? new ElidingLabel(this) : new QLabel(this);
    widget->setObjectName(QLatin1String(name));
    if (look == Look::Bold || look == Look::BoldGrowing || look == Look::BoldPath) {
        QFont bold = widget->font();
        bold.setBold(true);
        widget->setFont(bold);
    }
    // Captions set at run time (paths, names) must not widen the window.
    if (look == Look::Growing || look == Look::BoldGrowing) {
        // With the Ignored policy the layout disregards the width of the text, so the small
        // minimum below is all that the label demands.
        widget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        widget->setMinimumWidth(Scaled(40));
    }
    if (look == Look::Wrapped) widget->setWordWrap(true);
    new LabelBinding(label, *widget);
    return widget;
}

LinkLabel* MainWindow::Link(TLabel& label, const char* name) {
    auto* widget = new LinkLabel(this);
    widget->setObjectName(QLatin1String(name));
    new LabelBinding(label, *widget);
    return widget;
}

QLineEdit* MainWindow::Edit(TEdit& edit, const char* name, int width) {
    auto* widget = new QLineEdit(this);
    widget->setObjectName(QLatin1String(name));
    // A file dropped on a box is a model for the window, not text for the box.
    widget->setAcceptDrops(false);
    // A width of 0, the default, leaves the box to its layout. Other widths are given in design
    // pixels and scaled here.
    if (width > 0) widget->setFixedWidth(Scaled(width));
    new EditBinding(edit, *widget);
    return widget;
}

QLineEdit* MainWindow::NumberBox(TEdit& edit, const char* name) {
    auto* widget = new NumberEdit(ToQt(form_.WidestNumberText(edit)), this);
    widget->setObjectName(QLatin1String(name));
    widget->setAcceptDrops(false);
    new EditBinding(edit, *widget);
    return widget;
}

QLineEdit* MainWindow::PathBox(TEdit& edit, const char* name) {
    auto* widget = new PathEdit(this);
    widget->setObjectName(QLatin1String(name));
    widget->setAcceptDrops(false);
    new EditBinding(edit, *widget);
    return widget;
}

QPushButton* MainWindow::Button(TButton& button, const char* name, QStyle::StandardPixmap picture) {
    auto* widget = new QPushButton(this);
    widget->setObjectName(QLatin1String(name));
    widget->setIcon(style()->standardIcon(picture));
    widget->setMinimumWidth(Scaled(80));
    widget->setAutoDefault(false);
    new ButtonBinding(button, *widget);
    return widget;
}

QCheckBox* MainWindow::CheckBox(TCheckBox& box, const char* name) {
    auto* widget = new QCheckBox(this);
    widget->setObjectName(QLatin1String(name));
    new CheckBoxBinding(box, *widget);
    return widget;
}

QRadioButton* MainWindow::RadioButton(TRadioButton& button, const char* name) {
    auto* widget = new QRadioButton(this);
    widget->setObjectName(QLatin1String(name));
    new RadioButtonBinding(button, *widget);
    return widget;
}

// Returns the container, not the slider. The slider inside carries the control's name, and its
// label adds a suffix: "TrackBar1" has "TrackBar1Value" beside it.
QWidget* MainWindow::TrackBar(TTrackBar& bar, const char* name) {
    auto* both = new QWidget(this);
    auto* row = new QHBoxLayout(both);
    row->setContentsMargins(0, 0, 0, 0);
    auto* widget = new QSlider(both);
    widget->setObjectName(QLatin1String(name));
    widget->setMinimumWidth(Scaled(120));
    auto* value = new QLabel(both);
    value->setObjectName(QLatin1String(name) + QLatin1String("Value"));
    value->setTextFormat(Qt::PlainText);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for the longest percentage is reserved from the start, so the slider keeps its length
    // when the value goes from "9%" to "100%".
    value->setFixedWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + Scaled(4));
    row->addWidget(widget, 1);
    row->addWidget(value);
    new TrackBarBinding(bar, *widget, value);
    return both;
}

QComboBox* MainWindow::ComboBox(TComboBox& box, const char* name) {
    auto* widget = new QComboBox(this);
    widget->setObjectName(QLatin1String(name));
    widget->setMinimumWidth(Scaled(140));
    // The size hint comes from the minimum contents length and not from the entries, so a long
    // entry cannot widen the fixed window.
    widget->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    new ComboBoxBinding(box, *widget);
    return widget;
}

ColorPanel* MainWindow::Panel(TPanel& panel, const char* name) {
    auto* widget = new ColorPanel(this);
    widget->setObjectName(QLatin1String(name));
    widget->setFixedSize(Scaled(60), Scaled(20));
    new PanelBinding(panel, *widget);
    return widget;
}

QGroupBox* MainWindow::GroupBox(const TGroupBox& group, const char* name) {
    // The caption is read once, here. There is no binding for group boxes, so a caption changed
    // later in the model would not show.
    auto* widget = new QGroupBox(ToQt(group.Caption()), this);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel* MainWindow::Caption(const char* text) {
    // The text is taken as Latin-1, so a caption with characters beyond that set needs another
    // conversion.
    auto* widget = new QLabel(QLatin1String(text), this);
    widget->setTextFormat(Qt::PlainText);
    return widget;
}

QFrame* MainWindow::Bevel() {
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace kestrin
