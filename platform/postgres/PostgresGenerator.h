#pragma once

#include "oracle/Generator.h"

namespace postgres {

// PostgreSQL's side of the Oracle front end. Names are unquoted, so lower case: `SCHEMA.TABLE`
// is schema `schema`, table `table`; package function `A.B.C` is `a.b__c` (schema a), `A.B`
// is `a.b`; a name the engine reserves is quoted in lower case. A quoted Oracle name in upper
// case is the same name unquoted; any other quoted name keeps its case.
class PostgresGenerator final : public oracle::Generator {
public:
    PostgresGenerator();

    QString tableName(const QStringList& parts, bool quoted) const override;
    QString identifier(const QString& name, bool quoted) const override;
    QString packageFunction(const QStringList& parts) const override;
    bool columnsConvertThemselves() const override { return false; }
    bool numbersEachStatement() const override { return true; }
    bool derivedTablesNeedAlias() const override { return true; }
    bool joinBindsTighterThanComma() const override { return true; }
    oracle::Translation setRole(const QString& role, bool quotedRole,
                                const std::optional<QString>& password) const override;
};

} // namespace postgres
