#pragma once

#include "oracle/Generator.h"

namespace sqlite {

// This engine's side of the Oracle front end: tables are `SCHEMA__TABLE`, package functions
// `a__b__c`, and the Oracle semantics are the driver's own functions (Functions.h).
class SqliteGenerator final : public oracle::Generator {
public:
    SqliteGenerator();

    QString tableName(const QStringList& parts, bool quoted) const override;
    QString identifier(const QString& name, bool quoted) const override;
    QString packageFunction(const QStringList& parts) const override;
    bool columnsConvertThemselves() const override { return true; }
    bool numbersEachStatement() const override { return false; }
    bool derivedTablesNeedAlias() const override { return false; }
    bool joinBindsTighterThanComma() const override { return false; }
    oracle::Translation setRole(const QString& role, bool quotedRole,
                                const std::optional<QString>& password) const override;
};

} // namespace sqlite
