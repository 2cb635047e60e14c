/*
 * Fills the database with the registers and a chosen number of generated accounting entries,
 * within one transaction. volume::generate produces each entry with its items and hands them to a
 * callback, which writes them through two statements prepared once. The sequences are then moved
 * to the last keys used, and the commit comes last.
 */
#include "Server.h"

#include "DemoRegisters.h"
#include "Session.h"
#include "Sql.h"
#include "VolumeRows.h"

#include "data/DatabaseError.h"

namespace server {

void buildVolume(sqlite3* db, std::int64_t entries, const Progress& progress)
{
    if (entries < 0 || entries > maxVolumeEntries)
        throw data::DatabaseError(QStringLiteral("The number of entries must be between 0 and %1").arg(maxVolumeEntries));
    requireSession(db);
    InternalScope internal(db);
    sql::exec(db, QStringLiteral("PRAGMA cache_size = -65536"));
    // Declared before the statements, so on an exception they are finalized first and the rollback
    // follows.
    sql::Transaction transaction(db);
    loadRegisters(db);

    sql::Statement entry(db, QStringLiteral(
        "INSERT INTO KORVA_FIS__LANCAMENTO_CONTABIL (ID_LANCAMENTO_CONTABIL, SEQUENCIAL_DIA, ID_HISTORICO,"
        " CODIGO_EMPRESA, DATA, DOCUMENTO, COMPLEMENTO, VALOR, ORIGEM, DATA_CRIACAO)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"));
    sql::Statement item(db, QStringLiteral(
        "INSERT INTO KORVA_FIS__ITEM_LANCAMENTO_CONTABIL (ID_ITEM_LANCAMENTO, ID_LANCAMENTO_CONTABIL, TIPO,"
        " CODIGO_CONTA_CONTABIL, ID_FILIAL, CODIGO_OBJETO_CUSTO, VALOR, ORIGEM_ANALITICA, CODIGO_ANALITICO,"
        " VALOR_MOEDA_ESTRANGEIRA, VALOR_CAMBIO) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 0, 0)"));

    // An exception from the callback passes through generate and ends the whole build.
    const std::int64_t lastItem = volume::generate(entries, [&](const volume::Entry& e, const std::vector<volume::Item>& items) {
        entry.reset();
        entry.bind(1, e.key)
            .bind(2, e.dayNumber)
            .bind(3, e.history)
            .bind(4, e.company)
            .bind(5, e.date)
            .bind(6, e.document)
            .bind(7, e.complement)
            .bind(8, e.value)
            .bind(9, e.origin)
            .bind(10, e.created);
        entry.run();
        for (const volume::Item& i : items) {
            item.reset();
            item.bind(1, i.key).bind(2, e.key).bind(3, QString(i.type)).bind(4, i.account);
            // A zero means none: ?5 stays unbound and is stored as NULL, because the reset above
            // cleared the previous item's branch.
            if (i.branch)
                item.bind(5, i.branch);
            if (i.costObject)
                item.bind(6, i.costObject);
            item.bind(7, i.value).bind(8, i.origin);
            if (i.party)
                item.bind(9, i.party);
            item.run();
        }
    }, progress);

    sql::Statement sequence(db, QStringLiteral("UPDATE oracle_sequence SET last_value = ?2 WHERE name = ?1"));
    // Entry keys run from 1 without gaps, so the last key equals the count: 500 entries end at key
    // 500.
    sequence.bind(1, QStringLiteral("korva_fis.sq_lancamento_contabil")).bind(2, entries);
    sequence.run();
    // The engine refuses new bindings on a statement that was stepped and not reset.
    sequence.reset();
    sequence.bind(1, QStringLiteral("korva_fis.sq_item_lancamento_contabil")).bind(2, lastItem);
    sequence.run();
    transaction.commit();
}

} // namespace server
