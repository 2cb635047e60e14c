/*
 * Lays out the dialog that books one amount as a debit item and a credit item, and prepares the
 * two queries it works with, without running either. Both sides come from the same code:
 * sideInsert writes the SQL and buildSide makes the controls, each told by a LadoPartida which
 * side it is on. The two inserts are joined in a single PL/SQL block, so one execution covers the
 * pair. Bind names ending in debito or credito keep the sides' values apart, while branch,
 * company, entry and value are shared.
 */
#include "C_LancamentoDetalhePartidaDobrada.h"

#include "ItemLookups.h"

#include <data/Query.h>
#include <framework/NumEdit.h>
#include <ui/Menu.h>
#include <ui/TextColour.h>

#include <QGridLayout>
#include <QVBoxLayout>

namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// One side's guarded insert: the side's account resolved in the chart of the company that the
// branch resolves to (an affiliated company books into its parent's chart, on its own branch).
// A DECODE whose first result is a bare NULL is a text; the codes' "none" is a NULL number so
// that an engine without Oracle's implicit conversion on insert takes the numeric columns too.
// An account that resolves to nothing inserts no row: the block then fails, so that the pair
// is never half written. The insert's own row count tells it, whatever other sessions commit
// to the entry meanwhile.
QStringList sideInsert(const LadoPartida& lado)
{
    // Becomes the suffix of the side's bind names, such as :conta_debito or :complemento_credito.
    // Code that sets the parameters depends on these spellings.
    const QString s = lado.debito() ? QStringLiteral("debito") : QStringLiteral("credito");
    const QString comment = lado.debito() ? u("/* gerando item a débito*/") : u("/* gerando item a crédito*/");
    // An account of 0 means that the side is not wanted: it is skipped, and since the row count
    // test sits inside the same IF, no error is raised. Fi resolves the branch in three ways: an
    // affiliated branch is found by its own company code and yields the parent company; an
    // ordinary branch is found under the company itself; and branch 0 stands for the company
    // without a branch, with a NULL id_filial, provided the company is not registered as another's
    // affiliate.
    return {u("  ") + comment,
            QStringLiteral("  IF (:conta_") + s + QStringLiteral(" <> 0) THEN"),
            QStringLiteral("    INSERT INTO /*PRG #8154*/ KORVA_FIS.ITEM_LANCAMENTO_CONTABIL"),
            QStringLiteral("      (ID_ITEM_LANCAMENTO, CODIGO_CONTA_CONTABIL, ID_FILIAL, CODIGO_OBJETO_CUSTO,"),
            QStringLiteral("       ID_LANCAMENTO_CONTABIL, TIPO, VALOR, ORIGEM_ANALITICA, CODIGO_ANALITICO, COMPLEMENTO)"),
            QStringLiteral("    SELECT KORVA_FIS.SQ_ITEM_LANCAMENTO_CONTABIL.NEXTVAL,"),
            QStringLiteral("           C.CODIGO_CONTA_CONTABIL,"),
            QStringLiteral("           Fi.id_filial,"),
            QStringLiteral("           DECODE(:codigo_objeto_custo_") + s + QStringLiteral(", 0, NULL, :codigo_objeto_custo_")
                + s + QStringLiteral("),"),
            QStringLiteral("           :ID_LANCAMENTO_CONTABIL,"),
            QStringLiteral("           '") + lado.letra() + QStringLiteral("',"),
            QStringLiteral("           :VALOR,"),
            QStringLiteral("           DECODE(:origem_analitica_") + s
                + QStringLiteral(", 0, '.', 1, 'DAB', 2, 'DAC', 3, 'DAF', 4, 'AC', 5, 'AF'),"),
            QStringLiteral("           DECODE(:codigo_analitico_") + s + QStringLiteral(", 0, NULL, :codigo_analitico_") + s
                + QStringLiteral("),"),
            QStringLiteral("           :complemento_") + s,
            QStringLiteral("      FROM KORVA_FIS.CONTA_CONTABIL C,"),
            QStringLiteral("           (SELECT codigo_empresa, id_filial"),
            QStringLiteral("              FROM korva_fis.filial"),
            QStringLiteral("             WHERE codigo_empresa_filial = :codigo_empresa"),
            QStringLiteral("               AND codigo_filial = :codigo_filial"),
            QStringLiteral("               AND coligada = 1"),
            QStringLiteral("            UNION ALL"),
            QStringLiteral("            SELECT codigo_empresa, id_filial"),
            QStringLiteral("              FROM korva_fis.filial"),
            QStringLiteral("             WHERE codigo_empresa = :codigo_empresa"),
            QStringLiteral("               AND codigo_filial = :codigo_filial"),
            QStringLiteral("               AND coligada = 0"),
            QStringLiteral("            UNION ALL"),
            QStringLiteral("            SELECT codigo_empresa, NULL id_filial"),
            QStringLiteral("              FROM korva_fis.empresa"),
            QStringLiteral("             WHERE codigo_empresa = :codigo_empresa"),
            QStringLiteral("               AND :codigo_filial = 0"),
            QStringLiteral("               AND codigo_empresa NOT IN (SELECT codigo_empresa_filial FROM korva_fis.filial)) Fi"),
            QStringLiteral("     WHERE C.CONTA = :conta_") + s,
            QStringLiteral("       AND C.CODIGO_EMPRESA = Fi.codigo_empresa;"),
            QStringLiteral("    IF SQL%ROWCOUNT = 0 THEN"),
            QStringLiteral("      RAISE_APPLICATION_ERROR(-%1, '%2');").arg(lado.erroSemItem()).arg(lado.contaInexistente()),
            QStringLiteral("    END IF;"),
            QStringLiteral("  END IF;")};
}

