/*
 * Lists the accounting inconsistencies in a grid and prints them as a report. Both read the same
 * query: the grid through a data source, the report through a row source wrapped around it. One
 * column table describes the two layouts, so a column added there appears in both. The constructor
 * builds everything, with the row source before the report that uses it; the company and period
 * texts are prepared in FormCreate and put into the page header just before printing.
 */
#include "U_ProcessarContabilizacaoInconsistencia.h"

#include <data/DataSource.h>
#include <data/Query.h>
#include <library/SessionRoutines.h>
#include <report/QueryRowSource.h>
#include <report/Units.h>
#include <ui/Application.h>
#include <ui/GridView.h>

#include <QVBoxLayout>

using report::mm;

namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The columns of the list and of the printed report: field, title, list width in pixels,
// report position and width in millimetres, right-aligned in the report.
struct Column {
    const char* field;
    const char* title;
    int listWidth;
    qreal left;
    qreal width;
    bool right;
};

// Report positions are absolute, so widening a column means moving those after it. The first ends
// at 0.5 + 11.5 = 12.0 mm and the next starts at 13.2; the last runs from 108.0 to 193.5 mm.
const Column columns[] = {
    {"CODIGO_EMPRESA", "Empresa", 76, 0.5, 11.5, true}, {"DATA", "Data", 74, 13.2, 17.0, false},
    {"CHAVE", "Chave", 69, 31.0, 16.5, true},           {"ESPECIE", "Espécie", 126, 49.2, 36.5, false},
    {"DOCUMENTO", "Documento", 146, 86.5, 21.0, false}, {"DESCRICAO", "Descrição", 300, 108.0, 85.5, false},
};

