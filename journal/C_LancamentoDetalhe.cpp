/*
 * Builds the widgets of the entry header editor and binds them to the data sources of the browser
 * passed to the constructor; no dataset is opened and no click is handled here. The constructor
 * extends the inherited pop-up menus, then stacks the header fields and the item commands side by
 * side above the item grid. The build helpers fill in the public control members as they run, so a
 * member must not be used before its helper has returned. Header fields come from the browser's
 * main table, the totals and the items each from a data source of their own.
 */
#include "C_LancamentoDetalhe.h"

#include "U_Lancamento.h"

#include <lang/TranslationTable.h>
#include <ui/Controls.h>
#include <ui/DBGrid.h>
#include <ui/DataControls.h>
#include <ui/GridExport.h>
#include <ui/TextColour.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Accented captions and field names are UTF-8 in the source. Read as Latin-1, the "ó" of
// "Histórico" would become two characters and the field would no longer match; fromLatin1 is kept
// for plain ASCII names.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

void setTextColour(QWidget* w, const QColor& colour)
{
    ui::setEnabledColour(w, QPalette::WindowText, colour);
}

void setBold(QWidget* w)
{
    // The font is changed on a copy, because a widget's font takes effect only through setFont.
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
}

} // namespace

// The browser must not be null: the build helpers dereference it to reach its data sources. The
// base is constructed first, since the pop-up menus and the client area used below come from it.
TCF_LancamentoDetalhe::TCF_LancamentoDetalhe(TF_Lancamento* browser)
    : TF_DetailGrid5(browser, QStringLiteral("F_LancamentoDetalhe"))
    , Browser(browser)
{
    setCaption(u("Lançamento Detalhe"));
    setClientSize(794, 501);

    N3 = PopupMenu1->addItem(QStringLiteral("N3"), QStringLiteral("-"));
    // The same command goes into both pop-up menus as two separate items, so a change of its key
    // has to be made in both places.
    PartidaDobrada2 = PopupMenu1->addItem(QStringLiteral("PartidaDobrada2"), QStringLiteral("Partida Dobrada"),
                                          QKeySequence(Qt::CTRL | Qt::Key_O));
    N2 = PopupMenu2->addItem(QStringLiteral("N2"), QStringLiteral("-"));
    PartidaDobrada1 = PopupMenu2->addItem(QStringLiteral("PartidaDobrada1"), QStringLiteral("Partida Dobrada "),
                                          QKeySequence(Qt::CTRL | Qt::Key_O));
    // The item list to a spreadsheet; T in English, where the window's menu has "E&xit".
    N4 = PopupMenu2->addItem(QStringLiteral("N4"), QStringLiteral("-"));
    Exporta2 = PopupMenu2->addItem(QStringLiteral("Exporta2"), QStringLiteral("E&xportar..."), ui::exportShortcut());
    ui::bindExportCommand(Exporta2);
    // The first two texts keep X as the access key; the third, the English one, takes T.
    siLang_F_DetailGrid5->addCaption(QStringLiteral("Exporta2"),
                                     {QStringLiteral("E&xportar..."), QStringLiteral("E&xportar..."), QStringLiteral("Expor&t...")});

    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(6, 6, 6, 6);
    auto* top = new QHBoxLayout;
    auto* header = new QWidget(clientArea());
    buildHeader(header);
    // The stretch of 1 gives the header all the spare width, which pushes the commands to the
    // right edge.
    top->addWidget(header, 1);
    auto* commands = new QWidget(clientArea());
    buildItemCommands(commands);
    top->addWidget(commands);
    layout->addLayout(top);
    // This must come before the grid is added to the layout, because it is what creates DBGrid1.
    buildItems(clientArea());
    layout->addWidget(DBGrid1, 1);

    // Possible only now that buildHeader has created the field; the editor starts on the history
    // code.
    setActiveControl(DBEdit20);
}

