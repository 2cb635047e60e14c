/*
 * Drives a dialog that books a debit and a credit item into one accounting entry. Each side is a
 * LadoPartida and the same handlers serve both: leaving a field, or picking a value from its
 * search, fills the name beside it and may preset or lock the fields that depend on it. Company
 * and entry are read from the browser's current row at the moment of use. Q_ContaContabil is
 * shared by the sides and holds the rule of the account checked last, so verifica_conta_contabil
 * has to run for a side before the possui_ methods are read for it. Confirming goes through leave
 * handling, tests and write, and a refusal at any step throws and so skips the rest.
 */
#include "U_LancamentoDetalhePartidaDobrada.h"

#include "ItemLookups.h"
#include "U_Lancamento.h"
#include "VerificaItem.h"

#include <data/Connection.h>
#include <data/DatabaseError.h>
#include <data/Field.h>
#include <data/Query.h>
#include <framework/NumEdit.h>
#include <library/SessionRoutines.h>
#include <ui/Menu.h>
#include <ui/MessageBox.h>

using lancamento::items::OneOff;
using lancamento::items::pesquisa;

namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Prefix handed to the shared search builders. It is an SQL comment, so it marks the statement
// without changing its result.
QString tag()
{
    return QStringLiteral("/*PRG# 8154*/ ");
}

// Narrows the field's value to double, the type the query parameters and the checks here are
// given.
double valor(const TNumEdit* field)
{
    return static_cast<double>(field->value());
}

// Every active cost object, or only the account's permitted ones in code order.
QStringList allCostObjectSearch(const data::Value& permittedOf)
{
    QStringList statement{u("SELECT /*PRG# 8154*/ T.Codigo_Objeto_Custo \"Código\", T.descricao \"Descrição\""),
                          QStringLiteral("  FROM KORVA_GER.OBJETO_CUSTO T"), QStringLiteral(" WHERE T.Ativo = 1")};
    // The account code is written into the text as a literal because pesquisa takes a finished
    // statement and no parameters. A null permittedOf leaves the statement at its three opening
    // lines, with neither restriction nor ordering.
    if (!permittedOf.isNull())
        statement << QStringLiteral("   AND EXISTS (SELECT 1 FROM korva_fis.conta_contabil_objeto_custo co")
                  << QStringLiteral("                WHERE co.codigo_objeto_custo = t.codigo_objeto_custo")
                  << QStringLiteral("                  AND co.codigo_conta_contabil = ")
                         + lancamento::items::literal(permittedOf) + QStringLiteral(")")
                  << u(" ORDER BY \"Código\"");
    return statement;
}

// Rolls the write back; the failure being handled is what the user must see, so a failure of
// the rollback gives way to it.
void desfaz(data::Connection& connection) noexcept
{
    // The function is noexcept and is called from catch blocks: an exception leaving it would end
    // the program, so everything is swallowed here.
    try {
        connection.rollback();
    } catch (...) {
    }
}

// Whether the write failed because the side's account booked no item (the block's own error).
bool semItem(const data::DatabaseError& e, const LadoPartida& lado)
{
    // The colon and blank belong to the match, so that a code is not found inside a longer one:
    // with 2000 as the number, "ORA-2000: " does not match a text that holds "ORA-20001: ".
    return e.text().contains(QStringLiteral("ORA-%1: ").arg(lado.erroSemItem()));
}

} // namespace

