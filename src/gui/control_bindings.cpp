#include "gui/control_bindings.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

#include "core/text/numbers.h"
#include "gui/mnemonics.h"
#include "gui/model_text.h"
#include "gui/theme_colors.h"
#include "gui/widgets.h"

namespace kestrin {

// The widget becomes the QObject parent and deletes the binding with itself. Nothing is painted
// here, as Refresh is still pure virtual during this constructor; each derived constructor calls
// Repaint once its own members are set.
ControlBinding::ControlBinding(TControl& control, QWidget& widget)
    : QObject(&widget), control_(control), widget_(widget) {
    // A control has a single Changed hook, so binding it to a second widget would cut off the
    // first.
    control_.Changed = [this] { Repaint(); };
}

// Unhooks the model so it cannot call a destroyed binding. Only the model may be touched here:
// when a widget deletes its children, its own derived parts are already gone.
ControlBinding::~ControlBinding() { control_.Changed = nullptr; }

void ControlBinding::Repaint() {
    // Without the blocker, setters such as QSlider::setValue would send the shown value back to
    // the model as if the user had chosen it. The earlier blocking state returns at the end of the
    // scope.
    const QSignalBlocker blocker(&widget_);
    Refresh();
}

void ControlBinding::RefreshEnabledVisible() {
    widget_.setEnabled(control_.Enabled());
    // Only a change: showing a child before its window is shown would be harmless, but hiding
    // and showing again re-lays out the page for nothing.
    if (widget_.isHidden() == control_.Visible()) widget_.setHidden(!control_.Visible());
}

namespace {

// The model's caption with the Alt key the window gave the widget.
void ShowCaption(QAbstractButton& widget, const std::string& caption) {
    const QString shown = WithMnemonic(ToQt(caption), MnemonicOf(widget));
    if (widget.text() != shown) widget.setText(shown);
}

}  // namespace

// ---- label

LabelBinding::LabelBinding(TLabel& label, QLabel& widget)
    : ControlBinding(label, widget), label_(label), widget_(widget) {
    // Captions such as "(<10% is better)" are text, never markup.
    widget_.setTextFormat(Qt::PlainText);
    Repaint();
}

// The cast selects the QLabel constructor; without it this one would delegate to itself.
LabelBinding::LabelBinding(TLabel& label, LinkLabel& widget) : LabelBinding(label, static_cast<QLabel&>(widget)) {
    connect(&widget, &LinkLabel::clicked, this, [this] { label_.Click(); });
}

void LabelBinding::Refresh() {
    const QString caption = ToQt(label_.Caption());
    if (auto* eliding = qobject_cast<ElidingLabel*>(&widget_)) {
        // An eliding label takes the whole caption through its own setter, with no comparison
        // against text() first.
        eliding->SetFullText(caption);
    } else if (widget_.text() != caption) {
        widget_.setText(caption);
    }
    RefreshEnabledVisible();
}

// ---- edit

EditBinding::EditBinding(TEdit& edit, QLineEdit& widget) : ControlBinding(edit, widget), edit_(edit), widget_(widget) {
    connect(&widget_, &QLineEdit::textEdited, this, [this](const QString& text) { edit_.SetText(ToModel(text)); });
    edit_.FocusRequested = [this] {
        widget_.setFocus(Qt::OtherFocusReason);
        widget_.selectAll();
    };
    Repaint();
}

EditBinding::~EditBinding() { edit_.FocusRequested = nullptr; }

void EditBinding::Refresh() {
    // Echoing the user's own typing back would move the cursor.
    const QString text = ToQt(edit_.Text());
    if (widget_.text() != text) widget_.setText(text);
    // A refused box: a frame in the palette's highlight colour, which reads on any theme.
    if (widget_.property("refused").toBool() != edit_.Marked()) {
        widget_.setProperty("refused", edit_.Marked());
        widget_.setStyleSheet(edit_.Marked() ? QStringLiteral("QLineEdit { border: 2px solid palette(highlight); }")
                                             : QString());
    }
    RefreshEnabledVisible();
}

// ---- button

ButtonBinding::ButtonBinding(TButton& button, QAbstractButton& widget)
    : ControlBinding(button, widget), button_(button), widget_(widget), ownIcon_(widget.icon()) {
    connect(&widget_, &QAbstractButton::clicked, this, [this] { button_.Click(); });
    Repaint();
}

void ButtonBinding::Refresh() {
    // "Preview" reads "Cancel" while it runs.
    ShowCaption(widget_, button_.Caption());
    RefreshGlyph();
    RefreshEnabledVisible();
}

// "Cancel" beside a running preview shows the stop sign.
void ButtonBinding::RefreshGlyph() {
    const auto* bitButton = dynamic_cast<const TBitBtn*>(&button_);
    if (bitButton == nullptr) return;
    const bool stop = bitButton->CurrentGlyph() == TBitBtn::Glyph::Stop;
    widget_.setIcon(stop ? widget_.style()->standardIcon(QStyle::SP_MediaStop) : ownIcon_);
}

// ---- progress bar

ProgressBarBinding::ProgressBarBinding(TProgressBar& bar, QProgressBar& widget)
    : ControlBinding(bar, widget), bar_(bar), widget_(widget) {
    // The range has to be set before the first Repaint, since QProgressBar ignores a value outside
    // its range.
    widget_.setRange(TProgressBar::kMin, TProgressBar::kMax);
    Repaint();
}

void ProgressBarBinding::Refresh() {
    widget_.setValue(bar_.Position());
    RefreshEnabledVisible();
}

// ---- image

ImageBinding::ImageBinding(TImage& image, PictureLabel& widget)
    : ControlBinding(image, widget), image_(image), widget_(widget) {
    Repaint();
}

void ImageBinding::Refresh() {
    // Through QImage: QPixmap's own loading may answer from its cache for a file of the same name.
    QImage picture;
    if (!image_.PicturePath().empty()) picture.load(PathToQt(image_.PicturePath()));
    // With an empty path or a file that does not load, the image stays null and the widget is
    // given an empty pixmap, so an old picture does not linger.
    widget_.SetPicture(QPixmap::fromImage(picture));
    RefreshEnabledVisible();
}

// ---- check box

CheckBoxBinding::CheckBoxBinding(TCheckBox& box, QCheckBox& widget)
    : ControlBinding(box, widget), box_(box), widget_(widget) {
    connect(&widget_, &QAbstractButton::clicked, this, [this] {
        box_.Click();
        // The widget toggled itself; the model has the last word (it may have refused).
        Repaint();
    });
    Repaint();
}

void CheckBoxBinding::Refresh() {
    ShowCaption(widget_, box_.Caption());
    widget_.setChecked(box_.Checked());
    RefreshEnabledVisible();
}

// ---- radio button

RadioButtonBinding::RadioButtonBinding(TRadioButton& button, QRadioButton& widget)
    : ControlBinding(button, widget), button_(button), widget_(widget) {
    widget_.setAutoExclusive(false);
    connect(&widget_, &QAbstractButton::clicked, this, [this] {
        button_.Click();
        // Without Qt's exclusivity a click on the checked button unchecks the widget; undo that.
        Repaint();
    });
    Repaint();
}

void RadioButtonBinding::Refresh() {
    ShowCaption(widget_, button_.Caption());
    widget_.setChecked(button_.Checked());
    RefreshEnabledVisible();
}

// ---- track bar

TrackBarBinding::TrackBarBinding(TTrackBar& bar, QSlider& widget, QLabel* value)
    : ControlBinding(bar, widget), bar_(bar), widget_(widget), value_(value) {
    widget_.setOrientation(Qt::Horizontal);
    // Comes before the first Repaint because the slider clamps its value: with Qt's default range
    // of 0 to 99, position 100 would show as 99.
    widget_.setRange(TTrackBar::kMin, TTrackBar::kMax);
    widget_.setTickInterval(10);
    widget_.setTickPosition(QSlider::TicksBelow);
    widget_.setPageStep(10);
    // valueChanged fires for changes made in code as well; only the blocking in Repaint keeps
    // those from the model.
    connect(&widget_, &QSlider::valueChanged, this, [this](int position) {
        bar_.SetPosition(position);
        ShowValue();
    });
    Repaint();
}

void TrackBarBinding::Refresh() {
    widget_.setValue(bar_.Position());
    ShowValue();
    RefreshEnabledVisible();
}

void TrackBarBinding::ShowValue() {
    // The value label is optional. With one, position 40 reads "40%", and the label is greyed
    // together with the bar.
    if (value_ == nullptr) return;
    value_->setText(ToQt(IntegerText(bar_.Position()) + "%"));
    value_->setEnabled(bar_.Enabled());
}

// ---- combo box

ComboBoxBinding::ComboBoxBinding(TComboBox& box, QComboBox& widget)
    : ControlBinding(box, widget), box_(box), widget_(widget) {
    widget_.setEditable(false);
    // activated is the user's pick; currentIndexChanged would also fire for picks made in code.
    connect(&widget_, &QComboBox::activated, this, [this](int index) {
        box_.UserSelect(index);
        // The model may have kept another entry than the one picked, so its index is shown again.
        Repaint();
    });
    Repaint();
}

void ComboBoxBinding::Refresh() {
    const std::vector<std::string>& items = box_.Items();
    // The entries are compared first and rebuilt only if the count or any text differs, so a mere
    // change of selection leaves the list alone.
    bool same = widget_.count() == static_cast<int>(items.size());
    for (int i = 0; same && i < widget_.count(); ++i) {
        same = widget_.itemText(i) == ToQt(items[static_cast<std::size_t>(i)]);
    }
    if (!same) {
        widget_.clear();
        int widest = 0;
        for (const std::string& item : items) {
            widget_.addItem(ToQt(item));
            // Measures each name in pixels in the box's own font; the widest sets the width of the
            // drop-down list.
            widest = std::max(widest, widget_.fontMetrics().horizontalAdvance(ToQt(item)));
        }
        // The list that drops down shows every name whole, however narrow the box.
        constexpr int kScrollBarAndFrame = 40;
        widget_.view()->setMinimumWidth(widest + kScrollBarAndFrame);
    }
    // Needed after a rebuild even when the model's index is the same, as filling an empty combo
    // box makes Qt select entry 0. An index of -1 shows no entry.
    widget_.setCurrentIndex(box_.ItemIndex());
    RefreshEnabledVisible();
}

// ---- list box

ListBoxBinding::ListBoxBinding(TListBox& box, QListWidget& widget)
    : ControlBinding(box, widget), box_(box), widget_(widget) {
    // Repaint blocks the widget's signals, so this is the user's pick alone.
    connect(&widget_, &QListWidget::currentRowChanged, this, [this](int row) {
        box_.UserSelect(row);
        Repaint();
    });
    Repaint();
}

void ListBoxBinding::Refresh() {
    const std::vector<std::string>& items = box_.Items();
    bool same = widget_.count() == static_cast<int>(items.size());
    for (int i = 0; same && i < widget_.count(); ++i) {
        same = widget_.item(i)->text() == ToQt(items[static_cast<std::size_t>(i)]);
    }
    if (!same) {
        widget_.clear();
        for (const std::string& item : items) widget_.addItem(ToQt(item));
    }
    // Clearing the list loses the current row, so it is set again from the model; -1 leaves none
    // current.
    widget_.setCurrentRow(box_.ItemIndex());
    RefreshEnabledVisible();
}

// ---- panel

PanelBinding::PanelBinding(TPanel& panel, ColorPanel& widget)
    : ControlBinding(panel, widget), panel_(panel), widget_(widget) {
    connect(&widget_, &ColorPanel::clicked, this, [this] { panel_.Click(); });
    Repaint();
}

void PanelBinding::Refresh() {
    widget_.SetColor(panel_.Color());
    RefreshEnabledVisible();
}

// ---- rich edit

RichEditBinding::RichEditBinding(TRichEdit& log, QPlainTextEdit& widget)
    : ControlBinding(log, widget), log_(log), widget_(widget) {
    widget_.setReadOnly(true);
    widget_.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    widget_.setLineWrapMode(QPlainTextEdit::NoWrap);
    widget_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    widget_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    widget_.setUndoRedoEnabled(false);
    log_.Appended = [this](const LoggedLine& line) { Append(line); };
    // The colours follow the palette: a theme switched while the window is open paints them anew.
    widget_.installEventFilter(this);
    // Kept at its last line while it is there, also as the window shrinks; a user scrolled up
    // stays where they went.
    QScrollBar* bar = widget_.verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) { atEnd_ = value == bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (atEnd_) bar->setValue(maximum);
    });
    Repaint();
}

