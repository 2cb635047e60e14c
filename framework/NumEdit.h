#pragma once

#include <ui/Controls.h>

#include <QClipboard>
#include <QLineEdit>

#include <limits>

// A single-line edit for numbers with a fixed number of decimal places. Only keys that keep
// the text a well-formed number get through; without the focus it paints the value with
// thousands separators, while edited it shows the plain form; leaving it can check a range.
// The separators are the process's number settings (ui::Application). The value is an
// extended floating-point number: it holds heldDigits significant digits (18 with the x86
// extended type), and no more can be typed or pasted.
class TNumEdit : public QLineEdit, public ui::Control {
    Q_OBJECT
public:
    TNumEdit(const QString& name, QWidget* parent);

    // The significant digits an extended value holds exactly.
    static constexpr int heldDigits = std::numeric_limits<long double>::digits10;

    // Reading parses the text; writing replaces it with the plain fixed form (a value that is
    // not a number or infinite is refused with std::invalid_argument).
    long double value() const;
    void setValue(long double value);

    int decimals() const { return decimals_; }
    void setDecimals(int decimals);

    Qt::Alignment alignment() const { return QLineEdit::alignment(); }
    void setAlignment(Qt::Alignment alignment);

    bool showSeparator() const { return showSeparator_; }
    void setShowSeparator(bool on);

    // MinValue = MaxValue = 0: no range.
    long double minValue() const { return minValue_; }
    void setMinValue(long double v) { minValue_ = v; }
    long double maxValue() const { return maxValue_; }
    void setMaxValue(long double v) { maxValue_ = v; }

    // Called when the focus leaves with a value outside the range (a beep when unassigned);
    // the focus then stays and the exit event does not fire.
    ui::Notify onOutOfRange;

    // The text painted while the control does not have the focus.
    QString paintedText() const;

    // The form's leave step: the range check, then the exit event.
    void leave() override;

    // The value's plain fixed form with `decimals` places and the process's decimal separator.
    // Digits beyond the 18 that the value holds are written as zeros; a value that rounds to
    // zero has no sign.
    static QString plainText(long double value, int decimals);
    // The same with thousands separators.
    static QString separatedText(long double value, int decimals);
    // The parsing rule: every digit and the first decimal separator count, anything else is
    // dropped; a leading "-" makes the number negative.
    static long double parse(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refuse();
    // Pastes only what typing could have written: the text with the clipboard's text in place
    // of the selection must be a well-formed number that fits and is held; else a beep.
    void pasteTyped(QClipboard::Mode mode);
    bool wellFormed(const QString& text) const;
    // The candidate text fits in the width and its value is held exactly.
    bool accepts(const QString& text) const;
    bool fits(const QString& text) const;
    bool wholeTextSelected() const;
    void rewriteFromValue();
    void replaceText(const QString& text, int caret);

    int decimals_ = 2;
    bool showSeparator_ = true;
    long double minValue_ = 0;
    long double maxValue_ = 0;
    bool focusedByMouse_ = false;
    bool entered_ = false; // has the focus, or lost it only with its window
};
