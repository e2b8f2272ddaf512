/*
 * Widgets that fit what they show to the room they get, and the conversion between Qt colours and
 * packed 24-bit ones. The picture label, the eliding label and the path box each keep the whole
 * value and derive the shown form again from it on every resize, so nothing is lost when the
 * window shrinks and grows back. The number box sizes itself from a sample text. The link label
 * and the colour panel turn a left release inside them into clicked(), and the panel keeps its
 * colour in its palette.
 */
#include "gui/widgets.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionFrame>

#include <utility>

namespace kestrin {
namespace {

// In pixels: the width of the outer ring and also the distance at which the inner one starts. The
// outer rectangle's insets in paintEvent are literals chosen for 2, so change them along with
// this.
constexpr int kFocusRingWidth = 2;

}  // namespace

PictureLabel::PictureLabel(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    // The picture must not widen the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void PictureLabel::SetPicture(const QPixmap& picture) {
    picture_ = picture;
    ShowScaled();
}

// Each resize scales afresh from picture_, not from the pixmap on show, so repeated resizing does
// not add up blur.
void PictureLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    ShowScaled();
}

void PictureLabel::ShowScaled() {
    if (picture_.isNull()) {
        clear();
        return;
    }
    // Never larger than rendered: a picture scaled up only blurs; smaller only when it must be.
    const QSize room = contentsRect().size();
    // Before a layout has given the label any space the room is empty. That counts as fitting, as
    // scaling to an empty size would leave no picture.
    const bool fits = room.isEmpty() || (picture_.width() <= room.width() && picture_.height() <= room.height());
    // Used only when the picture does not fit: 400x300 in a room of 200x200 becomes 200x150. This
    // size already has the right aspect, so the scaling below can ignore it.
    const QSize shown = picture_.size().scaled(room, Qt::KeepAspectRatio);
    setPixmap(fits ? picture_ : picture_.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidingLabel::SetFullText(const QString& text) {
    // An unchanged text needs no work, but an empty one always goes through, so it clears whatever
    // the label shows.
    if (text == full_ && !text.isEmpty()) return;
    full_ = text;
    ShowElided();
}

// QLabel would ask for the width of the text it shows now, which would stop a layout from making
// the label narrower and eliding further.
QSize ElidingLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ElidingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    ShowElided();
}

// text() holds the shortened form and full_ the whole one, so code that wants the path must read
// FullText(). The label's text is set only when it differs, because setText makes the layout work
// again.
void ElidingLabel::ShowElided() {
    const QString shown = fontMetrics().elidedText(full_, Qt::ElideMiddle, contentsRect().width());
    if (text() != shown) setText(shown);
    setToolTip(shown == full_ ? QString() : full_);
}

PathEdit::PathEdit(QWidget* parent) : QLineEdit(parent) {
    // textChanged comes for text set by code as well as for typing; resizeEvent covers the other
    // case, where the text stays and the room changes.
    connect(this, &QLineEdit::textChanged, this, &PathEdit::UpdateToolTip);
}

void PathEdit::UpdateToolTip() { setToolTip(ShownText() == text() ? QString() : text()); }

void PathEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    UpdateToolTip();
}

