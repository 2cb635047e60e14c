#pragma once

#include "data/Value.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace oracle {

// What the translator can tell about a result column before the engine runs it. The engine
// gives a declared type only for plain column references; for expressions the translator
// infers one (SUM is a number, TRUNC(date) a date, a 30-blank literal a text of width 30), or
// names the column whose declared type decides (NVL(L.DATA, ...) takes the type of L.DATA).
struct ColumnHint {
    data::FieldType type = data::FieldType::Unknown;
    int size = 0;
    QString table;  // engine table name, when the type is that of a column
    QString column;
    QString view;   // the inline view's alias (upper case) qualifying `column`, while translating
    bool dateOrNumber = false; // days added to `column`: a date when the column is one, else a number
};

// One source of a `SELECT *` over several sources (`FROM (inline view) V, TABLE T`): the result
// holds each source's columns in turn. An inline view's hints are known; a table's width is not
// (its columns have declared types of their own), so the driver gives it the columns left over.
struct StarSource {
    bool known = false;
    std::vector<ColumnHint> columns;
};

// One step of a translated anonymous block.
struct BlockOp {
    enum class Kind { Execute, If, Commit, Rollback, Raise };
    Kind kind = Kind::Execute;
    QString sql;                 // Execute: the statement; If: a query giving 1 or 0
    QString error;               // Raise: the text the block fails with ("ORA-20101: ...")
    // Execute: an INSERT, UPDATE or DELETE, whose number of rows becomes SQL%ROWCOUNT.
    bool countsRows = false;
    std::vector<BlockOp> then;   // If
    std::vector<BlockOp> otherwise;
    // When the engine numbers each statement's values from 1 (Generator::numbersEachStatement):
    // the position in the text (Translation::parameterNames, hiddenValues) of each placeholder
    // of `sql`, in order; empty otherwise.
    std::vector<int> parameters;
};

// The engine form of one Oracle-dialect text. Parameters are numbered across the whole text:
// parameterNames[i] is bound at position i+1 in every engine statement that uses it (a name
// used twice is bound once).
struct Translation {
    QStringList parameterNames;
    QStringList foldedParameterNames; // case-folded, as bind() compares them
    QString sql;                 // a single statement (when not a block)
    bool block = false;
    std::vector<BlockOp> ops;    // when a block
    std::vector<ColumnHint> columns;
    std::vector<StarSource> starSources; // `SELECT *` over several sources
    QStringList tables;          // engine tables the text names, for column type look-ups
    // Values bound by the driver itself (a role password never enters the statement text).
    std::vector<std::pair<int, QString>> hiddenValues;
    // The position (as in parameterNames) of a block's SQL%ROWCOUNT, 0 when the block does not
    // read it: the driver binds it to the rows of the block's last INSERT, UPDATE or DELETE
    // (null before the first).
    int rowCountParameter = 0;
    QString label;               // first line of the text, secrets removed: for error messages
};

// The first line of a statement as error messages show it, with any password removed.
QString statementLabel(const QString& oracleText);

} // namespace oracle
