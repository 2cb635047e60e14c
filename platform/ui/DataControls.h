#pragma once

#include "Control.h"
#include "DateEdit.h"
#include "RadioGroup.h"
#include "RecordRow.h"

#include <data/DataSource.h>
#include <data/Value.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <memory>
#include <vector>

namespace data {
class Field;
class Query;
}

namespace ui {

// The field a data-aware control shows: found by name (case ignored) in the data source's
// query while it is open.
data::Field* boundField(const data::DataLink& link, const QString& fieldName);
// Whether a control may change its field now: the data source's query is being edited or
// inserted (a data source with automatic editing first starts an edit).
bool startFieldEdit(data::DataLink& link, const QString& fieldName);

// An edit bound to a field ("TDBEdit"). Typing is possible only while the query is being
// edited or inserted; leaving the control (within its window) or posting the record hands the
// typed text to the field; Esc gives back the field's text. A user's click runs the click
// event, a double click the double-click event (not a second click).
class DBEdit : public QLineEdit, public Control, public data::DataLink, public RecordRow {
    Q_OBJECT
public:
    DBEdit(const QString& name, QWidget* parent);

    // The control's own read-only setting, kept apart from the query's state: the edit takes
    // typing only when it is off and the query can be changed. isReadOnly() tells whether the
    // edit takes typing now.
    bool readOnlySetting() const { return readOnly_; }
    void setReadOnly(bool on);

    void bind(data::DataSource* source, const QString& fieldName);
    const QString& dataField() const { return fieldName_; }
    data::Field* field() const { return boundField(*this, fieldName_); }
    bool isModified() const { return modified_; }

    // Hands the typed text to the field (when it was changed), then runs the exit event.
    // A failing field assignment keeps the focus here and propagates.
    void leave() override;
    // Hands the typed text to the field when it was changed.
    void updateRecord();

    Notify onChange;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    void recordRowChanged() override { load(); }
    void activeChanged(bool active) override;
    void dataSetChanged() override;
    void dataSetScrolled() override;
    void recordChanged(data::Field* field) override;
    void stateChanged() override;
    void updateData() override;

private:
    void load();
    void refreshReadOnly();

    QString fieldName_;
    bool modified_ = false;
    bool storing_ = false;
    bool readOnly_ = false;
    bool pressed_ = false; // a left press began a click inside the edit
};

// A label showing a field's display text ("TDBText").
class DBText : public QLabel, public Control, public data::DataLink {
    Q_OBJECT
public:
    DBText(const QString& name, QWidget* parent);
    void bind(data::DataSource* source, const QString& fieldName);
    const QString& dataField() const { return fieldName_; }

protected:
    void activeChanged(bool) override { load(); }
    void dataSetChanged() override { load(); }
    void dataSetScrolled() override { load(); }
    void recordChanged(data::Field*) override { load(); }

private:
    void load();
    QString fieldName_;
};

// A radio group whose chosen item's value is the field's value ("TcxDBRadioGroup"). A click
// writes the value at once while the query is being edited or inserted, and is undone otherwise.
class DBRadioGroup : public RadioGroup, public data::DataLink {
    Q_OBJECT
public:
    DBRadioGroup(const QString& name, QWidget* parent, const QString& caption = QString());
    void bind(data::DataSource* source, const QString& fieldName);

protected:
    bool canChange() override;
    void changed() override;
    void activeChanged(bool) override { load(); }
    void dataSetChanged() override { load(); }
    void dataSetScrolled() override { load(); }
    void recordChanged(data::Field*) override { load(); }

private:
    void load();
    QString fieldName_;
    bool loading_ = false;
};

// A date edit bound to a field ("TcxDBDateEdit"): the field takes the date without time.
class DBDateEdit : public DateEdit, public data::DataLink {
    Q_OBJECT
public:
    DBDateEdit(const QString& name, QWidget* parent);
    void bind(data::DataSource* source, const QString& fieldName);

protected:
    bool canChange() override;
    void changed() override;
    void activeChanged(bool) override { load(); }
    void dataSetChanged() override { load(); }
    void dataSetScrolled() override { load(); }
    void recordChanged(data::Field*) override { load(); }
    void updateData() override { commitText(); }

private:
    void load();
    QString fieldName_;
    bool loading_ = false;
};

// A drop-down list of the rows of a list query ("TDBLookupComboBox"; "TcxDBLookupComboBox"
// for the grid toolkit's variant): each row shows its list field and stands for its key
// field's value. Choosing a row makes it the list query's current row and, when the control
// is bound to a field as well, writes the key into it at once (only while that query is being
// edited or inserted). The close-up event runs after the choice. Delete or Backspace empties
// the plain list (the list query keeps its current row; a bound field becomes null, on the
// same condition); the grid toolkit's variant has no such key unless it is given one.
class DBLookupComboBox : public QComboBox, public Control, public data::DataLink {
    Q_OBJECT
public:
    DBLookupComboBox(const QString& name, QWidget* parent,
                     const QString& className = QStringLiteral("TDBLookupComboBox"));
    ~DBLookupComboBox() override;

    void setListSource(data::DataSource* list, const QString& keyField, const QString& listField);
    // Optional: the field that holds the chosen key.
    void bind(data::DataSource* source, const QString& fieldName);

    data::Value keyValue() const { return key_; }
    // Selects the row with this key (none: the control shows no text) and makes it the list
    // query's current row.
    void setKeyValue(const data::Value& key);
    QString shownText() const { return currentIndex() < 0 ? QString() : currentText(); }

    // Whether Delete and Backspace empty the choice.
    void setClearedByKeys(bool on) { clearedByKeys_ = on; }

    Notify onCloseUp;
    Notify onChange;

    void hidePopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void activeChanged(bool) override { loadKey(); }
    void dataSetChanged() override { loadKey(); }
    void dataSetScrolled() override { loadKey(); }
    void recordChanged(data::Field*) override { loadKey(); }

private:
    class ListLink;
    void fill();
    void choose(int index);
    void empty();
    void showKey();
    void loadKey();
    int rowOf(const data::Value& key) const;

    std::unique_ptr<ListLink> list_;
    QString keyField_;
    QString listField_;
    QString fieldName_;
    std::vector<data::Value> keys_;
    data::Value key_;
    bool filling_ = false;
    bool clearedByKeys_;
};

// Whether two keys are the same value (1 and 1.0 are; so are "1" and 1).
bool sameKey(const data::Value& a, const data::Value& b);

} // namespace ui
