#pragma once

#include <data/Query.h>
#include <data/Value.h>

#include <QString>
#include <QStringList>

// What the two item windows (the item editor and the double-entry dialog) look up alike: the
// analytic origins, the account's cost-object rule, the searches they open, and the way they
// run a one-off statement. Program tags differ per window, so the statements take theirs.
namespace lancamento::items {

// A value the program writes into a statement's text: a number as digits, a text between single
// quotes with its quotes doubled, so that no value can end the literal and change the statement.
QString literal(const data::Value& value);

// A one-off statement on the library's connection, freed with the routine that runs it.
struct OneOff : data::Query {
    explicit OneOff(const QStringList& statement);
};

// The shared search dialog over the statement, searching in the column `defaultField` with
// "Contendo"; the chosen row's first column, or null when the user cancels.
data::Value pesquisa(const QStringList& statement, int defaultField);

// What the analytic code of an origin refers to; origin 0 ("Nenhum") refers to nothing.
struct AnalyticParty {
    const char* table;
    const char* name;
    const char* key;
};
const AnalyticParty* analyticParty(int originIndex);
// The code an item stores for an origin index ("." for 0).
QString originCode(int originIndex);
// The origin index of an item's code; -1 for no origin's code.
int originIndexOfCode(const QString& code);
// The origin an account's letter stands for: "B", "C", "F", "L", "R" give 1 to 5, anything
// else (an empty value too) 0.
int originIndexOfAccount(const QString& letter);
// The party's description for the origin and code, or an empty text.
QString analyticName(int originIndex, const data::Value& code);

// The account's facts under the unified chart (codigo_empenho, codigo_empresa): cost object
// flag, number of permitted cost objects, the single one with its description.
QStringList accountRule(const QString& tag);
// FILIAL, EMPRESA: the branch's company name, of an ordinary branch of the company or of the
// company's own record as an affiliated company; with `companyItself` also the company, as
// branch 0, when it has no branch record. The double-entry dialog's statement.
QStringList branchNameLookup(bool companyItself);
// EMPRESA, CONTA: an active account of the company or of a company it is a branch of, with its
// description, analytic origin (and cost-object flag). The double-entry dialog's statement.
QStringList sideAccountLookup(bool withCostObjectFlag);
// codigo_empresa: the branch number of an affiliated company's own branch record.
QStringList affiliatedBranch();
// Leaf accounts, active, of the company or of the companies it is a branch of.
QStringList accountSearch(const QString& tag, const data::Value& company);
// The active cost objects linked to the database user; restricted to the account's permitted
// ones, in code order, when `permittedOf` is not null.
QStringList userCostObjectSearch(const QString& user, const data::Value& permittedOf);
// The parties of an origin (1 to 5) with code and name.
QStringList analyticSearch(const QString& tag, int originIndex);

} // namespace lancamento::items
