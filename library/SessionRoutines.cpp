/*
 * Asks the database server small questions, one query per call. A routine that needs the server
 * builds a SessionQuery on the "Data_Base" connection, opens it, converts what it reads and lets
 * the query die with its scope. Statements come from library::statements, except in BuscaValor and
 * LeConfiguracao, which assemble theirs from names; a table or column name cannot be a bound
 * parameter, so those names pass requireIdentifier first. LeParametrosSessao also deletes what it
 * read, while RegistroAlterado and IIf work on their arguments alone.
 */
#include "SessionRoutines.h"

#include "ServerStatements.h"

#include <data/DatabaseError.h>
#include <data/Field.h>
#include <data/Query.h>

#include <QRegularExpression>

namespace {

// The plug-in's start-up runs from its load hook, possibly before this file's namespace-scope
// objects are initialised: constants are functions.
QString alias()
{
    return QStringLiteral("Data_Base");
}

// A query on the library's connection, freed with the routine's scope.
class SessionQuery : public data::Query {
public:
    // The one-string constructor delegates here, so both forms set the alias.
    explicit SessionQuery(const QStringList& sql)
    {
        setDatabaseName(alias());
        setSql(sql);
    }
    explicit SessionQuery(const QString& sql) : SessionQuery(QStringList{sql}) {}
};

// `role` names what the name stands for, in Portuguese: the text reaches the error window.
void requireIdentifier(const QString& name, const QString& role)
{
    if (!library::isQualifiedIdentifier(name))
        throw data::DatabaseError(QStringLiteral("Nome de %1 inválido: %2").arg(role, name));
}

// Checks the column count as well as the rows, because field(0) needs a column. A null result can
// mean no row, or a row whose first column is null.
data::Value firstValue(data::Query& q)
{
    q.open();
    if (q.isEmpty() || q.fieldCount() == 0)
        return data::Value();
    return q.field(0).value();
}

} // namespace

