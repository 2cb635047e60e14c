#include "SqlCommand.h"

#include "DatabaseFile.h"
#include "Server.h"

#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/Query.h"
#include "sqlite/SqliteConnection.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <memory>

namespace server {

namespace {

struct Options {
    QString user = QStringLiteral("KORVA");
    double company = 1;
    QString statement;
    QList<QPair<QString, QString>> bindings;
};

// A parameter typed the way a person writes it: a number, a date ("dd/mm/yyyy [hh:mm[:ss]]"
// or ISO), nothing (NULL) or text.
data::Value typedValue(const QString& text)
{
    if (text.isEmpty())
        return data::Value();
    bool isNumber = false;
    const double number = text.toDouble(&isNumber);
    if (isNumber)
        return data::Value(number);
    static const QRegularExpression shown(QStringLiteral(R"(^(\d{2})/(\d{2})/(\d{4})(?: (\d{2}):(\d{2})(?::(\d{2}))?)?$)"));
    const QRegularExpressionMatch m = shown.match(text);
    if (m.hasMatch()) {
        const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (d.isValid() && t.isValid())
            return data::Value(QDateTime(d, t, Qt::UTC));
    }
    const QDateTime iso = data::Value::fromIsoText(text);
    if (iso.isValid())
        return data::Value(iso);
    return data::Value(text);
}

// One cell of the printed table: dates as the windows show them, nulls empty, and no tab or
// line break inside a cell so that each row stays one line.
QString cell(const data::Value& v)
{
    if (v.isNull())
        return QString();
    if (v.type() == data::FieldType::DateTime)
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    if (v.type() == data::FieldType::Blob)
        return QStringLiteral("<%1 bytes>").arg(v.toBlob().size());
    QString text = v.toText();
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return text;
}

void print(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

Options parse(const QStringList& args)
{
    Options o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if ((a == QLatin1String("--user") || a == QLatin1String("--company")) && i + 1 < args.size()) {
            const QString value = args.at(++i);
            if (a == QLatin1String("--user")) {
                o.user = value;
            } else {
                bool ok = false;
                o.company = value.toDouble(&ok);
                if (!ok)
                    throw data::DatabaseError(QStringLiteral("--company needs a number, not %1").arg(value));
            }
        } else if (o.statement.isNull()) {
            o.statement = a;
        } else {
            const qsizetype eq = a.indexOf(QLatin1Char('='));
            if (eq <= 0)
                throw data::DatabaseError(QStringLiteral("parameters are written name=value, not %1").arg(a));
            o.bindings.append({a.left(eq), a.mid(eq + 1)});
        }
    }
    if (o.statement.trimmed().isEmpty())
        throw data::DatabaseError(QStringLiteral("no statement given"));
    return o;
}

bool returnsRows(const QString& statement)
{
    // Leading comments (a program tag, a hint) do not make a query a change statement.
    static const QRegularExpression query(
        QStringLiteral(R"(^\s*(?:(?:/\*.*?\*/|--[^\n]*(?:\n|$))\s*)*(\(\s*)*(SELECT|WITH)\b)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return query.match(statement).hasMatch();
}

// The raw handle stays ours: the data layer adopts it and releases it before we close it.
struct Handle {
    sqlite3* db = nullptr;
    ~Handle() { sqlite3_close_v2(db); }
};

int run(const QString& path, const Options& o)
{
    Handle handle;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw data::DatabaseError(QStringLiteral("cannot open %1").arg(path), QString::fromUtf8(sqlite3_errmsg(handle.db)));
    shareFile(handle.db);
    install(handle.db, {o.user, o.company});

    data::Connection connection;
    connection.adopt(handle.db, [](void* h) { return sqlite::adopt(static_cast<sqlite3*>(h)); });
    struct Release {
        data::Connection& c;
        ~Release() { c.release(); }
    } release{connection};

    const QByteArray password = qgetenv("KORVA_ROLE_PASSWORD");
    if (password.isEmpty()) {
        std::fputs("korva-db: KORVA_ROLE_PASSWORD is not set: the ERP tables stay closed\n", stderr);
    } else {
        data::Query role;
        role.setConnection(&connection);
        role.setSql(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY ") + QString::fromUtf8(password));
        role.execSql();
    }

    data::Query q;
    q.setConnection(&connection);
    q.setSql(o.statement);
    for (const auto& [name, value] : o.bindings)
        q.paramByName(name).setValue(typedValue(value));

    if (!returnsRows(o.statement)) {
        const std::int64_t rows = q.execSql();
        print(QStringLiteral("%1 row(s) affected").arg(rows));
        return 0;
    }
    q.open();
    print(q.fieldNames().join(QLatin1Char('\t')));
    for (q.first(); !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i)
            cells << cell(q.field(i).value());
        print(cells.join(QLatin1Char('\t')));
    }
    return 0;
}

} // namespace

int runSqlCommand(const QString& path, const QStringList& args)
{
    const Options o = parse(args);
    if (!QFileInfo(path).isFile())
        throw data::DatabaseError(QStringLiteral("%1 does not exist").arg(path));
    try {
        return run(path, o);
    } catch (const data::DatabaseError& e) {
        if (!isBusy(e.engineCode()))
            throw;
        // Another user kept writing for longer than the busy timeout; nothing of ours stayed.
        throw data::DatabaseError(QStringLiteral("the database %1 is busy: another user is writing to it; try again in a moment")
                                      .arg(path),
                                  e.text(), e.engineCode());
    }
}

} // namespace server
