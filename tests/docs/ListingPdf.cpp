// Writes the listing of the journal browser's entries of the demo's March 2024 to a PDF file,
// as the browse windows' print command lists a grid (the journal browser itself names no grid
// for printing): the browser is opened on the database as erp-host opens it, the period searched
// for every branch, and its entries view listed under the browser's caption.
//
//   docs_listing DATABASE OUT.pdf      (role password in LANCAMENTO_ROLE_PASSWORD)

#include <Database.h>

#include <framework/U_Listagem5.h>
#include <journal/U_Lancamento.h>
#include <library/U_Datamodule_Library.h>
#include <ui/Controls.h>
#include <ui/DataControls.h>
#include <ui/DateEdit.h>
#include <ui/GridView.h>

#include <data/Field.h>
#include <data/Query.h>

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fputs("usage: docs_listing DATABASE OUT.pdf\n", stderr);
        return 2;
    }
    try {
        auto session = reliability::openSession(reliability::addressOfThisProcess(args.at(1)));
        TDataModule_Library dm(nullptr);
        reliability::adoptSession(dm, *session);
        DataModule_Library = &dm;
        {
            TF_Lancamento browser(nullptr);
            browser.show();
            browser.activateWindow();
            QCoreApplication::processEvents();
            // Leaving the company list fills the branch list, as when the user tabs on.
            browser.DBLookupComboBox2->setFocus();
            QCoreApplication::processEvents();
            browser.cxDateEdit2->setDate(QDate(2024, 3, 1));
            browser.cxDateEdit1->setDate(QDate(2024, 3, 31));
            browser.DBLookupComboBox2->setKeyValue(0.0); // "<Todas>", every branch
            browser.B_Localiza->click();
            if (browser.MainTable->recordCount() == 0)
                throw std::runtime_error("the search listed no entries");
            TF_Listagem5 listing(nullptr);
            listing.CriaRelatorio(*browser.cxGrid1DBTVLancamento);
            listing.QRLabel1->setCaption(browser.caption());
            listing.QuickRep.writePdf(args.at(2));
            browser.close();
        }
        dm.disconnect();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
