#include "U_LancamentoDetalhe.h"

#include "U_ItemLancamento.h"
#include "U_Lancamento.h"
#include "U_LancamentoDetalhePartidaDobrada.h"

#include <data/DataSource.h>
#include <framework/NumEdit.h>
#include <data/DatabaseError.h>
#include <data/Field.h>
#include <data/Query.h>
#include <library/SessionRoutines.h>
#include <search/C_PesquisaGlobal5.h>
#include <ui/Controls.h>
#include <ui/DBGrid.h>
#include <ui/DataControls.h>
#include <ui/MessageBox.h>

#include <memory>

namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QStringList historySearch()
{
    return {u("SELECT codigo_historico \"Código\", descricao \"Descrição\", tipo \"Tipo\""),
            QStringLiteral("  FROM KORVA_FIS.HISTORICO")};
}

QStringList singleSidedRule()
{
    return {QStringLiteral("SELECT permite_partida_simples FROM korva_fis.historico "),
            QStringLiteral(" WHERE codigo_historico = :codigo_historico ")};
}

// "S": items are typed one by one in the item editor, with double entry as a separate command.
bool itemEditorConfigured()
{
    return LeConfiguracao(QStringLiteral("tela_item_lancamento_contabil")).toText() == QLatin1String("S");
}

// Frees a window when the command that created it ends, also on failure; forms go through
// free() so that one still closing its modal loop is not deleted under it.
struct FreeForm {
    void operator()(ui::Form* f) const { f->free(); }
};
template <typename T>
using Owned = std::unique_ptr<T, FreeForm>;

// The item editor of one command, known to the browser while it lives: the browser's item
// handlers reach it there.
class ItemEditorCommand {
public:
    ItemEditorCommand(TF_LancamentoDetalhe* owner, TF_Lancamento* browser)
        : browser_(browser)
        , editor_(new TF_ItemLancamento(owner, browser))
    {
        browser_->F_ItemLancamento = editor_.get();
    }
    ~ItemEditorCommand() { browser_->F_ItemLancamento = nullptr; }
    ItemEditorCommand(const ItemEditorCommand&) = delete;
    ItemEditorCommand& operator=(const ItemEditorCommand&) = delete;

    TF_ItemLancamento* operator->() const { return editor_.get(); }
    TF_ItemLancamento& operator*() const { return *editor_; }

private:
    TF_Lancamento* browser_;
    Owned<TF_ItemLancamento> editor_;
};

} // namespace

TF_LancamentoDetalhe::TF_LancamentoDetalhe(TF_Lancamento* browser)
    : TCF_LancamentoDetalhe(browser)
{
    SpeedButton8->onClick = [this](QObject* s) { SpeedButton8Click(s); };
    DBEdit20->onKeyDown = [this](QObject* s, int& k, Qt::KeyboardModifiers m) { DBEdit20KeyDown(s, k, m); };
    DBEdit20->onExit = [this](QObject* s) { DBEdit20Exit(s); };
    DBEdit1->onExit = [this](QObject* s) { DBEdit1Exit(s); };
    SpeedButton1->onClick = [this](QObject* s) { SpeedButton1Click(s); };
    SpeedButton2->onClick = [this](QObject* s) { SpeedButton2Click(s); };
    SpeedButton3->onClick = [this](QObject* s) { SpeedButton3Click(s); };
    b_PartidaDobrada->onClick = [this](QObject* s) { b_PartidaDobradaClick(s); };
    PartidaDobrada1->onClick = [this](QObject* s) { PartidaDobrada1Click(s); };
    PartidaDobrada2->onClick = [this](QObject* s) { PartidaDobrada2Click(s); };
    Adiciona1->onClick = [this](QObject* s) { Adiciona1Click(s); };
    Modifica1->onClick = [this](QObject* s) { Modifica1Click(s); };
    Exclui1->onClick = [this](QObject* s) { Exclui1Click(s); };
    DBGrid1->onDblClick = [this](QObject* s) { DBGrid1DblClick(s); };
    DBGrid1->onDrawColumnCell = [this](QObject* s, ui::CellDraw& c) { DBGrid1DrawColumnCell(s, c); };
    create();
}

bool TF_LancamentoDetalhe::headerEditing() const
{
    const data::DataSetState state = Browser->MainTable->state();
    return state == data::DataSetState::Edit || state == data::DataSetState::Insert;
}

// ---- show and close -----------------------------------------------------------------------------

void TF_LancamentoDetalhe::FormShow(QObject* sender)
{
    TCF_LancamentoDetalhe::FormShow(sender);
    Browser->Q_Lancamento->close();
    Browser->Q_Lancamento->open();

    const bool changeable = podeAlterar();
    for (ui::MenuItem* item : {Novo1, Grava1, Adiciona1, Exclui1})
        item->setEnabled(changeable);

    const bool itemEditor = itemEditorConfigured();
    b_PartidaDobrada->setVisible(itemEditor);
    PartidaDobrada1->setVisible(itemEditor);

    HabilitaBotoesOrigem(Browser->MainTable->fieldByName(QStringLiteral("Origem")).asNumber());
}

