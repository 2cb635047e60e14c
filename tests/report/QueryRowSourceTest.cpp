/*
 * Lays out a small report over an open query and checks that the printed texts follow the query's
 * display formats and that the dataset gets its cursor and control state back, whether the layout
 * returns or throws. An in-memory driver stands in for the database: the connection hands out
 * statements that walk one shared table owned by the fixture. The fixture opens the query and
 * hooks its rows to the report, so a test just moves the cursor, calls layout() and compares.
 */
#include "report/Layout.h"
#include "report/QueryRowSource.h"
#include "report/Report.h"

#include "data/Connection.h"
#include "data/Driver.h"
#include "data/Query.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A driver whose every statement returns the same small table: enough to open a query
// without a database engine.
struct Table {
    std::vector<data::ColumnInfo> columns;
    std::vector<std::vector<data::Value>> rows;
};

class TableStatement : public data::DriverStatement {
public:
    explicit TableStatement(const Table& table) : table_(table) {}
    QStringList parameterNames() const override { return {}; }
    void bind(const QString&, const data::Value&) override {}
    void clearBindings() override {}
    // Moves first and then tests: row_ starts at -1, so with 3 rows the calls reach 0, 1 and 2 and
    // return true, and the fourth reaches 3 and returns false.
    bool step() override { return ++row_ < static_cast<int>(table_.rows.size()); }
    void reset() override { row_ = -1; }
    int columnCount() const override { return static_cast<int>(table_.columns.size()); }
    data::ColumnInfo column(int index) const override { return table_.columns.at(static_cast<std::size_t>(index)); }
    // Needs a preceding step() that returned true; before the first step or past the last row,
    // at() throws std::out_of_range.
    data::Value value(int index) const override
    {
        return table_.rows.at(static_cast<std::size_t>(row_)).at(static_cast<std::size_t>(index));
    }
    std::int64_t changes() const override { return 0; }

private:
    // A reference, so the table has to outlive the statement.
    const Table& table_;
    int row_ = -1;
};

class TableConnection : public data::DriverConnection {
public:
    explicit TableConnection(const Table& table) : table_(table) {}
    // The SQL text is ignored; the statement set in the fixture has no influence on the rows.
    std::unique_ptr<data::DriverStatement> prepare(const QString&) override
    {
        return std::make_unique<TableStatement>(table_);
    }
    bool inTransaction() const override { return false; }
    void begin(bool) override {}
    void commit() override {}
    void rollback() override {}
    void* nativeHandle() const override { return nullptr; }

private:
    const Table& table_;
};

class QueryRows : public testing::Test {
protected:
    QueryRows()
    {
        table.columns = {{QStringLiteral("Código"), data::FieldType::Number, 0},
                         {QStringLiteral("Histórico"), data::FieldType::Text, 40},
                         {QStringLiteral("Valor"), data::FieldType::Number, 0}};
        for (int i = 1; i <= 3; ++i)
            table.rows.push_back({i, QStringLiteral("Item %1").arg(i), 1234.5 * i});
        connection.open(std::make_unique<TableConnection>(table));
        query.setConnection(&connection);
        query.setSql(QStringLiteral("SELECT * FROM ITEM"));
        query.open();
        query.fieldByName(QStringLiteral("Valor")).setDisplayFormat(QStringLiteral(",0.00"));

        report.detail().setHeight(17);
        // The field names differ from the column names in case, so the fixture also relies on a
        // lookup that ignores it.
        report.detail().addDataField(QStringLiteral("F1"), QStringLiteral("histórico"));
        report.detail().addDataField(QStringLiteral("F2"), QStringLiteral("VALOR"));
        report.setRows(&rows);
    }

    // The detail texts of the first page, row by row.
    static std::vector<QStringList> detailTexts(const report::Document& document)
    {
        std::vector<QStringList> texts;
        for (const auto& placed : document.pages.at(0).bands) {
            if (placed.band->kind() != report::Band::Kind::Detail)
                continue;
            QStringList row;
            for (const auto& element : placed.instance->elements)
                row << element.text;
            texts.push_back(row);
        }
        return texts;
    }

    // Members are destroyed in reverse order: the report goes before the row source it points to,
    // and the table goes last because the connection and its statements refer to it.
    Table table;
    data::Connection connection;
    data::Query query;
    report::QueryRowSource rows{query};
    report::Report report;
};

TEST_F(QueryRows, PrintsEveryRowWithItsDisplayFormatAndKeepsTheCursor)
{
    // Parked on the middle row: a layout that began at the current row would miss Item 1, and one
    // that left the cursor where it stopped would fail the recNo check.
    query.setRecNo(2);

    const report::Document document = report.layout();

    // The code column has no element in the band, so each row has two texts; 1234.5 * 2 = 2469
    // prints as "2.469,00".
    const std::vector<QStringList> expected = {{QStringLiteral("Item 1"), QStringLiteral("1.234,50")},
                                               {QStringLiteral("Item 2"), QStringLiteral("2.469,00")},
                                               {QStringLiteral("Item 3"), QStringLiteral("3.703,50")}};
    EXPECT_EQ(detailTexts(document), expected);
    EXPECT_EQ(query.recNo(), 2);
    EXPECT_FALSE(query.controlsDisabled());
}

TEST_F(QueryRows, FailedLayoutLeavesTheDatasetAsItWas)
{
    query.setRecNo(3);
    int printed = 0;
    // Throws at the second detail band, so the layout breaks off in the middle of the rows, with
    // the cursor meant to return to row 3.
    report.detail().beforePrint = [&](report::Band&) {
        if (++printed == 2)
            throw std::runtime_error("hook failed");
    };

    EXPECT_THROW(report.layout(), std::runtime_error);

    EXPECT_EQ(query.recNo(), 3);
    EXPECT_FALSE(query.controlsDisabled());
}

} // namespace
