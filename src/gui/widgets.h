#pragma once

#include <QFrame>
#include <QLabel>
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

// A flat panel showing one colour, clicked to change it.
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
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// A picture shown whole: scaled down, never up, to the space it has, as that space changes.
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
