/*
 * Ties edit, label, radio, date and lookup controls to a field of a data source's query. Each
 * bind() stores the field name, attaches the source and loads; later data events load again. In
 * the other direction a user's change first asks startFieldEdit() for an edit, then writes to the
 * field. DBEdit differs in holding typed text back until updateRecord(), while the others write at
 * once. Because a write can cause a reload of the same control, flags such as storing_ and
 * loading_ block loading until the write is over.
 */
#include "DataControls.h"

#include <data/Field.h>
#include <data/Query.h>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

namespace ui {

namespace {

bool editing(const data::DataLink& link)
{
    const data::Query* q = link.dataSet();
    return q && (q->state() == data::DataSetState::Edit || q->state() == data::DataSetState::Insert);
}

// Tells keys that alter the text from those that only move or copy. Arrows carry no text, and Tab
// or Ctrl+C carry at most a control character, so they pass without starting an edit.
bool modifyingKey(const QKeyEvent* e)
{
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete)
        return true;
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo))
        return true;
    const QString t = e->text();
    return !t.isEmpty() && t.at(0).isPrint();
}

} // namespace

// Returns null for a missing or inactive query or an empty name as well as for an unknown field,
// so callers need just one test.
data::Field* boundField(const data::DataLink& link, const QString& fieldName)
{
    const data::Query* q = link.dataSet();
    if (!q || !q->isActive() || fieldName.isEmpty())
        return nullptr;
    return q->findField(fieldName);
}

bool startFieldEdit(data::DataLink& link, const QString& fieldName)
{
    if (!boundField(link, fieldName) || !link.dataSource())
        return false;
    return link.dataSource()->edit();
}

// Null matches only null. If either side is numeric, both are compared as numbers, so Integer 5
// equals Number 5.0. Two texts are compared as they stand, so "05" and "5" differ.
bool sameKey(const data::Value& a, const data::Value& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    try {
        const auto numeric = [](const data::Value& v) {
            return v.type() == data::FieldType::Integer || v.type() == data::FieldType::Number;
        };
        if (numeric(a) || numeric(b))
            return a.toNumber() == b.toNumber();
    } catch (const std::exception&) {
        return false; // a text that is no number is no numeric key
    }
    return a.toText() == b.toText();
}

// ---------------------------------------------------------------- DBEdit

DBEdit::DBEdit(const QString& name, QWidget* parent)
    : QLineEdit(parent)
    , Control(this, name, QStringLiteral("TDBEdit"))
{
    // Qt sends textEdited for the user's edits but not for setText(), so load() does not mark the
    // control as modified.
    connect(this, &QLineEdit::textEdited, this, [this] {
        modified_ = true;
        fire(onChange, this);
    });
    refreshReadOnly();
}

void DBEdit::bind(data::DataSource* source, const QString& fieldName)
{
    fieldName_ = fieldName;
    setDataSource(source);
    load();
}

void DBEdit::load()
{
    // While updateRecord() writes, the field may report its change; loading then would replace the
    // text being stored.
    if (storing_)
        return;
    // A whole selection stays whole, so typing still replaces the text. Read it before the
    // width is set: setting it drops the selection.
    const bool whole = hasFocus() && !text().isEmpty() && selectedText() == text();
    data::Field* f = field();
    // The limit is set before the text because a line edit cuts text to the limit in force. Going
    // from a field of size 5 to one of size 20, the other order would show only 5 characters.
    if (f && f->size() > 0)
        setMaxLength(f->size());
    else
        setMaxLength(32767);
    // While edited the control shows the field's plain text; otherwise its display form.
    const data::Value v = f ? shownValue(*this, *f) : data::Value();
    setText(!f ? QString() : (hasFocus() ? f->textOf(v) : f->displayTextOf(v)));
    if (whole)
        selectAll();
    // The text now comes from the field, so there is nothing left to store; text typed but not yet
    // stored is given up by any load.
    modified_ = false;
    refreshReadOnly();
}

