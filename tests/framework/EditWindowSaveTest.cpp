/*
 * Exercises saving and deleting through the edit window when the server refuses, commits or rolls
 * back in the middle of the operation. The fixture points the window at the journal entries with
 * cached updates; a test edits through the window's methods and then reads the stored row
 * separately to compare. After a failed save no transaction may stay open, and the user's values
 * must still be in the record, ready for another Grava. OnCommit is the hook through which the
 * tests run a server block inside the save.
 */
#include "EditWindowTestSupport.h"

#include <QDateTime>

#include <stdexcept>

using namespace edittest;

namespace {

// The save and delete of the edit window on the demo's journal entries, whose server rules
// refuse any change in a closed period (January 2024 for company 1).
class EditWindowSaveFixture : public EditWindowFixture {
protected:
    explicit EditWindowSaveFixture(testbackend::Backend backend)
        : EditWindowFixture(backend)
    {
        // The query is closed before its statement is replaced. The quoted aliases become the
        // field names, and the update statements below use the same names as parameters.
        entries.close();
        entries.setSql(QStringList{
            u("SELECT ID_LANCAMENTO_CONTABIL \"Id\", ID_HISTORICO \"Histórico\", CODIGO_EMPRESA \"Empresa\","),
            u("       DATA \"Data\", COMPLEMENTO \"Complemento\""),
            u("  FROM KORVA_FIS.LANCAMENTO_CONTABIL ORDER BY ID_LANCAMENTO_CONTABIL")});
        entryUpdate.setInsertSql({u("INSERT INTO KORVA_FIS.LANCAMENTO_CONTABIL (ID_LANCAMENTO_CONTABIL, ID_HISTORICO,"
                                    " CODIGO_EMPRESA, DATA, COMPLEMENTO)"),
                                  u("VALUES (:\"Id\", :\"Histórico\", :\"Empresa\", :\"Data\", :\"Complemento\")")});
        // Only the date and the complement are written on a change; an edit of another field would
        // not reach the table. The OLD_ prefix takes the key as it was before the edit.
        entryUpdate.setModifySql({u("UPDATE KORVA_FIS.LANCAMENTO_CONTABIL SET DATA = :\"Data\","
                                    " COMPLEMENTO = :\"Complemento\""),
                                  u(" WHERE ID_LANCAMENTO_CONTABIL = :\"OLD_Id\"")});
        entryUpdate.setDeleteSql({u("DELETE KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = :\"OLD_Id\"")});
        entries.setCachedUpdates(true);
        entries.setUpdateObject(&entryUpdate);
        entries.open();
        window->MainTable = &entries;
    }

    data::Field& field(const char* name) { return entries.fieldByName(u(name)); }
    bool findEntry(int id) { return entries.locate(u("Id"), {data::Value(id)}); }
    // Reads the row from the database, not from the window's query, as history, date, complement
    // and number within the day joined by colons. The result is empty when the entry does not
    // exist.
    QString storedEntry(int id)
    {
        return session.text(QStringLiteral("SELECT ID_HISTORICO || ':' || TO_CHAR(DATA, 'YYYY-MM-DD') || ':' || COMPLEMENTO"
                                           " || ':' || SEQUENCIAL_DIA FROM KORVA_FIS.LANCAMENTO_CONTABIL"
                                           " WHERE ID_LANCAMENTO_CONTABIL = %1")
                                .arg(id));
    }
    // Runs on the database name the window uses, so that the block acts on the transaction of the
    // save in progress.
    static void runBlock(const QString& block)
    {
        data::Query q;
        q.setDatabaseName(u("Data_Base"));
        q.setSql(block);
        q.execSql();
    }
    // A null QTime with a valid date gives midnight.
    static QDateTime day(int year, int month, int dayOfMonth) { return QDateTime(QDate(year, month, dayOfMonth), QTime()); }

