// The journal browser's filter command as a user drives it over the demo database: Ctrl+F on
// the entries, criteria built in the filter builder, then searches, a column sort and a second
// show of the window.

#include "BrowserTestSupport.h"

#include <FilterBuilderDriver.h>

#include <data/Field.h>
#include <data/Query.h>
#include <ui/GridView.h>
#include <ui/RadioGroup.h>

#include <QApplication>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace journaltest;

namespace {

const char* const W = "/* Clausula WHERE */";
const char* const O = "/* Clausula ORDER BY */";

std::vector<qint64> sorted(std::vector<qint64> keys)
{
    std::sort(keys.begin(), keys.end());
    return keys;
}

class JournalFilter : public OnEachBackend<JournalBrowser> {
protected:
    // Ctrl+F in the entries view; `user` acts in the builder while it is shown and must end it.
    void filter(TF_Lancamento* b, const std::function<void(filtertest::Builder&)>& user)
    {
        b->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(b));
        EXPECT_TRUE(filtertest::pressCtrlF(b, b->cxGrid1DBTVLancamento, user)) << "Ctrl+F showed no filter builder";
        // Back in the browser, as the user is after the dialog closed.
        b->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(b));
    }

    // "Valor" greater than 400, and "Data" after the 4th of March, typed into a builder that
    // starts without criteria.
    void filterBigEntriesAfterThe4th(TF_Lancamento* b)
    {
        filter(b, [](filtertest::Builder& f) {
            EXPECT_TRUE(f.b.Q_Criterio().isEmpty()) << "no criteria saved before";
            f.insertRow();
            f.choose(0, "DBComboBox1", "Valor");
            f.choose(0, "DBComboBox2", "MAIOR");
            f.type(0, "DBEdit1", u("400"));
            f.insertRow();
            f.choose(0, "DBComboBox1", "Data");
            f.choose(0, "DBComboBox2", "MAIOR");
            f.type(0, "DBEdit1", u("04/03/2024"));
            f.ok();
        });
    }

    // Company 1's entries of the days from `from` to `to` (ISO dates) that satisfy `condition`, read by the engine itself.
    std::vector<qint64> entriesWhere(const char* from, const char* to, const char* condition)
    {
        const QStringList keys = session.values(
            u("SELECT ID_LANCAMENTO_CONTABIL FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE CODIGO_EMPRESA = 1"
              " AND DATA BETWEEN TO_DATE('%1', 'YYYY-MM-DD') AND TO_DATE('%2', 'YYYY-MM-DD') AND (%3) ORDER BY 1")
                .arg(QString::fromLatin1(from), QString::fromLatin1(to), u(condition)));
        std::vector<qint64> out;
        for (const QString& k : keys)
            out.push_back(k.toLongLong());
        return out;
    }

    // The items the browser holds, by key; "closed" when it holds none at all.
    QStringList itemKeys(TF_Lancamento* b)
    {
        QStringList out;
        data::Query& q = *b->Q_Lancamento;
        if (!q.isActive())
            return {u("closed")};
        const int column = q.fieldByName(u("ID_ITEM_LANCAMENTO")).index();
        for (int row = 0; row < q.recordCount(); ++row)
            out << q.valueAt(row, column).toText();
        out.sort();
        return out;
    }

    QStringList itemsOfEntry(qint64 entry)
    {
        QStringList out = session.values(
            u("SELECT ID_ITEM_LANCAMENTO FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = %1").arg(entry));
        out.sort();
        return out;
    }

    static int linesWith(TF_Lancamento* b, const char* marker) { return b->MainTable->sql().filter(u(marker)).size(); }

    const char* const bigAfterThe4th = "VALOR > 400 AND DATA > TO_DATE('04/03/2024', 'DD/MM/YYYY')";
};
INSTANTIATE_ON_EACH_BACKEND(JournalFilter);

TEST_P(JournalFilter, CriteriaListTheMatchingEntriesWhoseItemsFollowTheFocusWhileTheTotalsStayThePeriods)
{
    TF_Lancamento* b = open();
    search(b, "01/03/2024", "31/03/2024");
    const QString debit = b->DBText1->text();
    const QString difference = b->DBText3->text();

    filterBigEntriesAfterThe4th(b);
    EXPECT_TRUE(answers.asked().isEmpty()) << answers.texts().join(u("|")).toStdString();
    const std::vector<qint64> expected = entriesWhere("2024-03-01", "2024-03-31", bigAfterThe4th);
    ASSERT_EQ(expected, (std::vector<qint64>{5, 8}));
    EXPECT_EQ(sorted(listed(b)), expected);
    EXPECT_EQ(b->cxGrid1DBTVLancamento->model()->rowCount(), 2) << "the view shows the filtered list";

    // The items are those of the focused entry, whichever it is.
    for (const qint64 entry : {listed(b).front(), listed(b).back()}) {
        focusEntry(b, entry);
        EXPECT_EQ(itemKeys(b), itemsOfEntry(entry)) << "entry " << entry;
    }
    // The totals are the period's: the filter reopens the entries only.
    EXPECT_EQ(b->DBText1->text(), debit);
    EXPECT_EQ(b->DBText3->text(), difference);

    // The origin rule follows the filtered list: entry 5 is an integration's.
    focusEntry(b, 5);
    EXPECT_FALSE(b->B_Exclui->isEnabled());
    focusEntry(b, 8);
    EXPECT_TRUE(b->B_Exclui->isEnabled());
}

