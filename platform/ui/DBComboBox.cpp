#include "DBComboBox.h"

#include "DataControls.h"

#include <data/Field.h>

#include <stdexcept>

namespace ui {

DBComboBox::DBComboBox(const QString& name, QWidget* parent)
    : ComboBox(name, parent, QStringLiteral("TDBComboBox"))
{
}

void DBComboBox::bind(data::DataSource* source, const QString& fieldName)
{
    fieldName_ = fieldName;
    setDataSource(source);
    load();
}

void DBComboBox::setItems(const QStringList& items)
{
    clear();
    addItems(items);
    load();
}

void DBComboBox::load()
{
    if (storing_)
        return;
    const data::Field* f = boundField(*this, fieldName_);
    showItem(f ? indexOfText(f->textOf(shownValue(*this, *f))) : -1);
}

bool DBComboBox::canChange()
{
    return onCurrentRecord(*this) && startFieldEdit(*this, fieldName_);
}

void DBComboBox::changed()
{
    data::Field* f = boundField(*this, fieldName_);
    if (!f)
        return;
    if (!onCurrentRecord(*this))
        throw std::logic_error(objectName().toStdString() + ": its row is not the current record");
    // Code reaches here without canChange(): a data source with automatic editing starts the
    // edit, and a query in browse state refuses the assignment with its own error. The choice
    // is held apart: the start of an edit shows the field's value again.
    const int chosen = currentIndex();
    const QString text = chosen < 0 ? QString() : itemText(chosen);
    storing_ = true;
    try {
        startFieldEdit(*this, fieldName_);
        f->setText(text);
    } catch (...) {
        storing_ = false;
        throw;
    }
    storing_ = false;
}

} // namespace ui
