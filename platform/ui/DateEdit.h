#pragma once

#include "Control.h"

#include <QDate>
#include <QFrame>
#include <QPointer>
#include <QWidget>

class QCalendarWidget;

class QLineEdit;
class QToolButton;

namespace ui {

// A date edit without time ("TcxDateEdit"): typed through the mask "dd/mm/yyyy" or picked from
// a calendar (with "today" and "clear" buttons). An empty edit is no date. A typed date takes
// effect when the control is left (or the record is posted); a text that is no date gives the
// previous date back.
class DateEdit : public QWidget, public Control {
    Q_OBJECT
public:
    DateEdit(const QString& name, QWidget* parent, const QString& className = QStringLiteral("TcxDateEdit"));

    QDate date() const { return date_; }
    void setDate(const QDate& date); // invalid: empty
    QString text() const;            // as shown, "" when empty
    QLineEdit* editor() const { return editor_; }
    QToolButton* dropButton() const { return button_; }

    // Opens the calendar; choosing a day or a button of it closes it.
    void showPicker();
    QWidget* picker() const { return picker_; }
    QCalendarWidget* calendar() const { return calendar_; }

    void leave() override;
    // Takes the typed text as the date now.
    void commitText();

    Notify onChange;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Whether the user may change the date now.
    virtual bool canChange() { return true; }
    // After the user changed the date.
    virtual void changed() {}
    // Shows a date without treating it as the user's change.
    void showDate(const QDate& date);

private:
    void userChose(const QDate& date);

    QLineEdit* editor_;
    QToolButton* button_;
    QPointer<QFrame> picker_;
    QCalendarWidget* calendar_ = nullptr;
    QDate date_;
    bool typed_ = false;
};

} // namespace ui