// The debit side runs first, so when both accounts are unknown the error is 20101, not 20102. An
// error on the credit side also undoes the debit row inserted just before it, because Oracle rolls
// back a failed block as one statement. With both accounts 0 the block succeeds and inserts
// nothing.
QStringList insertItems()
{
    QStringList block{QStringLiteral("BEGIN")};
    block << sideInsert(LadoPartida(LadoPartida::Tipo::Debito));
    block << sideInsert(LadoPartida(LadoPartida::Tipo::Credito));
    block << QStringLiteral("END;");
    return block;
}

// Codes are built with 0 decimals and the amount with 2. Account, cost object and analytic code go
// without the separator, the branch and the amount with it.
TNumEdit* numEdit(const QString& name, QWidget* parent, int decimals, bool separators)
{
    auto* edit = new TNumEdit(name, parent);
    edit->setDecimals(decimals);
    edit->setShowSeparator(separators);
    return edit;
}

ui::SpeedButton* searchButton(const QString& name, QWidget* parent, const QString& hint)
{
    auto* button = new ui::SpeedButton(name, parent, QStringLiteral("..."), hint);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // As wide as the style draws "..." whole.
    button->setFixedHeight(22);
    // Fixed in both directions, so that the grid gives spare width to the name beside the button
    // and not to the button.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

ui::Label* nameLabel(const QString& name, QWidget* parent)
{
    auto* label = new ui::Label(name, parent, QStringLiteral("-"));
    // Reserves room for a name, so that the fields beside it do not shift when a short text
    // replaces a long one.
    label->setMinimumWidth(200);
    return label;
}

} // namespace

OrigemComboBox::OrigemComboBox(const QString& name, QWidget* parent)
    : ui::ComboBox(name, parent, QStringLiteral("TcxComboBox"))
{
    // The position in this list is the number that the insert's DECODE turns into a code: 0 gives
    // '.', 1 'DAB', 2 'DAC', 3 'DAF', 4 'AC' and 5 'AF'. Reordering or inserting an entry here
    // without changing the DECODE would book items under the wrong origin.
    addItems({u("Nenhum"), u("D.A.B. - Diário Banco"), u("D.A.C. - Diário Cliente"), u("D.A.F. - Diário Fornecedor"),
              u("A.C. - Diário Adiantamento Cliente"), u("A.F. - Diário Adiantamento Fornecedor")});
    // Starts on "Nenhum", so that the index is a valid one before the user has chosen anything.
    setCurrentIndex(0);
}

