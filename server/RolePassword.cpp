/*
 * Turns a role password into a salted hash and checks passwords against such a record. makeRecord
 * draws a new salt and derives with the constants below. matches derives again with the salt,
 * iteration count and hash length held in the record, so changing the constants leaves existing
 * records valid.
 */
#include "RolePassword.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace server::role {

namespace {

constexpr int iterationCount = 20000;
// Keep this a multiple of 4: the salt is filled as 32-bit words, here 16 / 4 = 4 of them.
constexpr int saltLength = 16;
constexpr int hashLength = 32;

} // namespace

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length)
{
    QByteArray key;
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    // Blocks count from 1 and add 32 bytes each: a length of 40 takes two, cut to 40 at the end.
    for (quint32 block = 1; key.size() < length; ++block) {
        QByteArray first = salt;
        first.append(static_cast<char>((block >> 24) & 0xff));
        first.append(static_cast<char>((block >> 16) & 0xff));
        first.append(static_cast<char>((block >> 8) & 0xff));
        first.append(static_cast<char>(block & 0xff));
        mac.reset();
        mac.addData(first);
        QByteArray u = mac.result();
        QByteArray t = u;
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (int j = 0; j < t.size(); ++j)
                t[j] = static_cast<char>(t[j] ^ u[j]);
        }
        key += t;
    }
    return key.left(length);
}

Record makeRecord(const QString& password)
{
    Record r;
    r.salt.resize(saltLength);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(r.salt.data()), saltLength / 4);
    r.iterations = iterationCount;
    r.hash = pbkdf2Sha256(password.toUtf8(), r.salt, r.iterations, hashLength);
    return r;
}

bool matches(const Record& record, const QString& password)
{
    // An empty hash would give an empty candidate, no difference and so a match for every
    // password.
    if (record.iterations <= 0 || record.hash.isEmpty())
        return false;
    const QByteArray candidate = pbkdf2Sha256(password.toUtf8(), record.salt, record.iterations,
                                              static_cast<int>(record.hash.size()));
    // Same time whatever the first differing byte.
    unsigned char diff = 0;
    for (int i = 0; i < candidate.size(); ++i)
        diff |= static_cast<unsigned char>(candidate[i] ^ record.hash[i]);
    return diff == 0;
}

} // namespace server::role
