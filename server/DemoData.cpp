/*
 * Fills an ERP database with a ready-made set of journal entries. loadDemo works in one
 * transaction: the registers come first, then the entries with their items, then the sequence
 * positions, and the closed period at the end. The scripts carry their own ids, so entries,
 * registers and sequence positions have to be changed together. The connection must already have a
 * Session.
 */
#include "Server.h"

#include "DemoRegisters.h"
#include "Session.h"
#include "SharedSql.h"
#include "Sql.h"

namespace server {

namespace shared {

// Entries of March 2024 (and one of the closed January) showing every rule of the journal
// screens; server/README.md tells who is who.
const char* demoEntries()
{
    // Entry 7 debits 100 and credits 90, so it is out by 10; entries 3 and 10 have a debit only,
    // and 6 has no items. Entry 8 holds 100 units at 4.9712, the quotation of 1 March: 497.12.
    // Entry 13 debits 0.1 and 0.2 against 0.3; binary doubles add these up to 0.30000000000000004,
    // so only a decimal sum balances. The closing UPDATEs depend on their order: the first has no
    // WHERE and sets every row, the next two then replace its value for entries 3, 7 and 11 and
    // for 4 and 5.
    return R"sql(
INSERT INTO KORVA_FIS__LANCAMENTO_CONTABIL
  (ID_LANCAMENTO_CONTABIL, ID_HISTORICO, CODIGO_EMPRESA, DATA, DOCUMENTO, COMPLEMENTO, VALOR, ORIGEM, DATA_CRIACAO) VALUES
  (1, 1, 1, '2024-03-04 00:00:00', 'NF 1001', 'Compra de material de escritório', 1500, 0, '2024-03-04 09:10:00'),
  (2, 2, 1, '2024-03-04 00:00:00', 'REC 55', 'Recebimento Mercado Central', 820.5, 0, '2024-03-04 10:00:00'),
  (3, 3, 1, '2024-03-04 00:00:00', 'AJ 7', 'Ajuste de caixa', 200, 0, '2024-03-04 11:30:00'),
  (4, 4, 1, '2024-03-05 00:00:00', 'TR 12', 'Transferência gerada pela tesouraria', 300, 5, '2024-03-05 08:00:00'),
  (5, 1, 1, '2024-03-05 00:00:00', 'WS 9001', 'Pagamento integrado', 450, 99, '2024-03-05 08:05:00'),
  (6, 5, 1, '2024-03-05 00:00:00', 'PROV 3', 'Provisão ainda sem itens', 0, 0, '2024-03-05 14:00:00'),
  (7, 1, 1, '2024-03-06 00:00:00', 'NF 1002', 'Viagem a cliente, valores divergentes', 100, 0, '2024-03-06 09:00:00'),
  (8, 3, 1, '2024-03-06 00:00:00', 'CAMB 1', 'Aplicação em dólar', 497.12, 0, '2024-03-06 09:30:00'),
  (9, 2, 2, '2024-03-04 00:00:00', 'REC 1', 'Venda à vista', 1000, 0, '2024-03-04 15:00:00'),
  (10, 3, 2, '2024-03-05 00:00:00', 'AJ 1', 'Despesa sem contrapartida', 250, 0, '2024-03-05 16:00:00'),
  (11, 1, 3, '2024-03-05 00:00:00', 'NF 77', 'Frete da coligada', 75.3, 0, '2024-03-05 17:00:00'),
  (12, 4, 1, '2024-01-15 00:00:00', 'TR 1', 'Transferência de janeiro', 60, 0, '2024-01-15 08:00:00'),
  (13, 4, 1, '2024-03-06 00:00:00', 'TR 13', 'Centavos que só fecham em decimal', 0.3, 0, '2024-03-06 18:00:00');

INSERT INTO KORVA_FIS__ITEM_LANCAMENTO_CONTABIL
  (ID_ITEM_LANCAMENTO, ID_LANCAMENTO_CONTABIL, TIPO, CODIGO_CONTA_CONTABIL, ID_FILIAL, CODIGO_OBJETO_CUSTO, VALOR,
   ORIGEM_ANALITICA, CODIGO_ANALITICO, VALOR_MOEDA_ESTRANGEIRA, DATA_CAMBIO, VALOR_CAMBIO, COMPLEMENTO) VALUES
  (1, 1, 'D', 115, 1, 10, 1500, '.', NULL, 0, NULL, 0, 'Material de escritório'),
  (2, 1, 'C', 104, NULL, NULL, 1500, 'DAB', 1001, 0, NULL, 0, 'Pagamento NF 1001'),
  (3, 2, 'D', 104, NULL, NULL, 820.5, 'DAB', 1001, 0, NULL, 0, NULL),
  (4, 2, 'C', 105, NULL, NULL, 820.5, 'DAC', 501, 0, NULL, 0, NULL),
  (5, 3, 'D', 103, NULL, NULL, 200, '.', NULL, 0, NULL, 0, 'Sobra de caixa'),
  (6, 4, 'D', 103, 2, NULL, 300, '.', NULL, 0, NULL, 0, NULL),
  (7, 4, 'C', 104, 2, NULL, 300, 'DAB', 1002, 0, NULL, 0, NULL),
  (8, 5, 'D', 111, NULL, NULL, 450, 'DAF', 701, 0, NULL, 0, NULL),
  (9, 5, 'C', 104, NULL, NULL, 450, 'DAB', 1001, 0, NULL, 0, NULL),
  (10, 7, 'D', 118, 1, 20, 100, '.', NULL, 0, NULL, 0, 'Passagens'),
  (11, 7, 'C', 103, 1, NULL, 90, '.', NULL, 0, NULL, 0, NULL),
  (12, 8, 'D', 107, NULL, NULL, 497.12, '.', NULL, 100, '2024-03-01 00:00:00', 4.9712, 'USD 100,00'),
  (13, 8, 'C', 104, NULL, NULL, 497.12, 'DAB', 1001, 0, NULL, 0, NULL),
  (14, 9, 'D', 202, NULL, NULL, 1000, '.', NULL, 0, NULL, 0, NULL),
  (15, 9, 'C', 205, NULL, NULL, 1000, '.', NULL, 0, NULL, 0, NULL),
  (16, 10, 'D', 204, NULL, 20, 250, '.', NULL, 0, NULL, 0, NULL),
  (17, 11, 'D', 116, 3, 50, 75.3, '.', NULL, 0, NULL, 0, NULL),
  (18, 11, 'C', 103, 3, NULL, 75.3, '.', NULL, 0, NULL, 0, NULL),
  (19, 12, 'D', 103, NULL, NULL, 60, '.', NULL, 0, NULL, 0, NULL),
  (20, 12, 'C', 104, NULL, NULL, 60, 'DAB', 1002, 0, NULL, 0, NULL),
  (21, 13, 'D', 103, NULL, NULL, 0.1, '.', NULL, 0, NULL, 0, NULL),
  (22, 13, 'D', 103, NULL, NULL, 0.2, '.', NULL, 0, NULL, 0, NULL),
  (23, 13, 'C', 104, NULL, NULL, 0.3, 'DAB', 1002, 0, NULL, 0, NULL);

-- Who created and who last altered the entries.
UPDATE KORVA_FIS__LANCAMENTO_CONTABIL SET USUARIO_CRIACAO = 'ANA';
UPDATE KORVA_FIS__LANCAMENTO_CONTABIL SET USUARIO_CRIACAO = 'BRUNO' WHERE ID_LANCAMENTO_CONTABIL IN (3, 7, 11);
UPDATE KORVA_FIS__LANCAMENTO_CONTABIL SET USUARIO_CRIACAO = 'INTEGRACAO' WHERE ORIGEM IN (5, 99);
UPDATE KORVA_FIS__LANCAMENTO_CONTABIL SET USUARIO_ALTERACAO = 'ANA', DATA_ALTERACAO = '2024-03-05 10:30:00'
 WHERE ID_LANCAMENTO_CONTABIL = 2;
)sql";
}

// Closed last: a closed period refuses every posting, the demo's own ones too.
const char* demoClosedPeriods()
{
    // The range covers entry 12 of 15 January; March, and companies 2 and 3 altogether, stay open
    // for posting.
    return R"sql(
INSERT INTO KORVA_FIS__PERIODO_CONTABIL_FECHADO (CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL) VALUES
  (1, '2024-01-01 00:00:00', '2024-01-31 00:00:00');
)sql";
}

} // namespace shared

void loadDemo(sqlite3* db)
{
    // A connection without a Session is turned away here by an exception, before anything is
    // written.
    requireSession(db);
    // The authorizer passes a statement unchecked while the session's internalDepth is above zero;
    // otherwise these inserts would need the enabled role.
    InternalScope internal(db);
    sql::Transaction transaction(db);
    loadRegisters(db);
    sql::exec(db, QString::fromUtf8(shared::demoEntries()));
    // Inserting explicit ids draws nothing from a sequence, so the positions are set separately,
    // or NEXTVAL could hand out an id already used above. An UPDATE adds no row: a name that
    // oracle_sequence lacks stays absent.
    sql::Statement sequence(db, QStringLiteral("UPDATE oracle_sequence SET last_value = ?2 WHERE name = ?1"));
    for (const shared::SequencePosition& p : shared::demoSequences) {
        // SQLite takes new bindings only on a statement that has been reset since its last step.
        sequence.reset();
        sequence.bind(1, QString::fromLatin1(p.name)).bind(2, p.lastValue);
        sequence.run();
    }
    sql::exec(db, QString::fromUtf8(shared::demoClosedPeriods()));
    transaction.commit();
}

} // namespace server