bool RichEditBinding::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &widget_ && event->type() == QEvent::PaletteChange) Repaint();
    return ControlBinding::eventFilter(watched, event);
}

// Clears only the hook this class added; the base destructor then clears Changed.
RichEditBinding::~RichEditBinding() { log_.Appended = nullptr; }

void RichEditBinding::Refresh() {
    widget_.clear();
    for (const LoggedLine& line : log_.Lines()) Append(line);
    RefreshEnabledVisible();
}

void RichEditBinding::Append(const LoggedLine& line) {
    QTextCharFormat format;
    format.setForeground(LogForeground(line.color, widget_.palette()));
    QTextCursor cursor(widget_.document());
    cursor.movePosition(QTextCursor::End);
    // The document starts with one empty block: the first line goes into it.
    if (!widget_.document()->isEmpty()) cursor.insertBlock();
    cursor.insertText(ToQt(line.text), format);
    widget_.verticalScrollBar()->setValue(widget_.verticalScrollBar()->maximum());
}

// ---- page control

PageControlBinding::PageControlBinding(TPageControl& pages, QTabWidget& widget)
    : ControlBinding(pages, widget), pages_(pages), widget_(widget) {
    // A sheet has its own Changed hook, apart from that of the page control; any of them repaints
    // the whole tab widget. The destructor must clear them all.
    for (TTabSheet* page : pages_.Pages()) page->Changed = [this] { Repaint(); };
    connect(&widget_, &QTabWidget::currentChanged, this, &PageControlBinding::UserChangedTab);
    Repaint();
}

