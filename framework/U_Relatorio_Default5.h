#pragma once

#include <report/Report.h>

#include <QObject>

class QWidget;

// The base page of the framework's reports: a page header with the company's logo and the
// report's title, a page footer with the product line, the print date and time and the page
// number. A4 portrait with 10 mm margins, Arial 10 pt; header and footer print on every page,
// also when there are no rows. Derived reports add their bands' contents.
//
// Owned by its owner (the application, for a print command), but freed by whoever created it
// as soon as its preview has closed.
class TF_Relatorio_Default5 : public QObject {
    Q_OBJECT
public:
    explicit TF_Relatorio_Default5(QObject* owner);
    ~TF_Relatorio_Default5() override;

    report::Report QuickRep;

    report::Band* QRBand2;       // page header
    report::Image* QRImage1;     // the company's logo
    report::Label* QRLabel1;     // the report's title
    report::Shape* QRShape2;     // line under the header
    report::Band* QRBand4;       // page footer
    report::Label* QRLabel4;     // product line
    report::Label* QRLabel5;     // "Emissão:"
    report::SystemData* QRSysData1; // print date and time
    report::Label* QRLabel6;     // "Página:"
    report::SystemData* QRSysData2; // page number
    report::Shape* ShapeRodape;  // line of the footer

    // Shows the preview window; returns when the user closes it. Errors of the rows travel to
    // the caller.
    void Preview(QWidget* parent = nullptr);

    // The report is about to be laid out / its page header is about to be printed.
    void QuickRepBeforePrint(report::Report& sender);
    void QRBand2BeforePrint(report::Band& sender);

private:
    void CarregaLogotipo();

    // Set once the logo has been looked up: a report asks the server for it once at most,
    // however many pages and previews it prints, and not again after a failed attempt.
    bool logoLookedUp_ = false;
};
