#pragma once

#include <C_FiltroGlobal2.h>

#include <LibraryTestSupport.h>

#include <ui/DBComboBox.h>
#include <ui/DBCtrlGrid.h>
#include <ui/DBNavigator.h>
#include <ui/DataControls.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <functional>

namespace filtertest {

using libtest::u;

// Types text as the keyboard sends it; characters beyond ASCII come as text without a key
// code, as an input method delivers them.
inline void typeText(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClicks(w, QString(c));
        else
            for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent e(t, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(w, &e);
            }
    }
}

// The builder as the user sees it while it is shown.
struct Builder {
    TF_FiltroGlobal2& b;

    template <class T>
    T* at(int panel, const char* name) const
    {
        return dynamic_cast<T*>(b.DBCtrlGrid1->control(panel, u(name)));
    }
    void insertRow() const
    {
        QTest::mouseClick(b.DBNavigator1->button(ui::NavigateButton::Insert), Qt::LeftButton);
    }
    void deleteRow() const
    {
        QTest::mouseClick(b.DBNavigator1->button(ui::NavigateButton::Delete), Qt::LeftButton);
    }
    // Tabs into a panel's list and types the start of an item, as the keyboard chooses.
    void choose(int panel, const char* list, const char* item) const
    {
        auto* l = at<ui::DBComboBox>(panel, list);
        l->setFocus(Qt::TabFocusReason);
        if (!QTest::qWaitFor([l] { return l->hasFocus(); }, 2000))
            qWarning("the list did not take the focus");
        QCoreApplication::processEvents();
        // A new word, as after a pause: what was typed into this list before is forgotten.
        l->view()->keyboardSearch(QString());
        typeText(l, u(item));
    }
    // The panel's record follows the focus once it lands, which may come after the click on a
    // loaded machine: wait for it, so that what follows acts on that panel's record.
    void click(QWidget* w) const
    {
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2));
        if (!QTest::qWaitFor([w] { return w->hasFocus(); }, 2000))
            qWarning("the clicked field did not take the focus");
        QCoreApplication::processEvents();
    }
    // Clicks into a panel's value field and types.
    void type(int panel, const char* edit, const QString& text) const
    {
        auto* e = at<ui::DBEdit>(panel, edit);
        click(e);
        typeText(e, text);
    }
    void ok() const { QTest::mouseClick(b.B_OK, Qt::LeftButton); }
    void cancel() const { QTest::mouseClick(b.B_Cancela, Qt::LeftButton); }
};

// Ctrl+F in `control` of an active browse window; `user` acts in the builder while it is shown
// and must end it. Any other modal window that opens is closed. Whether the builder showed.
inline bool pressCtrlF(QWidget* window, QWidget* control, const std::function<void(Builder&)>& user)
{
    bool shown = false;
    libtest::ModalProbe probe([&](QWidget* modal) {
        auto* builder = qobject_cast<TF_FiltroGlobal2*>(modal);
        if (!builder) {
            modal->close();
            return;
        }
        shown = true;
        if (!QTest::qWaitForWindowActive(builder))
            qWarning("the builder is not active");
        Builder driver{*builder};
        user(driver);
    });
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        qWarning("the browse window is not active");
    control->setFocus();
    QTest::keyClick(control, Qt::Key_F, Qt::ControlModifier);
    QCoreApplication::processEvents();
    return shown;
}

} // namespace filtertest
