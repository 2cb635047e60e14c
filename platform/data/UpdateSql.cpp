#include "UpdateSql.h"

#include "Connection.h"
#include "DatabaseError.h"
#include "Query.h"
#include "StatementText.h"

namespace data {

namespace {

const char* kindName(UpdateKind kind)
{
    switch (kind) {
    case UpdateKind::Modify: return "modify";
    case UpdateKind::Insert: return "insert";
    case UpdateKind::Delete: return "delete";
    }
    return "";
}

// Whether a text holds nothing but blanks and comments. Such a statement stands for "nothing to
// write": an in-memory table (filter criteria) takes inserts, changes and deletes that go
// nowhere.
bool onlyComments(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (text.at(i).isSpace()) {
            ++i;
        } else if (text.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                return false;
            i = end + 2;
        } else if (text.mid(i, 2) == QLatin1String("--")) {
            const qsizetype end = text.indexOf(QLatin1Char('\n'), i + 2);
            i = end < 0 ? n : end + 1;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

UpdateSql::UpdateSql(QObject* parent)
    : QObject(parent)
{
}

const QStringList& UpdateSql::sql(UpdateKind kind) const
{
    return sql_[static_cast<int>(kind)];
}

void UpdateSql::setSql(UpdateKind kind, const QStringList& lines)
{
    sql_[static_cast<int>(kind)] = lines;
}

void UpdateSql::apply(UpdateKind kind, const Query& dataset, const Value* current, const Value* original) const
{
    const QString text = sql(kind).join(QLatin1Char('\n'));
    if (text.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("Update failed"),
                            QStringLiteral("%1 has no %2 statement").arg(objectName(), QLatin1String(kindName(kind))));
    if (onlyComments(text))
        return;
    std::int64_t touched = 0;
    try {
        dataset.connection().finishReading();
        auto statement = dataset.connection().driver().prepare(text);
        statement->clearBindings();
        static const QString oldPrefix = QStringLiteral("OLD_");
        for (const QString& name : statement->parameterNames()) {
            // "OLD_" asks for the value as read; the prefix is taken off before the field is
            // looked up, as the update statements are written.
            const bool old = name.startsWith(oldPrefix, Qt::CaseInsensitive);
            const Field* field = dataset.findField(old ? name.mid(oldPrefix.size()) : name);
            if (!field)
                statement->bind(name, Value());
            else
                statement->bind(name, old ? original[field->index()] : current[field->index()]);
        }
        while (statement->step()) {
        }
        touched = statement->changes();
        statement->reset();
    } catch (const DatabaseError& e) {
        throw wrapError(QStringLiteral("Error applying the %1 statement").arg(QLatin1String(kindName(kind))), text, e);
    }
    if (touched != 1)
        throw DatabaseError(QStringLiteral("Update failed"));
}

} // namespace data