// Uses four grid columns: caption, field, search button and description. Rows 0 to 4 hold the
// fields and row 5 the two boxes, which span the full width.
void TCF_LancamentoDetalhe::buildHeader(QWidget* parent)
{
    auto* grid = new QGridLayout(parent);
    grid->setContentsMargins(0, 0, 0, 0);
    // The label and edit parameters are references to the member pointers, so each call also sets
    // the two members. The field spans columns 1 and 2 unless it is placed again afterwards.
    const auto edit = [&](ui::Label*& label, const char* labelName, const char* caption, ui::DBEdit*& e,
                          const char* name, const char* field, int row) {
        label = new ui::Label(QString::fromLatin1(labelName), parent, u(caption));
        e = new ui::DBEdit(QString::fromLatin1(name), parent);
        e->bind(Browser->DS_MainTable, u(field));
        grid->addWidget(label, row, 0);
        grid->addWidget(e, row, 1, 1, 2);
    };

    Label4 = new ui::Label(QStringLiteral("Label4"), parent, QStringLiteral("Data"));
    DBText1 = new ui::DBText(QStringLiteral("DBText1"), parent);
    DBText1->bind(Browser->DS_MainTable, QStringLiteral("Data"));
    grid->addWidget(Label4, 0, 0);
    grid->addWidget(DBText1, 0, 1, 1, 2);

    edit(Label21, "Label21", "Histórico", DBEdit20, "DBEdit20", "Histórico", 1);
    // The helper has put the field across columns 1 and 2. It is taken out and put back in column
    // 1 alone, otherwise it would share column 2 with the search button.
    grid->removeWidget(DBEdit20);
    grid->addWidget(DBEdit20, 1, 1);
    SpeedButton8 = new ui::SpeedButton(QStringLiteral("SpeedButton8"), parent, QStringLiteral("..."),
                                       u("Pesquisar históricos"));
    grid->addWidget(SpeedButton8, 1, 2);
    DBText7 = new ui::DBText(QStringLiteral("DBText7"), parent);
    DBText7->bind(Browser->DS_MainTable, u("Descrição Histórico"));
    setBold(DBText7);
    setTextColour(DBText7, QColor(0, 0, 128));
    grid->addWidget(DBText7, 1, 3);

    edit(Label1, "Label1", "Documento", DBEdit2, "DBEdit2", "Documento", 2);
    edit(Label3, "Label3", "Complemento", DBEdit3, "DBEdit3", "Complemento", 3);
    // Placed again to span columns 1 to 3, so that the complement also gets the width of the
    // stretching column.
    grid->addWidget(DBEdit3, 3, 1, 1, 3);
    edit(Label5, "Label5", "Valor", DBEdit1, "DBEdit1", "Valor", 4);

    auto* boxes = new QHBoxLayout;
    GroupBox1 = new ui::GroupBox(QStringLiteral("GroupBox1"), parent, QStringLiteral("Totais do Dia"));
    buildTotals(GroupBox1);
    boxes->addWidget(GroupBox1);

    GroupBox2 = new ui::GroupBox(QStringLiteral("GroupBox2"), parent);
    auto* stamps = new QGridLayout(GroupBox2);
    // Works like the edit helper above, but for display text inside GroupBox2; the captions next
    // to it are plain labels that no member points to.
    const auto stamp = [&](ui::DBText*& text, const char* name, const char* field, int row, int column) {
        text = new ui::DBText(QString::fromLatin1(name), GroupBox2);
        text->bind(Browser->DS_MainTable, QString::fromLatin1(field));
        stamps->addWidget(text, row, column);
    };
    stamps->addWidget(new QLabel(u("Usuário Criação"), GroupBox2), 0, 0);
    stamp(DBText8, "DBText8", "USUARIO_CRIACAO", 0, 1);
    stamp(DBText2, "DBText2", "DATA_CRIACAO", 0, 2);
    stamps->addWidget(new QLabel(u("Usuário Alteração"), GroupBox2), 1, 0);
    stamp(DBText9, "DBText9", "USUARIO_ALTERACAO", 1, 1);
    stamp(DBText6, "DBText6", "DATA_ALTERACAO", 1, 2);
    boxes->addWidget(GroupBox2);
    grid->addLayout(boxes, 5, 0, 1, 4);
    // Spare width goes to the description column, so the short fields do not grow with the window.
    grid->setColumnStretch(3, 1);
}

