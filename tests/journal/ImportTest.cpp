// "Importar lançamentos..." in the journal browser, driven as a user drives it: the file asked
// for in the file dialog, every row listed with what the item editor's and the double-entry
// dialog's checks find in it, and the file written in one transaction once confirmed, or
// nothing at all.

#include "EditorTestSupport.h"

#include <data/Connection.h>
#include <data/Field.h>
#include <data/Query.h>
#include <journal/U_ImportaLancamentos.h>
#include <journal/U_ProcessarContabilizacaoInconsistencia.h>
#include <lang/Dispatcher.h>
#include <ui/DBGrid.h>
#include <ui/Menu.h>

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace journaltest;

namespace {

const char* const header =
    "Lançamento;Data;Histórico;Documento;Complemento;Tipo;Filial;Conta;Objeto Custo;Origem Analítica;"
    "Código Analítico;Valor;Moeda Estrangeira;Data Câmbio;Valor Câmbio\n";

// A balanced entry that passes every check, for a case to add its one faulty row to.
const char* const goodEntry = "A;10/03/2024;300;;;D;1;3101;10;;;50,00;;;\n"
                              "A;;;;;C;1;1101;;;;50,00;;;\n";

// What the demo holds before any import.
constexpr long long demoEntries = 13;
constexpr long long demoItems = 23;

class ImportSupport : public JournalEditors {
protected:
    using JournalEditors::JournalEditors;

    long long entries() { return session.number(u("SELECT COUNT(*) FROM KORVA_FIS.LANCAMENTO_CONTABIL")); }
    long long allItems() { return session.number(u("SELECT COUNT(*) FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL")); }

