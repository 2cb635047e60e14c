// "Duplicar" and "Estornar" in the journal browser, driven as a user drives them: the new entry
// written in one transaction through the entry and item statements, the duplicate opened in the
// header editor, the day asked for a reversal, the three languages, the insert right and a
// posting the database refuses.

#include "EditorTestSupport.h"

#include <data/Connection.h>
#include <data/Field.h>
#include <data/Query.h>
#include <journal/U_DataEstorno.h>
#include <journal/U_ProcessarContabilizacaoInconsistencia.h>
#include <lang/Dispatcher.h>
#include <library/SessionRoutines.h>
#include <ui/DBGrid.h>
#include <ui/DataControls.h>
#include <ui/DateEdit.h>
#include <ui/GridView.h>
#include <ui/Menu.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <optional>

using namespace journaltest;

namespace {

// What a copy keeps of an entry's header, and of its items in the order they were written;
// `side` is the item's type as the copy must show it.
QString header(qint64 entry)
{
    return QStringLiteral("SELECT ID_HISTORICO || '|' || CODIGO_EMPRESA || '|' || DOCUMENTO || '|' || VALOR"
                          " FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = %1")
        .arg(entry);
}

QString items(qint64 entry, const char* side = "TIPO")
{
    return QString::fromUtf8("SELECT %2 || '|' || CODIGO_CONTA_CONTABIL || '|' || ID_FILIAL || '|' || CODIGO_OBJETO_CUSTO"
                             " || '|' || ORIGEM_ANALITICA || '|' || CODIGO_ANALITICO || '|' || VALOR || '|' || VALOR_MOEDA_ESTRANGEIRA"
                             " || '|' || DATA_CAMBIO || '|' || VALOR_CAMBIO || '|' || COMPLEMENTO"
                             " FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = %1"
                             " ORDER BY ID_ITEM_LANCAMENTO")
        .arg(entry)
        .arg(QString::fromUtf8(side));
}

const char* const swapped = "DECODE(TIPO, 'D', 'C', 'D')";

QString oracleDate(const QDate& day)
{
    return QStringLiteral("TO_DATE('%1', 'DD/MM/YYYY')").arg(day.toString(QStringLiteral("dd/MM/yyyy")));
}

class CopySupport : public JournalEditors {
protected:
    using JournalEditors::JournalEditors;

    long long entries() { return session.number(u("SELECT COUNT(*) FROM KORVA_FIS.LANCAMENTO_CONTABIL")); }
    long long allItems() { return session.number(u("SELECT COUNT(*) FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL")); }
    long long newest() { return session.number(u("SELECT MAX(ID_LANCAMENTO_CONTABIL) FROM KORVA_FIS.LANCAMENTO_CONTABIL")); }
    // Whether the entry is dated that day, typed here (origin 0), with that complement.
    bool stored(qint64 entry, const QDate& day, const QString& complement)
    {
        return session.values(QStringLiteral("SELECT COMPLEMENTO FROM KORVA_FIS.LANCAMENTO_CONTABIL"
                                             " WHERE ID_LANCAMENTO_CONTABIL = %1 AND ORIGEM = 0 AND DATA = %2")
                                  .arg(entry)
                                  .arg(oracleDate(day)))
               == QStringList{complement};
    }
    // The server's clock a number of days off the machine's, so that its day is told apart.
    void shiftServerClock(qint64 seconds) { session.setServerSetting(u("clock_offset_seconds"), QString::number(seconds)); }