TF_LancamentoDetalhePartidaDobrada::TF_LancamentoDetalhePartidaDobrada(QWidget* owner, TF_Lancamento* browser)
    : TCF_LancamentoDetalhePartidaDobrada(owner, browser)
{
    // The handlers are bound before create() at the end of the constructor, so they are in place
    // for whatever it sets off.
    onShow = [this](QObject* s) { FormShow(s); };
    OK1->onClick = [this](QObject* s) { OK1Click(s); };
    Cancela1->onClick = [this](QObject* s) { Cancela1Click(s); };
    NumFilial->onExit = [this](QObject* s) { NumFilialExit(s); };
    b_filial->onClick = [this](QObject* s) { b_filialClick(s); };
    bindSearchKey(NumFilial, b_filial);
    for (LadoPartida* side : {&Debito, &Credito}) {
        // The lambdas below capture this reference, which is bound to the member Debito or Credito
        // and not to the loop variable. They therefore stay valid as long as the dialog does;
        // capturing side by reference would leave them dangling after the loop.
        LadoPartida& l = *side;
        l.NumConta->onExit = [this, &l](QObject*) { NumContaExit(l); };
        l.b_Conta->onClick = [this, &l](QObject*) { b_ContaClick(l); };
        l.NumObjeto->onExit = [this, &l](QObject*) { NumObjetoExit(l); };
        l.b_objeto->onClick = [this, &l](QObject*) { b_objetoClick(l); };
        l.cxComboOrigem->onChange = [this, &l](QObject*) { cxComboOrigemPropertiesChange(l); };
        l.NumCodigoAnalitico->onExit = [this, &l](QObject*) { NumCodigoAnaliticoExit(l); };
        l.b_Analitico->onClick = [this, &l](QObject*) { b_AnaliticoClick(l); };
        bindSearchKey(l.NumConta, l.b_Conta);
        bindSearchKey(l.NumObjeto, l.b_objeto);
        bindSearchKey(l.NumCodigoAnalitico, l.b_Analitico);
        // Both sides start with the analytic code locked, the state that belongs to origin index
        // 0.
        MudaStatus(false, l.letra());
    }
    create();
}

data::Value TF_LancamentoDetalhePartidaDobrada::empresa() const
{
    // Nothing is cached: a browser that moved to another row while the dialog is open would change
    // the company used by the next lookup, and by the write.
    return Browser->MainTable->fieldByName(u("Código Empresa")).value();
}

data::Value TF_LancamentoDetalhePartidaDobrada::lancamento() const
{
    return Browser->MainTable->fieldByName(QStringLiteral("id_lancamento_contabil")).value();
}

void TF_LancamentoDetalhePartidaDobrada::bindSearchKey(QWidget* field, ui::SpeedButton* button)
{
    // The test of isEnabled matters because fields are locked by disabling their search button: F3
    // must not open a search for a field whose value is fixed. The key itself is not consumed.
    ui::controlOf(field)->onKeyDown = [button](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3 && button->isEnabled())
            button->click();
    };
}

// Changes the field's background only. Whether it accepts input is set separately by the callers,
// through setEnabled or setReadOnly, so the two have to be changed together. The colours come from
// the dialog's palette, since the field's own was altered by earlier calls.
void TF_LancamentoDetalhePartidaDobrada::setUsable(QWidget* field, bool usable)
{
    QPalette p = field->palette();
    p.setColor(QPalette::Base, usable ? palette().color(QPalette::Active, QPalette::Base)
                                      : palette().color(QPalette::Inactive, QPalette::Window));
    field->setPalette(p);
}

// Never returns. Callers rely on the throw to stop and have no return after a refusal, so the
// message and the focus change must both come before it.
void TF_LancamentoDetalhePartidaDobrada::recusa(const QString& text, QWidget* focus, bool warning)
{
    ui::messageBox(text, warning ? ui::MsgIcon::Warning : ui::MsgIcon::Error, ui::MsgButtons::Ok);
    // The confirmation clears the active control before its tests, so a refusal that names no
    // field would otherwise leave the user without a focus.
    if (!focus)
        focus = focoConfirmacao_;
    // focoConfirmacao_ is a QPointer and may be null, either because nothing had the focus or
    // because the widget is gone. The action is still aborted then, with no focus change.
    if (focus)
        setActiveControl(focus);
    throw data::Abort();
}

// ---- show -------------------------------------------------------------------------------------

