#pragma once

#include <QString>

// The library's own settings. There is one: the password of the database role that gives a
// session the ERP's table rights. It is read from the environment variable
// LANCAMENTO_ROLE_PASSWORD or, when that is not set, from the key `role_password` of the
// section [database] of the file "lancamento.ini" in the plug-in's folder. It is never
// written to a log, a message or a statement's error text.
namespace library::settings {

QString rolePasswordVariable(); // "LANCAMENTO_ROLE_PASSWORD"
QString settingsFileName();     // "lancamento.ini"

// The folder of the binary this code is linked into (the plug-in, or a test executable).
QString moduleFolder();

// The configured role password; empty when none is configured. `folder` holds the settings
// file; by default the plug-in's folder.
QString rolePassword(const QString& folder = moduleFolder());

} // namespace library::settings
