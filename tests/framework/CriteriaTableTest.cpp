/*
 * Checks the in-memory tables of search criteria that criteria::setUp prepares and criteria::copy
 * transfers. Each is a query with cached updates whose rows never reach the database, because its
 * update statements hold nothing but comments. The tests run on each backend: they fill the saved
 * and builder tables, copy between them, and apply changes while watching what the engine
 * receives. The last group puts other texts in place of the update statements to find which of
 * them count as writing nothing.
 */
#include "BrowseTestSupport.h"

#include <CriteriaTable.h>

#include <data/Connection.h>
#include <data/DatabaseError.h>
#include <data/Query.h>
#include <data/Transaction.h>
#include <data/UpdateSql.h>

using namespace browsetest;

namespace {

using Row = QStringList;

// Holds two tables of the same layout, each with its own update object, so that copies can be
// tried in both directions. The base class is built first, so session and data module exist when
// setUp runs.
class CriteriaTableFixture : public BrowseDatabase {
protected:
    explicit CriteriaTableFixture(testbackend::Backend backend)
        : BrowseDatabase(backend)
    {
        criteria::setUp(saved, savedUpdate);
        criteria::setUp(builder, builderUpdate);
    }

    // Fills the fields from the left. A row may be shorter than the table, which leaves the
    // remaining fields unset, but not longer; the query must be open.
    static void add(data::Query& q, const Row& row)
    {
        q.append();
        for (int i = 0; i < row.size(); ++i)
            q.field(i).setValue(row.at(i));
        q.post();
    }
    // Every row, each field trimmed of the padding the layout gives it.
    static QList<Row> rows(data::Query& q)
    {
        // Walks the query's own cursor and leaves it at the end, so callers must position it again
        // before they edit or delete.
        QList<Row> out;
        q.first();
        for (; !q.eof(); q.next()) {
            Row r;
            for (int i = 0; i < q.fieldCount(); ++i)
                r << q.field(i).value().toText().trimmed();
            out << r;
        }
        return out;
    }