void TF_LancamentoDetalhePartidaDobrada::FormShow(QObject*)
{
    plano_contas_unificado =
        static_cast<std::int32_t>(LeConfiguracao(QStringLiteral("plano_contas_unificado")).toInteger());

    // An affiliated company is booked as a branch of another company: its branch is fixed.
    OneOff affiliate(lancamento::items::affiliatedBranch());
    affiliate.paramByName(QStringLiteral("codigo_empresa")).setValue(empresa());
    affiliate.open();
    const bool affiliated = !affiliate.isEmpty();
    // For an affiliated company this replaces a branch the opener put in beforehand; otherwise the
    // opener's value stays.
    if (affiliated)
        NumFilial->setValue(affiliate.fieldByName(QStringLiteral("codigo_filial")).asNumber());
    NumFilial->setEnabled(!affiliated);
    setUsable(NumFilial, !affiliated);
    b_filial->setEnabled(!affiliated);
    // Refreshes the name in both cases, as the number may come from the lookup above or from the
    // opener.
    NumFilialExit(NumFilial);
}

void TF_LancamentoDetalhePartidaDobrada::OK1Click(QObject*)
{
    // Goes through the button instead of calling SpeedButton2Click, so a disabled button also
    // blocks this way of confirming.
    if (SpeedButton2->isEnabled())
        SpeedButton2->click();
}

void TF_LancamentoDetalhePartidaDobrada::Cancela1Click(QObject*)
{
    if (SpeedButton1->isEnabled())
        SpeedButton1->click();
}

// ---- branch -----------------------------------------------------------------------------------

void TF_LancamentoDetalhePartidaDobrada::NumFilialExit(QObject*)
{
    // Only shows the name. An unknown branch empties the label and is not refused here; the
    // refusal comes from verificaFilial at confirmation.
    OneOff branch(lancamento::items::branchNameLookup(false));
    branch.paramByName(QStringLiteral("FILIAL")).setValue(valor(NumFilial));
    branch.paramByName(QStringLiteral("EMPRESA")).setValue(empresa());
    branch.open();
    lbNomeFilial->setText(branch.isEmpty() ? QString() : branch.fieldByName(QStringLiteral("RAZAO_SOCIAL")).asText());
}

void TF_LancamentoDetalhePartidaDobrada::b_filialClick(QObject*)
{
    setActiveControl(NumFilial);
    const QString company = lancamento::items::literal(empresa());
    QStringList statement;
    // Builds the two halves of one search. For company 5 the first half lists the rows whose
    // CODIGO_EMPRESA is 5 and which are not affiliated (COLIGADA = 0); the second lists the
    // affiliated rows (COLIGADA = 1) in which 5 is itself the branch company. The name shown is in
    // both halves that of the branch company.
    for (const QString& own : {QStringLiteral("   AND F.CODIGO_EMPRESA = ") + company + QStringLiteral(" AND F.COLIGADA = 0"),
                               QStringLiteral("   AND F.CODIGO_EMPRESA_FILIAL = ") + company
                                   + QStringLiteral(" AND F.COLIGADA = 1")}) {
        // The list is still empty on the first pass, so the separator lands only between the
        // halves.
        if (!statement.isEmpty())
            statement << QStringLiteral("UNION ALL");
        statement << u("SELECT /*PRG# 8154*/ F.CODIGO_FILIAL \"Filial\", E.CODIGO_EMPRESA \"Empresa\", "
                       "E.Razao_Social \"Razão Social\"")
                  << QStringLiteral("  FROM KORVA_FIS.FILIAL F, KORVA_FIS.EMPRESA E")
                  << QStringLiteral(" WHERE F.CODIGO_EMPRESA_FILIAL = E.CODIGO_EMPRESA") << own;
    }
    const data::Value chosen = pesquisa(statement, 3);
    // A null value means that nothing was chosen; the field keeps what it had.
    if (chosen.isNull())
        return;
    NumFilial->setValue(chosen.toNumber());
    // The name is looked up at once, without waiting for the user to leave the field.
    NumFilialExit(b_filial);
}

// ---- accounts ---------------------------------------------------------------------------------