// The three figures arrive ready from DS_Diferenca; nothing is added up here. They are aligned
// right so that the amounts can be compared digit by digit.
void TCF_LancamentoDetalhe::buildTotals(QWidget* parent)
{
    auto* grid = new QGridLayout(parent);
    const auto total = [&](const char* caption, ui::DBText*& text, const char* name, const char* field, int row) {
        grid->addWidget(new QLabel(u(caption), parent), row, 0);
        text = new ui::DBText(QString::fromLatin1(name), parent);
        text->bind(Browser->DS_Diferenca, QString::fromLatin1(field));
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Keeps the box from collapsing while the texts are empty.
        text->setMinimumWidth(110);
        grid->addWidget(text, row, 1);
    };
    total("Total Débito", DBText3, "DBText3", "DEBITO", 0);
    total("Total Crédito", DBText4, "DBText4", "CREDITO", 1);
    total("Diferença", DBText5, "DBText5", "DIFERENCA", 2);
    setTextColour(DBText5, QColor(128, 0, 0));
}

void TCF_LancamentoDetalhe::buildItemCommands(QWidget* parent)
{
    auto* column = new QVBoxLayout(parent);
    column->setContentsMargins(0, 0, 0, 0);
    // The text serves as both caption and hint. Buttons stack in the order of the calls, so moving
    // a call moves the button.
    const auto button = [&](const char* name, const char* text) {
        auto* b = new ui::SpeedButton(QString::fromLatin1(name), parent, u(text), u(text));
        column->addWidget(b);
        return b;
    };
    SpeedButton1 = button("SpeedButton1", "Inserir item");
    SpeedButton2 = button("SpeedButton2", "Alterar item");
    SpeedButton3 = button("SpeedButton3", "Excluir item");
    Bevel1 = new ui::Bevel(QStringLiteral("Bevel1"), parent, ui::Bevel::Shape::TopLine);
    column->addWidget(Bevel1);
    b_PartidaDobrada = button("b_PartidaDobrada", "Inserir partida dobrada");
    // Takes up the height left over and keeps the buttons together at the top.
    column->addStretch(1);
}

void TCF_LancamentoDetalhe::buildItems(QWidget* parent)
{
    DBGrid1 = new ui::DBGrid(QStringLiteral("DBGrid1"), parent);
    DBGrid1->setDataSource(Browser->DS_Lancamento);
    DBGrid1->setReadOnly(true);
    // This is the menu that the constructor extended with the double entry and the export.
    DBGrid1->setPopupMenu(PopupMenu2);
    struct Column {
        const char* field;
        const char* title;
        int width;
    };
    // The order here is the order on screen, and each field name must match a field of the dataset
    // behind DS_Lancamento. The widths add up to 686, within the 782 that remain of the initial
    // width of 794 after two margins of 6.
    const Column columns[] = {
        {"Tipo", "Tipo", 30},
        {"Filial", "Filial", 35},
        {"Objeto Custo", "Objeto Custo", 70},
        {"Conta", "Conta", 50},
        {"Descrição Conta", "Descrição", 220},
        {"Origem Analítica", "O. Analítica", 71},
        {"Código Analítico", "Código Analítico", 100},
        {"Valor", "Valor", 110},
    };
    for (const Column& c : columns)
        DBGrid1->addColumn(u(c.field), u(c.title), c.width);
    DBGrid1->applyColumns();
}
