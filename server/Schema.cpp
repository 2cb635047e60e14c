/*
 * Builds the SQLite database's structure and puts the posting rules into triggers. The small
 * helpers return SQL fragments, not answers; triggers() pastes them into the trigger texts, and
 * createSchema runs those after the tables they refer to. BEFORE triggers refuse a change, AFTER
 * triggers complete or follow up one that was accepted. When they fire, the triggers call user(),
 * server_ctb_online() and package_variable_set(), so a connection that writes entries or items
 * needs these functions registered.
 */
#include "Server.h"

#include "Session.h"
#include "SharedSql.h"
#include "Sql.h"

namespace server {

namespace {

// What only the SQLite form keeps as tables: the permitted companies' view (over the session's
// user() function), the sequences and the server's own records.
const char* const sqliteRecords = R"sql(
-- The companies the session's user may work with.
CREATE VIEW KORVA__EMPRESAS_PERMITIDAS AS
  SELECT U.CODIGO_EMPRESA FROM KORVA__USUARIO_EMPRESA U WHERE U.USERNAME = user();

-- The day's next running number is the highest of the day's entries plus one: read from this
-- index alone, it costs the same on a day of ten entries as on a day of thousands. Its
-- leading columns also serve a period's entries without reading their rows.
CREATE INDEX KORVA_FIS__LANCAMENTO_CONTABIL_DIA
  ON KORVA_FIS__LANCAMENTO_CONTABIL (CODIGO_EMPRESA, DATA, SEQUENCIAL_DIA, ID_LANCAMENTO_CONTABIL);

-- An entry's difference and a period's totals add the entry's items by side and branch: read
-- from this index alone, without a visit to each item's row.
CREATE INDEX KORVA_FIS__ITEM_LANCAMENTO_CONTABIL_VALOR
  ON KORVA_FIS__ITEM_LANCAMENTO_CONTABIL (ID_LANCAMENTO_CONTABIL, TIPO, VALOR, ID_FILIAL);

-- Sequences drawn by the driver's nextval('schema.name').
CREATE TABLE oracle_sequence (
  name TEXT NOT NULL PRIMARY KEY,
  last_value INTEGER NOT NULL DEFAULT 0,
  increment INTEGER NOT NULL DEFAULT 1
);
INSERT INTO oracle_sequence (name, last_value, increment) VALUES
  ('korva_fis.sq_lancamento_contabil', 0, 1),
  ('korva_fis.sq_item_lancamento_contabil', 0, 1);
-- A value once handed out is never handed out again: a sequence only moves forward.
CREATE TRIGGER oracle_sequence_forward BEFORE UPDATE ON oracle_sequence
  WHEN NEW.name IS NOT OLD.name OR NEW.increment IS NOT OLD.increment
    OR (OLD.increment >= 0 AND NEW.last_value < OLD.last_value)
    OR (OLD.increment < 0 AND NEW.last_value > OLD.last_value)
  BEGIN SELECT RAISE(ABORT, 'a sequence only moves forward: its values were handed out already'); END;

-- The server's own records, never reachable by a session's statements.
CREATE TABLE server_setting (
  name TEXT NOT NULL PRIMARY KEY,
  value TEXT
);
INSERT INTO server_setting (name, value) VALUES ('clock_offset_seconds', '0');
CREATE TABLE server_role (
  name TEXT NOT NULL PRIMARY KEY,
  salt TEXT NOT NULL,
  iterations INTEGER NOT NULL,
  hash TEXT NOT NULL
);
)sql";

// A refused posting is signalled by server_ctb_online(entry, company, date, document,
// account), which records the inconsistencies and raises the error; the conditions stay in
// plain SQL so that a valid posting never leaves the engine.
QString closedDay(const QString& company, const QString& date)
{
    // Dates are compared as text, with the whole last day included. For a period from 2024-01-01
    // to 2024-01-31 the upper bound is '2024-02-01': '2024-01-31 18:00:00' sorts below it and is
    // closed, '2024-02-01 00:00:00' sorts above it and is open. The start is cut to ten characters
    // so that a time part in it cannot exclude a date on the first day. Both arguments are SQL
    // expressions.
    return QStringLiteral("EXISTS (SELECT 1 FROM KORVA_FIS__PERIODO_CONTABIL_FECHADO P"
                          " WHERE P.CODIGO_EMPRESA = %1 AND %2 >= substr(P.DATA_INICIAL, 1, 10)"
                          " AND %2 < date(P.DATA_FINAL, '+1 day'))")
        .arg(company, date);
}

QString closedEntry(const QString& entry)
{
    // The same day test as closedDay, with company and date taken from the entry's header. Without
    // a header row the result is false.
    return QStringLiteral("EXISTS (SELECT 1 FROM KORVA_FIS__LANCAMENTO_CONTABIL L, KORVA_FIS__PERIODO_CONTABIL_FECHADO P"
                          " WHERE L.ID_LANCAMENTO_CONTABIL = %1 AND P.CODIGO_EMPRESA = L.CODIGO_EMPRESA"
                          " AND L.DATA >= substr(P.DATA_INICIAL, 1, 10) AND L.DATA < date(P.DATA_FINAL, '+1 day'))")
        .arg(entry);
}

QString parentAccount(const QString& account)
{
    // Finds sub-accounts by a text range, as '/' directly follows '.' in byte order. Below 1.1 the
    // range runs from '1.1.' to '1.1/': it holds 1.1.01 but neither 1.1 itself nor 1.10, whose '0'
    // sorts after '/'.
    return QStringLiteral("EXISTS (SELECT 1 FROM KORVA_FIS__CONTA_CONTABIL A, KORVA_FIS__CONTA_CONTABIL F"
                          " WHERE A.CODIGO_CONTA_CONTABIL = %1 AND F.CODIGO_EMPRESA = A.CODIGO_EMPRESA"
                          " AND F.CLASSIFICACAO > A.CLASSIFICACAO || '.' AND F.CLASSIFICACAO < A.CLASSIFICACAO || '/')")
        .arg(account);
}

QString entryRefusal(const QString& row)
{
    // `row` is OLD or NEW. The text ends without a semicolon so that a trigger can append its own
    // WHERE.
    return QStringLiteral("SELECT server_ctb_online(%1.ID_LANCAMENTO_CONTABIL, %1.CODIGO_EMPRESA, %1.DATA, %1.DOCUMENTO, NULL)")
        .arg(row);
}

QString itemRefusal(const QString& row, bool withAccount)
{
    // The triggers pass the account for NEW rows only, because the test for sub-accounts is made
    // on the new account alone.
    return QStringLiteral("SELECT server_ctb_online(%1.ID_LANCAMENTO_CONTABIL, NULL, NULL, NULL, %2)")
        .arg(row, withAccount ? row + QStringLiteral(".CODIGO_CONTA_CONTABIL") : QStringLiteral("NULL"));
}

QString triggers()
{
    const QString oldClosed = closedDay(QStringLiteral("OLD.CODIGO_EMPRESA"), QStringLiteral("OLD.DATA"));
    const QString newClosed = closedDay(QStringLiteral("NEW.CODIGO_EMPRESA"), QStringLiteral("NEW.DATA"));
    // The highest number of the same company and day plus one: 1 on an empty day, 6 after 1, 2 and
    // 5, so gaps stay. The row itself is left out because it is already stored when the AFTER
    // triggers run: an entry that carries number 7 to a day whose highest is 3 gets 4, not 8.
    const QString nextNumber = QStringLiteral(
        "(SELECT COALESCE(MAX(D.SEQUENCIAL_DIA), 0) + 1 FROM KORVA_FIS__LANCAMENTO_CONTABIL D"
        " WHERE D.CODIGO_EMPRESA = NEW.CODIGO_EMPRESA AND D.DATA >= substr(NEW.DATA, 1, 10)"
        " AND D.DATA < date(NEW.DATA, '+1 day') AND D.ID_LANCAMENTO_CONTABIL <> NEW.ID_LANCAMENTO_CONTABIL)");
    // The name must be one the session declares; package_variable_set raises an error for others,
    // and the item's change would fail with it.
    const QString itemChanged = QStringLiteral(
        "SELECT package_variable_set('korva_fis.pkg_lancamento_contabil.v_alteracao_item_lancamento', 1)");

    QString s;
    // Entry header: closed periods are immutable; the day's running number and the creating
    // user are the server's; the items go with their entry.
    s += QStringLiteral("CREATE TRIGGER KORVA_FIS__LANCAMENTO_CONTABIL_BI BEFORE INSERT ON KORVA_FIS__LANCAMENTO_CONTABIL"
                        " WHEN %1 BEGIN %2; END;\n").arg(newClosed, entryRefusal(QStringLiteral("NEW")));
    // The creating user is overwritten whatever the insert supplied, while a supplied day number
    // is kept. This update names neither DATA nor CODIGO_EMPRESA, so it does not set off the
    // renumbering trigger below.
    s += QStringLiteral("CREATE TRIGGER KORVA_FIS__LANCAMENTO_CONTABIL_AI AFTER INSERT ON KORVA_FIS__LANCAMENTO_CONTABIL"
                        " BEGIN UPDATE KORVA_FIS__LANCAMENTO_CONTABIL SET USUARIO_CRIACAO = user(),"
                        " SEQUENCIAL_DIA = COALESCE(NEW.SEQUENCIAL_DIA, %1)"
                        " WHERE ID_LANCAMENTO_CONTABIL = NEW.ID_LANCAMENTO_CONTABIL; END;\n").arg(nextNumber);
    // Both versions of the row are tested, so an entry can be moved neither out of a closed period
    // nor into one. Each SELECT has its own WHERE, so the refusal is reported with the values of
    // the version that lies in the closed period, the old one first.
    s += QStringLiteral("CREATE TRIGGER KORVA_FIS__LANCAMENTO_CONTABIL_BU BEFORE UPDATE ON KORVA_FIS__LANCAMENTO_CONTABIL"
                        " WHEN %1 OR %2 BEGIN %3 WHERE %1; %4 WHERE %2; END;\n")
             .arg(oldClosed, newClosed, entryRefusal(QStringLiteral("OLD")), entryRefusal(QStringLiteral("NEW")));
    // Only a change of day or company renumbers: moving an entry from 08:00 to 17:00 on the same
    // day keeps its number. The inner update sets SEQUENCIAL_DIA alone, which is not in the column
    // list, so the trigger does not set itself off.
    s += QStringLiteral("CREATE TRIGGER KORVA_FIS__LANCAMENTO_CONTABIL_AU AFTER UPDATE OF DATA, CODIGO_EMPRESA ON KORVA_FIS__LANCAMENTO_CONTABIL"
                        " WHEN NEW.CODIGO_EMPRESA <> OLD.CODIGO_EMPRESA OR date(NEW.DATA) <> date(OLD.DATA)"
                        " BEGIN UPDATE KORVA_FIS__LANCAMENTO_CONTABIL SET SEQUENCIAL_DIA = %1"
                        " WHERE ID_LANCAMENTO_CONTABIL = NEW.ID_LANCAMENTO_CONTABIL; END;\n")
             .arg(nextNumber);
    s += QStringLiteral("CREATE TRIGGER KORVA_FIS__LANCAMENTO_CONTABIL_BD BEFORE DELETE ON KORVA_FIS__LANCAMENTO_CONTABIL"
                        " WHEN %1 BEGIN %2; END;\n").arg(oldClosed, entryRefusal(QStringLiteral("OLD")));
    // This has to run after the delete: the header is then gone, so closedEntry is false for the
    // items and their own delete trigger lets them go. The period was already checked by the
    // header's BEFORE DELETE trigger.
    s += QStringLiteral("CREATE TRIGGER KORVA_FIS__LANCAMENTO_CONTABIL_AD AFTER DELETE ON KORVA_FIS__LANCAMENTO_CONTABIL"
                        " BEGIN DELETE FROM KORVA_FIS__ITEM_LANCAMENTO_CONTABIL"
                        " WHERE ID_LANCAMENTO_CONTABIL = OLD.ID_LANCAMENTO_CONTABIL; END;\n");

    // Items: no posting into a closed period nor to an account that has sub-accounts.
    const QString newItemEntryClosed = closedEntry(QStringLiteral("NEW.ID_LANCAMENTO_CONTABIL"));
    const QString oldItemEntryClosed = closedEntry(QStringLiteral("OLD.ID_LANCAMENTO_CONTABIL"));
    const QString newParent = parentAccount(QStringLiteral("NEW.CODIGO_CONTA_CONTABIL"));
    s += QStringLiteral("CREATE TRIGGER KORVA_FIS__ITEM_LANCAMENTO_CONTABIL_BI BEFORE INSERT ON KORVA_FIS__ITEM_LANCAMENTO_CONTABIL"
                        " WHEN %1 OR %2 BEGIN %3; END;\n")
             .arg(newItemEntryClosed, newParent, itemRefusal(QStringLiteral("NEW"), true));
    // The old entry is tested too, or an item could be moved out of a closed one. The second
    // SELECT needs no WHERE: it is reached only when the first did not raise, and then the WHEN
    // clause guarantees that the new entry is closed or the new account has sub-accounts.
    s += QStringLiteral("CREATE TRIGGER KORVA_FIS__ITEM_LANCAMENTO_CONTABIL_BU BEFORE UPDATE ON KORVA_FIS__ITEM_LANCAMENTO_CONTABIL"
                        " WHEN %1 OR %2 OR %3 BEGIN %4 WHERE %1; %5; END;\n")
             .arg(oldItemEntryClosed, newItemEntryClosed, newParent, itemRefusal(QStringLiteral("OLD"), false),
                  itemRefusal(QStringLiteral("NEW"), true));
    s += QStringLiteral("CREATE TRIGGER KORVA_FIS__ITEM_LANCAMENTO_CONTABIL_BD BEFORE DELETE ON KORVA_FIS__ITEM_LANCAMENTO_CONTABIL"
                        " WHEN %1 BEGIN %2; END;\n").arg(oldItemEntryClosed, itemRefusal(QStringLiteral("OLD"), false));
    // A branch code must name one branch for the entry's company: its own branch of that number
    // or the affiliated record the company is booked as. The windows resolve the code in a
    // single-row subquery, which the server refuses when the code names two branches.
    const QString ambiguousBranch = QStringLiteral(
        "NEW.ID_FILIAL IS NOT NULL AND (SELECT COUNT(*) FROM KORVA_FIS__FILIAL B, KORVA_FIS__FILIAL F,"
        " KORVA_FIS__LANCAMENTO_CONTABIL L WHERE B.ID_FILIAL = NEW.ID_FILIAL"
        " AND L.ID_LANCAMENTO_CONTABIL = NEW.ID_LANCAMENTO_CONTABIL AND F.CODIGO_FILIAL = B.CODIGO_FILIAL"
        " AND (F.CODIGO_EMPRESA = L.CODIGO_EMPRESA OR (F.CODIGO_EMPRESA_FILIAL = L.CODIGO_EMPRESA AND F.COLIGADA = 1))) > 1");
    // The doubled apostrophe stands for a single one inside the SQL literal. RAISE(ABORT) undoes
    // the whole statement, not just the row at hand.
    const QString refuseBranch = QStringLiteral(
        "SELECT RAISE(ABORT, 'ORA-01427: single-row subquery returns more than one row"
        " (the branch code names two branches of the entry''s company)')");
    // An item without a branch passes, and so does one whose entry has no header row, as the count
    // is then 0.
    s += QStringLiteral("CREATE TRIGGER KORVA_FIS__ITEM_LANCAMENTO_CONTABIL_BIF BEFORE INSERT ON KORVA_FIS__ITEM_LANCAMENTO_CONTABIL"
                        " WHEN %1 BEGIN %2; END;\n").arg(ambiguousBranch, refuseBranch);
    s += QStringLiteral("CREATE TRIGGER KORVA_FIS__ITEM_LANCAMENTO_CONTABIL_BUF BEFORE UPDATE OF ID_FILIAL ON KORVA_FIS__ITEM_LANCAMENTO_CONTABIL"
                        " WHEN %1 BEGIN %2; END;\n").arg(ambiguousBranch, refuseBranch);
    // Every change of an item raises the package flag that the header's post resets.
    for (const char* event : {"INSERT", "UPDATE", "DELETE"})
        s += QStringLiteral("CREATE TRIGGER KORVA_FIS__ITEM_LANCAMENTO_CONTABIL_A%1 AFTER %2 ON KORVA_FIS__ITEM_LANCAMENTO_CONTABIL"
                            " BEGIN %3; END;\n")
                 .arg(QString(QLatin1Char(event[0])), QString::fromLatin1(event), itemChanged);
    return s;
}

} // namespace

// Expects an empty database: the CREATE statements have no IF NOT EXISTS, so a second run fails on
// the names already there.
void createSchema(sqlite3* db)
{
    // Declared before the transaction and so destroyed after it, which keeps the server's own work
    // marked until the transaction has ended. Without a session on the connection it does nothing.
    InternalScope internal(db);
    sql::Transaction transaction(db);
    // Tables name each other in their keys before all exist; the check is at use, not here.
    sql::exec(db, QString::fromUtf8(shared::erpTables()));
    // Needs the ERP's tables in place, since an index or trigger can only be created on an
    // existing table.
    sql::exec(db, QString::fromUtf8(sqliteRecords));
    sql::exec(db, triggers());
    sql::exec(db, QString::fromUtf8(shared::errorMessages()));
    transaction.commit();
}

} // namespace server
