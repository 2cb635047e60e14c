#pragma once

#include "RowSource.h"

#include "data/Value.h"

#include <QStringList>

#include <vector>

namespace report {

// Display text of a value with the program's Portuguese settings: "," as the decimal
// separator, dates as "dd/mm/yyyy" (with the time when it is not midnight).
QString displayText(const data::Value& value);

// Rows held in memory: for reports built from values the program computed itself.
class MemoryRowSource : public RowSource {
public:
    explicit MemoryRowSource(QStringList fields);

    // Throws ReportError when the row does not have one value per field.
    void addRow(std::vector<data::Value> values);
    int rowCount() const { return static_cast<int>(rows_.size()); }

    int fieldIndex(const QString& name) const override;
    bool first() override;
    bool next() override;
    QString text(int field) const override;

private:
    QStringList fields_;
    std::vector<std::vector<data::Value>> rows_;
    std::size_t current_ = 0;
};

} // namespace report
