#pragma once

#include "Value.h"

#include <QObject>
#include <QStringList>

namespace data {

class Connection;
class Query;

enum class UpdateKind { Modify, Insert, Delete };

// The three statements that write a cached record back to the database. Their parameters bind
// by field name: a parameter named like a field takes the record's current value, one named
// "OLD_" + field name takes the value as read; names compare without regard to case; a
// parameter with no matching field is null. Each statement must touch exactly one row; a
// statement of comments only writes nothing and is not run (an in-memory table's changes).
class UpdateSql : public QObject {
    Q_OBJECT
public:
    explicit UpdateSql(QObject* parent = nullptr);

    const QStringList& sql(UpdateKind kind) const;
    void setSql(UpdateKind kind, const QStringList& lines);

    const QStringList& modifySql() const { return sql(UpdateKind::Modify); }
    const QStringList& insertSql() const { return sql(UpdateKind::Insert); }
    const QStringList& deleteSql() const { return sql(UpdateKind::Delete); }
    void setModifySql(const QStringList& lines) { setSql(UpdateKind::Modify, lines); }
    void setInsertSql(const QStringList& lines) { setSql(UpdateKind::Insert, lines); }
    void setDeleteSql(const QStringList& lines) { setSql(UpdateKind::Delete, lines); }

    // Runs the statement of this kind on the dataset's connection for one record: current and
    // original hold one value per field of the dataset. Throws DatabaseError with the message
    // "Update failed" when the statement touches no row or more than one, and the engine's
    // error (with the statement's first line) when it fails.
    void apply(UpdateKind kind, const Query& dataset, const Value* current, const Value* original) const;

private:
    QStringList sql_[3];
};

} // namespace data