// The order of the steps matters: the client area needs its layout before buildSide adds to it,
// and every input must exist before the tab order is chained at the end.
TCF_LancamentoDetalhePartidaDobrada::TCF_LancamentoDetalhePartidaDobrada(QWidget* owner, TF_Lancamento* browser)
    : TFilter5(owner, QStringLiteral("F_LancamentoDetalhePartidaDobrada"))
    , Browser(browser)
{
    setCaption(u("Lançamento Itens - Partida Dobrada"));
    setClientSize(714, 496);

    QWidget* area = clientArea();
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(10, 10, 10, 10);

    auto* branch = new QGridLayout;
    LabelFilial = new ui::Label(QStringLiteral("LabelFilial"), area, QStringLiteral("Filial"));
    NumFilial = numEdit(QStringLiteral("NumFilial"), area, 0, true);
    b_filial = searchButton(QStringLiteral("b_filial"), area, QStringLiteral("Pesquisar Filial"));
    lbNomeFilial = nameLabel(QStringLiteral("lbNomeFilial"), area);
    QFont bold = lbNomeFilial->font();
    bold.setBold(true);
    lbNomeFilial->setFont(bold);
    ui::setEnabledColour(lbNomeFilial, QPalette::WindowText, QColor(0, 0, 128));
    branch->addWidget(LabelFilial, 0, 0);
    branch->addWidget(NumFilial, 0, 1);
    branch->addWidget(b_filial, 0, 2);
    branch->addWidget(lbNomeFilial, 0, 3);
    // The same minimum of 110 is used in the value row below, which lines up the branch and value
    // fields although they sit in separate grids.
    branch->setColumnMinimumWidth(0, 110);
    branch->setColumnStretch(3, 1);
    layout->addLayout(branch);

    // buildSide adds its group to the client area's layout itself, so the place of these two
    // calls, between the branch row and the value row, decides where the groups appear.
    buildSide(Debito, area);
    buildSide(Credito, area);

    auto* value = new QGridLayout;
    LabelValor = new ui::Label(QStringLiteral("LabelValor"), area, QStringLiteral("Valor"));
    NumValor = numEdit(QStringLiteral("NumValor"), area, 2, true);
    value->addWidget(LabelValor, 0, 0);
    value->addWidget(NumValor, 0, 1);
    value->setColumnMinimumWidth(0, 110);
    value->setColumnStretch(2, 1);
    layout->addLayout(value);
    layout->addStretch(1);

    PopupMenu1 = new ui::PopupMenu(QStringLiteral("PopupMenu1"), this);
    OK1 = PopupMenu1->addItem(QStringLiteral("OK1"), QStringLiteral("&OK"), QKeySequence(Qt::CTRL | Qt::Key_S));
    Cancela1 = PopupMenu1->addItem(QStringLiteral("Cancela1"), QStringLiteral("&Cancela"), QKeySequence(Qt::Key_Escape));
    setPopupMenu(PopupMenu1);

    // The import builds its account query from the same accountRule, there with an empty prefix;
    // here the prefix is an SQL comment that marks the statement.
    Q_ContaContabil = makeQuery(QStringLiteral("Q_ContaContabil"),
                                lancamento::items::accountRule(QStringLiteral("/*PRG# 8154*/ ")));
    Q_InsereItem = makeQuery(QStringLiteral("Q_InsereItem"), insertItems());

    // The chain runs from the branch through the five debit inputs and the five credit inputs to
    // the value. The search buttons are not part of it.
    QWidget* previous = NumFilial;
    for (LadoPartida* lado : {&Debito, &Credito})
        for (QWidget* next : std::initializer_list<QWidget*>{lado->NumConta, lado->NumObjeto, lado->cxComboOrigem,
                                                            lado->NumCodigoAnalitico, lado->EditComplemento}) {
            // Each call places one widget right after another, so the pairs must be linked from
            // front to back, with the widget just placed as the next starting point.
            setTabOrder(previous, next);
            previous = next;
        }
    setTabOrder(previous, NumValor);
}