void DBEdit::refreshReadOnly()
{
    const data::Query* q = dataSet();
    const bool browseAutoEdit = q && q->state() == data::DataSetState::Browse && dataSource()->autoEdit();
    // In browse state with automatic editing the control stays writable although no edit has
    // begun; the first modifying key starts it in keyPressEvent().
    const bool readOnly = readOnly_ || !field() || !onCurrentRecord(*this) || !(editing(*this) || browseAutoEdit);
    if (readOnly == QLineEdit::isReadOnly())
        return;
    // Qt puts its own cursor on an edit whose read-only state changes; the cursor is the
    // window's to choose (a field that cannot be typed in may show the "no" cursor).
    const QCursor kept = cursor();
    QLineEdit::setReadOnly(readOnly);
    setCursor(kept);
}

void DBEdit::setReadOnly(bool on)
{
    readOnly_ = on;
    refreshReadOnly();
}

// Writes typed text into the field, and only if there is some. modified_ is cleared after the
// write succeeds, so refused text still counts as typed and is tried again next time.
void DBEdit::updateRecord()
{
    if (!modified_)
        return;
    data::Field* f = field();
    if (!f || !onCurrentRecord(*this))
        return;
    storing_ = true;
    try {
        f->setText(text());
    } catch (...) {
        storing_ = false;
        throw;
    }
    storing_ = false;
    modified_ = false;
}

// If the field refuses the text, the focus comes back with the text selected for correction, and
// the exception goes on to the caller. The reload and the base class's leave() then do not run.
void DBEdit::leave()
{
    try {
        updateRecord();
    } catch (...) {
        selectAll();
        setFocus(Qt::OtherFocusReason);
        throw;
    }
    load();
    Control::leave();
}

void DBEdit::keyPressEvent(QKeyEvent* e)
{
    // The first Escape takes back the typing and stops here; with nothing typed, Escape goes on to
    // the base class.
    if (e->key() == Qt::Key_Escape && modified_) {
        load();
        selectAll();
        return;
    }
    // startFieldEdit() is asked last, so a read-only control or one on another row does not put
    // the query into edit state.
    if (modifyingKey(e) && (readOnly_ || !onCurrentRecord(*this) || !startFieldEdit(*this, fieldName_))) {
        // Read-only, another row than the current record, or browse state and a data source
        // that does not start editing: the key is refused.
        QApplication::beep();
        return;
    }
    // The edit may just have begun, and QLineEdit ignores typing while read-only, so the state
    // must be brought up to date before the key is handed on.
    refreshReadOnly();
    QLineEdit::keyPressEvent(e);
}

void DBEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // Changes from the display form to the plain text for typing. Text still waiting to be stored,
    // as after a refused leave(), is kept.
    if (!modified_) {
        load();
        selectAll();
        }
}

void DBEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    if (!modified_)
        load();
}

void DBEdit::mousePressEvent(QMouseEvent* e)
{
    QLineEdit::mousePressEvent(e);
    pressed_ = e->button() == Qt::LeftButton;
}

void DBEdit::mouseReleaseEvent(QMouseEvent* e)
{
    QLineEdit::mouseReleaseEvent(e);
    // A click needs a left press and a left release with the pointer still inside; pressing here
    // and letting go elsewhere fires nothing.
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    if (click)
        fire(onClick, this);
}

void DBEdit::mouseDoubleClickEvent(QMouseEvent* e)
{
    QLineEdit::mouseDoubleClickEvent(e);
    // The release that ends a double click is no click of its own.
    pressed_ = false;
    if (e->button() == Qt::LeftButton)
        fire(onDblClick, this);
}

void DBEdit::activeChanged(bool)
{
    load();
}

void DBEdit::dataSetChanged()
{
    load();
}

void DBEdit::dataSetScrolled()
{
    load();
}

void DBEdit::recordChanged(data::Field* f)
{
    // A null field stands for no particular one, so it reloads as well; changes to other fields
    // leave typed text alone.
    if (!f || f == field())
        load();
}

void DBEdit::stateChanged()
{
    // Only the right to type depends on the state. Loading here would wipe what the user has
    // typed.
    refreshReadOnly();
}

void DBEdit::updateData()
{
    updateRecord();
}

// ---------------------------------------------------------------- DBText

DBText::DBText(const QString& name, QWidget* parent)
    : QLabel(parent)
    , Control(this, name, QStringLiteral("TDBText"))
{
}

