#pragma once

#include <ui/Controls.h>

#include <QLineEdit>

// A single-line edit for numbers with a fixed number of decimal places. Only keys that keep
// the text a well-formed number get through; without the focus it paints the value with
// thousands separators, while edited it shows the plain form; leaving it can check a range.
// The separators are the process's number settings (ui::Application).
class TNumEdit : public QLineEdit, public ui::Control {
    Q_OBJECT
public:
    TNumEdit(const QString& name, QWidget* parent);

    // Reading parses the text; writing replaces it with the plain fixed form.
    double value() const;
    void setValue(double value);

    int decimals() const { return decimals_; }
    void setDecimals(int decimals);

    Qt::Alignment alignment() const { return QLineEdit::alignment(); }
    void setAlignment(Qt::Alignment alignment);

    bool showSeparator() const { return showSeparator_; }
    void setShowSeparator(bool on);

    // MinValue = MaxValue = 0: no range.
    double minValue() const { return minValue_; }
    void setMinValue(double v) { minValue_ = v; }
    double maxValue() const { return maxValue_; }
    void setMaxValue(double v) { maxValue_ = v; }

    // Called when the focus leaves with a value outside the range (a beep when unassigned);
    // the focus then stays and the exit event does not fire.
    ui::Notify onOutOfRange;

    // The text painted while the control does not have the focus.
    QString paintedText() const;

    // The form's leave step: the range check, then the exit event.
    void leave() override;

    // The value's plain fixed form with `decimals` places and the process's decimal separator.
    static QString plainText(double value, int decimals);
    // The same with thousands separators.
    static QString separatedText(double value, int decimals);
    // The parsing rule: every digit and the first decimal separator count, anything else is
    // dropped; a leading "-" makes the number negative.
    static double parse(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refuse();
    bool fits(const QString& text) const;
    bool wholeTextSelected() const;
    void rewriteFromValue();
    void replaceText(const QString& text, int caret);

    int decimals_ = 2;
    bool showSeparator_ = true;
    double minValue_ = 0;
    double maxValue_ = 0;
    bool focusedByMouse_ = false;
    bool entered_ = false; // has the focus, or lost it only with its window
};
