#pragma once

#include "Control.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>

class QHBoxLayout;

namespace ui {

// The plain controls of the windows. Each is created with its parent and its component name.

class Panel : public QFrame, public Control {
    Q_OBJECT
public:
    Panel(const QString& name, QWidget* parent);
    void setColor(const QColor& color);
};

class Bevel : public QFrame, public Control {
    Q_OBJECT
public:
    enum class Shape { TopLine, BottomLine, Box };
    Bevel(const QString& name, QWidget* parent, Shape shape = Shape::BottomLine);
};

class GroupBox : public QGroupBox, public Control {
    Q_OBJECT
public:
    GroupBox(const QString& name, QWidget* parent, const QString& caption = QString());
};

class Label : public QLabel, public Control {
    Q_OBJECT
public:
    Label(const QString& name, QWidget* parent, const QString& caption = QString());
};

// Splits its panes with a bar the user can drag.
class Splitter : public QSplitter, public Control {
    Q_OBJECT
public:
    Splitter(const QString& name, QWidget* parent, Qt::Orientation orientation = Qt::Vertical);
};

class Edit : public QLineEdit, public Control {
    Q_OBJECT
public:
    Edit(const QString& name, QWidget* parent);
    Notify onChange;
};

class Memo : public QPlainTextEdit, public Control {
    Q_OBJECT
public:
    Memo(const QString& name, QWidget* parent);
    bool isMultiLine() const override { return true; }
    Notify onChange;
};

class CheckBox : public QCheckBox, public Control {
    Q_OBJECT
public:
    CheckBox(const QString& name, QWidget* parent, const QString& caption = QString());
};

class RadioButton : public QRadioButton, public Control {
    Q_OBJECT
public:
    RadioButton(const QString& name, QWidget* parent, const QString& caption = QString());
};

// A drop-down list without typing: it accepts only its items ("TComboBox").
//
// The change event runs for every change of the choice made through the control, never for a
// control that merely shows a value again:
// - the user's choice (mouse, keys, wheel) runs it through the handler boundary;
// - code that calls setItemIndex() or setText() runs it at once as a plain call, so whatever
//   it throws (the silent abort included) reaches that code.
// Qt's own setters (setCurrentIndex) change the display only and run no event.
class ComboBox : public QComboBox, public Control {
    Q_OBJECT
public:
    ComboBox(const QString& name, QWidget* parent);

    int itemIndex() const { return currentIndex(); }
    // -1 chooses nothing. Choosing the item already chosen changes nothing and runs no event.
    void setItemIndex(int index);
    // Chooses the item with this text; an empty text chooses nothing. A text that is no item
    // fails with std::invalid_argument: the list accepts only its items.
    void setText(const QString& text);
    // The item with this text, trailing blanks and case ignored (a fixed-width field pads its
    // text); -1 when there is none.
    int indexOfText(const QString& text) const;

    void showPopup() override;

    Notify onChange;

protected:
    ComboBox(const QString& name, QWidget* parent, const QString& className);

    // Whether the user may change the choice now; a refused choice is undone with a beep.
    virtual bool canChange() { return true; }
    // After the choice changed, before the change event; a failure undoes the choice and
    // propagates.
    virtual void changed() {}
    // Shows an item without any event (a data-aware list following its field).
    void showItem(int index);

    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void userChose(int index);
    void change(int index);

    int beforeUser_ = -1; // the choice when the user's action began
};

// A flat toolbar button ("TSpeedButton"): caption in bold navy type under its picture; it
// never takes the focus. A click performed by code runs its handler even while the button is
// disabled; the user can click it only while it is enabled.
class SpeedButton : public QToolButton, public Control {
    Q_OBJECT
public:
    SpeedButton(const QString& name, QWidget* parent, const QString& caption = QString(),
                const QString& hint = QString());

    QString caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }
    void setHint(const QString& hint) { setToolTip(hint); setStatusTip(hint); }

    // The click as code performs it: runs the click handler whatever the enabled state;
    // exceptions propagate to the caller.
    void click();
};

// The row of toolbar buttons of a window's white strip.
class ToolBar : public QWidget, public Control {
    Q_OBJECT
public:
    ToolBar(const QString& name, QWidget* parent, QSize buttonSize = QSize(65, 26));

    SpeedButton* addButton(const QString& name, const QString& caption, const QString& hint = QString());
    // An empty gap of the given width (a separator or a divider of the bar).
    QWidget* addSeparator(const QString& name, int width);
    QSize buttonSize() const { return buttonSize_; }

private:
    QHBoxLayout* layout_;
    QSize buttonSize_;
};

} // namespace ui
