/*
 * Pairs two insert texts with functions that build their named bindings, so a test can save an
 * entry and then items under it with few arguments. The entry text comes from the program's own
 * statement header, while the item text is written out here. A binding list and its statement meet
 * by placeholder name, so a renamed placeholder must change in both. The item refers to the entry
 * by the key given to newEntry, so the entry is inserted first.
 */
#pragma once

// The journal's entry and item inserts as the windows' update statements write them, and
// the bindings of a new entry or item, shared by the tests that save entries.

#include "ServerTestSupport.h"

#include <journal/LancamentoStatements.h>

#include <QDateTime>

namespace servertest {

// The header delivers the statement as separate lines, joined here into one text to execute.
inline const QString insertEntry = lancamento::sql::insertEntry().join(QLatin1Char('\n'));

// The item insert, with the account taken from the chart of the item's company.
inline const QString insertItem = QStringLiteral(
    "insert into /*PRG #4827*/ KORVA_FIS.ITEM_LANCAMENTO_CONTABIL (ID_ITEM_LANCAMENTO, CODIGO_CONTA_CONTABIL,\n"
    " ID_FILIAL, CODIGO_OBJETO_CUSTO, ID_LANCAMENTO_CONTABIL, TIPO, VALOR, ORIGEM_ANALITICA, CODIGO_ANALITICO,\n"
    " VALOR_MOEDA_ESTRANGEIRA, DATA_CAMBIO, VALOR_CAMBIO, COMPLEMENTO)\n"
    "SELECT :ID_ITEM_LANCAMENTO, C.CODIGO_CONTA_CONTABIL, NULL, :\"Objeto custo\", :ID_LANCAMENTO_CONTABIL, :\"Tipo\",\n"
    " :\"Valor\", :\"Origem Analítica\", :\"Código Analítico\", :\"Moeda Estrangeira\", :\"Data Câmbio\",\n"
    " :\"Valor Câmbio\", :\"Complemento\"\n"
    "  FROM KORVA_FIS.CONTA_CONTABIL C WHERE C.CONTA = :\"Conta\" AND C.CODIGO_EMPRESA = :\"Empresa\"");

// Midnight UTC keeps the value independent of the machine's time zone.
inline QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC);
}

// The document text is built from the key, so key 900 gives "DOC 900". The history argument is the
// code, bound as "Histórico", not the ID_HISTORICO key.
inline Bindings newEntry(double key, double company, const QDateTime& date, double history = 100)
{
    return {{QStringLiteral("ID_LANCAMENTO_CONTABIL"), key},
            {QStringLiteral("Código Empresa"), company},
            {QStringLiteral("Data"), date},
            {QStringLiteral("Documento"), QStringLiteral("DOC %1").arg(key)},
            {QStringLiteral("Complemento"), data::Value()},
            {QStringLiteral("DATA_CRIACAO"), QDateTime::currentDateTimeUtc()},
            {QStringLiteral("Origem"), 0},
            {QStringLiteral("Valor"), 10.0},
            {QStringLiteral("Histórico"), history}};
}

// There is no branch binding because insertItem writes NULL there. The default 10.0 equals the
// entry's "Valor". An account missing from the company's chart makes the insert's SELECT return no
// row, so nothing is inserted.
inline Bindings newItem(double key, double entry, double company, double account, double value = 10.0)
{
    return {{QStringLiteral("ID_ITEM_LANCAMENTO"), key},
            {QStringLiteral("ID_LANCAMENTO_CONTABIL"), entry},
            {QStringLiteral("Objeto custo"), data::Value()},
            {QStringLiteral("Tipo"), QStringLiteral("D")},
            {QStringLiteral("Valor"), value},
            {QStringLiteral("Origem Analítica"), QStringLiteral(".")},
            {QStringLiteral("Código Analítico"), data::Value()},
            {QStringLiteral("Moeda Estrangeira"), 0.0},
            {QStringLiteral("Data Câmbio"), data::Value()},
            {QStringLiteral("Valor Câmbio"), 0.0},
            {QStringLiteral("Complemento"), data::Value()},
            {QStringLiteral("Conta"), account},
            {QStringLiteral("Empresa"), company}};
}

} // namespace servertest