TEST_P(JournalFilter, ALaterSearchRunsTheFilteredStatementWithTheNewPeriodAndOption)
{
    TF_Lancamento* b = open();
    search(b, "01/03/2024", "31/03/2024");
    filterBigEntriesAfterThe4th(b);

    search(b, "01/03/2024", "05/03/2024");
    EXPECT_EQ(sorted(listed(b)), entriesWhere("2024-03-01", "2024-03-05", bigAfterThe4th));
    EXPECT_EQ(listed(b), (std::vector<qint64>{5}));
    EXPECT_EQ(itemKeys(b), itemsOfEntry(5));

    // "Manual" searches again: origin 0 only, still within the criteria.
    search(b, "01/03/2024", "31/03/2024");
    QRadioButton* manual = b->cxRadioGroup1->button(1);
    QTest::mouseClick(manual, Qt::LeftButton, {}, QPoint(6, manual->height() / 2));
    QCoreApplication::processEvents();
    EXPECT_EQ(sorted(listed(b)),
              entriesWhere("2024-03-01", "2024-03-31", "VALOR > 400 AND DATA > TO_DATE('04/03/2024', 'DD/MM/YYYY') AND ORIGEM = 0"));
    EXPECT_EQ(listed(b), (std::vector<qint64>{8}));
    EXPECT_EQ(linesWith(b, W), 1);
}

TEST_P(JournalFilter, CriteriaStayWhileTheWindowIsOpenAndAreGoneWhenItIsShownAgain)
{
    TF_Lancamento* b = open();
    search(b, "01/03/2024", "31/03/2024");
    filterBigEntriesAfterThe4th(b);

    // The builder opens again on the criteria applied; Cancel keeps them and the list.
    filter(b, [](filtertest::Builder& f) {
        data::Query& q = f.b.Q_Criterio();
        QStringList rows;
        for (q.first(); !q.eof(); q.next())
            rows << q.fieldByName(u("campo")).asText().trimmed() + u(" ") + q.fieldByName(u("operador")).asText().trimmed()
                        + u(" ") + q.fieldByName(u("valor1")).asText().trimmed();
        EXPECT_EQ(rows, (QStringList{u("Data MAIOR 04/03/2024"), u("Valor MAIOR 400")}));
        f.cancel();
    });
    EXPECT_EQ(sorted(listed(b)), (std::vector<qint64>{5, 8}));

    QTest::mouseClick(b->B_Sair, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_FALSE(b->isVisible());
    // The host's window is the active one while the browser is away.
    QWidget host;
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    b->show();
    b->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b));

    // The statement keeps its clause: a search still lists only the matching entries ...
    search(b, "01/03/2024", "31/03/2024");
    EXPECT_EQ(sorted(listed(b)), (std::vector<qint64>{5, 8}));
    // ... but the builder starts without criteria, and OK with none restores the whole period.
    filter(b, [](filtertest::Builder& f) {
        EXPECT_TRUE(f.b.Q_Criterio().isEmpty()) << "criteria of the earlier show";
        f.ok();
    });
    EXPECT_EQ(sorted(listed(b)), entriesWhere("2024-03-01", "2024-03-31", "1 = 1"));
    EXPECT_EQ(linesWith(b, W), 0);
}

TEST_P(JournalFilter, ASortAfterTheFilterKeepsOneClauseAndOneOrderingThroughSearchesAndFilters)
{
    TF_Lancamento* b = open();
    search(b, "01/03/2024", "31/03/2024");
    filterBigEntriesAfterThe4th(b);
    const int baseLines = static_cast<int>(b->MainTable->sql().indexOf(u(W)));

    // The browser binds no header click; a sort by the focused column as code runs it.
    ui::GridTableView* view = b->cxGrid1DBTVLancamento;
    const int valor = view->columnIndex(u("cxGrid1DBTVLancamentoValor"));
    ASSERT_GE(valor, 0);
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, valor));
    b->CliqueTituloCxGrid(view, valor);
    const QStringList sortedText = b->MainTable->sql();
    EXPECT_EQ(sortedText.mid(baseLines), (QStringList{u(W), u("WHERE "), u("  \"Data\" > TO_DATE('04/03/2024', 'DD-MM-YYYY')"),
                                                      u("AND  \"Valor\" > 400"), u(O),
                                                      u("ORDER BY \"Valor\" ASC")}));
    EXPECT_EQ(listed(b), (std::vector<qint64>{5, 8})) << "450 before 497,12";
    EXPECT_EQ(itemKeys(b), itemsOfEntry(5)) << "the items of the entry focused after the sort";

    search(b, "01/03/2024", "31/03/2024");
    EXPECT_EQ(b->MainTable->sql(), sortedText) << "a search leaves the text alone";
    EXPECT_EQ(listed(b), (std::vector<qint64>{5, 8}));

    // A second use of the builder replaces the clause; the ordering follows it unchanged.
    filter(b, [](filtertest::Builder& f) {
        f.deleteRow();
        f.ok();
    });
    EXPECT_EQ(linesWith(b, W), 1);
    EXPECT_EQ(linesWith(b, O), 1);
    EXPECT_EQ(b->MainTable->sql().mid(baseLines), (QStringList{u(W), u("WHERE "), u("  \"Valor\" > 400"), u(O),
                                                               u("ORDER BY \"Valor\" ASC")}));
    const std::vector<qint64> big = entriesWhere("2024-03-01", "2024-03-31", "VALOR > 400");
    EXPECT_EQ(sorted(listed(b)), big);
    EXPECT_EQ(listed(b), (std::vector<qint64>{5, 8, 2, 1})) << "by value";
}

} // namespace
