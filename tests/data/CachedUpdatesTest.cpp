/*
 * Drives a query over three ITEM rows through edits, inserts and deletes that are held in memory,
 * and checks what reaches the table and when. A post only records a change, applyUpdates runs the
 * matching statement of the update object for it, and commitUpdates then forgets the changes that
 * were applied. Each test compares the query's own rows with a second, uncached read of the table.
 * The failure tests end the transaction between those steps and expect the user's values to be
 * pending again, ready for a retry.
 */
#include "DataFixture.h"

#include "data/Transaction.h"
#include "data/UpdateSql.h"


#include <functional>
#include <string>

using data::DataSetState;
using data::DatabaseError;
using data::Query;
using data::Value;

namespace datatest {
namespace {

// The items query with cached updates and update statements that bind by field name, by
// "OLD_" + field name, and by a name no field has (which binds null).
class CachedUpdates : public DataFixture {
protected:
    void SetUp() override
    {
        // The base creates ITEM with its three rows and opens the connection, so it must run
        // before q is opened.
        DataFixture::SetUp();
        update.setObjectName(QStringLiteral("UPD"));
        // The parameter names differ in case from the fields on purpose: :id and :Valor must still
        // find ID and VALOR.
        update.setInsertSql({QStringLiteral("INSERT INTO ITEM (ID, HIST, VALOR, GRUPO, DATA)"),
                             QStringLiteral("VALUES (:id, :HIST, :Valor, :GRUPO, :SEM_CAMPO)")});
        // ID is both set and searched for, so a changed key works only because :ID binds the new
        // value and :OLD_ID the one read. GRUPO is not in the SET list, so an edit of it would not
        // be written.
        update.setModifySql({QStringLiteral("UPDATE ITEM SET ID = :ID, HIST = :hist, VALOR = :VALOR"),
                             QStringLiteral("WHERE ID = :OLD_ID")});
        update.setDeleteSql({QStringLiteral("DELETE FROM ITEM WHERE ID = :old_id")});
        q = query(QStringLiteral("SELECT ID, HIST, VALOR, GRUPO FROM ITEM ORDER BY ID"));
        q->setCachedUpdates(true);
        q->setUpdateObject(&update);
        q->open();
    }

    // Reads ITEM through a separate query, so the result is what the database holds and not what q
    // has cached. Rows come as "ID:HIST:VALOR" separated by spaces, with a null as empty text and
    // a decimal comma: the starting rows give "1:abc:10,5 2:def:20 3::".
    QString table()
    {
        auto t = query(QStringLiteral("SELECT ID, HIST, VALOR FROM ITEM ORDER BY ID"));
        t->open();
        QStringList rows;
        for (; !t->eof(); t->next())
            rows << QStringLiteral("%1:%2:%3").arg(t->field(0).asText(), t->field(1).asText(), t->field(2).asText());
        return rows.join(QLatin1Char(' '));
    }

    // recNo is the 1-based position among q's current rows, not an ID. Once the row with ID 2 is
    // deleted, change(2, ...) edits ID 3.
    void change(int recNo, const QString& hist)
    {
        q->setRecNo(recNo);
        q->edit();
        q->fieldByName(QStringLiteral("HIST")).setValue(hist);
        q->post();
    }

    // VALOR and GRUPO stay null. The new record is left as the current one, which lets a test
    // delete it straight away.
    void insertRow(int id, const QString& hist)
    {
        q->append();
        q->fieldByName(QStringLiteral("ID")).setValue(id);
        q->fieldByName(QStringLiteral("HIST")).setValue(hist);
        q->post();
    }

