#pragma once

#include "data/DatabaseError.h"

#include <QString>
#include <QStringList>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

// The errors the driver raises where the server would raise its own: they carry the server's
// number and wording, so that the error window's message lookup (which matches the server's
// texts) finds them, and a developer reads what the production server would have said.
enum class Ora {
    UniqueViolated,          // (SCHEMA.NAME)
    InconsistentTypes,       // expected type, got type
    CannotInsertNull,        // ("SCHEMA"."TABLE"."COLUMN")
    CannotUpdateToNull,      // ("SCHEMA"."TABLE"."COLUMN")
    NumericOverflow,
    SingleRowSubquery,
    DivisorIsZero,
    InvalidNumber,
    DateFormatNotRecognized,
    FormatEndsBeforeInput,
    DateNotValidForMonth,
    YearOutOfRange,
    NotAValidMonth,
    DayOutOfRange,
    HourOutOf12,
    HourOutOf24,
    MinuteOutOfRange,
    SecondOutOfRange,
    AmPmRequired,
    NonNumericCharacter,
    LiteralDoesNotMatch,
    SequenceDoesNotExist,
    CheckViolated,           // (SCHEMA.NAME)
    ParentKeyNotFound,       // (SCHEMA.NAME)
    ChildRecordFound,        // (SCHEMA.NAME)
};

// "ORA-01476: divisor is equal to zero"; `args` fill the wording's places in order.
QString oracleError(Ora error, const QStringList& args = {});

// Throws std::invalid_argument with oracleError()'s text: the driver's functions turn it into
// the engine error of the statement that called them.
[[noreturn]] void raiseOracle(Ora error, const QStringList& args = {});

// "Statement failed: <label>", or, when another user kept the write lock for longer than the
// busy timeout (nothing of the statement was done, and the same work can be tried again in a
// moment), a text that says the database is busy.
QString statementFailure(const QString& label, int code);

// The error of the statement that just failed on `db` (`failing` null when it is not known):
// "Statement failed: <label>" with the engine's message and extended code. A constraint the
// engine reports (NOT NULL, UNIQUE/PRIMARY KEY, FOREIGN KEY, CHECK) is told in the server's
// words; every other message is kept as the engine wrote it.
data::DatabaseError statementError(sqlite3* db, sqlite3_stmt* failing, const QString& label);

} // namespace sqlite