    // Answers the reversal's date dialog: types the day (none: keeps the proposal) and clicks
    // OK. Returns the day it proposed.
    QDate answerReversal(const std::function<void()>& trigger, const char* day)
    {
        QDate proposed;
        EXPECT_TRUE(whenShown<TF_DataEstorno>(
            [&](TF_DataEstorno* d) {
                proposed = d->cxDateEdit1->date();
                if (day) {
                    d->cxDateEdit1->editor()->setFocus();
                    d->cxDateEdit1->editor()->selectAll();
                    type(d->cxDateEdit1->editor(), QString::fromLatin1(day).remove(QLatin1Char('/')));
                }
                QTest::mouseClick(d->SpeedButton2, Qt::LeftButton);
            },
            trigger));
        return proposed;
    }
    // A right click in the items below the entries and a click on the menu's item.
    void fromContextMenu(TF_Lancamento* b, ui::MenuItem* item)
    {
        QWidget* where = b->DBGrid2->viewport();
        const QPoint at(10, 10);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, where->mapToGlobal(at));
        QApplication::sendEvent(where, &click);
        QMenu* menu = b->PopupMenu1->menu();
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        QCoreApplication::processEvents();
    }
};

class Copy : public OnEachBackend<CopySupport> {};
INSTANTIATE_ON_EACH_BACKEND(Copy);

struct DuplicateCase {
    const char* name;
    qint64 entry;
    double company;
};

class Duplicate : public CasesOnEachBackend<CopySupport, DuplicateCase> {};

// Ctrl+Shift+D: the entry with every item, dated the server's day (three days behind the
// machine's here), origin 0, new keys; the period moves to that day and the header editor opens
// on the copy.
TEST_P(Duplicate, TheShortcutCopiesTheEntryToTheServersDayAndOpensIt)
{
    const DuplicateCase& c = param();
    shiftServerClock(-3 * 86400);
    TF_Lancamento* b = open();
    std::optional<double> branch = 0.0;
    if (c.company != 1.0) {
        // An affiliated company keeps the one branch its list offers.
        b->DBLookupComboBox1->setKeyValue(c.company);
        b->DBLookupComboBox1CloseUp(b->DBLookupComboBox1);
        branch.reset();
    }
    search(b, "01/03/2024", "31/03/2024", branch);
    const QDate day = DataHoraServidor().date();
    focusEntry(b, c.entry);
    qint64 opened = 0;
    EXPECT_TRUE(whenShown<TF_LancamentoDetalhe>(
        [&](TF_LancamentoDetalhe* e) {
            opened = b->MainTable->fieldByName(u("ID_LANCAMENTO_CONTABIL")).asInteger();
            QTest::mouseClick(e->B_Sair, Qt::LeftButton);
        },
        [&] { key(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier); }));
    EXPECT_EQ(opened, 14);
    EXPECT_EQ(newest(), 14);
    EXPECT_EQ(session.text(header(14)), session.text(header(c.entry)));
    EXPECT_TRUE(stored(14, day, session.text(QStringLiteral("SELECT COMPLEMENTO FROM KORVA_FIS.LANCAMENTO_CONTABIL"
                                                             " WHERE ID_LANCAMENTO_CONTABIL = %1")
                                                  .arg(c.entry))));
    EXPECT_EQ(session.values(items(14)), session.values(items(c.entry)));
    EXPECT_EQ(session.number(u("SELECT MIN(ID_ITEM_LANCAMENTO) FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL"
                               " WHERE ID_LANCAMENTO_CONTABIL = 14")),
              24);
    EXPECT_EQ(b->cxDateEdit2->date(), day);
    EXPECT_EQ(b->cxDateEdit1->date(), day);
    EXPECT_EQ(listed(b), std::vector<qint64>{14});
    EXPECT_TRUE(answers.asked().isEmpty()) << answers.texts().join(u("|")).toStdString();
}

INSTANTIATE_CASES_ON_EACH_BACKEND(Entries, Duplicate,
                                  testing::Values(DuplicateCase{"branchCostObjectAndBank", 1, 1.0},
                                                  DuplicateCase{"foreignCurrency", 8, 1.0},
                                                  DuplicateCase{"affiliatedCompany", 11, 3.0}));

struct LanguageCase {
    const char* name;
    int language;
    const char* caption;
    const char* complement;
};

class Reverse : public CasesOnEachBackend<CopySupport, LanguageCase> {};

