/*
 * Builds the what() text once, at construction, as UTF-8, which text() decodes again; the separate
 * parts are kept beside it.
 */
#include "DatabaseError.h"

namespace data {

namespace {

std::string compose(const QString& message, const QString& engineText)
{
    // Without engine text no line break is added.
    if (engineText.isEmpty())
        return message.toStdString();
    return (message + QLatin1Char('\n') + engineText).toStdString();
}

} // namespace

DatabaseError::DatabaseError(const QString& message, const QString& engineText, int engineCode)
    : std::runtime_error(compose(message, engineText))
    , message_(message)
    , engineText_(engineText)
    , engineCode_(engineCode)
{
}

} // namespace data
