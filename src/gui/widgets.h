#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

#include <cstdint>

namespace kestrin {

// A label that reports a left click, for the links of the Help / About page.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A flat panel showing one colour, clicked to change it; a ring shows when it has the focus.
class ColorPanel : public QFrame {
    Q_OBJECT
public:
    explicit ColorPanel(QWidget* parent = nullptr);
    // 24-bit RGB, red in the lowest byte.
    void SetColor(std::uint32_t color);
    QColor ShownColor() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// A label for a text that names a path: shown whole when it fits, else with its middle left out
// ("/home/me/.../figure.obj"), so both the start and the file name stay in view; the whole text
// is then its tool tip. It never widens the window.
class ElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidingLabel(QWidget* parent = nullptr);
    void SetFullText(const QString& text);
    const QString& FullText() const { return full_; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowElided();
    QString full_;
};

// A box for a number, as wide as the widest text the window writes into it, in its own font.
class NumberEdit : public QLineEdit {
    Q_OBJECT
public:
    NumberEdit(QString widest, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    QString widest_;
};

// A box for a path: while it has the focus it edits the whole text; otherwise a text too long for
// it shows with its middle left out, and whole in its tool tip.
class PathEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit PathEdit(QWidget* parent = nullptr);
    // What the box shows while it has no focus.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect TextRoom() const;
    void UpdateToolTip();
};

// A picture shown at its own size, or made smaller, its aspect kept, when the space it has is
// smaller; never made larger.
class PictureLabel : public QLabel {
    Q_OBJECT
public:
    explicit PictureLabel(QWidget* parent = nullptr);
    // The picture at its own size; a null one clears the label.
    void SetPicture(const QPixmap& picture);
    const QPixmap& Picture() const { return picture_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowScaled();
    QPixmap picture_;
};

QColor ToQColor(std::uint32_t color);
std::uint32_t FromQColor(const QColor& color);

}  // namespace kestrin