// The toolbar's button: the day asked (the server's proposed), every item on the other side,
// the complement in the user's language; the period stays when it holds the day, and the
// reversal is the focused entry.
TEST_P(Reverse, TheButtonAsksTheDayAndBooksEveryItemOnTheOtherSide)
{
    const LanguageCase& c = param();
    shiftServerClock(-3 * 86400);
    dm->siLangDispatcher_Main->setActiveLanguage(c.language);
    TF_Lancamento* b = openMarch();
    EXPECT_EQ(b->B_Estorna->caption(), u(c.caption));
    focusEntry(b, 8);
    const QDate proposed = answerReversal([&] { QTest::mouseClick(b->B_Estorna, Qt::LeftButton); }, "20/03/2024");
    EXPECT_EQ(proposed, DataHoraServidor().date());
    EXPECT_EQ(newest(), 14);
    EXPECT_EQ(session.text(header(14)), session.text(header(8)));
    EXPECT_TRUE(stored(14, QDate(2024, 3, 20), u(c.complement)));
    EXPECT_EQ(session.values(items(14)), session.values(items(8, swapped)));
    EXPECT_EQ(b->cxDateEdit2->date(), QDate(2024, 3, 1));
    EXPECT_EQ(b->MainTable->fieldByName(u("ID_LANCAMENTO_CONTABIL")).asInteger(), 14);
}

INSTANTIATE_CASES_ON_EACH_BACKEND(
    Languages, Reverse,
    testing::Values(LanguageCase{"portuguese", 1, "Es&tornar", "Estorno do lançamento 8"},
                    LanguageCase{"spanish", 2, "&Revertir", "Reversión del asiento 8"},
                    LanguageCase{"english", 3, "&Reverse", "Reversal of entry 8"}));

// The window's menu, from a right click: the reversal with the day proposed, an entry and its
// reversal balancing each other.
TEST_P(Copy, TheContextMenuReversesOnTheProposedDay)
{
    TF_Lancamento* b = openMarch();
    focusEntry(b, 7);
    const QDate proposed = answerReversal([&] { fromContextMenu(b, b->Estorna1); }, nullptr);
    EXPECT_TRUE(stored(14, proposed, u("Estorno do lançamento 7")));
    EXPECT_EQ(session.text(u("SELECT SUM(DECODE(TIPO, 'C', VALOR, -VALOR)) FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL"
                             " WHERE ID_LANCAMENTO_CONTABIL IN (7, 14)")),
              u("0"));
    EXPECT_EQ(session.values(items(14)), session.values(items(7, swapped)));
}

// OK without a day is refused with the dialog open; Esc then leaves, and nothing is written.
TEST_P(Copy, AReversalWithoutADayOrCancelledWritesNothing)
{
    TF_Lancamento* b = openMarch();
    focusEntry(b, 1);
    const long long before = entries();
    bool shown = whenShown<TF_DataEstorno>(
        [&](TF_DataEstorno* d) {
            d->cxDateEdit1->editor()->setFocus();
            d->cxDateEdit1->editor()->selectAll();
            key(Qt::Key_Delete);
            QTest::mouseClick(d->SpeedButton2, Qt::LeftButton);
            EXPECT_TRUE(d->isVisible());
            ASSERT_EQ(answers.asked().size(), 1);
            EXPECT_EQ(answers.asked().at(0).text, u("Informe a data do estorno!"));
            key(Qt::Key_Escape);
        },
        [&] { key(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier); });
    EXPECT_TRUE(shown);
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(allItems(), 23);
}

// The entry is read again when it is copied: one that another user deleted meanwhile is not
// written from what the list still shows.
TEST_P(Copy, AnEntryDeletedMeanwhileIsNotCopied)
{
    TF_Lancamento* b = openMarch();
    focusEntry(b, 2);
    session.exec(u("DELETE FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = 2"));
    const long long items = allItems();
    key(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked().at(0).text, u("O lançamento não existe mais."));
    EXPECT_EQ(entries(), 12);
    EXPECT_EQ(allItems(), items);
    EXPECT_FALSE(dm->Database1->inTransaction());
}

