#pragma once

#include "Controls.h"
#include "RecordRow.h"

#include <data/DataSource.h>

namespace ui {

// A drop-down list of fixed items bound to a text field ("TDBComboBox"); it accepts only its
// items. It shows the item that matches the field's text (trailing blanks and case ignored),
// or nothing. A choice writes the item's text into the field at once, then runs the change
// event (see ComboBox for who runs it and where its exceptions go). The user may choose only
// while the query is being edited or inserted, or its data source starts editing; code that
// chooses in browse state gets the query's error.
class DBComboBox : public ComboBox, public data::DataLink, public RecordRow {
    Q_OBJECT
public:
    DBComboBox(const QString& name, QWidget* parent);

    void bind(data::DataSource* source, const QString& fieldName);
    const QString& dataField() const { return fieldName_; }
    // Replaces the items; the list then shows the field's item again.
    void setItems(const QStringList& items);

protected:
    bool canChange() override;
    void changed() override;
    void recordRowChanged() override { load(); }
    void activeChanged(bool) override { load(); }
    void dataSetChanged() override { load(); }
    void dataSetScrolled() override { load(); }
    void recordChanged(data::Field*) override { load(); }

private:
    void load();

    QString fieldName_;
    bool storing_ = false;
};

} // namespace ui
