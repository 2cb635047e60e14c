/*
 * Builds error texts of the form "ORA-nnnnn: message", either from a table of known errors or from
 * a number and message given by the caller. raiseOracle() throws the table's text as an exception,
 * while the other two functions return theirs.
 */
#include "OracleErrors.h"

#include <stdexcept>

namespace oracle {

namespace {

struct OraText {
    Ora error;
    int number;
    const char* wording; // %1, %2: the arguments
};

// Rows are found by their Ora value, so their order is free. The number of places in a wording
// must match the arguments callers pass for that error.
const OraText kTexts[] = {
    {Ora::UniqueViolated, 1, "unique constraint (%1) violated"},
    {Ora::InconsistentTypes, 932, "inconsistent datatypes: expected %1 got %2"},
    {Ora::CannotInsertNull, 1400, "cannot insert NULL into (%1)"},
    {Ora::CannotUpdateToNull, 1407, "cannot update (%1) to NULL"},
    {Ora::NumericOverflow, 1426, "numeric overflow"},
    {Ora::SingleRowSubquery, 1427, "single-row subquery returns more than one row"},
    {Ora::DivisorIsZero, 1476, "divisor is equal to zero"},
    {Ora::InvalidNumber, 1722, "invalid number"},
    {Ora::DateFormatNotRecognized, 1821, "date format not recognized"},
    {Ora::FormatEndsBeforeInput, 1830, "date format picture ends before converting entire input string"},
    {Ora::DateNotValidForMonth, 1839, "date not valid for month specified"},
    {Ora::YearOutOfRange, 1841, "(full) year must be between -4713 and +9999, and not be 0"},
    {Ora::NotAValidMonth, 1843, "not a valid month"},
    {Ora::DayOutOfRange, 1847, "day of month must be between 1 and last day of month"},
    {Ora::HourOutOf12, 1849, "hour must be between 1 and 12"},
    {Ora::HourOutOf24, 1850, "hour must be between 0 and 23"},
    {Ora::MinuteOutOfRange, 1851, "minutes must be between 0 and 59"},
    {Ora::SecondOutOfRange, 1852, "seconds must be between 0 and 59"},
    {Ora::AmPmRequired, 1855, "AM/A.M. or PM/P.M. required"},
    {Ora::NonNumericCharacter, 1858, "a non-numeric character was found where a numeric was expected"},
    {Ora::LiteralDoesNotMatch, 1861, "literal does not match format string"},
    {Ora::SequenceDoesNotExist, 2289, "sequence does not exist"},
    {Ora::CheckViolated, 2290, "check constraint (%1) violated"},
    {Ora::ParentKeyNotFound, 2291, "integrity constraint (%1) violated - parent key not found"},
    {Ora::ChildRecordFound, 2292, "integrity constraint (%1) violated - child record found"},
    {Ora::ConnectionLost, 3113, "end-of-file on communication channel"},
};

} // namespace

QString oracleError(Ora error, const QStringList& args)
{
    for (const OraText& t : kTexts) {
        if (t.error != error)
            continue;
        QString wording = QString::fromLatin1(t.wording);
        // Two arguments are filled in one pass, so a "%2" inside the first is left alone.
        // Arguments beyond the second are ignored, and with none the wording is used as it stands.
        if (args.size() == 1)
            wording = wording.arg(args[0]);
        else if (args.size() >= 2)
            wording = wording.arg(args[0], args[1]);
        // The number is padded with zeros to five digits: 1 gives ORA-00001 and 932 gives
        // ORA-00932.
        return QStringLiteral("ORA-%1: ").arg(t.number, 5, 10, QLatin1Char('0')) + wording;
    }
    // Reached only when an Ora value has no row in the table, so a new value needs its row too.
    throw std::logic_error("an Oracle error without its text");
}

// Expects the number without its minus sign. The message is appended rather than passed through
// arg(), so a "%1" in it stays as written.
QString applicationError(int number, const QString& message)
{
    return QStringLiteral("ORA-%1: ").arg(number, 5, 10, QLatin1Char('0')) + message;
}

void raiseOracle(Ora error, const QStringList& args)
{
    throw std::invalid_argument(oracleError(error, args).toStdString());
}

} // namespace oracle
