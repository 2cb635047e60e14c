/*
 * Drives the journal browser window through simulated keys and clicks, and reads back what its
 * query holds. The constructor binds the data module to the session's connection, so it comes
 * before any browser is opened. A test then opens a browser, searches a period to fill MainTable,
 * and reads or focuses the entries listed. Input helpers process pending events before returning,
 * so results can be checked straight away.
 */
#include "BrowserTestSupport.h"

#include <data/Field.h>
#include <data/Query.h>
#include <ui/DataControls.h>
#include <ui/DateEdit.h>
#include <ui/GridView.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <utility>

namespace journaltest {

JournalBrowser::JournalBrowser(Backend backend, const QString& user, double company)
    : session(backend, user, company)
{
    dm->adoptHandle(session.nativeHandle(), session.engine());
    DataModule_Library = dm.get();
}

JournalBrowser::~JournalBrowser()
{
    // A browser already destroyed during the test leaves a null QPointer and is skipped. The rest
    // are freed here, while the data module and session members still exist.
    for (const QPointer<TF_Lancamento>& b : browsers)
        if (b)
            b->free();
}

TF_Lancamento* JournalBrowser::open()
{
    auto* b = new TF_Lancamento(nullptr);
    browsers.emplace_back(b);
    b->show();
    b->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(b));
    return b;
}

void JournalBrowser::type(QWidget* target, const QString& text)
{
    QTest::keyClicks(target, text);
    QCoreApplication::processEvents();
}

void JournalBrowser::key(Qt::Key k, Qt::KeyboardModifiers modifiers)
{
    // Keys go to whatever holds the focus, or to the active window when no widget has it.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QTest::keyClick(target, k, modifiers);
    QCoreApplication::processEvents();
}

void JournalBrowser::typePeriod(TF_Lancamento* b, const char* from, const char* to)
{
    // cxDateEdit2 is the start of the period and cxDateEdit1 its end. Slashes are dropped before
    // typing, so "01/03/2024" is keyed as 01032024.
    for (const auto& [edit, text] : {std::pair{b->cxDateEdit2, from}, std::pair{b->cxDateEdit1, to}}) {
        edit->editor()->setFocus();
        edit->editor()->selectAll();
        type(edit->editor(), QString::fromLatin1(text).remove(QLatin1Char('/')));
    }
}

void JournalBrowser::search(TF_Lancamento* b, const char* from, const char* to, std::optional<double> branch)
{
    typePeriod(b, from, to);
    if (branch)
        b->DBLookupComboBox2->setKeyValue(*branch);
    QTest::mouseClick(b->B_Localiza, Qt::LeftButton);
    QCoreApplication::processEvents();
}

std::vector<qint64> JournalBrowser::listed(TF_Lancamento* b)
{
    std::vector<qint64> keys;
    data::Query& q = *b->MainTable;
    const int column = q.fieldByName(u("ID_LANCAMENTO_CONTABIL")).index();
    for (int row = 0; row < q.recordCount(); ++row)
        keys.push_back(q.valueAt(row, column).toInteger());
    return keys;
}

std::vector<qint64> JournalBrowser::listedByDayNumber(TF_Lancamento* b)
{
    data::Query& q = *b->MainTable;
    const int key = q.fieldByName(u("ID_LANCAMENTO_CONTABIL")).index();
    const int number = q.fieldByName(u("SEQUENCIAL_DIA")).index();
    std::vector<std::pair<qint64, qint64>> rows;
    for (int row = 0; row < q.recordCount(); ++row)
        rows.emplace_back(q.valueAt(row, number).toInteger(), q.valueAt(row, key).toInteger());
    // Compares the numbers alone, so ties pass in either key order.
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const auto& x, const auto& y) { return x.first < y.first; }))
        << "not listed by the day's running number";
    // Sorting whole pairs orders ties by key: (1,9), (1,4), (2,3) yields 4, 9, 3.
    std::stable_sort(rows.begin(), rows.end());
    std::vector<qint64> keys;
    for (const auto& r : rows)
        keys.push_back(r.second);
    return keys;
}

void JournalBrowser::focusEntry(TF_Lancamento* b, qint64 key)
{
    const std::vector<qint64> keys = listed(b);
    const auto at = std::find(keys.begin(), keys.end(), key);
    ASSERT_NE(at, keys.end()) << "entry " << key << " not listed";
    ui::GridTableView* view = b->cxGrid1DBTVLancamento;
    // The key's position in the query is translated to the view's own row before it is focused.
    const int row = view->dataModel()->viewRow(static_cast<int>(at - keys.begin()));
    view->setFocus();
    view->setCurrentIndex(view->model()->index(row, 0));
    QCoreApplication::processEvents();
    // Confirms that the query's current record followed the focus. A failed ASSERT leaves only
    // this helper, and the calling test runs on.
    ASSERT_EQ(b->MainTable->fieldByName(u("ID_LANCAMENTO_CONTABIL")).asInteger(), key);
}

} // namespace journaltest
