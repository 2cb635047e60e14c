#pragma once

#include "PgResult.h"
#include "PgSession.h"
#include "PgValues.h"

#include "data/Driver.h"

#include <memory>
#include <optional>
#include <vector>

namespace postgres {

// A prepared Oracle-dialect text on the engine: one statement, or the steps of an anonymous
// block run in order on the same connection. A query's rows arrive whole when it runs (the
// data layer reads every row of a query it opens), and are converted cell by cell when asked.
class PgStatement : public data::DriverStatement {
public:
    PgStatement(std::shared_ptr<Session> session, std::shared_ptr<const Translation> translation);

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
    // Runs `p` with its values; `positions` maps the statement's own placeholders to the
    // text's parameter positions (empty: they are the text's positions already). Undoable:
    // under a savepoint of its own inside a transaction (Session::runUndoable).
    Result execute(const Session::Prepared& p, const std::vector<int>& positions = {}, bool undoable = false);
    bool runOne(const BlockOp& op); // true when the first column of the first row is not 0
    void runOps(const std::vector<BlockOp>& ops, bool& ownTransaction);
    void runBlock();
    void describe(const Session::Prepared& p);
    // The engine's text of the translation's parameter `number` (1-based; hidden values
    // follow the named ones).
    const std::optional<BoundText>& parameter(int number) const;

    std::shared_ptr<Session> session_;
    std::shared_ptr<const Translation> tr_;
    std::shared_ptr<const Session::Prepared> prepared_; // of a text that is no block
    std::vector<std::optional<BoundText>> values_;      // by parameter position
    std::vector<std::pair<int, std::optional<BoundText>>> hidden_; // values the driver binds itself
    Session::Columns columns_;
    std::vector<Oid> types_;
    Result result_;
    int row_ = -1;
    bool running_ = false;
    bool done_ = false;
    std::int64_t changes_ = 0;
};

} // namespace postgres