    QString file(const QByteArray& content)
    {
        const QString path = dir.filePath(QStringLiteral("lancamentos%1.csv").arg(++files));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    QString file(const char* utf8) { return file(QByteArray(utf8)); }

    // Ctrl+Shift+I in the browser, the file chosen, and `inWindow` run in the import window
    // (it must close it). Returns whether the window showed.
    bool importFile(const QString& path, const std::function<void(TF_ImportaLancamentos*)>& inWindow)
    {
        OnModal<QFileDialog> answer([&path](QFileDialog* dialog) { chooseFile(dialog, path); });
        OnModal<TF_ImportaLancamentos> window(inWindow);
        key(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(answer.shown());
        return window.shown();
    }
    // The same, confirmed with a click on "&Importar".
    bool importAndConfirm(const QString& path)
    {
        return importFile(path, [](TF_ImportaLancamentos* w) {
            EXPECT_TRUE(w->SpeedButton2->isEnabled()) << findingsOf(w).join(u("|")).toStdString();
            QTest::mouseClick(w->SpeedButton2, Qt::LeftButton);
        });
    }

    // The window's list: for each row with findings, "line|findings" as its second column shows
    // them.
    static QStringList findingsOf(TF_ImportaLancamentos* w)
    {
        QStringList all;
        QAbstractItemModel* m = w->Grid_Linhas->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            const QString found = m->index(r, 1).data().toString();
            if (!found.isEmpty())
                all << m->index(r, 0).data().toString() + u("|") + found;
        }
        return all;
    }

    QTemporaryDir dir;
    int files = 0;
};

class Import : public OnEachBackend<ImportSupport> {};
INSTANTIATE_ON_EACH_BACKEND(Import);

// ---- a good file ---------------------------------------------------------------------------------

// Two entries and a single-sided one its history allows, a quoted complement holding the
// separator and a line break, a foreign amount valued at its rate: each written through the
// statements of a typed entry, origin 0, new keys; the browser lists them.
TEST_P(Import, AGoodFileIsWrittenAndListed)
{
    TF_Lancamento* b = openMarch();
    const QString path = file(QByteArray(header)
                              + "A;10/03/2024;100;NF 1;\"Compra; à vista\r\nem \"\"loja\"\"\";D;1;3101;10;;;1250,50;;;\r\n"
                                "A;;;;;C;1;1101;;;;1250,50;;;\r\n"
                                "B;11/03/2024;300;;;D;0;1102;;DAB;1001;99,9;;;\r\n"
                                "C;12/03/2024;300;DOC;;D;;1105;;;;;100;08/03/2024;4,9401\r\n");
    int listedRows = 0;
    QString summary;
    EXPECT_TRUE(importFile(path, [&](TF_ImportaLancamentos* w) {
        listedRows = w->Grid_Linhas->model()->rowCount();
        summary = w->Label1->text();
        EXPECT_TRUE(findingsOf(w).isEmpty()) << findingsOf(w).join(u("|")).toStdString();
        QTest::mouseClick(w->SpeedButton2, Qt::LeftButton);
    }));
    EXPECT_EQ(listedRows, 4);
    EXPECT_EQ(summary, u("3 lançamentos, 4 itens, 0 ocorrências"));
    EXPECT_TRUE(answers.asked().isEmpty()) << answers.texts().join(u("|")).toStdString();
    EXPECT_EQ(session.values(u("SELECT ID_LANCAMENTO_CONTABIL || '|' || H.CODIGO_HISTORICO || '|' || CODIGO_EMPRESA"
                               " || '|' || TO_CHAR(DATA, 'DD/MM/YYYY') || '|' || DOCUMENTO || '|' || COMPLEMENTO"
                               " || '|' || VALOR || '|' || ORIGEM"
                               " FROM KORVA_FIS.LANCAMENTO_CONTABIL L, KORVA_FIS.HISTORICO H"
                               " WHERE L.ID_HISTORICO = H.ID_HISTORICO AND ID_LANCAMENTO_CONTABIL > 13"
                               " ORDER BY ID_LANCAMENTO_CONTABIL")),
              (QStringList{u("14|100|1|10/03/2024|NF 1|Compra; à vista\r\nem \"loja\"|1250.5|0"),
                           u("15|300|1|11/03/2024|||99.9|0"), u("16|300|1|12/03/2024|DOC||494.01|0")}));
    EXPECT_EQ(session.values(u("SELECT ID_LANCAMENTO_CONTABIL || '|' || TIPO || '|' || C.CONTA || '|' || ID_FILIAL"
                               " || '|' || CODIGO_OBJETO_CUSTO || '|' || I.ORIGEM_ANALITICA || '|' || CODIGO_ANALITICO"
                               " || '|' || VALOR || '|' || VALOR_MOEDA_ESTRANGEIRA || '|' || VALOR_CAMBIO"
                               " FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I, KORVA_FIS.CONTA_CONTABIL C"
                               " WHERE I.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL AND ID_LANCAMENTO_CONTABIL > 13"
                               " ORDER BY ID_ITEM_LANCAMENTO")),
              (QStringList{u("14|D|3101|1|10|.||1250.5|0|0"), u("14|C|1101|1||.||1250.5|0|0"),
                           u("15|D|1102|||DAB|1001|99.9|0|0"), u("16|D|1105|||.||494.01|100|4.9401")}));
    EXPECT_EQ(session.text(u("SELECT TO_CHAR(DATA_CAMBIO, 'DD/MM/YYYY') FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL"
                             " WHERE ID_LANCAMENTO_CONTABIL = 16")),
              u("08/03/2024"));
    EXPECT_FALSE(dm->Database1->inTransaction());
    const std::vector<qint64> shown = listed(b);
    for (qint64 entry : {14, 15, 16})
        EXPECT_NE(std::find(shown.begin(), shown.end(), entry), shown.end()) << entry;
    EXPECT_EQ(b->MainTable->fieldByName(u("ID_LANCAMENTO_CONTABIL")).asInteger(), 14);
}

// Esc in the list writes nothing; so does Esc in the file dialog.
TEST_P(Import, CancelWritesNothing)
{
    TF_Lancamento* b = openMarch();
    EXPECT_TRUE(importFile(file(QByteArray(header) + goodEntry), [this](TF_ImportaLancamentos* w) {
        EXPECT_EQ(QApplication::focusWidget(), w->Grid_Linhas);
        key(Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
        if (w->isVisible())
            QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
    }));
    b->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b));
    OnModal<QFileDialog> leave([](QFileDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    key(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(leave.shown());
    EXPECT_EQ(entries(), demoEntries);
    EXPECT_EQ(allItems(), demoItems);
    EXPECT_TRUE(answers.asked().isEmpty()) << answers.texts().join(u("|")).toStdString();
}

// The keyboard's menu key on the items opens the window's menu (the platform sends the items a
// context menu event from the keyboard); "m" chooses the import.
TEST_P(Import, TheMenuKeyAndItsMnemonicOpenTheFileDialog)
{
    TF_Lancamento* b = openMarch();
    b->DBGrid2->setFocus();
    OnModal<QFileDialog> leave([](QFileDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    QWidget* where = b->DBGrid2->viewport();
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(10, 10), where->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(where, &menuKey);
    QMenu* menu = b->PopupMenu1->menu();
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
    QTest::keyClick(menu, Qt::Key_M);
    EXPECT_TRUE(QTest::qWaitFor([&] { return leave.shown(); }, 5000));
    EXPECT_EQ(entries(), demoEntries);
}

// ---- languages: the menu's caption and the decimal mark -----------------------------------------

struct LanguageCase {
    const char* name;
    int language;
    const char* caption;
    const char* file;
};

class ImportLanguage : public CasesOnEachBackend<ImportSupport, LanguageCase> {};

// The separator is the one of the first line; numbers take the decimal mark of the user's
// language, so the same amount is written whatever notation the file was made in.
TEST_P(ImportLanguage, TheCaptionAndTheNumbersFollowTheUsersLanguage)
{
    const LanguageCase& c = param();
    dm->siLangDispatcher_Main->setActiveLanguage(c.language);
    TF_Lancamento* b = openMarch();
    EXPECT_EQ(b->Importa1->caption(), u(c.caption));
    EXPECT_TRUE(importAndConfirm(file(c.file)));
    EXPECT_EQ(session.values(u("SELECT TIPO || '|' || VALOR FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL"
                               " WHERE ID_LANCAMENTO_CONTABIL = 14 ORDER BY ID_ITEM_LANCAMENTO")),
              (QStringList{u("D|1250.5"), u("C|1250.5")}));
}

const char* const commaHeader =
    "Lançamento,Data,Histórico,Documento,Complemento,Tipo,Filial,Conta,Objeto Custo,Origem Analítica,"
    "Código Analítico,Valor,Moeda Estrangeira,Data Câmbio,Valor Câmbio\n";

INSTANTIATE_CASES_ON_EACH_BACKEND(
    Languages, ImportLanguage,
    testing::Values(LanguageCase{"portuguese", 1, "I&mportar lançamentos...",
                                 "Lançamento;Data;Histórico;Documento;Complemento;Tipo;Filial;Conta;Objeto Custo;"
                                 "Origem Analítica;Código Analítico;Valor;Moeda Estrangeira;Data Câmbio;Valor Câmbio\n"
                                 "1;10/03/2024;300;;;D;0;1101;;;;1250,5;;;\n1;10/03/2024;300;;;C;0;4101;;;;1250,50;;;\n"},
                    LanguageCase{"spanish", 2, "I&mportar asientos...",
                                 "Lançamento,Data,Histórico,Documento,Complemento,Tipo,Filial,Conta,Objeto Custo,"
                                 "Origem Analítica,Código Analítico,Valor,Moeda Estrangeira,Data Câmbio,Valor Câmbio\n"
                                 "1,10/03/2024,300,,,D,0,1101,,,,\"1250,5\",,,\n1,,,,,C,0,4101,,,,\"1250,50\",,,\n"},
                    LanguageCase{"english", 3, "I&mport entries...",
                                 "lançamento,data,histórico,documento,complemento,tipo,filial,conta,objeto custo,"
                                 "origem analítica,código analítico,valor,moeda estrangeira,data câmbio,valor câmbio\n"
                                 "1,10/03/2024,300,,,D,0,1101,,,,1250.5,,,\n1,,,,,C,0,4101,,,,1250.50,,,\n"}));

// ---- a file that is no file of entries ----------------------------------------------------------

struct MalformedCase {
    const char* name;
    const char* file;
    const char* message;
};

class Malformed : public CasesOnEachBackend<ImportSupport, MalformedCase> {};

// The file is refused with its fault before any row is listed or checked; nothing is written.
TEST_P(Malformed, IsRefusedWithItsFaultAndWritesNothing)
{
    const MalformedCase& c = param();
    openMarch();
    EXPECT_FALSE(importFile(file(c.file), [](TF_ImportaLancamentos* w) { w->close(); }));
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked().at(0).text, u(c.message));
    EXPECT_EQ(entries(), demoEntries);
    EXPECT_EQ(allItems(), demoItems);
    EXPECT_FALSE(dm->Database1->inTransaction());
}

INSTANTIATE_CASES_ON_EACH_BACKEND(
    Files, Malformed,
    testing::Values(
        MalformedCase{"unclosedQuote",
                      "Lançamento;Data;Histórico;Documento;Complemento;Tipo;Filial;Conta;Objeto Custo;Origem Analítica;"
                      "Código Analítico;Valor;Moeda Estrangeira;Data Câmbio;Valor Câmbio\n"
                      "A;10/03/2024;300;;;D;0;1101;;;;1;;;\n"
                      "A;10/03/2024;300;;\"sem fim;C;0;4101;;;;1;;;\n"
                      "A;10/03/2024;300;;;C;0;4101;;;;1;;;\n",
                      "Linha 3: aspas não fechadas."},
        MalformedCase{"textAfterTheClosingQuote",
                      "Lançamento;Data;Histórico;Documento;Complemento;Tipo;Filial;Conta;Objeto Custo;Origem Analítica;"
                      "Código Analítico;Valor;Moeda Estrangeira;Data Câmbio;Valor Câmbio\n"
                      "A;10/03/2024;300;\"NF\" 1;;D;0;1101;;;;1;;;\n",
                      "Linha 2: texto após as aspas de fechamento."},
        MalformedCase{"aRowWithAFieldMore",
                      "Lançamento;Data;Histórico;Documento;Complemento;Tipo;Filial;Conta;Objeto Custo;Origem Analítica;"
                      "Código Analítico;Valor;Moeda Estrangeira;Data Câmbio;Valor Câmbio\n"
                      "A;10/03/2024;300;;;D;0;1101;;;;1;;;\n"
                      "A;10/03/2024;300;;;C;0;4101;;;;1;;;;\n",
                      "Linha 3: 16 campos, a primeira linha tem 15."},
        MalformedCase{"aMissingColumn",
                      "Lançamento;Data;Histórico;Documento;Complemento;Tipo;Filial;Conta;Objeto Custo;Origem Analítica;"
                      "Código Analítico;Valor;Moeda Estrangeira;Data Câmbio\n"
                      "A;10/03/2024;300;;;D;0;1101;;;;1;;\n",
                      "Falta a coluna \"Valor Câmbio\" na primeira linha."},
        MalformedCase{"anUnknownColumn",
                      "Lançamento;Data;Histórico;Documento;Complemento;Tipo;Filial;Conta;Objeto Custo;Origem Analítica;"
                      "Código Analítico;Valor;Moeda Estrangeira;Data Câmbio;Valor Câmbio;Cor\n"
                      "A;10/03/2024;300;;;D;0;1101;;;;1;;;;\n",
                      "A coluna \"Cor\" da primeira linha é desconhecida ou repetida."},
        MalformedCase{"onlyTheColumns",
                      "Lançamento;Data;Histórico;Documento;Complemento;Tipo;Filial;Conta;Objeto Custo;Origem Analítica;"
                      "Código Analítico;Valor;Moeda Estrangeira;Data Câmbio;Valor Câmbio\n\n",
                      "O arquivo não tem itens."},
        MalformedCase{"notUtf8", "Lan\xe7" "amento;Data\n", "O arquivo não está em UTF-8."}));

// ---- what the checks find -------------------------------------------------------------------------

struct FindingCase {
    const char* name;
    const char* rows; // after the good entry (lines 2 and 3)
    const char* finding;
};

class Finding : public CasesOnEachBackend<ImportSupport, FindingCase> {};

// Each fault is listed at its row and column with the text the item windows show; the other
// rows have none, "&Importar" stays disabled (its handler, which a click runs even so, writes
// nothing either), and "&Cancela" writes nothing.
TEST_P(Finding, IsListedAtItsRowAndNothingIsWritten)
{
    const FindingCase& c = param();
    openMarch();
    QStringList findings;
    EXPECT_TRUE(importFile(file(QByteArray(header) + goodEntry + c.rows), [&](TF_ImportaLancamentos* w) {
        findings = findingsOf(w);
        EXPECT_FALSE(w->SpeedButton2->isEnabled());
        w->SpeedButton2->click();
        EXPECT_TRUE(w->isVisible());
        QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
    }));
    EXPECT_EQ(findings, QStringList{u(c.finding)});
    EXPECT_EQ(entries(), demoEntries);
    EXPECT_EQ(allItems(), demoItems);
}

INSTANTIATE_CASES_ON_EACH_BACKEND(
    Checks, Finding,
    testing::Values(
        FindingCase{"unknownAccount", "B;11/03/2024;300;;;D;0;9999;;;;10;;;\n",
                    "4|Conta: Conta débito inexistente nesta empresa !"},
        FindingCase{"inactiveAccount", "B;11/03/2024;300;;;C;0;1106;;;;10;;;\n",
                    "4|Conta: Conta crédito inexistente nesta empresa !"},
        FindingCase{"anotherCompanysAccount", "B;11/03/2024;300;;;D;0;9901;;;;10;;;\n",
                    "4|Conta: Conta débito inexistente nesta empresa !"},
        FindingCase{"inactiveCostObject", "B;11/03/2024;300;;;D;0;3104;40;;;10;;;\n",
                    "4|Objeto Custo: Objeto de Custo não está Ativo!!"},
        FindingCase{"unknownCostObject", "B;11/03/2024;300;;;D;0;3104;77;;;10;;;\n",
                    "4|Objeto Custo: Objeto de Custo não está Ativo!!"},
        FindingCase{"costObjectTheAccountDoesNotPermit", "B;11/03/2024;300;;;D;0;3101;20;;;10;;;\n",
                    "4|Objeto Custo: Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! "},
        FindingCase{"costObjectMissing", "B;11/03/2024;300;;;D;0;3101;;;;10;;;\n",
                    "4|Objeto Custo: Lançamento Débito: Objeto Custo é um campo necessário!"},
        FindingCase{"analyticCodeMissing", "B;11/03/2024;300;;;C;0;1102;;DAB;;10;;;\n",
                    "4|Origem Analítica: Lançamento Crédito: Código Analítico é um campo necessário!"},
        FindingCase{"unknownBranch", "B;11/03/2024;300;;;D;7;1101;;;;10;;;\n",
                    "4|Filial: Filial inexistente nesta empresa !"},
        FindingCase{"zeroValue", "B;11/03/2024;300;;;D;0;1101;;;;0;;;\n",
                    "4|Valor: O valor deve ser maior que ZERO !"},
        FindingCase{"foreignAmountWithoutRate", "B;11/03/2024;300;;;D;0;1105;;;;10;5;;\n",
                    "4|Valor Câmbio: Se informar a moeda estrangeira, é necessário informar data e valor de câmbio!"},
        FindingCase{"unbalancedWhereTheHistoryForbidsIt",
                    "B;11/03/2024;100;;;D;0;1101;;;;10;;;\nB;;;;;C;0;4101;;;;9,99;;;\n",
                    "4|Histórico: Não é permitido partida simples para este histórico !"},
        FindingCase{"unknownHistory", "B;11/03/2024;999;;;D;0;1101;;;;10;;;\n",
                    "4|Histórico: Histórico inexistente: 999"},
        FindingCase{"badNumber", "B;11/03/2024;300;;;D;0;1101;;;;12x;;;\n", "4|Valor: Número inválido: 12x"},
        FindingCase{"thousandsSeparator", "B;11/03/2024;300;;;D;0;1101;;;;1.250,00;;;\n",
                    "4|Valor: Número inválido: 1.250,00"},
        FindingCase{"badDate", "B;31/02/2024;300;;;D;0;1101;;;;10;;;\n", "4|Data: Data inválida: 31/02/2024"},
        FindingCase{"badType", "B;11/03/2024;300;;;X;0;1101;;;;10;;;\n", "4|Tipo: Tipo deve ser D ou C: X"},
        FindingCase{"unknownAnalyticOrigin", "B;11/03/2024;300;;;D;0;1101;;XYZ;1;10;;;\n",
                    "4|Origem Analítica: Origem analítica inexistente: XYZ"},
        FindingCase{"missingAccount", "B;11/03/2024;300;;;D;0;;;;;10;;;\n", "4|Conta: Campo obrigatório"},
        FindingCase{"headerChangedWithinTheEntry", "B;11/03/2024;300;;;D;0;1101;;;;10;;;\nB;12/03/2024;;;;C;0;4101;;;;10;;;\n",
                    "5|Data: Difere da linha 4 do mesmo lançamento"}));

// The entries balance where their history demands it: amounts that balance only in decimal
// (0.10 + 0.20 against 0.30) are no single-sided entry.
TEST_P(Import, AmountsThatBalanceInDecimalAreNoSingleSidedEntry)
{
    openMarch();
    EXPECT_TRUE(importAndConfirm(file(QByteArray(header)
                                      + "A;10/03/2024;100;;;D;0;1101;;;;0,1;;;\nA;;;;;D;0;1101;;;;0,2;;;\n"
                                        "A;;;;;C;0;4101;;;;0,3;;;\n")));
    EXPECT_EQ(allItems(), demoItems + 3);
}

// ---- a posting the server refuses, and the insert right -------------------------------------------

class RefusedImport : public OnEachBackend<ImportSupport> {
protected:
    ErrorWindowInstalled errorWindow;
};

// An entry dated in the company's closed period (January 2024) after good ones: the server
// refuses it, the inconsistency report lists why, and none of the file's entries stays.
TEST_P(RefusedImport, AClosedPeriodRollsTheWholeFileBack)
{
    TF_Lancamento* b = openMarch();
    const std::vector<qint64> before = listed(b);
    int reported = -1;
    QString description;
    OnModal<TF_ProcessarContabilizacaoInconsistencia> report([&](TF_ProcessarContabilizacaoInconsistencia* r) {
        reported = r->Q_Inconsistencia->recordCount();
        description = r->Q_Inconsistencia->fieldByName(u("DESCRICAO")).asText();
        QTest::mouseClick(r->B_Sair, Qt::LeftButton);
    });
    EXPECT_TRUE(importAndConfirm(file(QByteArray(header) + goodEntry
                                      + "B;20/01/2024;300;;;D;0;1101;;;;10;;;\nB;;;;;C;0;4101;;;;10;;;\n")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return reported >= 0; }, 5000));
    EXPECT_GE(reported, 1);
    EXPECT_TRUE(description.startsWith(u("CTB_ONLINE: "))) << description.toStdString();
    EXPECT_FALSE(dm->Database1->inTransaction());
    EXPECT_EQ(entries(), demoEntries);
    EXPECT_EQ(allItems(), demoItems);
    EXPECT_EQ(listed(b), before);
}

INSTANTIATE_ON_EACH_BACKEND(RefusedImport);

class NoInsertRight : public OnEachBackend<ImportSupport> {
protected:
    NoInsertRight()
        : OnEachBackend(u("CARLA"))
    {
    }
};

// Without the insert right the command is disabled, and neither its key nor its handler asks
// for a file.
TEST_P(NoInsertRight, TheCommandIsDisabledAndAsksForNoFile)
{
    TF_Lancamento* b = openMarch();
    EXPECT_FALSE(b->Importa1->isEnabled());
    int dialogs = 0;
    {
        libtest::ModalProbe probe([&](QWidget* w) {
            ++dialogs;
            w->close();
        });
        key(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        b->Importa1Click(b->Importa1);
        QTest::qWait(50);
    }
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(entries(), demoEntries);
}

INSTANTIATE_ON_EACH_BACKEND(NoInsertRight);

// The right is asked of the server again when the file is written: withdrawn while the list
// was open, the file is refused and nothing is written.
TEST_P(Import, ARightWithdrawnMeanwhileWritesNothing)
{
    openMarch();
    EXPECT_TRUE(importFile(file(QByteArray(header) + goodEntry), [&](TF_ImportaLancamentos* w) {
        session.exec(u("UPDATE KORVA.USUARIO_DIREITO SET NO_INSERT = 1 WHERE USERNAME = 'ANA'"));
        QTest::mouseClick(w->SpeedButton2, Qt::LeftButton);
    }));
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked().at(0).text, u("Usuário sem permissão para incluir lançamentos."));
    EXPECT_EQ(entries(), demoEntries);
    EXPECT_EQ(allItems(), demoItems);
    EXPECT_FALSE(dm->Database1->inTransaction());
}

} // namespace
