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

// A drop-down list without typing.
class ComboBox : public QComboBox, public Control {
    Q_OBJECT
public:
    ComboBox(const QString& name, QWidget* parent);
    Notify onChange;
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