void TF_LancamentoDetalhePartidaDobrada::NumContaExit(LadoPartida& l)
{
    // Fills the account's name, applies the cost-object rule of the unified chart and preselects
    // the analytic origin. An unknown account is not refused here: it gets an empty name and
    // origin 0.
    OneOff account(lancamento::items::sideAccountLookup(false));
    account.paramByName(QStringLiteral("EMPRESA")).setValue(empresa());
    account.paramByName(QStringLiteral("CONTA")).setValue(valor(l.NumConta));
    account.open();
    const bool found = !account.isEmpty();
    l.lbNomeConta->setText(found ? account.fieldByName(QStringLiteral("DESCRICAO")).asText() : QString());
    if (plano_contas_unificado == 1)
        verifica_conta_contabil(valor(l.NumConta), l.letra());
    // The account's letter is turned into a position in the origin list. Index 2 is preselected on
    // either side; index 4 stays 4 on the debit but falls back to 0 on the credit, where the user
    // has to pick it.
    int index = found ? lancamento::items::originIndexOfAccount(account.fieldByName(QStringLiteral("ORIGEM_ANALITICA")).asText())
                      : 0;
    // Advances (letters "L" and "R") are chosen for a credit only by the user.
    if (!l.debito() && index > 3)
        index = 0;
    l.cxComboOrigem->setItemIndex(index);
}

void TF_LancamentoDetalhePartidaDobrada::b_ContaClick(LadoPartida& l)
{
    setActiveControl(l.NumConta);
    const data::Value chosen = pesquisa(lancamento::items::accountSearch(tag(), empresa()), 3);
    if (chosen.isNull())
        return;
    l.NumConta->setValue(chosen.toNumber());
    NumContaExit(l);
}

// ---- cost objects -----------------------------------------------------------------------------

void TF_LancamentoDetalhePartidaDobrada::verifica_conta_contabil(double conta, const QString& tipo)
{
    // The query is closed so that it runs again with the new values. The parameter called
    // codigo_empenho receives the account typed by the user. Its row then answers for this account
    // until the next call, whichever side that is for.
    Q_ContaContabil->close();
    Q_ContaContabil->paramByName(QStringLiteral("codigo_empenho")).setValue(conta);
    Q_ContaContabil->paramByName(QStringLiteral("codigo_empresa")).setValue(empresa());
    Q_ContaContabil->open();
    LadoPartida& l = lado(tipo);
    // The two counts select one of three states. Counts 1 and 1 fix the cost object; a cost-centre
    // count of 1 with 3 cost objects leaves the choice to the user; a cost-centre count of 0
    // clears and locks the field, which is also the result for an account without a row.
    if (possui_centro_custo() == 1 && possui_objeto_custo() == 1) {
        // The account's only permitted cost object is the side's, and cannot be changed.
        l.NumObjeto->setValue(Q_ContaContabil->fieldByName(QStringLiteral("codigo_objeto_custo")).asNumber());
        l.lbDescricaoObjeto->setText(Q_ContaContabil->fieldByName(QStringLiteral("descricao")).asText());
        l.b_objeto->setEnabled(false);
        l.NumObjeto->setReadOnly(true);
    } else if (possui_centro_custo() != 0) {
        // Unlocks without touching the value, so a cost object already entered survives a change
        // of account and is tested at confirmation.
        l.b_objeto->setEnabled(true);
        l.NumObjeto->setReadOnly(false);
    } else {
        l.NumObjeto->clear();
        l.lbDescricaoObjeto->clear();
        l.b_objeto->setEnabled(false);
        l.NumObjeto->setReadOnly(true);
    }
}

int TF_LancamentoDetalhePartidaDobrada::possui_centro_custo() const
{
    // A closed or empty query counts as 0, so an unknown account is treated like one without cost
    // centres.
    return Q_ContaContabil->isActive() && !Q_ContaContabil->isEmpty()
               ? static_cast<int>(Q_ContaContabil->fieldByName(QStringLiteral("possui_centro_custo")).asInteger())
               : 0;
}

int TF_LancamentoDetalhePartidaDobrada::possui_objeto_custo() const
{
    // Used as a number, not as a flag: 0 means no restriction, 1 a fixed cost object, more than 1
    // a choice among the permitted ones.
    return Q_ContaContabil->isActive() && !Q_ContaContabil->isEmpty()
               ? static_cast<int>(Q_ContaContabil->fieldByName(QStringLiteral("possui_objeto_custo")).asInteger())
               : 0;
}