void DBText::bind(data::DataSource* source, const QString& fieldName)
{
    fieldName_ = fieldName;
    setDataSource(source);
    load();
}

void DBText::load()
{
    data::Field* f = boundField(*this, fieldName_);
    setText(f ? f->displayText() : QString());
}

// ---------------------------------------------------------------- DBRadioGroup

DBRadioGroup::DBRadioGroup(const QString& name, QWidget* parent, const QString& caption)
    : RadioGroup(name, parent, caption, QStringLiteral("TcxDBRadioGroup"))
{
}

void DBRadioGroup::bind(data::DataSource* source, const QString& fieldName)
{
    fieldName_ = fieldName;
    setDataSource(source);
    load();
}

bool DBRadioGroup::canChange()
{
    return startFieldEdit(*this, fieldName_);
}

// Writes the choice at once. If the field refuses it, loading_ must be cleared before load(),
// which would otherwise return early and leave the refused choice on show.
void DBRadioGroup::changed()
{
    if (data::Field* f = boundField(*this, fieldName_)) {
        loading_ = true;
        try {
            f->setText(value());
        } catch (...) {
            loading_ = false;
            load();
            throw;
        }
        loading_ = false;
    }
}

void DBRadioGroup::load()
{
    if (loading_)
        return;
    data::Field* f = boundField(*this, fieldName_);
    setValue(f ? f->asText() : QString());
}

// ---------------------------------------------------------------- DBDateEdit

DBDateEdit::DBDateEdit(const QString& name, QWidget* parent)
    : DateEdit(name, parent, QStringLiteral("TcxDBDateEdit"))
{
}

void DBDateEdit::bind(data::DataSource* source, const QString& fieldName)
{
    fieldName_ = fieldName;
    setDataSource(source);
    load();
}

bool DBDateEdit::canChange()
{
    return startFieldEdit(*this, fieldName_);
}

void DBDateEdit::changed()
{
    data::Field* f = boundField(*this, fieldName_);
    if (!f)
        return;
    loading_ = true;
    try {
        // A valid date is stored as midnight UTC, and an empty or invalid one makes the field
        // null. load() maps null back to an invalid QDate, so both directions agree.
        if (date().isValid())
            f->setValue(data::Value(QDateTime(date(), QTime(0, 0), Qt::UTC)));
        else
            f->clear();
    } catch (...) {
        loading_ = false;
        load();
        throw;
    }
    loading_ = false;
}

void DBDateEdit::load()
{
    if (loading_)
        return;
    data::Field* f = boundField(*this, fieldName_);
    showDate(f && !f->isNull() ? f->asDateTime().date() : QDate());
}

// ---------------------------------------------------------------- DBLookupComboBox

// Follows the list query: the rows are read again whenever it opens or changes.
class DBLookupComboBox::ListLink : public data::DataLink {
public:
    explicit ListLink(DBLookupComboBox* owner) : owner_(owner) {}

protected:
    void activeChanged(bool) override { owner_->fill(); }
    void dataSetChanged() override { owner_->fill(); }
    void recordChanged(data::Field* f) override
    {
        // A change to one named field does not refill the list; only a report without a field
        // does.
        if (!f)
            owner_->fill();
    }

private:
    DBLookupComboBox* owner_;
};

DBLookupComboBox::DBLookupComboBox(const QString& name, QWidget* parent, const QString& className)
    : QComboBox(parent)
    , Control(this, name, className)
    , list_(std::make_unique<ListLink>(this))
    , clearedByKeys_(className == QLatin1String("TDBLookupComboBox"))
{
    setEditable(false);
    // Qt sends activated for a user's choice only, so the setCurrentIndex() in showKey() does not
    // reach choose().
    connect(this, &QComboBox::activated, this, [this](int index) { choose(index); });
}

// Defined here because unique_ptr needs the complete ListLink to delete it.
DBLookupComboBox::~DBLookupComboBox() = default;

void DBLookupComboBox::setListSource(data::DataSource* list, const QString& keyField, const QString& listField)
{
    keyField_ = keyField;
    listField_ = listField;
    list_->setDataSource(list);
    fill();
}

void DBLookupComboBox::bind(data::DataSource* source, const QString& fieldName)
{
    fieldName_ = fieldName;
    setDataSource(source);
    loadKey();
}