// Creates one side's controls and stores them in lado, whose pointers are null until then. The
// constructor runs it once for each side.
void TCF_LancamentoDetalhePartidaDobrada::buildSide(LadoPartida& lado, QWidget* area)
{
    // Object names take the side without its accent; only the group's visible caption is accented.
    const QString side = lado.debito() ? QStringLiteral("Debito") : QStringLiteral("Credito");
    const auto name = [&](const char* prefix) { return QString::fromLatin1(prefix) + side; };

    lado.Group = new ui::GroupBox(QStringLiteral("Group") + side, area, lado.debito() ? u("Débito") : u("Crédito"));
    QFont bold = lado.Group->font();
    bold.setBold(true);
    lado.Group->setFont(bold);
    QWidget* group = lado.Group;
    auto* grid = new QGridLayout(group);
    // The group's caption is bold; its controls keep the regular font.
    QFont regular = bold;
    regular.setBold(false);
    // Puts one line into the group's grid. Button and label must be given together or both be
    // null: a field on its own spans columns 1 to 3, otherwise each of the three gets its own
    // column. The caption's object name ends in the row number, as in "LabelDebito0" for the
    // account.
    const auto row = [&](int at, const char* caption, QWidget* field, QWidget* button, QWidget* label) {
        auto* text = new ui::Label(name("Label") + QString::number(at), group, u(caption));
        text->setFont(regular);
        grid->addWidget(text, at, 0);
        // A child widget inherits its parent's font, so without this the controls would be bold
        // like the group.
        for (QWidget* w : {field, button, label})
            if (w)
                w->setFont(regular);
        if (!button && !label) {
            grid->addWidget(field, at, 1, 1, 3);
            return;
        }
        grid->addWidget(field, at, 1);
        grid->addWidget(button, at, 2);
        grid->addWidget(label, at, 3);
    };

    lado.NumConta = numEdit(name("NumConta"), group, 0, false);
    lado.b_Conta = searchButton(name("b_Conta"), group, QStringLiteral("Pesquisar Conta"));
    lado.lbNomeConta = nameLabel(name("lbNomeConta"), group);
    row(0, "Conta", lado.NumConta, lado.b_Conta, lado.lbNomeConta);

    lado.NumObjeto = numEdit(name("NumObjeto"), group, 0, false);
    lado.b_objeto = searchButton(name("b_objeto"), group, QStringLiteral("Pesquisar Objeto Custo"));
    lado.lbDescricaoObjeto = nameLabel(name("lbDescricaoObjeto"), group);
    row(1, "Objeto Custo", lado.NumObjeto, lado.b_objeto, lado.lbDescricaoObjeto);

    lado.cxComboOrigem = new OrigemComboBox(name("cxComboOrigem"), group);
    row(2, "Origem Analítica", lado.cxComboOrigem, nullptr, nullptr);

    lado.NumCodigoAnalitico = numEdit(name("NumCodigoAnalitico"), group, 0, false);
    // Unlike the other search buttons, this one is created without a hint.
    lado.b_Analitico = searchButton(name("b_Analitico"), group, QString());
    lado.lbDescricaoAnalitico = nameLabel(name("lbDescricaoAnalitico"), group);
    row(3, "Código Analítico", lado.NumCodigoAnalitico, lado.b_Analitico, lado.lbDescricaoAnalitico);

    lado.EditComplemento = new ui::Edit(name("EditComplemento"), group);
    // Stops typing at 200 characters, before the text ever reaches the insert.
    lado.EditComplemento->setMaxLength(200);
    row(4, "Complemento", lado.EditComplemento, nullptr, nullptr);

    grid->setColumnMinimumWidth(0, 100);
    grid->setColumnStretch(3, 1);
    // Relies on the constructor having already installed the client area's layout.
    clientArea()->layout()->addWidget(lado.Group);
}

// Only names, registers and fills the query. Its parameters still have to be set before it is
// opened or executed.
data::Query* TCF_LancamentoDetalhePartidaDobrada::makeQuery(const QString& queryName, const QStringList& statement)
{
    auto* q = new data::Query(this);
    q->setObjectName(queryName);
    ui::registerComponent(q, queryName, QStringLiteral("TQuery"));
    q->setDatabaseName(QStringLiteral("Data_Base"));
    q->setSql(statement);
    return q;
}