// With a fixed policy in both directions sizeHint() is the size a layout gives the box, not just a
// wish.
NumberEdit::NumberEdit(QString widest, QWidget* parent) : QLineEdit(parent), widest_(std::move(widest)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize NumberEdit::sizeHint() const {
    // The style may still change the font until the widget is polished, and the width below is
    // measured in that font.
    ensurePolished();
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // QLineEdit's own margin inside its contents on each side, and the cursor after the text.
    constexpr int kHorizontalMargin = 2;
    constexpr int kCursor = 1;
    const QMargins margins = textMargins();
    // A text 40 pixels wide with no text margins asks for 40 + 4 + 1 = 45; the style then adds its
    // frame around that.
    const QSize text(
        fontMetrics().horizontalAdvance(widest_) + 2 * kHorizontalMargin + kCursor + margins.left() + margins.right(),
        QLineEdit::sizeHint().height());
    const QSize box = style()->sizeFromContents(QStyle::CT_LineEdit, &panel, text, this);
    return {box.width(), QLineEdit::sizeHint().height()};
}

// ShownText measures against this rectangle and paintEvent draws into it. They must share it, or
// the shortened text would be cut off or leave a gap.
QRect PathEdit::TextRoom() const {
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // QLineEdit's own margin inside its contents.
    constexpr int kHorizontalMargin = 2;
    return style()
        ->subElementRect(QStyle::SE_LineEditContents, &panel, this)
        .adjusted(kHorizontalMargin, 0, -kHorizontalMargin, 0);
}

// A text that fits comes back unchanged, so the callers compare the result with text() to learn
// whether anything was left out.
QString PathEdit::ShownText() const { return fontMetrics().elidedText(text(), Qt::ElideMiddle, TextRoom().width()); }

void PathEdit::paintEvent(QPaintEvent* event) {
    const QString shown = ShownText();
    // Editing needs the cursor, the selection and scrolling of QLineEdit, so the short form is
    // painted only without focus. text() itself is never shortened.
    if (hasFocus() || shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // QLineEdit's own painting is skipped on this path, so the background and frame have to be
    // drawn here before the text.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(TextRoom(), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    QFont linkFont = font();
    linkFont.setUnderline(true);
    setFont(linkFont);
    // The theme's link colour, which reads on its own background, light or dark.
    setForegroundRole(QPalette::Link);
}

// Only a release inside the label counts, so a press can still be taken back by dragging off
// before letting go.
void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(event);
}

ColorPanel::ColorPanel(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    // Makes Qt fill the panel with its palette's Window colour, the role that SetColor changes.
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void ColorPanel::SetColor(std::uint32_t color) {
    // Works on a copy of the whole palette, so the highlight roles that draw the focus ring keep
    // their colours.
    QPalette panelPalette = palette();
    panelPalette.setColor(QPalette::Window, ToQColor(color));
    setPalette(panelPalette);
}

QColor ColorPanel::ShownColor() const { return palette().color(QPalette::Window); }

void ColorPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (!hasFocus()) return;
    // The colour fills the panel, so the style's thin dotted ring would vanish on many colours:
    // the highlight inside the frame and a ring in the text colour inside that read on any.
    QPainter painter(this);
    const QRect inside = contentsRect();
    painter.setPen(QPen(palette().color(QPalette::Highlight), kFocusRingWidth));
    painter.drawRect(inside.adjusted(1, 1, -2, -2));
    painter.setPen(QPen(palette().color(QPalette::HighlightedText), 1));
    // drawRect's line falls one pixel beyond the rectangle's right and bottom, hence the extra 1
    // on those sides.
    painter.drawRect(inside.adjusted(kFocusRingWidth, kFocusRingWidth, -kFocusRingWidth - 1, -kFocusRingWidth - 1));
}

void ColorPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    QFrame::mouseReleaseEvent(event);
}

void ColorPanel::keyPressEvent(QKeyEvent* event) {
    // Reachable without a mouse, like a button.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit clicked();
        // Returning without the base call leaves the key accepted, so Return does not also reach
        // the parent.
        return;
    }
    QFrame::keyPressEvent(event);
}

// Red is the lowest byte, so 0x0080FF gives red 255, green 128, blue 0. Bits above the 24th are
// ignored.
QColor ToQColor(std::uint32_t color) {
    return QColor(static_cast<int>(color & 0xFFu), static_cast<int>((color >> 8) & 0xFFu),
                  static_cast<int>((color >> 16) & 0xFFu));
}

// The inverse of ToQColor for 24-bit values; the colour's alpha is dropped and the top byte is
// zero.
std::uint32_t FromQColor(const QColor& color) {
    return static_cast<std::uint32_t>(color.red()) | (static_cast<std::uint32_t>(color.green()) << 8) |
           (static_cast<std::uint32_t>(color.blue()) << 16);
}

}  // namespace kestrin
