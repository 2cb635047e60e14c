#include "NumEdit.h"

#include <ui/Application.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

QChar decimalSeparator()
{
    return ui::Application::instance().decimalSeparator();
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Adds one unit in the last place of a string of decimal digits; a carry out of the first
// digit makes the string one digit longer.
void incrementDigits(std::string& digits)
{
    for (auto i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

struct FixedDigits {
    std::string integer;
    std::string fraction;
};

// The magnitude in fixed notation with `decimals` places. The number is first read as the
// significant digits the value holds (further digits of its binary form are noise and become
// zeros), then rounded to `decimals` places with the half away from zero.
FixedDigits fixedDigits(long double magnitude, int decimals)
{
    std::array<char, 64> buf{};
    const auto printed = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude,
        std::chars_format::scientific, TNumEdit::heldDigits - 1);
    const std::string sci(buf.data(), printed.ptr);
    const auto e = sci.find('e');
    std::string digits = sci.substr(0, 1) + sci.substr(2, e - 2);
    const auto expStart = sci.data() + e + (sci[e + 1] == '+' ? 2 : 1);
    int exponent = 0;
    std::from_chars(expStart, sci.data() + sci.size(), exponent);

    // Digits in front of the point, with at least the one of the integer part.
    long pointAt = exponent + 1L;
    if (pointAt <= 0) {
        digits.insert(0, static_cast<std::size_t>(1 - pointAt), '0');
        pointAt = 1;
    }
    const auto keep = static_cast<std::size_t>(pointAt + decimals);
    if (digits.size() <= keep) {
        digits.resize(keep, '0');
    } else {
        const bool up = digits[keep] >= '5';
        digits.resize(keep);
        if (up) {
            const auto before = digits.size();
            incrementDigits(digits);
            pointAt += static_cast<long>(digits.size() - before);
        }
    }
    FixedDigits out{digits.substr(0, static_cast<std::size_t>(pointAt)), digits.substr(static_cast<std::size_t>(pointAt))};
    const auto first = out.integer.find_first_not_of('0');
    out.integer.erase(0, first == std::string::npos ? out.integer.size() - 1 : first);
    return out;
}

// The value's fixed form with the process's decimal separator, and thousands separators when
// `thousands` is not null. A value that rounds to zero has no sign.
QString fixedText(long double value, int decimals, QChar thousands)
{
    const FixedDigits d = fixedDigits(std::fabs(value), decimals);
    QString out = QString::fromLatin1(d.integer.data(), static_cast<qsizetype>(d.integer.size()));
    if (!thousands.isNull()) {
        for (auto i = out.size() - 3; i > 0; i -= 3)
            out.insert(i, thousands);
    }
    if (!d.fraction.empty())
        out += decimalSeparator() + QString::fromLatin1(d.fraction.data(), static_cast<qsizetype>(d.fraction.size()));
    const bool zero = d.integer.find_first_not_of('0') == std::string::npos
        && d.fraction.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !zero)
        out.prepend(QLatin1Char('-'));
    return out;
}

// The significant digits of a text's fixed form with `decimals` places: from the first
// digit that is not 0 to the last decimal place.
qsizetype significantDigits(const QString& text, int decimals)
{
    const QChar dec = decimalSeparator();
    const auto separator = text.indexOf(dec);
    qsizetype count = 0;
    bool leading = true;
    qsizetype fraction = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!isAsciiDigit(c))
            continue;
        if (separator >= 0 && i > separator)
            ++fraction;
        if (leading && c == QLatin1Char('0'))
            continue;
        leading = false;
        ++count;
    }
    if (!leading && fraction < decimals)
        count += decimals - fraction;
    return count;
}

} // namespace

