#pragma once

#include <QByteArray>
#include <QString>

// The database's record of a role password: PBKDF2 with HMAC-SHA-256 over a random salt, so
// that the clear password is stored nowhere.
namespace server::role {

struct Record {
    QByteArray salt;
    int iterations = 0;
    QByteArray hash;
};

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length);

Record makeRecord(const QString& password);
bool matches(const Record& record, const QString& password);

} // namespace server::role