// ---- the insert right, and nothing to copy ---------------------------------------------------

struct NoCopyCase {
    const char* name;
    const char* user;
    const char* from;
    const char* to;
};

class NoCopy : public CasesOnEachBackend<CopySupport, NoCopyCase> {
protected:
    NoCopy()
        : CasesOnEachBackend(u(param().user))
    {
    }
};

// The commands are disabled, and neither their keys nor a click on a button (which runs its
// handler even while disabled) opens a dialog or writes anything.
TEST_P(NoCopy, TheCommandsAreDisabledAndDoNothing)
{
    const NoCopyCase& c = param();
    TF_Lancamento* b = open();
    search(b, c.from, c.to);
    for (QObject* command : std::initializer_list<QObject*>{b->B_Duplica, b->B_Estorna, b->Duplica1, b->Estorna1})
        EXPECT_FALSE(command->property("enabled").toBool()) << command->objectName().toStdString();
    int dialogs = 0;
    {
        libtest::ModalProbe probe([&](QWidget* w) {
            ++dialogs;
            w->close();
        });
        b->cxGrid1DBTVLancamento->setFocus();
        key(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        key(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        b->B_Duplica->click();
        b->B_Estorna->click();
        QTest::qWait(50);
    }
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(entries(), 13);
    EXPECT_EQ(allItems(), 23);
}

INSTANTIATE_CASES_ON_EACH_BACKEND(Users, NoCopy,
                                  testing::Values(NoCopyCase{"insertDenied", "CARLA", "01/03/2024", "31/03/2024"},
                                                  NoCopyCase{"emptyList", "ANA", "01/02/2024", "29/02/2024"}));

// ---- a posting the database refuses ------------------------------------------------------------

struct RefusedCase {
    const char* name;
    bool reverse;
};

class RefusedCopy : public CasesOnEachBackend<CopySupport, RefusedCase> {
protected:
    ErrorWindowInstalled errorWindow;
};

// A day in the company's closed period (January 2024): the server refuses the new entry, the
// inconsistency report lists why, and nothing of the copy stays; the browser lists what it did.
TEST_P(RefusedCopy, AClosedPeriodOpensTheInconsistencyReportAndWritesNothing)
{
    const RefusedCase& c = param();
    if (!c.reverse) {
        // The server's day is the one a duplicate takes: put it into the closed period.
        const QDateTime closed(QDate(2024, 1, 20), QTime(12, 0));
        shiftServerClock(QDateTime::currentDateTime().secsTo(closed));
    }
    TF_Lancamento* b = openMarch();
    const std::vector<qint64> before = listed(b);
    focusEntry(b, 1);
    int reported = -1;
    QString description;
    whenModal<TF_ProcessarContabilizacaoInconsistencia>([&](TF_ProcessarContabilizacaoInconsistencia* r) {
        reported = r->Q_Inconsistencia->recordCount();
        description = r->Q_Inconsistencia->fieldByName(u("DESCRICAO")).asText();
        QTest::mouseClick(r->B_Sair, Qt::LeftButton);
    });
    if (c.reverse)
        answerReversal([&] { QTest::mouseClick(b->B_Estorna, Qt::LeftButton); }, "20/01/2024");
    else
        QTest::mouseClick(b->B_Duplica, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reported >= 0; }, 5000));
    EXPECT_GE(reported, 1);
    EXPECT_TRUE(description.startsWith(u("CTB_ONLINE: "))) << description.toStdString();
    EXPECT_FALSE(dm->Database1->inTransaction());
    EXPECT_EQ(entries(), 13);
    EXPECT_EQ(allItems(), 23);
    EXPECT_EQ(listed(b), before);
    EXPECT_TRUE(answers.asked().isEmpty()) << answers.texts().join(u("|")).toStdString();
}

INSTANTIATE_CASES_ON_EACH_BACKEND(Commands, RefusedCopy,
                                  testing::Values(RefusedCase{"duplicate", false}, RefusedCase{"reverse", true}));

} // namespace