    // From now on every statement that reaches ITEM leaves a line ("U3", "I5", "D2") in
    // APPLIED, in the order the statements ran.
    void recordApplyOrder()
    {
        // PostgreSQL can serve the three operations with one trigger function: the first letter of
        // TG_OP gives I, U or D. A deleted row has no NEW, so its id comes from OLD.
        if (onPostgres()) {
            execNative(QStringLiteral(
                "CREATE TABLE APPLIED (SEQ serial PRIMARY KEY, WHAT text);"
                "CREATE FUNCTION item_applied() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                "INSERT INTO applied (what) VALUES (left(TG_OP, 1) || CASE TG_OP WHEN 'DELETE' THEN OLD.id "
                "ELSE NEW.id END); RETURN NULL; END $$;"
                "CREATE TRIGGER item_applied AFTER INSERT OR UPDATE OR DELETE ON item "
                "FOR EACH ROW EXECUTE FUNCTION item_applied();"));
            return;
        }
        // A SQLite trigger answers to a single kind of event, hence one trigger for each letter.
        execNative(QStringLiteral(
            "CREATE TABLE APPLIED (SEQ INTEGER PRIMARY KEY, WHAT TEXT);"
            "CREATE TRIGGER ITEM_I AFTER INSERT ON ITEM BEGIN INSERT INTO APPLIED (WHAT) VALUES ('I' || NEW.ID); END;"
            "CREATE TRIGGER ITEM_U AFTER UPDATE ON ITEM BEGIN INSERT INTO APPLIED (WHAT) VALUES ('U' || NEW.ID); END;"
            "CREATE TRIGGER ITEM_D AFTER DELETE ON ITEM BEGIN INSERT INTO APPLIED (WHAT) VALUES ('D' || OLD.ID); END;"));
    }
    // Sorting by SEQ, which grows with each insert, gives the lines back in the order the triggers
    // fired.
    std::string applied()
    {
        auto t = query(QStringLiteral("SELECT WHAT FROM APPLIED ORDER BY SEQ"));
        t->open();
        QStringList lines;
        for (; !t->eof(); t->next())
            lines << t->field(0).asText();
        return lines.join(QLatin1Char(' ')).toStdString();
    }

    // Declared before q and therefore destroyed after it, because q was handed its address. Tests
    // replace its statements between applies, and the next apply must use the new ones.
    data::UpdateSql update;
    std::unique_ptr<Query> q;
};

INSTANTIATE_ON_EACH_BACKEND(CachedUpdates);

// A change takes its place in the queue when its row is first touched, not when it was last
// edited. The expected list proves that the order follows neither ID nor row position.
TEST_P(CachedUpdates, ChangesApplyInTheOrderTheRowsWereFirstChanged)
{
    // The triggers must exist before the first apply, or its statements would leave no trace.
    recordApplyOrder();
    // The rows still stand as 1, 2, 3, so position 3 is ID 3.
    change(3, QStringLiteral("tres"));
    insertRow(5, QStringLiteral("cinco"));
    change(1, QStringLiteral("um"));
    q->setRecNo(2);
    q->deleteRecord(); // the rows: 1, 3, 5
    change(2, QStringLiteral("TRES")); // changed again: keeps its place at the front
    q->applyUpdates();
    q->commitUpdates();
    // ID 3 was posted twice but sent once, with the later text; a second U3 would mean each post
    // was queued separately.
    EXPECT_EQ(applied(), "U3 I5 U1 D2");

    change(1, QStringLiteral("UM")); // applied and committed before: a new change, at the end
    insertRow(6, QStringLiteral("seis"));
    // The rows are now 1, 3, 5, 6, so position 3 is ID 5.
    change(3, QStringLiteral("Cinco"));
    q->applyUpdates();
    q->commitUpdates();
    // The first four entries are the earlier save. Only three were added, so committed changes
    // were not sent again.
    EXPECT_EQ(applied(), "U3 I5 U1 D2 U1 I6 U5");
    EXPECT_EQ(table(), QStringLiteral("1:UM:10,5 3:TRES: 5:Cinco: 6:seis:"));
}

TEST_P(CachedUpdates, PostsStayInMemoryUntilAppliedThenReachTheDatabase)
{
    // Taken before any change, to show below that three posted changes leave the table as it was.
    const QString before = table();
    change(1, QStringLiteral("xyz"));
    insertRow(4, QStringLiteral("new"));
    q->setRecNo(2);
    q->deleteRecord();
    EXPECT_TRUE(q->updatesPending());
    EXPECT_EQ(table(), before);

    q->applyUpdates();
    EXPECT_EQ(table(), QStringLiteral("1:xyz:10,5 3:: 4:new:"));
    EXPECT_TRUE(q->updatesPending()); // applied, not yet committed
    q->commitUpdates();
    EXPECT_FALSE(q->updatesPending());
    // GRUPO is null because the new record never set it, DATA because its parameter names no
    // field.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ITEM WHERE ID = 4 AND GRUPO IS NULL AND DATA IS NULL")),
              Value(std::int64_t{1}));
}

// ID goes from 1 to 10, so the statement must run as SET ID = 10 WHERE ID = 1. With the new value
// in the WHERE clause no row would match and the apply would fail.
TEST_P(CachedUpdates, AModifiedKeyIsFoundByItsValueAsRead)
{
    q->first();
    q->edit();
    q->fieldByName(QStringLiteral("ID")).setValue(10);
    q->post();
    q->applyUpdates();
    EXPECT_EQ(table(), QStringLiteral("2:def:20 3:: 10:abc:10,5"));
}

// A modify must hit one row, no more and no fewer. For the record with ID 1 the first statement
// looks for ID 101 and finds none; the second also matches ID 2, since both rows have GRUPO 1.
TEST_P(CachedUpdates, AStatementThatTouchesNotExactlyOneRowFailsWithUpdateFailed)
{
    struct Case {
        const char* name;
        QStringList modify;
    };
    const Case cases[] = {
        {"no row", {QStringLiteral("UPDATE ITEM SET HIST = :HIST WHERE ID = :OLD_ID + 100")}},
        {"two rows", {QStringLiteral("UPDATE ITEM SET HIST = :HIST WHERE GRUPO = 1 OR ID = :OLD_ID")}},
    };
    for (const Case& c : cases) {
        update.setModifySql(c.modify);
        change(1, QStringLiteral("zz"));
        // The two-row statement has already changed the table when its count is found wrong, so it
        // needs a transaction to undo it.
        data::Transaction tx(connection);
        try {
            q->applyUpdates();
            ADD_FAILURE() << c.name << ": the apply succeeded";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Update failed")) << c.name;
        }
        tx.rollback();
        EXPECT_TRUE(q->updatesPending()) << c.name;
        // Drops the failed change so that the next case starts from the rows as read.
        q->cancelUpdates();
    }
    EXPECT_EQ(table(), QStringLiteral("1:abc:10,5 2:def:20 3::"));
}

// The insert was made first and so runs first; the failing modify then leaves the save half done.
// After the rollback both changes must still be there to send again, without the user typing
// anything twice.
TEST_P(CachedUpdates, AFailedApplyRolledBackCanBeRetriedWithTheUsersValues)
{
    insertRow(4, QStringLiteral("qua"));
    change(1, QStringLiteral("um"));
    // The condition 1 = 0 matches no row, which makes the modify fail whatever the data.
    update.setModifySql({QStringLiteral("UPDATE ITEM SET HIST = :HIST WHERE ID = :OLD_ID AND 1 = 0")});

    {
        data::Transaction tx(connection);
        EXPECT_THROW(q->applyUpdates(), DatabaseError); // the insert ran, the modify failed
    } // the guard rolls the insert back

    EXPECT_FALSE(connection.inTransaction());
    EXPECT_EQ(table(), QStringLiteral("1:abc:10,5 2:def:20 3::"));
    // The rollback undoes the table, not the user's edit: q still shows "um" while the table holds
    // "abc".
    q->first();
    EXPECT_EQ(q->fieldByName(QStringLiteral("HIST")).asText(), QStringLiteral("um"));

    update.setModifySql({QStringLiteral("UPDATE ITEM SET HIST = :HIST WHERE ID = :OLD_ID")});
    data::Transaction retry(connection);
    // Sends the insert of ID 4 again too. Had it stayed marked as applied, the row would be
    // missing from the table below.
    q->applyUpdates();
    retry.commit();
    q->commitUpdates();
    EXPECT_EQ(table(), QStringLiteral("1:um:10,5 2:def:20 3:: 4:qua:"));
    EXPECT_FALSE(q->updatesPending());
}

// Here the apply itself succeeds, so the change counts as applied until the rollback. The second
// apply must send it again; otherwise it would do nothing and the table would keep "def".
TEST_P(CachedUpdates, ARollbackAfterASuccessfulApplyMakesTheChangesPendingAgain)
{
    change(2, QStringLiteral("dois"));
    connection.startTransaction();
    q->applyUpdates();
    connection.rollback(); // say a later step of the save failed
    EXPECT_EQ(table(), QStringLiteral("1:abc:10,5 2:def:20 3::"));

    connection.startTransaction();
    q->applyUpdates();
    connection.commit();
    q->commitUpdates();
    EXPECT_EQ(table(), QStringLiteral("1:abc:10,5 2:dois:20 3::"));
}

// The transaction of a save is rolled back without the program asking: every change applied in
// it must be pending again with the user's values, and the save must not pass for done.
TEST_P(CachedUpdates, ARollbackTheProgramDidNotAskForMakesTheAppliedChangesPendingAgain)
{
    struct Case {
        const char* name;
        // Null in either of these two fields means that the case has nothing to run at that point.
        const char* beforeSave;   // run before the save's transaction
        const char* afterApply;   // run inside it, after the apply
    };
    std::vector<Case> cases = {
        {"a ROLLBACK in a server block", nullptr, "BEGIN ROLLBACK; END;"},
    };
    // No free page is left, so the wide row fails with a full database and the embedded engine
    // rolls the whole transaction back, the modify applied before it included. The server
    // engine never ends a transaction by itself short of losing the connection.
    if (!onPostgres())
        cases.push_back({"the engine's own rollback on a full database", "PRAGMA max_page_count = 1", nullptr});
    // Fits the 30000 characters of TEXTO but needs new pages in the embedded engine's database.
    const QString wide(20000, QLatin1Char('w'));
    for (const Case& c : cases) {
        // The previous case leaves its table behind, with both rows saved by the retry.
        execNative(QStringLiteral("DROP TABLE IF EXISTS NOTA"));
        execNative(QStringLiteral("CREATE TABLE NOTA (ID NUMBER PRIMARY KEY, TEXTO VARCHAR2(30000))"));
        connection.execute(QStringLiteral("INSERT INTO NOTA VALUES (1, 'um')"));
        // Dropping the table above can leave free pages that the wide row could reuse. VACUUM
        // gives them up, so the page limit set next leaves no room.
        if (!onPostgres())
            execNative(QStringLiteral("VACUUM"));
        data::UpdateSql notes;
        notes.setInsertSql({QStringLiteral("INSERT INTO NOTA (ID, TEXTO) VALUES (:ID, :TEXTO)")});
        notes.setModifySql({QStringLiteral("UPDATE NOTA SET TEXTO = :TEXTO WHERE ID = :OLD_ID")});
        auto n = query(QStringLiteral("SELECT ID, TEXTO FROM NOTA ORDER BY ID"));
        n->setCachedUpdates(true);
        n->setUpdateObject(&notes);
        n->open();
        n->edit();
        n->fieldByName(QStringLiteral("TEXTO")).setValue(QStringLiteral("novo"));
        n->post();
        n->append();
        n->fieldByName(QStringLiteral("ID")).setValue(2);
        n->fieldByName(QStringLiteral("TEXTO")).setValue(wide);
        n->post();
        // Sums up the table as count, smallest text and total length. One row "um" gives "1:um:2";
        // after the retry "novo" and the wide text give "2:novo:20004", as 4 + 20000 = 20004.
        const auto notesInDatabase = [this] {
            return scalar(QStringLiteral("SELECT COUNT(*) || ':' || MIN(TEXTO) || ':' || SUM(LENGTH(TEXTO)) FROM NOTA"))
                .toText();
        };

        // SQLite does not lower the page limit below the current size, so asking for 1 means that
        // the database may not grow at all.
        if (c.beforeSave)
            execNative(QString::fromUtf8(c.beforeSave));
        try {
            data::Transaction save(connection);
            n->applyUpdates();
            if (c.afterApply)
                connection.execute(QString::fromUtf8(c.afterApply));
            save.commit();
            // Comes after the commit on purpose: if the commit throws, this is skipped and the
            // changes are not forgotten.
            n->commitUpdates();
            ADD_FAILURE() << c.name << ": the save passed for done";
        } catch (const DatabaseError&) {
        }
        EXPECT_FALSE(connection.inTransaction()) << c.name;
        EXPECT_EQ(notesInDatabase(), QStringLiteral("1:um:2")) << c.name;
        EXPECT_TRUE(n->updatesPending()) << c.name;

        // Without lifting the limit, the wide row would fail in the retry as well.
        if (!onPostgres())
            execNative(QStringLiteral("PRAGMA max_page_count = 1073741823"));
        data::Transaction retry(connection);
        n->applyUpdates();
        retry.commit();
        n->commitUpdates();
        EXPECT_EQ(notesInDatabase(), QStringLiteral("2:novo:20004")) << c.name;
        EXPECT_FALSE(n->updatesPending()) << c.name;
    }
}

// A record is changed again after its apply but before that apply's transaction ends, and the
// transaction is then rolled back: the retry must start from what the database holds again.
TEST_P(CachedUpdates, AChangeMadeAgainBeforeTheApplyRolledBackIsRetriedFromTheDatabasesValues)
{
    // The two steps run on either side of an apply, inside one transaction; after is what table()
    // must give once the retry is committed.
    struct Case {
        const char* name;
        std::function<void()> firstChange;
        std::function<void()> secondChange;
        const char* after;
    };
    // Gives ID 1 the key 10. Inside the transaction the database knows the row as 10, after the
    // rollback as 1 again, so the retry must search for 1.
    const auto renumberFirst = [this] {
        q->first();
        q->edit();
        q->fieldByName(QStringLiteral("ID")).setValue(10);
        q->post();
    };
    // Relies on the first step leaving its record current: the renumbered one or the one just
    // inserted.
    const auto deleteCurrent = [this] { q->deleteRecord(); };
    // The kind of statement must also follow the rollback. An inserted row changed afterwards has
    // to be inserted, with "q2", not updated; one deleted afterwards needs no statement, since the
    // database no longer has it.
    const Case cases[] = {
        {"modified twice", renumberFirst, [this] { change(1, QStringLiteral("um")); },
         "2:def:20 3:: 10:um:10,5"},
        {"modified then deleted", renumberFirst, deleteCurrent, "2:def:20 3::"},
        {"inserted then modified", [this] { insertRow(4, QStringLiteral("qua")); },
         [this] { change(4, QStringLiteral("q2")); }, "1:abc:10,5 2:def:20 3:: 4:q2:"},
        {"inserted then deleted", [this] { insertRow(4, QStringLiteral("qua")); }, deleteCurrent,
         "1:abc:10,5 2:def:20 3::"},
    };
    const QString before = table();
    for (const Case& c : cases) {
        c.firstChange();
        connection.startTransaction();
        // No commitUpdates follows, so the change is applied but not yet final when the second one
        // is made.
        q->applyUpdates();
        c.secondChange();
        connection.rollback();
        EXPECT_EQ(table(), before) << c.name;

        try {
            data::Transaction retry(connection);
            q->applyUpdates();
            retry.commit();
        } catch (const DatabaseError& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
        q->commitUpdates();
        EXPECT_EQ(table(), QString::fromUtf8(c.after)) << c.name;
        EXPECT_FALSE(q->updatesPending()) << c.name;

        // Back to the three rows for the next case.
        connection.execute(QStringLiteral("DELETE FROM ITEM"));
        // DATA is left out because neither q nor table() reads it; the other values must match the
        // fixture's, as later cases compare with the text taken before the loop.
        connection.execute(QStringLiteral("INSERT INTO ITEM (ID, HIST, VALOR, GRUPO) VALUES (1, 'abc', 10.5, 1)"));
        connection.execute(QStringLiteral("INSERT INTO ITEM (ID, HIST, VALOR, GRUPO) VALUES (2, 'def', 20, 1)"));
        connection.execute(QStringLiteral("INSERT INTO ITEM (ID, GRUPO) VALUES (3, 2)"));
        // Opening again makes q read the restored rows instead of keeping those of the last case.
        q->close();
        q->open();
    }
}

TEST_P(CachedUpdates, CancelRestoresEveryPendingChange)
{
    change(1, QStringLiteral("mod"));
    q->setRecNo(2);
    q->deleteRecord();
    insertRow(5, QStringLiteral("ins"));
    // This fourth change is never posted, so cancelUpdates must also end the edit in progress.
    q->first();
    q->edit();
    q->fieldByName(QStringLiteral("VALOR")).setValue(1);

    q->cancelUpdates();
    EXPECT_EQ(q->state(), DataSetState::Browse);
    EXPECT_FALSE(q->updatesPending());
    QStringList rows;
    // Walks q and not the table, which never changed: the deleted row must be back in its place,
    // the inserted one gone.
    for (q->first(); !q->eof(); q->next())
        rows << q->field(0).asText() + QLatin1Char(':') + q->field(1).asText() + QLatin1Char(':') + q->field(2).asText();
    EXPECT_EQ(rows.join(QLatin1Char(' ')), QStringLiteral("1:abc:10,5 2:def:20 3::"));
}

// commitUpdates may forget just what has been applied. The update of ID 1 is dropped here, while
// the delete of ID 2 was posted after the apply and must wait for the next one.
TEST_P(CachedUpdates, CommitKeepsChangesNotYetApplied)
{
    change(1, QStringLiteral("um"));
    q->applyUpdates();
    q->setRecNo(2);
    q->deleteRecord(); // deleted after the apply, as an after-delete handler may commit early
    q->commitUpdates();
    EXPECT_TRUE(q->updatesPending());
    q->applyUpdates();
    q->commitUpdates();
    EXPECT_EQ(table(), QStringLiteral("1:um:10,5 3::"));
}

// The delete cancels the insert, so nothing is left pending, and an apply with nothing to send is
// not an error.
TEST_P(CachedUpdates, InsertedThenDeletedNeverReachesTheDatabase)
{
    insertRow(6, QStringLiteral("seis"));
    q->deleteRecord();
    EXPECT_FALSE(q->updatesPending());
    q->applyUpdates();
    EXPECT_EQ(table(), QStringLiteral("1:abc:10,5 2:def:20 3::"));
}

TEST_P(CachedUpdates, WithoutCachedUpdatesPostAndDeleteWriteAtOnce)
{
    // The query is closed while the mode is switched and opened again in the new one.
    q->close();
    q->setCachedUpdates(false);
    q->open();
    change(3, QStringLiteral("tres"));
    EXPECT_EQ(table(), QStringLiteral("1:abc:10,5 2:def:20 3:tres:"));
    q->first();
    q->deleteRecord();
    EXPECT_EQ(table(), QStringLiteral("2:def:20 3:tres:"));

    // The delete of ID 1 left ID 2 current. That matters: giving it key 3 clashes with the
    // existing row.
    q->edit();
    q->fieldByName(QStringLiteral("ID")).setValue(3); // a duplicate key: the engine refuses
    EXPECT_THROW(q->post(), DatabaseError);
    // A refused post keeps the record in edit, so its values can still be corrected or cancelled.
    EXPECT_EQ(q->state(), DataSetState::Edit);
}

} // namespace
} // namespace datatest