bool TF_LancamentoDetalhe::podeAlterar() const
{
    // Typed here, or generated elsewhere and the user may alter such entries; the integration's
    // entries (99) never, whatever the user's right; and nothing while only consulting.
    if (consultando())
        return false;
    const std::int64_t origem = Browser->MainTable->fieldByName(QStringLiteral("Origem")).asInteger();
    return (origem == 0 || Browser->permite_alterar != 0) && origem != 99;
}

void TF_LancamentoDetalhe::HabilitaBotoesOrigem(double origem)
{
    // The buttons that change the entry follow the same rule as the menu items and keys: a
    // consulted entry offers none of them. Its items can still be opened to be read, except
    // the integration's.
    B_Novo->setEnabled(podeAlterar());
    for (QWidget* button : std::initializer_list<QWidget*>{B_Grava, SpeedButton1, SpeedButton3, SpeedButton8,
                                                          b_PartidaDobrada})
        button->setEnabled(B_Novo->isEnabled());
    SpeedButton2->setEnabled(origem != 99);
}

void TF_LancamentoDetalhe::FormClose(QObject* sender, ui::CloseAction& action)
{
    setActiveControl(DBEdit20);
    if (Browser->MainTable->connection().isLost()) {
        // The server ended the session: nothing can be checked, saved or listed again, and the
        // user, told to log in again, must still be able to leave the window.
        TCF_LancamentoDetalhe::FormClose(sender, action);
        return;
    }
    if (Browser->MainTable->fieldByName(QStringLiteral("ORIGEM")).asInteger() != 0) {
        TCF_LancamentoDetalhe::FormClose(sender, action);
    } else {
        data::Query rule;
        rule.setDatabaseName(QStringLiteral("Data_Base"));
        rule.setSql(singleSidedRule());
        rule.paramByName(QStringLiteral("codigo_historico"))
            .setValue(Browser->MainTable->fieldByName(u("histórico")).value().toNumber());
        rule.open();
        if (!rule.isEmpty() && rule.fieldByName(QStringLiteral("permite_partida_simples")).asInteger() == 0) {
            // The history demands a balanced entry: its saved items must sum to zero.
            data::Query& difference = *Browser->Q_VerificaDiferenca;
            difference.close();
            difference.paramByName(QStringLiteral("id_lancamento_contabil"))
                .setValue(Browser->MainTable->fieldByName(QStringLiteral("id_lancamento_contabil")).asNumber());
            difference.open();
            if (!difference.isEmpty() && difference.fieldByName(QStringLiteral("valor")).asNumber() != 0) {
                ui::messageBox(u("Não é permitido partida simples para este histórico !"), ui::MsgIcon::Error,
                               ui::MsgButtons::Ok);
                throw data::Abort();
            }
        }
        TCF_LancamentoDetalhe::FormClose(sender, action);
    }
    // Refreshing reopens the header list and would drop what the user is still typing: only a
    // window that really closes lets the browser list what is saved now.
    if (action != ui::CloseAction::None)
        Browser->B_LocalizaClick(sender);
}

// ---- history ----------------------------------------------------------------------------------

void TF_LancamentoDetalhe::SpeedButton8Click(QObject*)
{
    if (!headerEditing())
        return;
    setActiveControl(DBEdit20);
    const data::Value chosen = F_PesquisaGlobal5->Open(historySearch().join(QLatin1Char('\n')), 1, 2, 3,
                                                       pgWordSearch, QString());
    if (chosen.isNull())
        return;
    Browser->MainTable->fieldByName(u("Histórico")).setValue(chosen);
    DBEdit20Exit(SpeedButton8);
}

void TF_LancamentoDetalhe::DBEdit20KeyDown(QObject*, int& key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_F3)
        SpeedButton8->click();
}

void TF_LancamentoDetalhe::DBEdit20Exit(QObject*)
{
    if (!headerEditing())
        return;
    data::Query& header = *Browser->MainTable;
    header.fieldByName(u("Descrição Histórico"))
        .setValue(BuscaValor(QStringLiteral("KORVA_FIS.HISTORICO"), QStringLiteral("descricao"),
                             QStringLiteral("codigo_historico"), QString(),
                             header.fieldByName(u("Histórico")).value().toNumber()));
}

void TF_LancamentoDetalhe::DBEdit1Exit(QObject*)
{
    // The first item is asked for right after the value.
    if (Browser->Q_Lancamento->isEmpty() && SpeedButton1->isEnabled())
        SpeedButton1->click();
}

