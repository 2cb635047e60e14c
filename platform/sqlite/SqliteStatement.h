#pragma once

#include "Session.h"
#include "Translation.h"

#include "data/Driver.h"

#include <memory>
#include <vector>

namespace sqlite {

// A prepared Oracle-dialect text: one engine statement, or the steps of an anonymous block
// run in order on the same connection.
class SqliteStatement : public data::DriverStatement {
public:
    SqliteStatement(std::shared_ptr<Session> session, std::shared_ptr<const Translation> translation);
    ~SqliteStatement() override;

    QStringList parameterNames() const override;
    void bind(const QString& name, const data::Value& value) override;
    void clearBindings() override;
    bool step() override;
    void reset() override;
    int columnCount() const override;
    data::ColumnInfo column(int index) const override;
    data::Value value(int index) const override;
    void readRow(data::RowWriter& out) const override;
    std::int64_t changes() const override;

private:
    struct Prepared {
        QString sql;
        sqlite3_stmt* st = nullptr;
    };

    void prepareOps(const std::vector<BlockOp>& ops);
    sqlite3_stmt* statementFor(const QString& sql) const;
    void bindAll(sqlite3_stmt* st) const;
    void runOps(const std::vector<BlockOp>& ops);
    // True when the first column of a row is not 0; `countsRows`: the number of rows the
    // statement changed becomes the block's SQL%ROWCOUNT.
    bool runOne(sqlite3_stmt* st, bool countsRows);
    void runBlock();
    void describeColumns();
    Session::Columns columnsOf(sqlite3_stmt* st) const;
    void captureRow(sqlite3_stmt* st);

    std::shared_ptr<Session> session_;
    std::shared_ptr<const Translation> tr_;
    std::vector<Prepared> prepared_;       // [0] is the statement of a non-block text
    std::vector<data::Value> values_;      // by parameter position
    std::shared_ptr<const Session::Columns> columns_;
    int describedAt_ = 0; // the engine's count of re-compilations when columns_ were described

    // The current row as the engine holds it, taken under one lock per step.
    struct Cell {
        int type = 0;
        std::int64_t integer = 0;
        double number = 0;
        const void* bytes = nullptr;
        int size = 0;
    };
    std::vector<Cell> cells_;
    bool running_ = false;
    bool done_ = false;
    std::int64_t changes_ = 0;
};

} // namespace sqlite
