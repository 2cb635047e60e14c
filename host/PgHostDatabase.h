#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

typedef struct pg_conn PGconn;

// The host's side of a PostgreSQL server: the connection it opens as the ERP's session of the
// login role, the session start on it, and the hand-over rows for the plug-in. Every failure is
// a HostError with a sentence for the user.
class PgHostDatabase {
public:
    // Connects with a libpq connection string; an empty one takes the PG* environment.
    explicit PgHostDatabase(const QString& conninfo);
    ~PgHostDatabase();
    PgHostDatabase(const PgHostDatabase&) = delete;
    PgHostDatabase& operator=(const PgHostDatabase&) = delete;

    PGconn* handle() const { return conn_; }
    // What the user sees of the server: database, and host or socket folder (no password).
    QString description() const;
    // The ERP user of the session: the login role's name in capitals.
    QString user() const;

    // Starts the ERP session of the login role with `company` as its current company, and
    // enables the role KORVA_USER with the configured password (bound, never in a statement).
    void logOn(double company, const QString& rolePassword);

    // With the role enabled: whether the ERP knows the user, and the companies by code.
    bool hasUser(const QString& user) const;
    QList<qint64> companyCodes() const;

    // Writes one hand-over row per parameter: name "*BDE*" + key, the value, the position.
    void writeHandOver(const QList<QPair<QString, QString>>& parameters);

private:
    PGconn* conn_ = nullptr;
};