data::Value TF_LancamentoDetalhePartidaDobrada::codigo_conta_contabil() const
{
    // The code comes from the query's row and not from the typed field. The callers ask for it
    // after possui_objeto_custo has returned at least 1, which means that a row is there; the 0
    // covers the other case.
    return Q_ContaContabil->isActive() && !Q_ContaContabil->isEmpty()
               ? Q_ContaContabil->fieldByName(QStringLiteral("codigo_conta_contabil")).value()
               : data::Value(0);
}

void TF_LancamentoDetalhePartidaDobrada::NumObjetoExit(LadoPartida& l)
{
    OneOff costObject({QStringLiteral("SELECT /*PRG# 8154*/ descricao, ativo FROM KORVA_ger.objeto_custo"),
                       QStringLiteral(" WHERE codigo_objeto_custo = :codigo_objeto_custo")});
    costObject.paramByName(QStringLiteral("codigo_objeto_custo")).setValue(valor(l.NumObjeto));
    costObject.open();
    const bool found = !costObject.isEmpty();
    // The label is set before the test, so a refused cost object is still shown with its
    // description while the message is up.
    l.lbDescricaoObjeto->setText(found ? costObject.fieldByName(QStringLiteral("descricao")).asText() : QString());
    // The refusal throws. During a confirmation this is what stops it, because leaving the focused
    // field runs this handler before the tests and the write.
    if (const auto falha = lancamento::verifica::objetoCusto(valor(l.NumObjeto), false))
        recusa(falha->texto, l.NumObjeto);
}

void TF_LancamentoDetalhePartidaDobrada::b_objetoClick(LadoPartida& l)
{
    setActiveControl(l.NumObjeto);
    // Run again even if the account has not changed, because the shared query may hold the other
    // side's account by now.
    if (plano_contas_unificado == 1)
        verifica_conta_contabil(valor(l.NumConta), l.letra());
    // Several permitted cost objects: only those are offered.
    const data::Value permittedOf =
        plano_contas_unificado == 1 && possui_objeto_custo() > 1 ? codigo_conta_contabil() : data::Value();
    // A debit goes to one of the user's own cost objects; a credit to any active one.
    const data::Value chosen = pesquisa(l.debito() ? lancamento::items::userCostObjectSearch(UsuarioBanco(), permittedOf)
                                                   : allCostObjectSearch(permittedOf),
                                        2);
    if (chosen.isNull())
        return;
    l.NumObjeto->setValue(chosen.toNumber());
    NumObjetoExit(l);
}

// ---- analytic origin and code -----------------------------------------------------------------

void TF_LancamentoDetalhePartidaDobrada::cxComboOrigemPropertiesChange(LadoPartida& l)
{
    // Index 0 stands for no origin. Any other index unlocks the code and keeps its number, whose
    // name is then looked up again under the new origin.
    if (l.cxComboOrigem->itemIndex() != 0) {
        MudaStatus(true, l.letra());
        return;
    }
    MudaStatus(false, l.letra());
    // Without an origin a code has no meaning, and a leftover number would otherwise go into the
    // write.
    l.NumCodigoAnalitico->clear();
}

void TF_LancamentoDetalhePartidaDobrada::MudaStatus(bool Status, const QString& Tipo)
{
    LadoPartida& l = lado(Tipo);
    l.NumCodigoAnalitico->setReadOnly(!Status);
    setUsable(l.NumCodigoAnalitico, Status);
    // A locked code is skipped by the Tab key but can still take the focus by a click; StrongFocus
    // brings it back into the tab order.
    l.NumCodigoAnalitico->setFocusPolicy(Status ? Qt::StrongFocus : Qt::ClickFocus);
    l.b_Analitico->setEnabled(Status);
    l.lbDescricaoAnalitico->setText(
        Status ? lancamento::items::analyticName(l.cxComboOrigem->itemIndex(), valor(l.NumCodigoAnalitico))
               : QStringLiteral("-"));
}