// ---- items ------------------------------------------------------------------------------------

void TF_LancamentoDetalhe::headerIntoEditing()
{
    // The item statements read the entry's company from the stored header.
    if (Browser->MainTable->state() == data::DataSetState::Insert)
        Grava();
    if (!headerEditing())
        Browser->MainTable->edit();
}

// The item commands check the rule themselves: the list menu, its keys and the header's value
// field reach them by code, whatever the buttons show.
void TF_LancamentoDetalhe::SpeedButton1Click(QObject*)
{
    if (!podeAlterar())
        return;
    headerIntoEditing();
    if (itemEditorConfigured()) {
        ItemEditorCommand editor(this, Browser);
        editor->NovoRegistro(*Browser->Q_Lancamento);
    } else {
        abrePartidaDobrada();
    }
}

void TF_LancamentoDetalhe::b_PartidaDobradaClick(QObject*)
{
    if (!podeAlterar())
        return;
    headerIntoEditing();
    abrePartidaDobrada();
}

void TF_LancamentoDetalhe::abrePartidaDobrada()
{
    Owned<TF_LancamentoDetalhePartidaDobrada> dialog(new TF_LancamentoDetalhePartidaDobrada(this, Browser));
    data::Query& branch = *Browser->Q_FilialDefault;
    branch.close();
    branch.paramByName(QStringLiteral("codigo_empresa"))
        .setValue(Browser->Q_Empresa->fieldByName(QStringLiteral("Codigo Empresa")).asInteger());
    branch.paramByName(QStringLiteral("id_filial"))
        .setValue(Browser->Q_Filial->fieldByName(QStringLiteral("id_filial")).asInteger());
    branch.open();
    dialog->NumFilial->setValue(branch.fieldByName(QStringLiteral("codigo_empresa")).asNumber());
    dialog->NumFilialExit(dialog->NumFilial);
    if (dialog->showModal() == ui::mrOk) {
        Browser->Q_Lancamento->close();
        Browser->Q_Lancamento->open();
        Browser->Q_Diferenca->close();
        Browser->Q_Diferenca->open();
    }
}

void TF_LancamentoDetalhe::PartidaDobrada1Click(QObject*)
{
    if (b_PartidaDobrada->isEnabled())
        b_PartidaDobrada->click();
}

void TF_LancamentoDetalhe::PartidaDobrada2Click(QObject*)
{
    if (b_PartidaDobrada->isEnabled())
        b_PartidaDobrada->click();
}

void TF_LancamentoDetalhe::SpeedButton2Click(QObject*)
{
    ItemEditorCommand editor(this, Browser);
    editor->Q_Origem->close();
    editor->Q_Origem->open();
    editor->posicionaOrigem(Browser->Q_Lancamento->fieldByName(u("Origem Analítica")).asText());

    if (podeAlterar())
        editor->AlteraRegistro(*Browser->Q_Lancamento);
    else
        editor->ConsultaRegistro(*Browser->Q_Lancamento);
}

void TF_LancamentoDetalhe::SpeedButton3Click(QObject*)
{
    if (!podeAlterar())
        return;
    ItemEditorCommand editor(this, Browser);
    const int before = Browser->Q_Lancamento->recordCount();
    editor->ExcluiRegistro(*Browser->Q_Lancamento, true, 0);
    // The browser reads the totals again while the deletion is still pending: once it is
    // stored, the day's totals must leave the deleted item out.
    if (Browser->Q_Lancamento->recordCount() < before) {
        Browser->Q_Diferenca->close();
        Browser->Q_Diferenca->open();
    }
}

void TF_LancamentoDetalhe::Adiciona1Click(QObject*)
{
    SpeedButton1->click();
}

void TF_LancamentoDetalhe::Modifica1Click(QObject*)
{
    SpeedButton2->click();
}

void TF_LancamentoDetalhe::Exclui1Click(QObject*)
{
    SpeedButton3->click();
}

void TF_LancamentoDetalhe::DBGrid1DblClick(QObject*)
{
    SpeedButton2->click();
}

void TF_LancamentoDetalhe::DBGrid1DrawColumnCell(QObject*, ui::CellDraw& cell)
{
    if (cell.selected && cell.focused) {
        cell.textColor = Qt::white;
        return;
    }
    const data::Field* tipoField = Browser->Q_Lancamento->findField(QStringLiteral("Tipo"));
    if (!tipoField)
        return;
    const QString tipo =
        Browser->Q_Lancamento->valueAt(DBGrid1->dataModel()->sourceRow(cell.row), tipoField->index()).toText();
    if (tipo == QLatin1String("D"))
        cell.textColor = Qt::red;
    else if (tipo == QLatin1String("C"))
        cell.textColor = Qt::blue;
}
