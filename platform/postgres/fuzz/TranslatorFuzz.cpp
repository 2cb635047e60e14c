// libFuzzer entry for the PostgreSQL generator: any text must either translate or fail with a
// DatabaseError, and nothing may crash, hang or leak. A translation's placeholders must name
// values it binds: $k in a statement is at most its number of values.

#include "postgres/PostgresTranslator.h"

#include "data/DatabaseError.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The highest $k outside quoted literals and names.
int highestPlaceholder(const QString& sql)
{
    int highest = 0;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('$') && i > 0 && (sql[i - 1].isLetterOrNumber() || sql[i - 1] == QLatin1Char('_')
                                                     || sql[i - 1] == QLatin1Char('$'))) {
            // Inside a name ("conta$2"): the engine reads a name's "$" as one of its letters.
        } else if (c == QLatin1Char('$')) {
            qsizetype end = i + 1;
            while (end < sql.size() && sql[end].isDigit())
                ++end;
            highest = std::max(highest, sql.mid(i + 1, end - i - 1).toInt());
        }
    }
    return highest;
}

void checkOps(const std::vector<postgres::BlockOp>& ops, std::size_t values)
{
    for (const postgres::BlockOp& op : ops) {
        if (highestPlaceholder(op.sql) > static_cast<int>(op.parameters.size()))
            std::abort();
        for (int position : op.parameters)
            if (position < 1 || static_cast<std::size_t>(position) > values)
                std::abort();
        checkOps(op.then, values);
        checkOps(op.otherwise, values);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    postgres::Translation t;
    try {
        t = postgres::translate(text);
    } catch (const data::DatabaseError&) {
        return 0;
    }
    const std::size_t values = static_cast<std::size_t>(t.parameterNames.size()) + t.hiddenValues.size();
    if (!t.block && highestPlaceholder(t.sql) > t.parameterNames.size())
        std::abort();
    checkOps(t.ops, values);
    return 0;
}
