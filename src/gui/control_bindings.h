#pragma once

#include <QIcon>
#include <QObject>

#include <vector>

#include "form/controls.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;
class QSlider;
class QTabWidget;
class QWidget;

namespace kestrin {

class ColorPanel;
class LinkLabel;
class PictureLabel;

// One adapter per control kind between a model control and its widget. The model's Changed hook
// repaints the widget with its signals blocked, so showing model state never reaches a handler;
// only the widget's user-driven signals call the model's user-action entry points (Click,
// UserSelect, UserSelectPage), which run the handlers exactly as often as the model says.
// An adapter is a child of its widget; the model must outlive the widget.
class ControlBinding : public QObject {
public:
    ~ControlBinding() override;
    ControlBinding(const ControlBinding&) = delete;
    ControlBinding& operator=(const ControlBinding&) = delete;

    // Model state into the widget, signals blocked.
    void Repaint();

protected:
    ControlBinding(TControl& control, QWidget& widget);
    virtual void Refresh() = 0;
    void RefreshEnabledVisible();

    TControl& control_;
    QWidget& widget_;
};

class LabelBinding : public ControlBinding {
public:
    LabelBinding(TLabel& label, QLabel& widget);
    // A link: a click on the widget is the user's click on the label.
    LabelBinding(TLabel& label, LinkLabel& widget);

private:
    void Refresh() override;
    TLabel& label_;
    QLabel& widget_;
};

// A box the model marks shows a frame; the model can ask for the focus.
class EditBinding : public ControlBinding {
public:
    EditBinding(TEdit& edit, QLineEdit& widget);
    ~EditBinding() override;

private:
    void Refresh() override;
    TEdit& edit_;
    QLineEdit& widget_;
};

class ButtonBinding : public ControlBinding {
public:
    ButtonBinding(TButton& button, QAbstractButton& widget);

private:
    void Refresh() override;
    void RefreshGlyph();
    TButton& button_;
    QAbstractButton& widget_;
    QIcon ownIcon_;  // the widget's picture when it was bound, for a glyph that returns to it
};

class CheckBoxBinding : public ControlBinding {
public:
    CheckBoxBinding(TCheckBox& box, QCheckBox& widget);

private:
    void Refresh() override;
    TCheckBox& box_;
    QCheckBox& widget_;
};

// The model keeps its groups exclusive; the widgets' own exclusivity is off so they can show
// whatever the model holds (also no button checked).
class RadioButtonBinding : public ControlBinding {
public:
    RadioButtonBinding(TRadioButton& button, QRadioButton& widget);

private:
    void Refresh() override;
    TRadioButton& button_;
    QRadioButton& widget_;
};

// With a value label, that label shows the position as a percentage.
class TrackBarBinding : public ControlBinding {
public:
    TrackBarBinding(TTrackBar& bar, QSlider& widget, QLabel* value = nullptr);

private:
    void Refresh() override;
    void ShowValue();
    TTrackBar& bar_;
    QSlider& widget_;
    QLabel* value_;
};

class ComboBoxBinding : public ControlBinding {
public:
    ComboBoxBinding(TComboBox& box, QComboBox& widget);

private:
    void Refresh() override;
    TComboBox& box_;
    QComboBox& widget_;
};

class ListBoxBinding : public ControlBinding {
public:
    ListBoxBinding(TListBox& box, QListWidget& widget);

private:
    void Refresh() override;
    TListBox& box_;
    QListWidget& widget_;
};

class PanelBinding : public ControlBinding {
public:
    PanelBinding(TPanel& panel, ColorPanel& widget);

private:
    void Refresh() override;
    TPanel& panel_;
    ColorPanel& widget_;
};

class ProgressBarBinding : public ControlBinding {
public:
    ProgressBarBinding(TProgressBar& bar, QProgressBar& widget);

private:
    void Refresh() override;
    TProgressBar& bar_;
    QProgressBar& widget_;
};

// Loads the file the model names each time it says so: a render replaces it under the same name.
class ImageBinding : public ControlBinding {
public:
    ImageBinding(TImage& image, PictureLabel& widget);

private:
    void Refresh() override;
    TImage& image_;
    PictureLabel& widget_;
};

// Appends line by line as the model does; a Clear rebuilds. Each line's colour is the model's,
// made readable on the log's background (gui/theme_colors.h).
class RichEditBinding : public ControlBinding {
public:
    RichEditBinding(TRichEdit& log, QPlainTextEdit& widget);
    ~RichEditBinding() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh() override;
    void Append(const LoggedLine& line);
    TRichEdit& log_;
    QPlainTextEdit& widget_;
    bool atEnd_ = true;
};

// The page control and its tab sheets: tab captions, which tabs are shown, the active page.
// Pages are added to the widget in the model's order before binding.
class PageControlBinding : public ControlBinding {
public:
    PageControlBinding(TPageControl& pages, QTabWidget& widget);
    ~PageControlBinding() override;

private:
    void Refresh() override;
    void UserChangedTab(int index);
    TPageControl& pages_;
    QTabWidget& widget_;
};

}  // namespace kestrin
