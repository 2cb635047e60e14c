/*
 * Runs Oracle-dialect SQL on an in-memory SQLite database and on a PostgreSQL test database, and
 * reduces each result to one short text so that the engines can be compared. Both sides create an
 * ITEM table and load it from the same rows. SQLite is handed the Oracle text directly, while
 * PostgreSQL gets the output of postgres::translate with its values bound by position. Each
 * question is asked inside a transaction that is rolled back, so a statement run beforehand does
 * not carry over to later questions. Backends are built on first request and shared from then on.
 */
#include "Backends.h"
#include "PgTestDatabase.h"

#include "postgres/PostgresTranslator.h"
#include "sqlite/SqliteConnection.h"

#include "data/DatabaseError.h"
#include "data/Driver.h"

#include <sqlite3.h>

#include <map>
#include <stdexcept>

namespace oracletest {

namespace {

// The rows hold cases where engines tend to differ: a code with leading zeros, a leap day with a
// time, an empty text (null in Oracle), explicit nulls and a non-ASCII name. The literals are
// UTF-8 and must be read with fromUtf8.
const char* const kRows[] = {
    "INSERT INTO KORVA_FIS.ITEM (ID, CODIGO, VALOR, DATA, NOME) "
    "VALUES (1, '0042', 0.75, TO_DATE('01/03/2024', 'DD/MM/YYYY'), 'Ana')",
    "INSERT INTO KORVA_FIS.ITEM (ID, CODIGO, VALOR, DATA, NOME) "
    "VALUES (2, '7', 10, TO_DATE('29/02/2024 13:45', 'DD/MM/YYYY HH24:MI'), '')",
    "INSERT INTO KORVA_FIS.ITEM (ID, CODIGO, VALOR, DATA, NOME) VALUES (3, NULL, NULL, NULL, 'Zé')",
};

QString valueAnswer(const data::Value& v)
{
    // Integer and Number share one form, so a 1 stored as an integer and a 1.0 both answer "num
    // 1".
    switch (v.type()) {
    case data::FieldType::Unknown: return QStringLiteral("null");
    case data::FieldType::Integer:
    case data::FieldType::Number: return numberAnswer(v.toNumber());
    case data::FieldType::DateTime: return QStringLiteral("date ") + data::Value::isoText(v.toDateTime());
    default: return QStringLiteral("text '%1'").arg(v.toText());
    }
}

class SqliteBackend final : public Backend {
public:
    SqliteBackend() : conn_(sqlite::openMemory())
    {
        char* error = nullptr;
        if (sqlite3_exec(static_cast<sqlite3*>(conn_->nativeHandle()),
                         "CREATE TABLE KORVA_FIS__ITEM (ID NUMBER, CODIGO VARCHAR2(10), VALOR NUMBER(15,2), DATA DATE, "
                         "NOME VARCHAR2(30))",
                         nullptr, nullptr, &error)
            != SQLITE_OK) {
            // The message is copied before sqlite3_free releases its buffer; "?" stands in when
            // SQLite gave no text.
            const std::string text = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(text);
        }
        for (const char* row : kRows)
            conn_->prepare(QString::fromUtf8(row))->step();
    }

    QString answer(const QString& before, const QString& query, const Params& params) override
    {
        // The transaction opens before `before` runs, so its changes are visible to the query and
        // go away with the rollback.
        conn_->begin(true);
        QString out;
        try {
            if (!before.isEmpty())
                run(before, params)->step();
            auto st = run(query, params);
            // A column is read only after step() reports a row. The statement lives inside the try
            // block and is therefore destroyed before the rollback below.
            out = st->step() ? valueAnswer(st->value(0)) : QStringLiteral("no row");
        } catch (const data::DatabaseError& e) {
            out = QStringLiteral("error ") + QString::fromUtf8(e.what());
        }
        // A statement can end the transaction itself, so the rollback runs only if one is still
        // open.
        if (conn_->inTransaction())
            conn_->rollback();
        return out;
    }

private:
    std::unique_ptr<data::DriverStatement> run(const QString& text, const Params& params)
    {
        auto st = conn_->prepare(text);
        for (const auto& [name, value] : params)
            st->bind(name, value);
        return st;
    }

    std::unique_ptr<data::DriverConnection> conn_;
};

class PostgresBackend final : public Backend {
public:
    PostgresBackend()
    {
        // timestamp(0) keeps whole seconds, as an Oracle DATE does, and numeric(15,2) matches the
        // SQLite column's declaration.
        db_.exec(QStringLiteral("CREATE SCHEMA korva_fis; CREATE TABLE korva_fis.item (id numeric, codigo varchar(10), "
                                "valor numeric(15,2), data timestamp(0), nome varchar(30))"));
        for (const char* row : kRows)
            run(postgres::translate(QString::fromUtf8(row)), {});
    }