void TF_LancamentoDetalhePartidaDobrada::NumCodigoAnaliticoExit(LadoPartida& l)
{
    // The lookup takes the origin together with the code, so the name has to be refreshed when
    // either of them changes; a change of origin does it through MudaStatus.
    l.lbDescricaoAnalitico->setText(
        lancamento::items::analyticName(l.cxComboOrigem->itemIndex(), valor(l.NumCodigoAnalitico)));
}

void TF_LancamentoDetalhePartidaDobrada::b_AnaliticoClick(LadoPartida& l)
{
    setActiveControl(l.NumCodigoAnalitico);
    const QStringList statement = lancamento::items::analyticSearch(tag(), l.cxComboOrigem->itemIndex());
    // An origin for which the builder gives no statement has nothing to search, and the click ends
    // without a window.
    if (statement.isEmpty())
        return;
    const data::Value chosen = pesquisa(statement, 2);
    if (chosen.isNull())
        return;
    l.NumCodigoAnalitico->setValue(chosen.toNumber());
    NumCodigoAnaliticoExit(l);
}

// ---- confirmation -----------------------------------------------------------------------------

void TF_LancamentoDetalhePartidaDobrada::SpeedButton2Click(QObject* sender)
{
    // The focused field's leave handling runs first: what it refuses (an inactive cost object)
    // stops the confirmation before anything is written, not after the write. A test that names
    // no field to go to gives the focus back to this one.
    focoConfirmacao_ = activeControl();
    // The active control has to be saved before this call, which leaves the dialog without one.
    setActiveControl(nullptr);
    verificaFilial();
    // A side with account 0 is not booked, so its other fields are not tested: with debit 1200 and
    // credit 0 only the debit is looked at.
    for (LadoPartida* l : {&Debito, &Credito})
        if (valor(l->NumConta) != 0)
            verificaConta(*l);
    // A second pass over the sides, so that the account tests of both come before the first
    // cost-object refusal.
    if (plano_contas_unificado == 1)
        for (LadoPartida* l : {&Debito, &Credito})
            if (valor(l->NumConta) != 0)
                verificaObjetoPermitido(*l);
    if (const auto falha = lancamento::verifica::valorPositivo(valor(NumValor)))
        recusa(falha->texto, NumValor);
    // A side the write could not resolve would leave the entry out of balance while the dialog
    // reported success: nothing is kept, the side is named and its account takes the focus.
    if (LadoPartida* missing = gravaItens())
        recusa(missing->contaInexistente(), missing->NumConta);
    // Reached only after the commit, since a refusal or a failed write has thrown before this
    // point. The base class's confirm handling must not run for items that were not stored.
    TFilter5::SpeedButton2Click(sender);
}

void TF_LancamentoDetalhePartidaDobrada::verificaFilial()
{
    if (const auto falha = lancamento::verifica::filial(empresa(), valor(NumFilial)))
        recusa(falha->texto, NumFilial);
}

void TF_LancamentoDetalhePartidaDobrada::verificaConta(LadoPartida& l)
{
    using lancamento::verifica::Campo;
    // The check learns only whether a cost object and an origin are given, not which ones; the
    // permitted cost objects are tested separately.
    const auto falha = lancamento::verifica::contaDoLado(empresa(), valor(l.NumConta), l.debito(),
                                                         valor(l.NumObjeto) != 0, l.cxComboOrigem->itemIndex() != 0);
    if (!falha)
        return;
    // Turns the field named by the failure into this side's control. Anything other than the
    // account or the cost object leads to the origin list.
    QWidget* campo = falha->campo == Campo::Conta         ? static_cast<QWidget*>(l.NumConta)
                     : falha->campo == Campo::ObjetoCusto ? static_cast<QWidget*>(l.NumObjeto)
                                                          : static_cast<QWidget*>(l.cxComboOrigem);
    // A warning stops the confirmation just as an error does; falha->aviso changes only the icon
    // of the message.
    recusa(falha->texto, campo, falha->aviso);
}