TNumEdit::TNumEdit(const QString& name, QWidget* parent)
    : QLineEdit(parent)
    , Control(this, name, QStringLiteral("TNumEdit"))
{
    QLineEdit::setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Text reaches the control only through its key filter and its checked paste: a drop or
    // an input method's composed text would go past both.
    setAcceptDrops(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setText(plainText(0, decimals_));
}

QString TNumEdit::plainText(long double value, int decimals)
{
    return fixedText(value, decimals, QChar());
}

QString TNumEdit::separatedText(long double value, int decimals)
{
    return fixedText(value, decimals, ui::Application::instance().thousandSeparator());
}

long double TNumEdit::parse(const QString& text)
{
    const QChar dec = decimalSeparator();
    std::string digits = "0";
    bool separatorSeen = false;
    for (const QChar c : text) {
        if (isAsciiDigit(c)) {
            digits += static_cast<char>(c.unicode());
        } else if (c == dec && !separatorSeen) {
            digits += '.';
            separatorSeen = true;
        }
    }
    long double v = 0;
    const auto read = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (read.ec == std::errc::result_out_of_range)
        v = std::numeric_limits<long double>::max();
    if (digits != "0" && text.startsWith(QLatin1Char('-')))
        v = -v;
    return v;
}

long double TNumEdit::value() const
{
    return parse(text());
}

void TNumEdit::setValue(long double value)
{
    if (!std::isfinite(value))
        throw std::invalid_argument("TNumEdit: the value is not a finite number");
    setText(plainText(value, decimals_));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setDecimals(int decimals)
{
    const long double v = value();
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
    const long double v = value();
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

bool TNumEdit::accepts(const QString& candidate) const
{
    return fits(candidate) && significantDigits(candidate, decimals_) <= heldDigits;
}

bool TNumEdit::wellFormed(const QString& candidate) const
{
    // What typing writes: an optional leading sign, digits, and with decimals one separator
    // followed by at most `Decimals` digits.
    const QChar dec = decimalSeparator();
    const auto separator = candidate.indexOf(dec);
    if (separator >= 0 && (decimals_ == 0 || candidate.size() - separator - 1 > decimals_))
        return false;
    for (qsizetype i = candidate.startsWith(QLatin1Char('-')) ? 1 : 0; i < candidate.size(); ++i) {
        if (i != separator && !isAsciiDigit(candidate.at(i)))
            return false;
    }
    return true;
}

void TNumEdit::pasteTyped(QClipboard::Mode mode)
{
    if (isReadOnly())
        return;
    // A copied cell brings a line break along; "," and "." both stand for the decimal
    // separator, as when typed.
    QString pasted = QGuiApplication::clipboard()->text(mode).trimmed();
    const QChar dec = decimalSeparator();
    pasted.replace(QLatin1Char('.'), dec).replace(QLatin1Char(','), dec);
    QString candidate = text();
    int at = cursorPosition();
    if (hasSelectedText()) {
        at = selectionStart();
        candidate.remove(at, selectedText().size());
    }
    candidate.insert(at, pasted);
    if (!wellFormed(candidate) || !accepts(candidate))
        return refuse();
    insert(pasted);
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
    // Before the keys without text: Shift+Insert pastes too, and carries no text at all.
    if (e->matches(QKeySequence::Paste)) {
        pasteTyped(QClipboard::Clipboard);
        return;
    }
    // Keys that type no character (arrows, Delete, Home) and the window's keys pass on. X11
    // gives Delete the text "\x7f": it is still no character typed.
    if (typed.isEmpty() || key == Qt::Key_Delete || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape
        || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (key == Qt::Key_Backspace || e->matches(QKeySequence::Copy) || e->matches(QKeySequence::Cut)) {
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

    // Nothing can be typed in front of the sign, also when the number after it is still 0.
    if (current.startsWith(QLatin1Char('-')) && caret == 0 && !selected && c != QLatin1Char('-'))
        return refuse();
    if (c == dec && decimals_ == 0)
        return refuse();

    if (c == QLatin1Char('-') && !whole) {
        // The sign toggles; the caret stays on its digit. Zero has no sign.
        const long double v = value();
        if (v > 0) {
            const QString negative = QLatin1Char('-') + current;
            if (!fits(negative))
                return refuse();
            replaceText(negative, caret + 1);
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
        if (!accepts(candidate))
            return refuse();
        replaceText(candidate, at + 1);
        return;
    }

    if (isAsciiDigit(c) && !selected) {
        const auto separator = current.indexOf(dec);
        if (separator >= 0 && caret > separator && current.size() - separator - 1 == decimals_) {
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
    if (!accepts(candidate))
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

void TNumEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The middle button pastes the selection of X11: the same check as Ctrl+V.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        deselect();
        pasteTyped(QClipboard::Selection);
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TNumEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The edit's own menu, whose paste goes through the same check as Ctrl+V.
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction* action : menu->actions()) {
        if (action->text().section(QLatin1Char('\t'), 0, 0) == QLineEdit::tr("&Paste")) {
            action->disconnect(this);
            connect(action, &QAction::triggered, this, [this] { pasteTyped(QClipboard::Clipboard); });
        }
    }
    menu->popup(event->globalPos());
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
    const long double v = value();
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
