#pragma once

#include <data/Value.h>

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

namespace data {
class Query;
}

// Small facts every window asks the database server for. Each routine runs its statement on a
// query of its own on "Data_Base" and frees it before returning; nothing is cached, so each
// call asks the server again. Database errors propagate unless a routine says otherwise.

// The company's name in capitals; "<Todas>" for a code of 0 or less (without asking the
// server); "" when the company does not exist.
QString NomeEmpresa(double codigoEmpresa);

// The current company's logo, owned by the caller; null when there is none or on any error.
std::unique_ptr<QImage> LogotipoEmpresa();

// The database user of the connection.
QString UsuarioBanco();

// The first column of the first row of `SELECT resultColumn FROM table WHERE keyColumn = :1`
// (and the extra condition when given); null when no row matches. The table and column names
// are the program's own; a name that is not a plain (qualified) identifier is refused.
data::Value BuscaValor(const QString& table, const QString& resultColumn, const QString& keyColumn,
                       const QString& condition, const data::Value& key);

// A column of the ERP's configuration row; null when the table is empty.
data::Value LeConfiguracao(const QString& column);

// The session's current company as an integer.
data::Value EmpresaAtual();

// The next value of a sequence (blanks around the name are ignored). Every failure becomes the
// error "Sequence NAME não existe!".
double ProximoSequencial(const QString& sequence);

// The server's date and time.
QDateTime DataHoraServidor();

// Whether the current record of the query has been changed in its current edit or insert.
bool RegistroAlterado(const data::Query* query);

// Reads the host's hand-over rows ("*BDE*" + key, value, position), in position order, as
// "key=value" lines with every "*BDE*" removed from the key, and deletes them. No commit.
QStringList LeParametrosSessao();

// `whenTrue` when the condition converts to true, else `whenFalse`.
data::Value IIf(const data::Value& condition, const data::Value& whenTrue, const data::Value& whenFalse);

namespace library {
// True for a name the routines may write into a statement: identifiers separated by dots.
bool isQualifiedIdentifier(const QString& name);
}