    QString answer(const QString& before, const QString& query, const Params& params) override
    {
        db_.exec(QStringLiteral("BEGIN"));
        QString out;
        try {
            if (!before.isEmpty())
                run(postgres::translate(before), params);
            const std::vector<PgCell> row = run(postgres::translate(query), params);
            out = row.empty() ? QStringLiteral("no row") : cellAnswer(row.front());
        } catch (const PgError& e) {
            // Server errors arrive as PgError; translation failures and a block's Raise arrive as
            // DatabaseError. Both become answers, and the ROLLBACK below also clears the aborted
            // state PostgreSQL leaves after an error.
            out = QStringLiteral("error ") + QString::fromUtf8(e.what());
        } catch (const data::DatabaseError& e) {
            out = QStringLiteral("error ") + QString::fromUtf8(e.what());
        }
        db_.exec(QStringLiteral("ROLLBACK"));
        return out;
    }

    PgTestDatabase& database() { return db_; }

private:
    static QString cellAnswer(const PgCell& c)
    {
        if (c.null)
            return QStringLiteral("null");
        switch (c.type) {
        // Going through double drops the column's padding: 10 in numeric(15,2) comes back as
        // "10.00" and answers "num 10".
        case 20: case 21: case 23: case 700: case 701: case 1700: return numberAnswer(c.text.toDouble());
        case 1114: return QStringLiteral("date ") + c.text;
        default: return QStringLiteral("text '%1'").arg(c.text);
        }
    }

    // The values of the text's positions `positions` (1-based), or of all when empty.
    static std::vector<data::Value> values(const postgres::Translation& t, const Params& params,
                                           const std::vector<int>& positions)
    {
        // Builds the values in the order of the text's positions. Names match without regard to
        // case, the last match wins, and a name without a value keeps a default Value.
        std::vector<data::Value> all;
        for (const QString& name : t.parameterNames) {
            data::Value v;
            for (const auto& [n, value] : params)
                if (n.compare(name, Qt::CaseInsensitive) == 0)
                    v = value;
            all.push_back(v);
        }
        // Hidden values carry a 1-based position of their own, and the list grows when that lies
        // past its end.
        for (const auto& [position, value] : t.hiddenValues) {
            if (static_cast<size_t>(position) > all.size())
                all.resize(static_cast<size_t>(position));
            all[static_cast<size_t>(position) - 1] = data::Value(value);
        }
        if (positions.empty())
            return all;
        std::vector<data::Value> out;
        // Reorders for one op: positions {2, 1} over values (a, b) give (b, a). A position outside
        // the list throws from at().
        for (int p : positions)
            out.push_back(all.at(static_cast<size_t>(p) - 1));
        return out;
    }

    std::vector<PgCell> runOps(const postgres::Translation& t, const std::vector<postgres::BlockOp>& ops, const Params& params)
    {
        for (const postgres::BlockOp& op : ops) {
            switch (op.kind) {
            case postgres::BlockOp::Kind::Execute: db_.query(op.sql, values(t, params, op.parameters)); break;
            case postgres::BlockOp::Kind::If: {
                const std::vector<PgCell> r = db_.query(op.sql, values(t, params, op.parameters));
                // Only a first cell of "1" takes the then branch; "0" or no row at all takes the
                // other.
                runOps(t, !r.empty() && r.front().text == QLatin1String("1") ? op.then : op.otherwise, params);
                break;
            }
            case postgres::BlockOp::Kind::Raise: throw data::DatabaseError(QStringLiteral("Statement failed"), op.error);
            // Either would end the transaction that answer() opened. The logic_error is not among
            // the types answer() catches, so it reaches the test.
            case postgres::BlockOp::Kind::Commit:
            case postgres::BlockOp::Kind::Rollback: throw std::logic_error("the answers run in a transaction of their own");
            }
        }
        // A block yields no cells, so one used as the query answers "no row".
        return {};
    }

    std::vector<PgCell> run(const postgres::Translation& t, const Params& params)
    {
        if (t.block)
            return runOps(t, t.ops, params);
        return db_.query(t.sql, values(t, params, {}));
    }

    PgTestDatabase db_;
};

} // namespace

PgTestDatabase& postgresDatabase()
{
    // The cast holds because backend() makes nothing but a PostgresBackend under this name.
    return static_cast<PostgresBackend&>(backend(QStringLiteral("postgres"))).database();
}

QString numberAnswer(double v)
{
    // Fifteen digits hide binary noise: 0.1 + 0.2 answers "num 0.3".
    return QStringLiteral("num ") + QString::number(v, 'g', 15);
}

QStringList backendNames()
{
    const QString names = qEnvironmentVariable("LANCAMENTO_TEST_BACKENDS", QStringLiteral("sqlite"));
    QStringList out;
    // " sqlite,,postgres " gives two names, as empty parts are skipped and blanks trimmed.
    for (const QString& n : names.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.append(n.trimmed());
    return out;
}

Backend& backend(const QString& name)
{
    // An entry is added only after its constructor succeeds, so a failed setup is tried again on
    // the next call. The unique_ptr keeps returned references valid as the map grows.
    static std::map<QString, std::unique_ptr<Backend>> made;
    auto it = made.find(name);
    if (it != made.end())
        return *it->second;
    std::unique_ptr<Backend> b;
    if (name == QLatin1String("sqlite"))
        b = std::make_unique<SqliteBackend>();
    else if (name == QLatin1String("postgres"))
        b = std::make_unique<PostgresBackend>();
    else
        throw std::runtime_error("unknown backend in LANCAMENTO_TEST_BACKENDS: " + name.toStdString());
    return *made.emplace(name, std::move(b)).first->second;
}

} // namespace oracletest
