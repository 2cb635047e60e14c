/*
 * Keeps one date in date_ and lets the user change it through a masked line edit or a calendar
 * popup. Typing only marks the text as pending; commitText() turns it into a date when the control
 * is left, before the picker opens or on request. Typed and picked dates both go through
 * userChose(), which asks canChange(), shows the result and then notifies, while setDate() only
 * shows.
 */
#include "DateEdit.h"

#include "Application.h"
#include "BuiltinTexts.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

namespace {

// Cursor keys and Tab are not edits and must pass. Paste and cut are matched as shortcuts because
// a Ctrl combination yields no printable text.
bool modifiesText(const QKeyEvent* e)
{
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete)
        return true;
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut))
        return true;
    const QString t = e->text();
    return !t.isEmpty() && t.at(0).isPrint();
}

} // namespace

DateEdit::DateEdit(const QString& name, QWidget* parent, const QString& className)
    : QWidget(parent)
    , Control(this, name, className)
    , editor_(new QLineEdit(this))
    , button_(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    editor_->setInputMask(QStringLiteral("99/99/9999;_"));
    layout->addWidget(editor_, 1);
    button_->setArrowType(Qt::DownArrow);
    // Without focus on the button, clicking it does not take the focus out of the editor.
    button_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(button_);
    setFocusProxy(editor_);
    setFocusPolicy(Qt::StrongFocus);
    editor_->installEventFilter(this);
    // textEdited is not emitted for setText(), so showDate() never marks its own text as typed.
    connect(editor_, &QLineEdit::textEdited, this, [this] { typed_ = true; });
    connect(button_, &QToolButton::clicked, this, [this] { showPicker(); });
}

QString DateEdit::text() const
{
    return Application::instance().formatDate(date_);
}

void DateEdit::showDate(const QDate& date)
{
    // Every invalid date becomes the null date, so two empty values compare equal in userChose().
    date_ = date.isValid() ? date : QDate();
    editor_->setText(text());
    typed_ = false;
}

void DateEdit::setDate(const QDate& date)
{
    showDate(date);
}

// The allowed flag starts false, so a canChange() that fails inside runHandler counts as a
// refusal. date_ is already new when changed() runs, and onChange fires only if that run
// succeeded.
void DateEdit::userChose(const QDate& date)
{
    const QDate before = date_;
    bool allowed = false;
    runHandler(this, [&] { allowed = canChange(); });
    if (!allowed) {
        showDate(before);
        return;
    }
    showDate(date);
    if (date_ == before)
        return;
    if (runHandler(this, [this] { changed(); }))
        fire(onChange, this);
}

void DateEdit::commitText()
{
    if (!typed_)
        return;
    // An untouched mask reads "//", which strips down to nothing and means no date; "1//" leaves
    // "1" and goes on to the parser.
    QString digits = editor_->text();
    digits.remove(QLatin1Char('/'));
    digits.remove(QLatin1Char('_'));
    digits = digits.trimmed();
    if (digits.isEmpty()) {
        userChose(QDate());
        return;
    }
    const QDate parsed = Application::instance().parseDate(editor_->text());
    if (!parsed.isValid()) {
        // This also clears typed_, so a later leave does not beep again for the same text.
        showDate(date_);
        QApplication::beep();
        return;
    }
    userChose(parsed);
}

void DateEdit::leave()
{
    // The text is committed first so that the leave handling already finds the new date.
    commitText();
    Control::leave();
}

bool DateEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor_ && event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        if (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier)) {
            showPicker();
            return true;
        }
        if (modifiesText(e)) {
            bool allowed = false;
            runHandler(this, [&] { allowed = canChange(); });
            if (!allowed)
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DateEdit::showPicker()
{
    bool allowed = false;
    runHandler(this, [&] { allowed = canChange(); });
    if (!allowed)
        return;
    // Pending text becomes date_ first, so the calendar opens on it.
    commitText();
    // The popup is built once and reused; as a child of this widget it is deleted with it.
    if (!picker_) {
        picker_ = new QFrame(this, Qt::Popup);
        picker_->setObjectName(objectName() + QStringLiteral("_Picker"));
        picker_->setFrameShape(QFrame::Box);
        auto* v = new QVBoxLayout(picker_);
        calendar_ = new QCalendarWidget(picker_);
        v->addWidget(calendar_);
        auto* row = new QHBoxLayout;
        auto* today = new QPushButton(builtinText(BuiltinText::DateToday), picker_);
        today->setObjectName(QStringLiteral("Today"));
        auto* clear = new QPushButton(builtinText(BuiltinText::DateClear), picker_);
        clear->setObjectName(QStringLiteral("Clear"));
        row->addWidget(today);
        row->addWidget(clear);
        v->addLayout(row);
        connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate d) {
            picker_->hide();
            userChose(d);
        });
        // If one choice raises both clicked and activated, the second finds date_ unchanged and
        // notifies nobody.
        connect(calendar_, &QCalendarWidget::activated, this, [this](QDate d) {
            picker_->hide();
            userChose(d);
        });
        connect(today, &QPushButton::clicked, this, [this] {
            picker_->hide();
            userChose(QDate::currentDate());
        });
        connect(clear, &QPushButton::clicked, this, [this] {
            picker_->hide();
            userChose(QDate());
        });
    }
    // With no date, today is only preselected; date_ stays empty until the user chooses.
    calendar_->setSelectedDate(date_.isValid() ? date_ : QDate::currentDate());
    picker_->move(mapToGlobal(QPoint(0, height())));
    picker_->show();
    calendar_->setFocus();
}

} // namespace ui