// Rebuilds the items and keys_ side by side: keys_[i] is the key of item i, and i is also the row
// in the list query. If either field is missing the list stays empty. key_ is not touched, so
// showKey() can select its item again once the rows are back.
void DBLookupComboBox::fill()
{
    filling_ = true;
    clear();
    keys_.clear();
    const data::Query* q = list_->dataSet();
    data::Field* key = q && q->isActive() ? q->findField(keyField_) : nullptr;
    data::Field* shown = q && q->isActive() ? q->findField(listField_) : nullptr;
    if (key && shown) {
        const int rows = q->recordCount();
        keys_.reserve(static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            keys_.push_back(q->valueAt(r, key->index()));
            addItem(shown->displayTextOf(q->valueAt(r, shown->index())));
        }
    }
    filling_ = false;
    showKey();
}

// With duplicate keys the first row wins. The -1 for no match goes straight to setCurrentIndex(),
// which then selects nothing.
int DBLookupComboBox::rowOf(const data::Value& key) const
{
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (sameKey(keys_[i], key))
            return static_cast<int>(i);
    return -1;
}

void DBLookupComboBox::showKey()
{
    filling_ = true;
    setCurrentIndex(rowOf(key_));
    filling_ = false;
}

// Keeps the key even when no row has it, so a later fill() can still show it. A match also moves
// the list query to that row: index 2 becomes record 3. Without a match the list query stays where
// it is.
void DBLookupComboBox::setKeyValue(const data::Value& key)
{
    key_ = key;
    showKey();
    const int row = rowOf(key);
    data::Query* q = list_->dataSet();
    if (row >= 0 && q && q->isActive())
        q->setRecNo(row + 1);
}

void DBLookupComboBox::loadKey()
{
    // Without a field the control stands alone and holds its own key, which data events must not
    // reset.
    if (fieldName_.isEmpty())
        return;
    data::Field* f = boundField(*this, fieldName_);
    key_ = f ? f->value() : data::Value();
    showKey();
}

void DBLookupComboBox::choose(int index)
{
    if (filling_ || index < 0 || index >= static_cast<int>(keys_.size()))
        return;
    runHandler(this, [&] {
        if (!fieldName_.isEmpty()) {
            if (!startFieldEdit(*this, fieldName_)) {
                // The box already shows the user's pick by now, so a refused edit has to put the
                // old key's item back.
                showKey();
                QApplication::beep();
                return;
            }
            setKeyValue(keys_[static_cast<std::size_t>(index)]);
            // The key and the field are both set before onChange fires, so a handler reads the new
            // value from either.
            boundField(*this, fieldName_)->setValue(key_);
        } else {
            setKeyValue(keys_[static_cast<std::size_t>(index)]);
        }
        fire(onChange, this);
    });
}

void DBLookupComboBox::keyPressEvent(QKeyEvent* event)
{
    // Delete on the number pad carries the keypad modifier and still counts; with Shift, Ctrl or
    // Alt the key goes to the base class.
    if (clearedByKeys_ && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
        && !(event->modifiers() & ~Qt::KeypadModifier)) {
        empty();
        return;
    }
    QComboBox::keyPressEvent(event);
}

// The user's emptying is a change like a choice: the same edit rule, the same change event.
void DBLookupComboBox::empty()
{
    // Already empty, so no edit is started and no change event fires. A key that matches no row
    // shows nothing either, but it is not null and is still cleared.
    if (key_.isNull() && currentIndex() < 0)
        return;
    runHandler(this, [&] {
        if (!fieldName_.isEmpty()) {
            // Nothing on show has changed yet, so unlike choose() a refusal has no selection to
            // restore.
            if (!startFieldEdit(*this, fieldName_)) {
                QApplication::beep();
                return;
            }
            setKeyValue(data::Value());
            boundField(*this, fieldName_)->clear();
        } else {
            setKeyValue(data::Value());
        }
        fire(onChange, this);
    });
}

void DBLookupComboBox::hidePopup()
{
    QComboBox::hidePopup();
    // The choice of the list is handled right after the list closes; the close-up follows it.
    QTimer::singleShot(0, this, [this] { fire(onCloseUp, this); });
}

} // namespace ui