void TF_LancamentoDetalhePartidaDobrada::verificaObjetoPermitido(LadoPartida& l)
{
    // Loads this side's rule into the shared query; without it the credit would be tested against
    // the debit's account. The call can also rewrite the field: a sole permitted cost object is
    // put back, and one on an account without cost centres is cleared.
    verifica_conta_contabil(valor(l.NumConta), l.letra());
    // An account without a list of its own accepts any cost object here.
    if (possui_objeto_custo() < 1)
        return;
    OneOff permitted({u("SELECT /*PRG #8154*/ O.CODIGO_OBJETO_CUSTO \"Objeto Custo\", O.DESCRICAO \"Descrição\""),
                      QStringLiteral("  FROM KORVA_GER.OBJETO_CUSTO O"),
                      QStringLiteral(" WHERE O.ATIVO = 1"),
                      QStringLiteral("   AND EXISTS (SELECT 1 FROM korva_fis.conta_contabil_objeto_custo co"),
                      QStringLiteral("                WHERE co.codigo_objeto_custo = o.codigo_objeto_custo"),
                      QStringLiteral("                  AND co.codigo_conta_contabil = :codigo_conta_contabil)"),
                      QStringLiteral("   AND O.codigo_objeto_custo = :codigo_objeto_custo")});
    permitted.paramByName(QStringLiteral("codigo_conta_contabil")).setValue(codigo_conta_contabil());
    permitted.paramByName(QStringLiteral("codigo_objeto_custo")).setValue(valor(l.NumObjeto));
    permitted.open();
    // An empty result means that the cost object is inactive, unknown or not on the account's
    // list; the three get the same message.
    if (permitted.isEmpty())
        recusa(l.debito() ? u("Lançamento Débito: Objeto de Custo não permitido para a conta débito informada ! ")
                          : u("Lançamento Crédito: Objeto de Custo não permitido para a conta crédito informada ! "),
               nullptr);
}

LadoPartida* TF_LancamentoDetalhePartidaDobrada::gravaItens()
{
    data::Query& insert = *Q_InsereItem;
    insert.paramByName(QStringLiteral("codigo_filial")).setValue(valor(NumFilial));
    for (const LadoPartida* l : {&Debito, &Credito}) {
        // The suffix completes the parameter names, for example conta_debito and conta_credito.
        // Both sides are bound in full even when one has account 0, so no parameter keeps a value
        // from an earlier confirmation.
        const QString side = l->debito() ? QStringLiteral("debito") : QStringLiteral("credito");
        insert.paramByName(QStringLiteral("conta_") + side).setValue(valor(l->NumConta));
        insert.paramByName(QStringLiteral("codigo_objeto_custo_") + side).setValue(valor(l->NumObjeto));
        // The position in the list is sent, not the origin's letter, so the order of the list's
        // entries is part of what the server block depends on.
        insert.paramByName(QStringLiteral("origem_analitica_") + side).setValue(l->cxComboOrigem->itemIndex());
        insert.paramByName(QStringLiteral("codigo_analitico_") + side).setValue(valor(l->NumCodigoAnalitico));
        insert.paramByName(QStringLiteral("complemento_") + side).setValue(l->EditComplemento->text());
    }
    insert.paramByName(QStringLiteral("valor")).setValue(valor(NumValor));
    insert.paramByName(QStringLiteral("id_lancamento_contabil")).setValue(lancamento());
    insert.paramByName(QStringLiteral("codigo_empresa")).setValue(empresa());

    data::Connection& connection = insert.connection();
    // A transaction that is already open is joined. The commit or rollback below then ends it as a
    // whole, including work done in it earlier.
    if (!connection.inTransaction())
        connection.startTransaction();
    try {
        insert.execSql();
        connection.commit();
    } catch (const data::DatabaseError& e) {
        // A failed write leaves nothing behind. A side the block could not book is refused
        // here; any other failure goes on to the error window.
        desfaz(connection);
        // The rollback is done by now, so the caller can show its message without holding a
        // transaction open. The debit is compared first.
        for (LadoPartida* l : {&Debito, &Credito})
            if (semItem(e, *l))
                return l;
        throw;
    } catch (...) {
        // Failures that are not database errors must not leave the transaction open either.
        desfaz(connection);
        throw;
    }
    return nullptr;
}
