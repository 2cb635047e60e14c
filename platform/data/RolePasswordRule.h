#pragma once

#include <QString>

namespace data {

// A role password is exactly 29 capital letters (A to Z) and digits. Every program that enables
// the role checks a configured password against this one rule before it reaches the server.
bool isValidRolePassword(const QString& password);

} // namespace data