// The list shows the first 250 characters of the error; the report prints it whole.
const char* reportField(const Column& c)
{
    // Both names exist in the query: DESCRICAO is the shortened alias and DESCRICAO_ERRO comes
    // with i.*. The pointer returned is to a string literal, so it needs no freeing.
    return qstrcmp(c.field, "DESCRICAO") == 0 ? "DESCRICAO_ERRO" : c.field;
}

} // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* owner)
    : TF_Single_Form5(owner, QStringLiteral("F_ProcessarContabilizacaoInconsistencia"))
{
    setCaption(u("Inconsistências Contábeis"));
    setClientSize(860, 420);

    ToolBar1->addSeparator(QStringLiteral("ToolButton1"), 8);
    B_Imprime = ToolBar1->addButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"), u("Imprimir o relatório"));

    Q_Inconsistencia = new data::Query(this);
    ui::registerComponent(Q_Inconsistencia, QStringLiteral("Q_Inconsistencia"), QStringLiteral("TQuery"));
    Q_Inconsistencia->setDatabaseName(QStringLiteral("Data_Base"));
    // An error text of 400 characters gives 250 in descricao and all 400 in descricao_erro.
    // Removing either column would break the list or the report.
    Q_Inconsistencia->setSql(QStringList{
        QStringLiteral("select i.*,"),
        QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao"),
        QStringLiteral("  from korva_fis.inconsistencia_contabilizacao i"),
        QStringLiteral("order by i.data,"),
        QStringLiteral("         i.especie"),
    });
    DS_Inconsistencia = new data::DataSource(this);
    ui::registerComponent(DS_Inconsistencia, QStringLiteral("DS_Inconsistencia"), QStringLiteral("TDataSource"));
    DS_Inconsistencia->setDataSet(Q_Inconsistencia);

    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    cxGrid1 = new ui::Grid(QStringLiteral("cxGrid1"), clientArea());
    cxGrid1DBTableView1 = cxGrid1->addTableView(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->setDataSource(DS_Inconsistencia);
    for (const Column& c : columns) {
        ui::GridColumn& column = cxGrid1DBTableView1->addColumn(QStringLiteral("cxGrid1DBTableView1") + u(c.field),
                                                                u(c.field), u(c.title), c.listWidth);
        column.titleAlignment = Qt::AlignCenter;
    }
    cxGrid1DBTableView1->setColumnAutoWidth(true);
    cxGrid1DBTableView1->applyColumns();
    // The row count sits under the first column, index 0, which is the company.
    cxGrid1DBTableView1->addFooterSummary(0, ui::SummaryKind::Count, QStringLiteral("Total: "), QStringLiteral(",0"));
    cxGrid1DBTableView1->setFooterVisible(true);
    layout->addWidget(cxGrid1, 1);

    // Must exist before buildReport, which hands the plain pointer to the report. The unique_ptr
    // member keeps the ownership.
    Q_Relatorio = std::make_unique<report::QueryRowSource>(*Q_Inconsistencia);
    buildReport();

    B_Imprime->onClick = [this](QObject* s) { B_ImprimeClick(s); };
    Relatorio.beforePrint = [this](report::Report& r) { RelatorioBeforePrint(r); };
    create();
}

// Defined here, where report::QueryRowSource is a complete type, as deleting it through the
// unique_ptr requires.
TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() = default;

// Lays out the page header, detail and footer bands. It adds elements without removing earlier
// ones, so it is meant to run once, from the constructor.
void TF_ProcessarContabilizacaoInconsistencia::buildReport()
{
    Relatorio.setTitle(u("Relação Inconsistências Contabilização"));
    Relatorio.setFont(QFont(QStringLiteral("Arial"), 8));
    Relatorio.setOrientation(QPageLayout::Portrait);
    Relatorio.setMargins(QMarginsF(6.35, 6.35, 6.35, 19.05));
    Relatorio.setRows(Q_Relatorio.get());
    // Taken after orientation and margins are set, because the lines below are drawn to this
    // width.
    const qreal width = Relatorio.bandWidth();
    const auto line = [width](report::Band& band, const QString& name, qreal top) {
        band.addShape(name, report::Shape::Form::HorizontalLine).setGeometry(0, top, width, 3);
    };
    // Places a label that sizes itself to its text: the width starts at 0 and the height at twice
    // the point size, so 14 points give 28 and 9 points give 18. It returns the label itself, so
    // callers can go on changing it or keep its address.
    const auto text = [](report::Band& band, const QString& name, const QString& caption, qreal left, qreal top,
                         qreal points, bool italic) -> report::Label& {
        report::Label& label = band.addLabel(name, caption);
        label.setGeometry(left, top, 0, points * 2);
        label.setAutoSize(true);
        label.setFontSize(points);
        label.setItalic(italic);
        label.setTransparent(true);
        return label;
    };

    report::Band& header = Relatorio.pageHeader();
    header.setName(QStringLiteral("ppHeaderBand1"));
    header.setHeight(mm(31));
    report::Label& title = text(header, QStringLiteral("ppLabel1"), Relatorio.title(), 0, mm(1), 14, false);
    title.setBold(true);
    title.setAlignment(Qt::AlignRight);
    // The alignment refers to the whole band, which puts the title at the right edge although its
    // left position is 0.
    title.setAlignToBand(true);
    line(header, QStringLiteral("ppLine1"), mm(9));
    text(header, QStringLiteral("ppLabel2"), QStringLiteral("Empresa:"), mm(0.5), mm(11), 9, true);
    // The addresses of this label and of the period's are kept in members. They start empty and
    // get their text at print time, so the labels must live as long as the report.
    pplbEmpresa = &text(header, QStringLiteral("pplbEmpresa"), QString(), mm(17), mm(11), 9, true);
    text(header, QStringLiteral("ppLabel3"), u("Período:"), mm(0.5), mm(16), 9, true);
    pplbPeriodo = &text(header, QStringLiteral("pplbPeriodo"), QString(), mm(17), mm(16), 9, true);
    line(header, QStringLiteral("ppLine2"), mm(21.5));
    for (const Column& c : columns) {
        report::Label& title2 = text(header, QStringLiteral("ppTitulo") + u(c.field), u(c.title), mm(c.left), mm(23), 8, false);
        // A column title needs the fixed width of its column. If it sized itself to its text, a
        // right-aligned title such as "Empresa" would not end above its numbers.
        title2.setAutoSize(false);
        title2.setWidth(mm(c.width));
        title2.setAlignment(c.right ? Qt::AlignRight : Qt::AlignLeft);
    }
    line(header, QStringLiteral("ppLine3"), mm(28.5));

    report::Band& detail = Relatorio.detail();
    detail.setName(QStringLiteral("ppDetailBand1"));
    detail.setHeight(mm(5));
    for (const Column& c : columns) {
        const QString name = QStringLiteral("ppDB") + u(reportField(c));
        // The full error goes into a text block instead of a plain data field. The continue keeps
        // the column from being added a second time below.
        if (qstrcmp(reportField(c), "DESCRICAO_ERRO") == 0) {
            report::TextBlock& error = detail.addTextBlock(name);
            error.setField(u(reportField(c)));
            error.setGeometry(mm(c.left), mm(0.5), mm(c.width), mm(4));
            error.setFontSize(8);
            error.setTransparent(true);
            continue;
        }
        report::DataField& field = detail.addDataField(name, u(reportField(c)));
        field.setGeometry(mm(c.left), mm(0.5), mm(c.width), mm(4));
        field.setFontSize(8);
        field.setAlignment(c.right ? Qt::AlignRight : Qt::AlignLeft);
        field.setTransparent(true);
    }

    report::Band& footer = Relatorio.pageFooter();
    footer.setName(QStringLiteral("ppFooterBand1"));
    footer.setHeight(mm(8));
    line(footer, QStringLiteral("ppLine4"), 0);
    text(footer, QStringLiteral("ppLabel4"), QStringLiteral("Korva - Sistemas Corporativos - RB"), mm(0.5), mm(2), 9, false);
    text(footer, QStringLiteral("ppLabel5"), u("Emissão:"), mm(110), mm(2), 9, false);
    report::SystemData& date = footer.addSystemData(QStringLiteral("ppSystemVariable1"), report::SystemData::Data::Date);
    // The height of 18 is again twice the 9 points, matching the labels beside it in the footer.
    date.setGeometry(mm(125), mm(2), 0, 18);
    date.setAutoSize(true);
    date.setFontSize(9);
    date.setTransparent(true);
    report::SystemData& page = footer.addSystemData(QStringLiteral("ppSystemVariable2"), report::SystemData::Data::PageNumber);
    page.setText(QStringLiteral("Pag.: "));
    page.setGeometry(0, mm(2), 0, 18);
    page.setAutoSize(true);
    page.setAlignment(Qt::AlignRight);
    page.setAlignToBand(true);
    page.setFontSize(9);
    page.setTransparent(true);
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(QObject* sender)
{
    TF_Single_Form5::FormCreate(sender);
    // The name is read once, when the form is created; a later change of the current company does
    // not reach the report of this window.
    sEmpresaContabil = NomeEmpresa(static_cast<double>(EmpresaAtual().toInteger())).toUpper();
    const ui::Application& app = ui::Application::instance();
    const QString from = app.formatDate(DataHoraServidor().date());
    const QString to = app.formatDate(DataHoraServidor().date());
    sPeriodoContabil = from + QStringLiteral(" a ") + to;
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow(QObject* sender)
{
    TF_Single_Form5::FormShow(sender);
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject*)
{
    // The header texts are not set here but by the beforePrint handler, so they are also filled
    // when the report is printed by another way.
    Relatorio.printWithDialog(this);
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(report::Report&)
{
    // Copies the prepared texts into the labels kept by buildReport, which therefore has to run
    // before any printing.
    pplbEmpresa->setCaption(sEmpresaContabil);
    pplbPeriodo->setCaption(sPeriodoContabil);
}