    data::UpdateSql entryUpdate;
};
class EditWindowSave : public libtest::OnEachBackend<EditWindowSaveFixture> {};
INSTANTIATE_ON_EACH_BACKEND(EditWindowSave);

// The same record is saved twice: first with a January 2024 date, which the closed period refuses,
// then with a March date, without typing the other fields again.
TEST_P(EditWindowSave, ASaveTheServerRefusesIsRolledBackAndCanBeCorrectedAndSavedAgain)
{
    TF_DetailGrid5& w = *window;
    w.Novo();
    field("Id").setValue(100);
    field("Histórico").setValue(3);
    field("Empresa").setValue(1);
    field("Data").setValue(day(2024, 1, 15));
    field("Complemento").setValue(u("Acerto"));
    try {
        w.Grava();
        ADD_FAILURE() << "an entry in the closed period was saved";
    } catch (const data::DatabaseError& e) {
        EXPECT_TRUE(e.text().contains(u("CTB_ONLINE"))) << e.what();
    }
    EXPECT_FALSE(dm->Database1->inTransaction());
    EXPECT_EQ(storedEntry(100), QString());
    // The record was started by Novo, yet after the refusal it is in Edit, still pending, with its
    // values untouched.
    EXPECT_EQ(entries.state(), data::DataSetState::Edit) << "back in editing";
    EXPECT_EQ(field("Data").value().toDateTime().date(), QDate(2024, 1, 15)) << "with the user's values";
    EXPECT_EQ(field("Complemento").asText(), u("Acerto"));
    EXPECT_TRUE(entries.updatesPending());

    field("Data").setValue(day(2024, 3, 4));
    w.Grava();
    // History 3, the new date, the complement and day number 4. The insert statement does not name
    // SEQUENCIAL_DIA, so the 4 can only come from the server.
    EXPECT_EQ(storedEntry(100), u("3:2024-03-04:Acerto:4")) << "inserted once, numbered by the server";
    EXPECT_EQ(entries.state(), data::DataSetState::Browse);
    EXPECT_FALSE(entries.updatesPending());
    EXPECT_FALSE(dm->Database1->inTransaction());
}

TEST_P(EditWindowSave, ADeleteTheServerRefusesBringsTheRecordBack)
{
    ASSERT_TRUE(findEntry(12));
    try {
        window->ExcluiRegistro(entries, false, ui::mrYes);
        ADD_FAILURE() << "an entry of the closed period was deleted";
    } catch (const data::DatabaseError& e) {
        EXPECT_TRUE(e.text().contains(u("CTB_ONLINE"))) << e.what();
    }
    EXPECT_FALSE(dm->Database1->inTransaction());
    // The refused deletion must be undone on both sides: the query shows its 13 records again, and
    // the entry's two items are still stored.
    EXPECT_EQ(entries.recordCount(), 13);
    EXPECT_TRUE(findEntry(12));
    EXPECT_FALSE(entries.updatesPending());
    EXPECT_EQ(session.number(u("SELECT COUNT(*) FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = 12")),
              2);
}

struct BlockCase {
    const char* name;
    const char* block; // run by the commit hook, inside the save's transaction
    // Whether the change must be stored after Grava: true if the block committed it, false if the
    // block rolled it back and Grava must throw.
    bool saved;
};

// A server block run inside the save ends the engine's transaction: the save must follow what
// the engine did, not what it started.
TEST_P(EditWindowSave, AServerBlockEndingTheTransactionInsideTheSave)
{
    const BlockCase cases[] = {
        {"the block commits", "BEGIN KORVA.PKG_KORVA.SET_EMPRESA(1); COMMIT; END;", true},
        {"the block rolls back", "BEGIN ROLLBACK; END;", false},
    };
    TF_DetailGrid5& w = *window;
    int saves = 0;
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes a different text, "Passo 1" and then "Passo 2", so the value stored by
        // the first cannot pass for the second.
        const QString complement = u("Passo ") + QString::number(++saves);
        QList<bool> hookCalls;
        // The hook refers to hookCalls and c, which end with this round of the loop, so it must be
        // replaced before the window saves or deletes again.
        w.OnCommit = [&](bool deleting) {
            hookCalls << deleting;
            runBlock(u(c.block));
        };
        ASSERT_TRUE(findEntry(1));
        w.Altera();
        field("Complemento").setValue(complement);
        if (c.saved)
            EXPECT_NO_THROW(w.Grava());
        else
            EXPECT_THROW(w.Grava(), data::DatabaseError) << "the rolled-back save must not pass for done";
        // Called exactly once, with false because this is a save and not a deletion.
        EXPECT_EQ(hookCalls, QList<bool>{false});
        EXPECT_FALSE(dm->Database1->inTransaction());
        if (c.saved) {
            EXPECT_TRUE(storedEntry(1).contains(complement));
            EXPECT_EQ(entries.state(), data::DataSetState::Browse);
            EXPECT_FALSE(entries.updatesPending());
            continue;
        }
        // After the rollback the table lacks the new text while the window still has it, in Edit
        // and pending, so the user can simply save again.
        EXPECT_FALSE(storedEntry(1).contains(complement));
        EXPECT_EQ(entries.state(), data::DataSetState::Edit);
        EXPECT_EQ(field("Complemento").asText(), complement);
        EXPECT_TRUE(entries.updatesPending());

        // Without this empty hook the block would roll back the second save as well.
        w.OnCommit = [](bool) {};
        w.Grava();
        EXPECT_TRUE(storedEntry(1).contains(complement)) << "the second save writes the user's values";
        EXPECT_FALSE(entries.updatesPending());
    }

    // A deletion runs the hook with true, and a committing block there completes it too.
    QList<bool> hookCalls;
    // Replaces the hook and records into the list declared just above, not the one inside the
    // loop.
    w.OnCommit = [&](bool deleting) {
        hookCalls << deleting;
        runBlock(u("BEGIN COMMIT; END;"));
    };
    ASSERT_TRUE(findEntry(6));
    w.ExcluiRegistro(entries, false, ui::mrYes);
    EXPECT_EQ(hookCalls, QList<bool>{true});
    EXPECT_EQ(storedEntry(6), QString());
    EXPECT_FALSE(entries.updatesPending());
    EXPECT_FALSE(dm->Database1->inTransaction());
}

// A transaction the caller opened before the save is the save's: committed with it.
TEST_P(EditWindowSave, ATransactionOpenedBeforeTheSaveIsCommittedByIt)
{
    // The test never commits by itself: the transaction being closed and the text being stored are
    // both the work of Grava.
    dm->Database1->startTransaction();
    ASSERT_TRUE(findEntry(2));
    window->Altera();
    field("Complemento").setValue(u("Na transação do chamador"));
    window->Grava();
    EXPECT_FALSE(dm->Database1->inTransaction());
    EXPECT_TRUE(storedEntry(2).contains(u("Na transação do chamador")));
}

TEST_P(EditWindowSave, RecordOperationsWithoutAModeFailInsteadOfCrashing)
{
    // A window on its own, without the setup the fixture gives. Saving and inserting must report
    // that with a logic_error, while cancelling has nothing to undo and simply returns.
    TF_DetailGrid5 bare;
    EXPECT_THROW(bare.Grava(), std::logic_error);
    EXPECT_THROW(bare.Novo(), std::logic_error);
    EXPECT_NO_THROW(bare.Cancela());
}

} // namespace
