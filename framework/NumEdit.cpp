#include "NumEdit.h"

#include <ui/Application.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <cmath>

namespace {

QChar decimalSeparator()
{
    return ui::Application::instance().decimalSeparator();
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

TNumEdit::TNumEdit(const QString& name, QWidget* parent)
    : QLineEdit(parent)
    , Control(this, name, QStringLiteral("TNumEdit"))
{
    QLineEdit::setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setText(plainText(0, decimals_));
}

QString TNumEdit::plainText(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    text.replace(QLatin1Char('.'), decimalSeparator());
    return text;
}

QString TNumEdit::separatedText(double value, int decimals)
{
    QString plain = QString::number(std::fabs(value), 'f', decimals);
    const auto dot = plain.indexOf(QLatin1Char('.'));
    QString integer = dot < 0 ? plain : plain.left(dot);
    const QString fraction = dot < 0 ? QString() : plain.mid(dot + 1);
    const QChar thousands = ui::Application::instance().thousandSeparator();
    for (auto i = integer.size() - 3; i > 0; i -= 3)
        integer.insert(i, thousands);
    QString out = integer;
    if (!fraction.isEmpty())
        out += decimalSeparator() + fraction;
    if (value < 0 && QString::number(value, 'f', decimals).startsWith(QLatin1Char('-')))
        out.prepend(QLatin1Char('-'));
    return out;
}

double TNumEdit::parse(const QString& text)
{
    const QChar dec = decimalSeparator();
    QString digits = QStringLiteral("0");
    bool separatorSeen = false;
    for (const QChar c : text) {
        if (isAsciiDigit(c)) {
            digits += c;
        } else if (c == dec && !separatorSeen) {
            digits += QLatin1Char('.');
            separatorSeen = true;
        }
    }
    double v = digits.toDouble();
    if (digits != QLatin1String("0") && text.startsWith(QLatin1Char('-')))
        v = -v;
    return v;
}

double TNumEdit::value() const
{
    return parse(text());
}

void TNumEdit::setValue(double value)
{
    setText(plainText(value, decimals_));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setDecimals(int decimals)
{
    const double v = value();
    decimals_ = std::clamp(decimals, 0, 255);
    setText(plainText(v, decimals_));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setAlignment(Qt::Alignment alignment)
{
    if (alignment == QLineEdit::alignment())
        return;
    QLineEdit::setAlignment(alignment);
    if (hasFocus())
        selectAll();
}

void TNumEdit::setShowSeparator(bool on)
{
    if (on == showSeparator_)
        return;
    showSeparator_ = on;
    update();
}

QString TNumEdit::paintedText() const
{
    const double v = value();
    return showSeparator_ ? separatedText(v, decimals_) : plainText(v, decimals_);
}

void TNumEdit::refuse()
{
    QApplication::beep();
}

bool TNumEdit::wholeTextSelected() const
{
    return !text().isEmpty() && selectedText().size() == text().size();
}

bool TNumEdit::fits(const QString& candidate) const
{
    // The edit never scrolls sideways: a text wider than the room inside the margins is
    // refused. 4 pixels are the edit's own horizontal margin around the text.
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    QRect room = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    room = room.marginsRemoved(textMargins());
    return fontMetrics().horizontalAdvance(candidate) <= room.width() - 4;
}

void TNumEdit::replaceText(const QString& newText, int caret)
{
    setText(newText);
    setCursorPosition(caret);
}

void TNumEdit::keyPressEvent(QKeyEvent* e)
{
    const QString typed = e->text();
    const int key = e->key();
    // Keys that type no character (arrows, Delete, Home) and the window's keys pass on. X11
    // gives Delete the text "\x7f": it is still no character typed.
    if (typed.isEmpty() || key == Qt::Key_Delete || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape
        || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (key == Qt::Key_Backspace || e->matches(QKeySequence::Copy) || e->matches(QKeySequence::Cut)
        || e->matches(QKeySequence::Paste)) {
        QLineEdit::keyPressEvent(e);
        return;
    }

    const QChar dec = decimalSeparator();
    QChar c = typed.at(0);
    if (c == QLatin1Char('.') || c == QLatin1Char(','))
        c = dec;
    if (!isAsciiDigit(c) && c != QLatin1Char('-') && c != dec)
        return refuse();

    const QString current = text();
    const int caret = cursorPosition();
    const bool selected = hasSelectedText();
    const bool whole = wholeTextSelected();

    // Nothing can be typed in front of the sign.
    if (value() < 0 && caret == 0 && !selected && c != QLatin1Char('-'))
        return refuse();
    if (c == dec && decimals_ == 0)
        return refuse();

    if (c == QLatin1Char('-') && !whole) {
        // The sign toggles; the caret stays on its digit. Zero has no sign.
        const double v = value();
        if (v > 0) {
            replaceText(QLatin1Char('-') + current, caret + 1);
        } else if (v < 0) {
            const auto at = current.indexOf(QLatin1Char('-'));
            QString t = current;
            t.remove(at, 1);
            replaceText(t, caret > at ? caret - 1 : caret);
        }
        return;
    }

    QString candidate = current;
    int at = caret;
    if (selected) {
        at = selectionStart();
        candidate.remove(at, selectedText().size());
    }

    if (c == dec && !whole) {
        const auto existing = current.indexOf(dec);
        if (existing >= 0) {
            deselect();
            setCursorPosition(static_cast<int>(existing) + 1);
            return;
        }
        // Only `decimals` characters may follow the new separator.
        if (candidate.size() - at > decimals_)
            candidate = candidate.left(at) + candidate.mid(at, decimals_);
        candidate.insert(at, dec);
        if (!fits(candidate))
            return refuse();
        replaceText(candidate, at + 1);
        return;
    }

    if (isAsciiDigit(c) && !selected) {
        const auto separator = current.indexOf(dec);
        if (separator >= 0 && caret > separator && current.size() - separator - 1 >= decimals_) {
            // The decimals are complete: a digit inside them takes the place of the last one.
            if (caret >= current.size())
                return refuse();
            QString t = current;
            t.chop(1);
            t.insert(caret, c);
            replaceText(t, caret + 1);
            return;
        }
    }

    candidate.insert(at, c);
    if (!fits(candidate))
        return refuse();
    if (c != typed.at(0)) {
        // A full stop typed as the decimal separator.
        replaceText(candidate, at + 1);
        return;
    }
    QLineEdit::keyPressEvent(e);
}

namespace {

// The focus leaves or comes back with the whole window (another window, a menu on top): the
// control is neither left nor entered.
bool windowOnly(const QFocusEvent* event)
{
    return event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
}

} // namespace

void TNumEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Back in a reactivated window the user goes on with the text as it was typed.
    if (entered_ && windowOnly(event))
        return;
    entered_ = true;
    rewriteFromValue();
    focusedByMouse_ = event->reason() == Qt::MouseFocusReason;
}

void TNumEdit::rewriteFromValue()
{
    setText(plainText(value(), decimals_));
    selectAll();
}

void TNumEdit::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    // The click that brought the focus selects everything; later clicks place the caret.
    if (focusedByMouse_) {
        focusedByMouse_ = false;
        selectAll();
    }
}

void TNumEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!windowOnly(event))
        entered_ = false;
    update();
}

void TNumEdit::leave()
{
    const double v = value();
    const bool ranged = minValue_ != 0 || maxValue_ != 0;
    if (ranged && (v < minValue_ || v > maxValue_)) {
        // The focus stays, also when the range handler fails.
        struct KeepFocus {
            TNumEdit* edit;
            ~KeepFocus()
            {
                edit->selectAll();
                edit->setFocus(Qt::OtherFocusReason);
            }
        } keep{this};
        if (onOutOfRange)
            onOutOfRange(this);
        else
            QApplication::beep();
        return;
    }
    update();
    Control::leave();
}

void TNumEdit::paintEvent(QPaintEvent* event)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &painter, this);
    QRect room = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    room = room.marginsRemoved(textMargins()).adjusted(2, 0, -2, 0);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    const Qt::Alignment horizontal = QLineEdit::alignment() & Qt::AlignHorizontal_Mask;
    painter.drawText(room, static_cast<int>(horizontal | Qt::AlignVCenter), paintedText());
}
