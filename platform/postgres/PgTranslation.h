#pragma once

// PLACEHOLDER until the generator lands: the shape the driver expects of it.
#include "data/Value.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace postgres {

struct ColumnHint {
    data::FieldType type = data::FieldType::Unknown;
    int size = 0;
};

struct BlockOp {
    enum class Kind { Execute, If, Commit, Rollback };
    Kind kind = Kind::Execute;
    QString sql;
    std::vector<BlockOp> then;
    std::vector<BlockOp> otherwise;
};

struct Translation {
    QStringList parameterNames;
    QStringList foldedParameterNames;
    QString sql;
    bool block = false;
    std::vector<BlockOp> ops;
    std::vector<ColumnHint> columns;
    std::vector<std::pair<int, QString>> hiddenValues;
    QString label;
};

Translation translate(const QString& oracleText);

} // namespace postgres