namespace library {

bool isQualifiedIdentifier(const QString& name)
{
    // Compiled on the first call, so it does not depend on initialisation order either. Each dot
    // must be followed by a new identifier: "KORVA.CONFIG_KORVA" matches, while "A..B", "1A", "A
    // B" and an empty name do not.
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*(\\.[A-Za-z_][A-Za-z0-9_$#]*)*$"));
    return pattern.match(name).hasMatch();
}

} // namespace library

QString NomeEmpresa(double codigoEmpresa)
{
    if (codigoEmpresa <= 0)
        return QStringLiteral("<Todas>");
    SessionQuery q(library::statements::nomeEmpresa());
    q.paramByName(QStringLiteral("empresa")).setNumber(codigoEmpresa);
    q.open();
    if (q.isEmpty())
        return QString();
    return q.fieldByName(QStringLiteral("NOME")).asText().toUpper();
}

std::unique_ptr<QImage> LogotipoEmpresa()
{
    try {
        SessionQuery q(library::statements::logotipoEmpresa());
        q.open();
        if (q.isEmpty())
            return nullptr;
        const data::Value logo = q.fieldByName(QStringLiteral("LOGOTIPO")).value();
        if (logo.isNull())
            return nullptr;
        auto image = std::make_unique<QImage>();
        // Bytes that are in no readable image format end here; the unique_ptr frees the half-made
        // image.
        if (!image->loadFromData(logo.toBlob()) || image->isNull())
            return nullptr;
        return image;
    } catch (...) {
        // A report without a logo is still a report: the caller only needs to know there is none.
        return nullptr;
    }
}

QString UsuarioBanco()
{
    SessionQuery q(library::statements::usuarioBanco());
    q.open();
    return q.fieldByName(QStringLiteral("USER")).asText();
}

data::Value BuscaValor(const QString& table, const QString& resultColumn, const QString& keyColumn,
                       const QString& condition, const data::Value& key)
{
    requireIdentifier(table, QStringLiteral("tabela"));
    requireIdentifier(resultColumn, QStringLiteral("coluna"));
    requireIdentifier(keyColumn, QStringLiteral("coluna"));
    QStringList sql{QStringLiteral("SELECT ") + resultColumn + QStringLiteral(" FROM ") + table
                    + QStringLiteral(" WHERE ") + keyColumn + QStringLiteral(" = :1")};
    // The parentheses keep an OR inside the condition from bypassing the key test: "A = 1 OR B =
    // 2" becomes "AND (A = 1 OR B = 2)".
    if (!condition.isEmpty())
        sql << QStringLiteral("AND (") + condition + QStringLiteral(")");
    SessionQuery q(sql);
    // The key is bound as text whatever type the Value holds.
    q.paramByName(QStringLiteral("1")).setText(key.toText());
    return firstValue(q);
}

data::Value LeConfiguracao(const QString& column)
{
    requireIdentifier(column, QStringLiteral("coluna"));
    SessionQuery q(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM KORVA.CONFIG_KORVA"));
    return firstValue(q);
}

data::Value EmpresaAtual()
{
    SessionQuery q(library::statements::empresaAtual());
    q.open();
    return data::Value(q.fieldByName(QStringLiteral("EMPRESA")).asInteger());
}

double ProximoSequencial(const QString& sequence)
{
    const QString name = sequence.trimmed();
    try {
        // A name that is no identifier cannot be a sequence; it never reaches the statement.
        requireIdentifier(name, QStringLiteral("sequência"));
        SessionQuery q(library::statements::proximoSequencial(name));
        q.open();
        return q.fieldByName(QStringLiteral("SEQUENCIAL")).asNumber();
    } catch (const std::exception&) {
        // A refusal by requireIdentifier lands here too, so the caller sees this message and not
        // the one about an invalid name.
        throw data::DatabaseError(QStringLiteral("Sequence ") + name + QStringLiteral(" não existe!"));
    }
}

QDateTime DataHoraServidor()
{
    SessionQuery q(library::statements::dataHoraServidor());
    q.open();
    return q.fieldByName(QStringLiteral("Data")).asDateTime();
}

bool RegistroAlterado(const data::Query* query)
{
    if (!query || !query->isActive())
        return false;
    // A record being inserted is current even in an empty query.
    if (query->isEmpty() && query->state() != data::DataSetState::Insert)
        return false;
    const data::DataSetState state = query->state();
    for (int i = 0; i < query->fieldCount(); ++i) {
        const data::Field& field = query->field(i);
        // Blobs are judged by whether the edit assigned them, not by comparing contents, so
        // assigning identical bytes still counts as a change.
        if (field.isBlob()) {
            if ((state == data::DataSetState::Edit || state == data::DataSetState::Insert) && field.assignedInEdit())
                return true;
            continue;
        }
        switch (state) {
        case data::DataSetState::Edit:
            // Compares the two values as text: a field changed from 10 to 12 and back to 10 counts
            // as unchanged.
            if (field.textOf(field.value()) != field.textOf(field.oldValue()))
                return true;
            break;
        case data::DataSetState::Insert:
            // A new record has no old values to compare with, so one non-null field is enough,
            // even if the program filled it in.
            if (!field.isNull())
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

QStringList LeParametrosSessao()
{
    SessionQuery q(library::statements::sessionRows());
    q.open();
    QStringList lines;
    for (q.first(); !q.eof(); q.next()) {
        QString key = q.fieldByName(QStringLiteral("name")).asText();
        key.remove(QStringLiteral("*BDE*"));
        // A row named "*BDE*X" with value 1 gives the line "X=1".
        lines << key + QLatin1Char('=') + q.fieldByName(QStringLiteral("c_value")).asText();
    }
    // The same query object is reused for the delete, so it is closed first. The delete comes
    // after the loop: if reading throws, the rows are still on the server.
    q.close();
    q.setSql(library::statements::deleteSessionRows());
    q.execSql();
    return lines;
}

data::Value IIf(const data::Value& condition, const data::Value& whenTrue, const data::Value& whenFalse)
{
    // Unlike the operator, a call evaluates both alternatives before the choice, so neither
    // argument may rely on the condition.
    return condition.toBool() ? whenTrue : whenFalse;
}
