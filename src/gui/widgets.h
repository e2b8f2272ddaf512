#pragma once

#include <QFrame>
#include <QLabel>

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

QColor ToQColor(std::uint32_t color);
std::uint32_t FromQColor(const QColor& color);

}  // namespace kestrin
