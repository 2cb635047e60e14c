// The posting inconsistency report over the demo database: the list with its count and the
// error cut to 250 characters, and the printed report with the company, the server's period,
// the rows and every error text in full.

#include "EditorTestSupport.h"

#include <PdfProbe.h>
#include <journal/U_ProcessarContabilizacaoInconsistencia.h>
#include <library/SessionRoutines.h>
#include <data/Query.h>
#include <report/Units.h>
#include <ui/Application.h>
#include <ui/Controls.h>
#include <ui/GridView.h>

#include <QApplication>
#include <QLineEdit>
#include <QPrintDialog>
#include <QTemporaryDir>
#include <QTest>

using namespace journaltest;

namespace {

using Report = TF_ProcessarContabilizacaoInconsistencia;

class InconsistencyReport : public OnEachBackend<JournalBrowser> {
protected:
    // An inconsistency as the server records it, among the session's own rows.
    void record(int company, const char* date, int key, const char* kind, const char* document, const QString& error)
    {
        session.execInSession(u("INSERT INTO KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE,"
                                " DOCUMENTO, DESCRICAO_ERRO) VALUES (%1, TO_DATE('%2', 'YYYY-MM-DD HH24:MI:SS'), %3, '%4', '%5', '%6')")
                         .arg(company)
                         .arg(u(date))
                         .arg(key)
                         .arg(u(kind), u(document), QString(error).replace(u("'"), u("''"))));
    }
    // Creates the window, opens its list and runs `whileShown` in it; the window closes with "&Sair".
    void show(const std::function<void(Report*)>& whileShown)
    {
        auto* r = new Report(nullptr);
        r->Q_Inconsistencia->open();
        libtest::ModalProbe probe([&](QWidget* w) {
            ASSERT_EQ(w, r);
            whileShown(r);
            QTest::mouseClick(r->B_Sair, Qt::LeftButton);
        });
        r->showModal();
        r->free();
    }

    QTemporaryDir dir;
};
INSTANTIATE_ON_EACH_BACKEND(InconsistencyReport);

// Words that a line break cannot cut in two: the printed block must give every one back.
QString longError()
{
    QString text = u("CTB_ONLINE: período contábil fechado para o lançamento");
    for (int i = 1; i <= 40; ++i)
        text += u(" palavra%1").arg(i, 3, 10, QLatin1Char('0'));
    return text;
}

TEST_P(InconsistencyReport, PrintsTheCompanyThePeriodTheRowsAndTheWholeErrorText)
{
    // The server's day, three days behind the computer's: the period is the server's day.
    session.setServerSetting(u("clock_offset_seconds"), QString::number(-3 * 86400));
    const QString error = longError();
    ASSERT_GT(error.size(), 250);
    record(1, "2024-01-15 00:00:00", 12, "LANÇAMENTO CONTÁBIL", "D-12", error);
    record(1, "2024-01-20 00:00:00", 31, "NOTA FISCAL", "NF-31", u("CTB_ONLINE: conta sintética"));
    const QString pdfPath = dir.filePath(u("inconsistencias.pdf"));
    QString listed;
    QString footer;
    show([&](Report* r) {
        EXPECT_EQ(r->caption(), u("Inconsistências Contábeis"));
        EXPECT_EQ(r->B_Imprime->toolTip(), u("Imprimir o relatório"));
        ui::GridTableView* view = r->cxGrid1DBTableView1;
        listed = view->cellAt(0, 5).text;
        footer = view->footerText(0);
        whenModal<QPrintDialog>([&](QPrintDialog* dialog) {
            auto* file = dialog->findChild<QLineEdit*>(u("filename"));
            ASSERT_NE(file, nullptr);
            file->setText(pdfPath);
            dialog->accept();
        });
        QTest::mouseClick(r->B_Imprime, Qt::LeftButton);
    });
    EXPECT_EQ(listed, error.left(250));
    EXPECT_EQ(footer, u("Total: 2"));

    const reporttest::PdfFacts pdf = reporttest::inspectPdf(pdfPath);
    ASSERT_EQ(pdf.pages, 1);
    // Compared with the blanks of the layout made single.
    const QString page = pdf.pageTexts.at(0).simplified();
    const QString today = ui::Application::instance().formatDate(DataHoraServidor().date());
    ASSERT_NE(DataHoraServidor().date(), QDate::currentDate());
    for (const QString& expected :
         {u("Relação Inconsistências Contabilização"), u("Empresa: ALFA DISTRIBUIDORA LTDA"),
          u("Período: ") + today + u(" a ") + today, u("Espécie"), u("Documento"), u("LANÇAMENTO CONTÁBIL"), u("D-12"),
          u("15/01/2024"), u("NF-31"), u("CTB_ONLINE: conta sintética"), u("Korva - Sistemas Corporativos - RB"),
          u("Pag.: 1")})
        EXPECT_TRUE(page.contains(expected)) << expected.toStdString() << "\n" << page.toStdString();

    // The error block starts at 108 mm from the left margin and holds the whole text.
    const qreal blockLeft = reporttest::toPoints(report::mm(6.35 + 108.0));
    const std::vector<reporttest::Word> first = pdf.find(u("D-12"));
    const std::vector<reporttest::Word> second = pdf.find(u("NF-31"));
    ASSERT_FALSE(first.empty() || second.empty());
    QStringList words;
    for (const reporttest::Word& w : pdf.words)
        if (w.box.left() >= blockLeft - 1 && w.box.top() >= first.at(0).box.top() - 1
            && w.box.top() < second.at(0).box.top() - 1)
            words << w.text;
    EXPECT_EQ(words.join(u(" ")), error);
}

TEST_P(InconsistencyReport, TheCountHasThousandsSeparators)
{
    for (int i = 0; i < 1234; ++i)
        record(1, "2024-01-15 00:00:00", i, "NOTA FISCAL", "NF", u("CTB_ONLINE: x"));
    QString footer;
    show([&](Report* r) { footer = r->cxGrid1DBTableView1->footerText(0); });
    EXPECT_EQ(footer, u("Total: 1.234"));
}

} // namespace