PageControlBinding::~PageControlBinding() {
    for (TTabSheet* page : pages_.Pages()) page->Changed = nullptr;
}

void PageControlBinding::Refresh() {
    const std::vector<TTabSheet*>& pages = pages_.Pages();
    for (int i = 0; i < widget_.count() && i < static_cast<int>(pages.size()); ++i) {
        const TTabSheet& page = *pages[static_cast<std::size_t>(i)];
        const QString key = widget_.tabBar()->tabData(i).toString();
        const QString caption = WithMnemonic(ToQt(page.Caption()), key.isEmpty() ? QChar() : key.front());
        if (widget_.tabText(i) != caption) widget_.setTabText(i, caption);
        if (widget_.isTabVisible(i) != page.TabVisible()) widget_.setTabVisible(i, page.TabVisible());
        widget_.setTabEnabled(i, page.Enabled());
    }
    for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
        if (pages[static_cast<std::size_t>(i)] == pages_.ActivePage()) widget_.setCurrentIndex(i);
    }
    RefreshEnabledVisible();
}

void PageControlBinding::UserChangedTab(int index) {
    // Signals are blocked while the model is shown, so this is the user's click or key.
    const std::vector<TTabSheet*>& pages = pages_.Pages();
    if (index >= 0 && index < static_cast<int>(pages.size()))
        pages_.UserSelectPage(*pages[static_cast<std::size_t>(index)]);
    // Returns the widget to the model's active page in case the model did not follow the user's
    // choice.
    Repaint();
}

}  // namespace kestrin
