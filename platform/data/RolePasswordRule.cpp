/*
 * Accepts or refuses a password by length first, then stops at the first character outside the two
 * ranges.
 */
#include "RolePasswordRule.h"

namespace data {

bool isValidRolePassword(const QString& password)
{
    if (password.size() != 29)
        return false;
    for (const QChar c : password) {
        // QChar::isUpper would also accept capitals beyond ASCII.
        const bool capital = c >= QLatin1Char('A') && c <= QLatin1Char('Z');
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!capital && !digit)
            return false;
    }
    return true;
}

} // namespace data
