/*
 * Carries calls from SQLite to C++ function bodies and converts values both ways. Registering
 * stores a body together with its session in a heap object that SQLite hands back on each call and
 * has destroyed when the function goes. Bodies read arguments and set results through the
 * converters here, which map NULL to an empty optional or a null string, and they report failure
 * by throwing.
 */
#include "Functions.h"

#include "data/DatabaseError.h"

#include <cmath>

namespace server::fn {

namespace {

struct Registration {
    std::shared_ptr<Session> session;
    Body body;
};

// The one C entry point behind all functions registered here; the user data tells which body and
// session to run.
void call(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto* registration = static_cast<Registration*>(sqlite3_user_data(ctx));
    // No exception may cross the engine's C frames.
    try {
        registration->body(*registration->session, ctx, argc, argv);
    } catch (const std::exception& e) {
        // SQLite copies the message, so it may outlive the exception.
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void destroy(void* p)
{
    delete static_cast<Registration*>(p);
}

} // namespace

void define(sqlite3* db, const std::shared_ptr<Session>& session, const char* name, int argCount, Body body, Use use)
{
    auto* registration = new Registration{session, std::move(body)};
    // With the schema untrusted, a trigger or view may call only innocuous functions; direct-only
    // ones are refused there in any case.
    const int flags = SQLITE_UTF8 | (use == Use::Schema ? SQLITE_INNOCUOUS : SQLITE_DIRECTONLY);
    // On failure SQLite calls destroy itself.
    if (sqlite3_create_function_v2(db, name, argCount, flags, registration, call, nullptr, nullptr, destroy)
        != SQLITE_OK)
        throw data::DatabaseError(QStringLiteral("The server could not register the function %1")
                                      .arg(QString::fromUtf8(name)),
                                  QString::fromUtf8(sqlite3_errmsg(db)), sqlite3_extended_errcode(db));
}

std::optional<double> number(sqlite3_value* value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        // Whole numbers beyond 2^53 lose their last digits in a double.
        return static_cast<double>(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
        return sqlite3_value_double(value);
    default: {
        const QString t = text(value).trimmed();
        if (t.isEmpty())
            return std::nullopt; // the empty string is NULL
        bool ok = false;
        // Reads a decimal point whatever the locale: " 12.5 " gives 12.5, while "12,5" throws.
        const double d = t.toDouble(&ok);
        if (!ok)
            throw data::DatabaseError(QStringLiteral("invalid number: %1").arg(t));
        return d;
    }
    }
}

QString text(sqlite3_value* value)
{
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return QString();
    // The text must be fetched before its byte count, because fetching may convert the value and
    // change its length.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return QString::fromUtf8(p, sqlite3_value_bytes(value));
}

void resultNumber(sqlite3_context* ctx, std::optional<double> value)
{
    if (!value)
        sqlite3_result_null(ctx);
    else if (std::isfinite(*value) && *value == std::trunc(*value) && std::fabs(*value) < 9e15)
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(*value));
    else
        sqlite3_result_double(ctx, *value);
}

void resultText(sqlite3_context* ctx, const QString& value)
{
    if (value.isNull()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray utf8 = value.toUtf8();
    // SQLite must take its own copy, as the buffer ends with this function.
    sqlite3_result_text(ctx, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

QString shownDate(const QString& iso)
{
    // Checks only the length and the two hyphens, then drops any time: "2024-01-31 18:30:00" gives
    // "31/01/2024".
    if (iso.size() >= 10 && iso.at(4) == QLatin1Char('-') && iso.at(7) == QLatin1Char('-'))
        return iso.mid(8, 2) + QLatin1Char('/') + iso.mid(5, 2) + QLatin1Char('/') + iso.left(4);
    return iso;
}

QString shownNumber(std::optional<double> value)
{
    if (!value)
        return QString();
    if (*value == std::trunc(*value) && std::fabs(*value) < 9e15)
        return QString::number(static_cast<qint64>(*value));
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
    return QString::number(*value, 'g', 15);
}

} // namespace server::fn
