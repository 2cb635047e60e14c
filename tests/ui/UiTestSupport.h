#pragma once

#include <ui/Form.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <QStringList>

#include <functional>
#include <initializer_list>
#include <ostream>

// Readable values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']'; }

namespace uitest {

// UTF-8 literals to Qt strings (the project builds without implicit conversions).
inline QString s(const char* utf8) { return QString::fromUtf8(utf8); }
inline QStringList sl(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* i : items)
        out << QString::fromUtf8(i);
    return out;
}

// Runs `whileShown` once the modal window is up, then returns the window's modal result.
// `whileShown` must end the modal loop (or the watchdog of the test main ends the run).
inline int showModalAnd(ui::Form& form, std::function<void()> whileShown)
{
    QTimer::singleShot(0, &form, [&form, whileShown] {
        if (!QTest::qWaitForWindowExposed(&form))
            qWarning("modal window not exposed");
        whileShown();
    });
    return form.showModal();
}

// Shows a modeless window and waits until it is active, as a user finds it.
inline bool showActive(QWidget& w)
{
    w.show();
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

// Types a key into whatever has the focus now, as the keyboard would.
inline void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    QTest::keyClick(target, k, mods);
}

inline void type(const QString& text)
{
    QTest::keyClicks(QApplication::focusWidget(), text);
}

} // namespace uitest