    data::Query saved;
    data::UpdateSql savedUpdate;
    data::Query builder;
    data::UpdateSql builderUpdate;
};
class CriteriaTable : public libtest::OnEachBackend<CriteriaTableFixture> {};
INSTANTIATE_ON_EACH_BACKEND(CriteriaTable);

TEST_P(CriteriaTable, FiveTextColumnsOfTheirWidthsAndNoRow)
{
    saved.open();
    // The server's driver names the unquoted aliases in capitals as Oracle does, the embedded
    // engine as written; fields are found without regard to case either way.
    EXPECT_EQ(saved.fieldNames().join(u("|")).toUpper(), u("CONECTOR|CAMPO|OPERADOR|VALOR1|VALOR2"));
    // In field order: CONECTOR 2, CAMPO 30, OPERADOR 15, VALOR1 and VALOR2 40 each.
    const int widths[] = {2, 30, 15, 40, 40};
    for (int i = 0; i < saved.fieldCount(); ++i) {
        EXPECT_EQ(saved.field(i).type(), data::FieldType::Text) << i;
        EXPECT_EQ(saved.field(i).size(), widths[i]) << i;
    }
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_EQ(savedUpdate.insertSql(), QStringList{u("/* inserido para permitir inserir */")});
    EXPECT_EQ(savedUpdate.modifySql(), QStringList{u("/* inserido para permitir alterar */")});
    EXPECT_EQ(savedUpdate.deleteSql(), QStringList{u("/* inserido para permitir excluir */")});
}

TEST_P(CriteriaTable, AFieldNameLongerThanThirtyCharactersArrivesCut)
{
    saved.open();
    add(saved, {u("E"), u("Código do Centro de Custo da Conta Contábil"), u("IGUAL"), u("10")});
    // The cut falls after 30 characters, not bytes: the first C of "Conta" is the thirtieth, with
    // the accented letter counted as one.
    EXPECT_EQ(saved.fieldByName(u("campo")).value().toText(), u("Código do Centro de Custo da C"));
}

// Two rows are appended, the first is edited and the second deleted, so applying the updates has
// real pending changes to deal with. One row must remain.
TEST_P(CriteriaTable, AppliedChangesWriteNothingAndDoNotFail)
{
    saved.open();
    add(saved, {u("E"), u("Histórico"), u("IGUAL"), u("100")});
    add(saved, {u("OU"), u("Valor"), u("MAIOR"), u("5")});
    saved.first();
    saved.edit();
    saved.fieldByName(u("valor1")).setValue(u("200"));
    saved.post();
    saved.last();
    saved.deleteRecord();
    ASSERT_TRUE(saved.updatesPending());

    const bool embedded = session.backend() == testbackend::Backend::Sqlite;
    // Tracing starts only now, so the list checked below covers the apply and its transaction and
    // not the opening of the table.
    if (embedded)
        session.traceStatements();
    {
        data::Transaction transaction(*dm->Database1);
        EXPECT_NO_THROW(saved.applyUpdates());
        transaction.commit();
    }
    saved.commitUpdates();

    EXPECT_FALSE(saved.updatesPending());
    if (embedded) {
        // The comments' own words are searched for as well: the statement must not be sent at all,
        // not merely have no effect.
        for (const QString& sql : session.traced())
            for (const char* write : {"INSERT", "UPDATE", "DELETE", "inserido", "alterar", "excluir"})
                EXPECT_FALSE(sql.contains(u(write), Qt::CaseInsensitive)) << sql.toStdString();
    } else {
        EXPECT_EQ(preparedMatching(u("insert|update|delete|inserido|alterar|excluir")), QString());
    }
    EXPECT_EQ(rows(saved), (QList<Row>{{u("E"), u("Histórico"), u("IGUAL"), u("200"), u("")}}));
}

TEST_P(CriteriaTable, CopyReplacesTheTargetRowsInOrderFieldByField)
{
    saved.open();
    builder.open();
    add(builder, {u("OU"), u("Velho"), u("NULO")});
    const QList<Row> criteria{{u("E"), u("Histórico"), u("ENTRE"), u("100"), u("300")},
                              {u("OU"), u("Tipo"), u("DENTRO"), u("'D', 'C'"), u("")},
                              {u("E"), u("Descrição"), u("CONTENDO"), u("O'Brien"), u("")}};
    for (const Row& r : criteria)
        add(saved, r);

    // The builder already holds the row "Velho"; the comparison shows that it is replaced and not
    // added to.
    criteria::copy(saved, builder);
    EXPECT_EQ(rows(builder), criteria);

    // Back the other way, after the builder's rows changed; an emptied builder empties it.
    builder.first();
    // Removes the first of the three criteria, so the copy back must leave the other two,
    // criteria.mid(1).
    builder.deleteRecord();
    criteria::copy(builder, saved);
    EXPECT_EQ(rows(saved), criteria.mid(1));
    // The rows exist only in the query, so closing and opening again gives an empty table.
    builder.close();
    builder.open();
    criteria::copy(builder, saved);
    EXPECT_TRUE(saved.isEmpty());
}

TEST_P(CriteriaTable, CopyIntoAClosedTargetOpensIt)
{
    saved.open();
    add(saved, {u("E"), u("Tipo"), u("IGUAL"), u("D")});
    criteria::copy(saved, builder);
    EXPECT_TRUE(builder.isActive());
    EXPECT_EQ(rows(builder).size(), 1);
}

// Which update statements count as "nothing to write": comments and blanks only.
struct StatementCase {
    const char* name;
    const char* text;
    bool writesNothing;
};

class UpdateStatement : public libtest::CasesOnEachBackend<CriteriaTableFixture, StatementCase> {};

TEST_P(UpdateStatement, OfCommentsOnlyRunsNothingAnyOtherMustTouchOneRow)
{
    const StatementCase& c = param();
    // All three kinds get the same text, so the case does not depend on which one the pending row
    // uses. That row is an insertion, so even the UPDATE text is run as its insert statement.
    for (data::UpdateKind kind : {data::UpdateKind::Insert, data::UpdateKind::Modify, data::UpdateKind::Delete})
        savedUpdate.setSql(kind, u(c.text).split(u("\n")));
    saved.open();
    add(saved, {u("E"), u("Tipo"), u("IGUAL"), u("D")});
    data::Transaction transaction(*dm->Database1);
    if (c.writesNothing) {
        EXPECT_NO_THROW(saved.applyUpdates());
    } else {
        // Either the engine rejects the text or the statement touches no row; both must raise an
        // error, and the change must stay pending so that it is not lost.
        EXPECT_THROW(saved.applyUpdates(), data::DatabaseError);
        EXPECT_TRUE(saved.updatesPending());
    }
}

// WHERE 1 = 0 makes the UPDATE valid but without any row to touch, which counts as a failure. An
// unterminated comment is not taken for a comment, so it fails too.
INSTANTIATE_CASES_ON_EACH_BACKEND(
    Texts, UpdateStatement,
    testing::Values(StatementCase{"BlockComment", "/* inserido para permitir inserir */", true},
                    StatementCase{"CommentsAndBlankLines", "\n  /* um */ /* dois */\n\n", true},
                    StatementCase{"LineComment", "-- nada a gravar\n/* nem aqui */", true},
                    StatementCase{"StatementAfterAComment",
                                  "/* nada */ UPDATE KORVA_FIS.HISTORICO SET TIPO = TIPO WHERE 1 = 0", false},
                    StatementCase{"UnterminatedComment", "/* sem fim", false}));

} // namespace
