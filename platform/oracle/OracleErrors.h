#pragma once

#include <QString>
#include <QStringList>

namespace oracle {

// The errors an engine raises where the server would raise its own: they carry the server's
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
    ConnectionLost,
};

// "ORA-01476: divisor is equal to zero"; `args` fill the wording's places in order.
QString oracleError(Ora error, const QStringList& args = {});

// "ORA-20101: message": the error a server block raises with RAISE_APPLICATION_ERROR(-20101,
// 'message').
QString applicationError(int number, const QString& message);

// Throws std::invalid_argument with oracleError()'s text: the driver's functions turn it into
// the engine error of the statement that called them.
[[noreturn]] void raiseOracle(Ora error, const QStringList& args = {});

} // namespace oracle
