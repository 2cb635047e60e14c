#pragma once

#include "Session.h"

#include <QString>

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <optional>

// Registration of the server's engine functions and the small conversions they share.
namespace server::fn {

using Body = std::function<void(Session&, sqlite3_context*, int, sqlite3_value**)>;

// Where a function may be called from. The schema's triggers and views run untrusted: there
// only functions registered as harmless (no effect beyond the session's own state) work, so a
// crafted file's view cannot switch the session's company or enable its role.
enum class Use { Direct, Schema };

// Registers `name` with a fixed argument count; a body that throws reports the exception's
// text as the statement's error. Each registration keeps the session alive until SQLite drops
// the function with its connection.
void define(sqlite3* db, const std::shared_ptr<Session>& session, const char* name, int argCount, Body body,
            Use use = Use::Direct);

std::optional<double> number(sqlite3_value* value);
QString text(sqlite3_value* value); // null for NULL
void resultNumber(sqlite3_context* ctx, std::optional<double> value);
void resultText(sqlite3_context* ctx, const QString& value); // null QString gives NULL

// "YYYY-MM-DD..." as "dd/mm/yyyy"; other text unchanged.
QString shownDate(const QString& iso);
// A number as the messages show it: whole numbers without a fraction.
QString shownNumber(std::optional<double> value);

void registerSessionFunctions(sqlite3* db, const std::shared_ptr<Session>& session);
void registerLedgerFunctions(sqlite3* db, const std::shared_ptr<Session>& session);
void registerErrorFunctions(sqlite3* db, const std::shared_ptr<Session>& session);

} // namespace server::fn
