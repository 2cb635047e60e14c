#pragma once

#include <QString>

// The role password of a demo database that erp-host created. Each demo database gets a fresh
// random password when it is made; the password is kept in a small settings file beside the
// database ("demo.db" → "demo.ini", readable by its owner only), in the same form as the
// plug-in's own settings file ([database] role_password). The clear password lives nowhere else.
namespace demo {

// The settings file that belongs to a database file.
QString settingsFile(const QString& database);

// 29 random capital letters and digits, beginning with a letter.
QString newRolePassword();

// Writes the settings file of `database`; throws HostError when it cannot.
void writeSettings(const QString& database, const QString& rolePassword);

// The role password kept beside `database`; empty when there is no settings file.
QString rolePassword(const QString& database);

} // namespace demo
