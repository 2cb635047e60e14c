/*
 * Builds the page that derived reports share and fills in the company logo when printing starts.
 * The constructor sets up the page, then the header and footer bands with their items, and hooks
 * two print callbacks. Preview hands control to the report, whose callbacks both end in
 * CarregaLogotipo. That method looks the logo up at the first call that finds the image enabled,
 * and the flag logoLookedUp_ makes later calls return at once.
 */
#include "U_Relatorio_Default5.h"

#include <library/SessionRoutines.h>

using report::Band;
using report::Shape;
using report::SystemData;

namespace {
// Footer texts stand clear of a line drawn along the footer's top edge.
constexpr qreal kFooterTextTop = 8;
} // namespace

TF_Relatorio_Default5::TF_Relatorio_Default5(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("F_Relatorio_Default5"));
    QuickRep.setTitle(QStringLiteral("Visualização"));
    QuickRep.setFont(QFont(QStringLiteral("Arial"), 10));
    QuickRep.setOrientation(QPageLayout::Portrait);
    QuickRep.setMargins(QMarginsF(10, 10, 10, 10));
    QuickRep.setPrintHeaderOnFirstPage(true);
    QuickRep.setPrintFooterOnLastPage(true);
    QuickRep.setPrintIfEmpty(true);
    // Read only after orientation and margins are set. It is a plain copy, so the lines and the
    // page number placed with it do not follow a later change of the page by themselves.
    const qreal width = QuickRep.bandWidth();

    QRBand2 = &QuickRep.pageHeader();
    QRBand2->setName(QStringLiteral("QRBand2"));
    QRBand2->setHeight(66);
    QRImage1 = &QRBand2->addImage(QStringLiteral("QRImage1"));
    // The logo's box ends at 61, where the header line starts; that line is 5 high and so closes
    // the 66-pixel band exactly.
    QRImage1->setGeometry(0, 0, 145, 61);
    QRImage1->setStretch(true);
    QRLabel1 = &QRBand2->addLabel(QStringLiteral("QRLabel1"), QStringLiteral("Título do Relatório"));
    QRLabel1->setGeometry(0, 40, 0, 22);
    QRLabel1->setAlignment(Qt::AlignRight);
    QRLabel1->setAlignToBand(true);
    QRLabel1->setFontSize(14);
    QRShape2 = &QRBand2->addShape(QStringLiteral("QRShape2"), Shape::Form::HorizontalLine);
    QRShape2->setGeometry(0, 61, width, 5);

    QRBand4 = &QuickRep.pageFooter();
    QRBand4->setName(QStringLiteral("QRBand4"));
    QRBand4->setHeight(33);
    QRLabel4 = &QRBand4->addLabel(QStringLiteral("QRLabel4"), QStringLiteral(" KORVA - Sistemas Corporativos"));
    QRLabel4->setGeometry(0, kFooterTextTop, 0, 17);
    QRLabel4->setAlignToBand(true);
    QRLabel4->setFontSize(10);
    QRLabel5 = &QRBand4->addLabel(QStringLiteral("QRLabel5"), QStringLiteral("Emissão:"));
    QRLabel5->setGeometry(393, kFooterTextTop, 0, 17);
    QRSysData1 = &QRBand4->addSystemData(QStringLiteral("QRSysData1"), SystemData::Data::DateTime);
    QRSysData1->setGeometry(451, kFooterTextTop, 0, 17);
    QRLabel6 = &QRBand4->addLabel(QStringLiteral("QRLabel6"), QStringLiteral("Página:"));
    QRLabel6->setGeometry(624, kFooterTextTop, 0, 17);
    QRSysData2 = &QRBand4->addSystemData(QStringLiteral("QRSysData2"), SystemData::Data::PageNumber);
    // Starting 40 before the band's end with a width of 40 puts the right edge on the band's edge:
    // a band 700 wide gives 660 to 700.
    QRSysData2->setGeometry(width - 40, kFooterTextTop, 40, 17);
    QRSysData2->setAlignment(Qt::AlignRight);
    QRSysData2->setAlignToBand(true);
    ShapeRodape = &QRBand4->addShape(QStringLiteral("ShapeRodape"), Shape::Form::HorizontalLine);
    ShapeRodape->setGeometry(0, 0, width, 4);

    // Both callbacks capture this, which holds because the report is a member and is destroyed
    // together with the object.
    QuickRep.beforePrint = [this](report::Report& sender) { QuickRepBeforePrint(sender); };
    QRBand2->beforePrint = [this](Band& sender) { QRBand2BeforePrint(sender); };
}

TF_Relatorio_Default5::~TF_Relatorio_Default5() = default;

void TF_Relatorio_Default5::Preview(QWidget* parent)
{
    QuickRep.preview(parent);
}

void TF_Relatorio_Default5::QuickRepBeforePrint(report::Report&)
{
    CarregaLogotipo();
}

void TF_Relatorio_Default5::QRBand2BeforePrint(Band&)
{
    CarregaLogotipo();
}

void TF_Relatorio_Default5::CarregaLogotipo()
{
    // A disabled image returns before the flag is set, so enabling it later still gets the logo.
    if (!QRImage1->enabled() || logoLookedUp_)
        return;
    // Set before the lookup, so that an attempt that fails also counts and is not repeated for
    // each page.
    logoLookedUp_ = true;
    // A report without the logo is still the report: a company without one, or a logo that
    // cannot be read, leaves the logo's box empty without a word (LogotipoEmpresa never fails).
    const std::unique_ptr<QImage> logo = LogotipoEmpresa();
    QRImage1->setImage(logo ? *logo : QImage());
}
