/*
 * Runs the editor of one entry item directly on the browser's Q_Lancamento record, so its handlers
 * read and write that record's fields and keep no copy. Leaving a code field looks up what depends
 * on the code; F3 or the button beside the field opens a search, writes the choice and then calls
 * the same exit handler. The account decides most: DBEdit3Exit stores codigo_empenho, sets the
 * analytic origin, picks the value panel and, when plano_contas_unificado is 1, applies the
 * cost-object rule. That rule rests on Q_ContaContabil, so verifica_conta_contabil has to run for
 * the current account before the possui_ getters are asked.
 */
#include "U_ItemLancamento.h"

#include "ItemLookups.h"
#include "U_Lancamento.h"
#include "VerificaItem.h"

#include <data/DataSource.h>
#include <data/DatabaseError.h>
#include <data/Field.h>
#include <data/Query.h>
#include <library/SessionRoutines.h>
#include <ui/Controls.h>
#include <ui/DataControls.h>
#include <ui/MessageBox.h>

#include <QLocale>


namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

using lancamento::items::analyticParty;
using lancamento::items::literal;
using lancamento::items::OneOff;
using lancamento::items::originIndexOfAccount;
using lancamento::items::pesquisa;

// The returned lines form one statement with the parameters EMPRESA and CONTA. The outer join
// keeps an account that has no commitment row, with a null CODIGO_EMPENHO. An account matches when
// it belongs to the company itself or to a company that has this one as a branch. An inactive
// account gives no row, just like an unknown one. The flag adds PERMITE_LANCAMENTO_ME, which
// DBEdit3Exit needs and FormShow does not.
QStringList accountLookup(bool withForeignCurrency)
{
    const QString columns = withForeignCurrency
                                ? QStringLiteral("C.DESCRICAO, C.ORIGEM_ANALITICA, C.ATIVA, C.PERMITE_LANCAMENTO_ME, ")
                                : QStringLiteral("C.DESCRICAO, C.ORIGEM_ANALITICA, C.ATIVA, ");
    return {QStringLiteral("SELECT /*PRG# 4826*/ ") + columns
                + QStringLiteral(" E.CODIGO_EMPENHO FROM KORVA_FIS.CONTA_CONTABIL C, KORVA_GER.EMPENHO E"),
            QStringLiteral(" WHERE C.CONTA = E.CODIGO_EMPENHO(+)"),
            QStringLiteral("   AND ( (C.CODIGO_EMPRESA = :EMPRESA) "),
            QStringLiteral("             OR ( C.CODIGO_EMPRESA IN ( SELECT CODIGO_EMPRESA FROM KORVA_FIS.FILIAL "),
            QStringLiteral("                                         WHERE CODIGO_EMPRESA_FILIAL = :EMPRESA )  ) "),
            QStringLiteral("                           ) "),
            QStringLiteral("   AND C.ATIVA = 1 "),
            QStringLiteral("   AND C.CONTA = :CONTA")};
}

// The number a user typed, with the decimal comma or point; the conversion failure otherwise.
double typedNumber(const QString& typed)
{
    const QString text = typed.trimmed();
    bool ok = false;
    // The Brazilian reading goes first, so a point there separates thousands: "12,5" gives 12.5
    // and "1.234" gives 1234. The plain reading runs only when this one fails, as for "12.5",
    // where the point is not followed by three digits.
    double value = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(text, &ok);
    if (!ok)
        value = text.toDouble(&ok);
    // Empty text ends here too, so a caller that accepts an empty field must test for it first, as
    // posicionaOrigem does.
    if (!ok)
        throw data::DatabaseError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

} // namespace

TF_ItemLancamento::TF_ItemLancamento(QWidget* owner, TF_Lancamento* browser)
    : TCF_ItemLancamento(owner, browser)
{
    DBEdit2->onExit = [this](QObject* s) { DBEdit2Exit(s); };
    DBEdit2->onKeyDown = [this](QObject* s, int& k, Qt::KeyboardModifiers m) { DBEdit2KeyDown(s, k, m); };
    SpeedButton1->onClick = [this](QObject* s) { SpeedButton1Click(s); };
    DBEdit3->onExit = [this](QObject* s) { DBEdit3Exit(s); };
    DBEdit3->onKeyDown = [this](QObject* s, int& k, Qt::KeyboardModifiers m) { DBEdit3KeyDown(s, k, m); };
    SpeedButton2->onClick = [this](QObject* s) { SpeedButton2Click(s); };
    DBEdit1->onExit = [this](QObject* s) { DBEdit1Exit(s); };
    DBEdit1->onKeyDown = [this](QObject* s, int& k, Qt::KeyboardModifiers m) { DBEdit1KeyDown(s, k, m); };
    SpeedButton8->onClick = [this](QObject* s) { SpeedButton8Click(s); };
    cxDBLookupComboBox1->onChange = [this](QObject* s) { cxDBLookupComboBox1PropertiesChange(s); };
    DBEdit4->onExit = [this](QObject* s) { DBEdit4Exit(s); };
    DBEdit4->onKeyDown = [this](QObject* s, int& k, Qt::KeyboardModifiers m) { DBEdit4KeyDown(s, k, m); };
    SpeedButton3->onClick = [this](QObject* s) { SpeedButton3Click(s); };
    DBEdit6->onExit = [this](QObject* s) { DBEdit6Exit(s); };
    DBEdit7->onExit = [this](QObject* s) { DBEdit7Exit(s); };
    create();
}

// Guard for the handlers that write to the item: its fields can be set only while the record is
// being edited or inserted, and focus also leaves controls while an item is merely consulted.
bool TF_ItemLancamento::itemEditing() const
{
    const data::DataSetState state = Browser->Q_Lancamento->state();
    return state == data::DataSetState::Edit || state == data::DataSetState::Insert;
}

// The entry's company, from its header.
double TF_ItemLancamento::empresa() const
{
    // Read from the entry itself and not from the browser's company list, so the lookups follow
    // the entry being edited.
    return Browser->MainTable->fieldByName(u("Código Empresa")).value().toNumber();
}

// Changes only the background colour; enabling the control or making it read-only is left to the
// caller, which must do both to keep look and behaviour in step.
void TF_ItemLancamento::setUsable(QWidget* field, bool usable)
{
    QPalette p = field->palette();
    p.setColor(QPalette::Base, usable ? palette().color(QPalette::Active, QPalette::Base)
                                      : palette().color(QPalette::Inactive, QPalette::Window));
    field->setPalette(p);
}

// ---- show -------------------------------------------------------------------------------------

void TF_ItemLancamento::FormShow(QObject* sender)
{
    TCF_ItemLancamento::FormShow(sender);
    // After a commit the browser's totals are read again, whether the item was saved or deleted.
    OnCommit = [this](bool deleting) { AtualizaDiferenca(deleting); };
    Q_Origem->close();
    Q_Origem->open();
    data::Query& item = *Browser->Q_Lancamento;
    // "." is the origin the browser gives a new item and means that no analytic code applies.
    HabilitaCodigoAnalitico(item.fieldByName(u("Origem Analítica")).asText() != QLatin1String("."));

    // Saving follows the header's origin: never for the integration's entries, for other
    // generated ones only with the user's right; never for an item only consulted.
    const std::int64_t origem = Browser->MainTable->fieldByName(QStringLiteral("Origem")).asInteger();
    // The same rule as in the browser's B_AlteraClick, so the two must change together. Origin 0
    // can be saved without the right, origin 5 only when permite_alterar is not 0, and origin 99
    // not even then.
    const bool save = (origem == 0 || Browser->permite_alterar != 0) && origem != 99 && !consultando();
    B_Novo->setEnabled(save);
    Novo1->setEnabled(save);
    B_Grava->setEnabled(save);
    Grava1->setEnabled(save);

    // Must be read before the test below and before any account is left, since DBEdit3Exit and
    // SpeedButton8Click depend on it. The browser holds its own copy for the check before posting.
    plano_contas_unificado =
        static_cast<std::int32_t>(LeConfiguracao(QStringLiteral("plano_contas_unificado")).toInteger());

    // Only an existing item that has an account needs its cost-object state restored here. A new
    // item gets it from DBEdit3Exit once an account is entered.
    if (item.state() == data::DataSetState::Edit && plano_contas_unificado == 1
        && !item.fieldByName(QStringLiteral("Conta")).isNull()) {
        OneOff account(accountLookup(false));
        account.paramByName(QStringLiteral("EMPRESA")).setValue(empresa());
        account.paramByName(QStringLiteral("CONTA")).setValue(item.fieldByName(QStringLiteral("Conta")).asNumber());
        account.open();
        // An account that is not found, or is no longer active, counts as commitment code 0.
        codigo_empenho = account.isEmpty() ? 0.0 : account.fieldByName(QStringLiteral("codigo_empenho")).asNumber();
        verifica_conta_contabil(codigo_empenho);
    }

    // An affiliated company is booked as a branch of another company: its branch is fixed.
    OneOff affiliate(lancamento::items::affiliatedBranch());
    affiliate.paramByName(QStringLiteral("codigo_empresa"))
        .setValue(Browser->Q_Empresa->fieldByName(QStringLiteral("Codigo Empresa")).asNumber());
    affiliate.open();
    const bool affiliated = !affiliate.isEmpty();
    // Only a new item receives the fixed branch; an existing one keeps the branch it was saved
    // with, though the field is locked for both.
    if (affiliated && item.state() == data::DataSetState::Insert)
        item.fieldByName(QStringLiteral("Filial")).setValue(affiliate.fieldByName(QStringLiteral("codigo_filial")).value());
    // The field itself has to be disabled, not just the button: DBEdit2KeyDown clicks SpeedButton1
    // on F3 without asking whether it is enabled.
    DBEdit2->setEnabled(!affiliated);
    setUsable(DBEdit2, !affiliated);
    SpeedButton1->setEnabled(!affiliated);

    ExibeCampoValor(static_cast<std::int32_t>(item.fieldByName(u("Permite Lançamento ME")).asInteger()));
}

// Exactly one of the two value areas is shown: the foreign currency group for 1, the national
// value panel for any other number.
void TF_ItemLancamento::ExibeCampoValor(std::int32_t vPermiteLancamentoME)
{
    GroupBox1->setVisible(vPermiteLancamentoME == 1);
    PanelValorNacional->setVisible(vPermiteLancamentoME != 1);
}

void TF_ItemLancamento::AtualizaDiferenca(bool)
{
    // Reopening runs the query with the period, company and branch the browser bound last. If the
    // browser still had the totals of a search pending, concluiTotais finds the query open and
    // does not read them twice.
    Browser->Q_Diferenca->close();
    Browser->Q_Diferenca->open();
}

// ---- analytic origin and code -----------------------------------------------------------------

void TF_ItemLancamento::mostraNomeAnalitico(const data::Value& key)
{
    // The selector's position, not its key, tells which kind of party the code belongs to, so the
    // order of its rows matters.
    Label11->setText(lancamento::items::analyticName(cxDBLookupComboBox1->currentIndex(), key));
}

void TF_ItemLancamento::HabilitaCodigoAnalitico(bool usable)
{
    DBEdit4->setReadOnly(!usable);
    setUsable(DBEdit4, usable);
    // An unusable field drops out of the tab order but can still be clicked, for instance to
    // select its text.
    DBEdit4->setFocusPolicy(usable ? Qt::StrongFocus : Qt::ClickFocus);
    SpeedButton3->setEnabled(usable);
    // Only the name shown is cleared. The code in the record stays, so showing an item does not
    // alter it; cxDBLookupComboBox1PropertiesChange clears the code when the user's change calls
    // for it.
    if (!usable) {
        Label11->clear();
        return;
    }
    mostraNomeAnalitico(Browser->Q_Lancamento->fieldByName(u("Código Analítico")).value().toNumber());
}

// The code is first turned into its description, then the rows of Q_Origem are walked until one
// has the same description. The walk is needed because the party functions work with the row's
// position.
void TF_ItemLancamento::posicionaOrigem(const QString& code)
{
    Q_Origem_Ponteiro->close();
    Q_Origem_Ponteiro->paramByName(QStringLiteral("p_origem")).setValue(code);
    Q_Origem_Ponteiro->open();
    const QString wanted = Q_Origem_Ponteiro->isEmpty()
                               ? QString()
                               : Q_Origem_Ponteiro->fieldByName(QStringLiteral("descricao")).asText();
    for (int i = 0; i < Q_Origem->recordCount(); ++i) {
        // Record numbers start at 1, while the index given to analyticParty starts at 0.
        Q_Origem->setRecNo(i + 1);
        // The selector moves along with the record, so on a match it already stands on the right
        // row when mostraNomeAnalitico reads its index.
        cxDBLookupComboBox1->setKeyValue(Q_Origem->fieldByName(QStringLiteral("origem")).value());
        if (Q_Origem_Ponteiro->isEmpty() || Q_Origem->fieldByName(QStringLiteral("descricao")).asText() != wanted)
            continue;
        // An item may have an origin and no code (the double-entry dialog writes such items):
        // an empty field names no party.
        const QString typed = DBEdit4->text().trimmed();
        // Takes the text in the control rather than the field's value, so text that is not a
        // number raises typedNumber's error here.
        if (analyticParty(i))
            mostraNomeAnalitico(typed.isEmpty() ? data::Value() : data::Value(typedNumber(typed)));
        else
            Label11->clear();
        return;
    }
}

void TF_ItemLancamento::cxDBLookupComboBox1PropertiesChange(QObject*)
{
    if (!itemEditing())
        return;
    // Position 0 is the origin without an analytic code. Choosing it locks the field and also
    // empties the code, so that no code stays in the item without an origin to explain it.
    if (cxDBLookupComboBox1->currentIndex() != 0) {
        HabilitaCodigoAnalitico(true);
    } else {
        HabilitaCodigoAnalitico(false);
        Browser->Q_Lancamento->fieldByName(u("Código Analítico")).clear();
    }
}

void TF_ItemLancamento::DBEdit4Exit(QObject*)
{
    mostraNomeAnalitico(Browser->Q_Lancamento->fieldByName(u("Código Analítico")).value().toNumber());
}

void TF_ItemLancamento::DBEdit4KeyDown(QObject*, int& key, Qt::KeyboardModifiers)
{
    // The button's state is tested because a read-only DBEdit4 can still take the focus by a click
    // and receive F3.
    if (key == Qt::Key_F3 && SpeedButton3->isEnabled())
        SpeedButton3->click();
}

void TF_ItemLancamento::SpeedButton3Click(QObject*)
{
    setActiveControl(DBEdit4);
    const QStringList statement = lancamento::items::analyticSearch(QString(), cxDBLookupComboBox1->currentIndex());
    // An origin that offers no search gives an empty statement, and nothing is opened.
    if (statement.isEmpty())
        return;
    const data::Value chosen = pesquisa(statement, 2);
    if (chosen.isNull())
        return;
    Browser->Q_Lancamento->fieldByName(u("Código Analítico")).setValue(chosen.toNumber());
    // Setting the field from code does not make the focus leave the control, so the exit handler
    // is called directly to refresh the name. The other search buttons do the same.
    DBEdit4Exit(SpeedButton3);
}

// ---- branch -----------------------------------------------------------------------------------

void TF_ItemLancamento::DBEdit2Exit(QObject*)
{
    if (!itemEditing())
        return;
    data::Query& item = *Browser->Q_Lancamento;
    // A branch has no name of its own here: it is the RAZAO_SOCIAL of the company that the branch
    // row points to through CODIGO_EMPRESA_FILIAL.
    OneOff branch({QStringLiteral("SELECT /*PRG# 4826*/ EMPRESA.RAZAO_SOCIAL"),
                   QStringLiteral("  FROM KORVA_FIS.FILIAL, KORVA_FIS.EMPRESA"),
                   QStringLiteral(" WHERE FILIAL.CODIGO_EMPRESA_FILIAL = EMPRESA.CODIGO_EMPRESA"),
                   QStringLiteral("   AND FILIAL.CODIGO_FILIAL = :FILIAL"),
                   QStringLiteral("   AND FILIAL.CODIGO_EMPRESA = :EMPRESA")});
    branch.paramByName(QStringLiteral("FILIAL")).setValue(item.fieldByName(QStringLiteral("Filial")).value().toNumber());
    branch.paramByName(QStringLiteral("EMPRESA")).setValue(empresa());
    branch.open();
    // An unknown branch is not refused at this point; its description becomes empty and the code
    // stays as typed.
    item.fieldByName(u("Descrição Filial"))
        .setValue(branch.isEmpty() ? data::Value(QString()) : branch.fieldByName(QStringLiteral("RAZAO_SOCIAL")).value());
}

// Entry point for the browser, which calls it after giving a new item its default branch so that
// the branch's name appears as well.
void TF_ItemLancamento::DBEdit2Exit()
{
    DBEdit2Exit(DBEdit2);
}

void TF_ItemLancamento::DBEdit2KeyDown(QObject*, int& key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_F3)
        SpeedButton1->click();
}

void TF_ItemLancamento::SpeedButton1Click(QObject*)
{
    if (!itemEditing())
        return;
    setActiveControl(DBEdit2);
    // COLIGADA = 0 limits the choice to branches that are not affiliated companies. The lookup in
    // DBEdit2Exit has no such condition and names those too. The company is written into the text
    // because pesquisa receives only statement lines, without parameters.
    const data::Value chosen =
        pesquisa({u("SELECT /*PRG# 4826*/ F.CODIGO_FILIAL \"Filial\", E.CODIGO_EMPRESA \"Empresa\", "
                  "E.Razao_Social \"Razão Social\""),
                QStringLiteral("  FROM KORVA_FIS.FILIAL F, KORVA_FIS.EMPRESA E"),
                QStringLiteral(" WHERE F.CODIGO_EMPRESA_FILIAL = E.CODIGO_EMPRESA"),
                QStringLiteral("   AND F.CODIGO_EMPRESA = ") + literal(empresa()),
                QStringLiteral("   AND F.COLIGADA = 0")},
               3);
    if (chosen.isNull())
        return;
    Browser->Q_Lancamento->fieldByName(QStringLiteral("Filial")).setValue(chosen);
    DBEdit2Exit(SpeedButton1);
}

// ---- account ----------------------------------------------------------------------------------

void TF_ItemLancamento::DBEdit3Exit(QObject*)
{
    if (!itemEditing())
        return;
    data::Query& item = *Browser->Q_Lancamento;
    OneOff account(accountLookup(true));
    account.paramByName(QStringLiteral("EMPRESA")).setValue(empresa());
    account.paramByName(QStringLiteral("CONTA")).setValue(item.fieldByName(QStringLiteral("Conta")).value().toNumber());
    account.open();
    const bool found = !account.isEmpty();
    // Gives null for each column when the account was not found, so the assignments below empty
    // what the previous account had filled in.
    const auto column = [&](const char* name) { return found ? account.fieldByName(u(name)).value() : data::Value(); };

    // Stored before the cost-object rule runs, because that rule and the later calls from
    // SpeedButton8Click and the browser use this code and do not look the account up again.
    codigo_empenho = column("CODIGO_EMPENHO").toNumber();
    item.fieldByName(u("Descrição Conta")).setValue(column("DESCRICAO"));
    item.fieldByName(u("Permite Lançamento ME")).setValue(column("PERMITE_LANCAMENTO_ME"));
    ExibeCampoValor(static_cast<std::int32_t>(column("PERMITE_LANCAMENTO_ME").toInteger()));
    if (plano_contas_unificado == 1)
        verifica_conta_contabil(codigo_empenho);

    // An unknown account falls back to index 0, the position without an analytic code.
    const int index = found ? originIndexOfAccount(column("ORIGEM_ANALITICA").toText()) : 0;
    item.fieldByName(u("Origem Analítica")).setValue(lancamento::items::originCode(index));
    cxDBLookupComboBox1->setKeyValue(lancamento::items::originCode(index));
    // Called directly so that the code field follows the new origin at once: it is opened for an
    // origin with a party, or locked and emptied for position 0.
    cxDBLookupComboBox1PropertiesChange(DBEdit3);
}

void TF_ItemLancamento::DBEdit3KeyDown(QObject*, int& key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_F3)
        SpeedButton2->click();
}

void TF_ItemLancamento::SpeedButton2Click(QObject*)
{
    if (!itemEditing())
        return;
    setActiveControl(DBEdit3);
    const data::Value chosen =
        pesquisa(lancamento::items::accountSearch(QStringLiteral("/*PRG# 4826*/ "), empresa()), 3);
    // Closing the search without a choice leaves the account, and everything derived from it,
    // untouched.
    if (chosen.isNull())
        return;
    Browser->Q_Lancamento->fieldByName(QStringLiteral("Conta")).setValue(chosen);
    DBEdit3Exit(SpeedButton2);
}

// ---- cost object ------------------------------------------------------------------------------

void TF_ItemLancamento::verifica_conta_contabil(double codigoEmpenho)
{
    // The query is closed first so that it runs again with the new commitment code and company;
    // the getters below then describe this account.
    Q_ContaContabil->close();
    Q_ContaContabil->paramByName(QStringLiteral("codigo_empenho")).setValue(codigoEmpenho);
    Q_ContaContabil->paramByName(QStringLiteral("codigo_empresa")).setValue(empresa());
    Q_ContaContabil->open();
    data::Query& item = *Browser->Q_Lancamento;
    // The branches below may write to the item, which needs an open edit. Callers in this class
    // are already editing, so this matters for a call made while the item is only being browsed.
    if (!itemEditing())
        item.edit();

    // Three cases. With 1 and 1 the single object is filled in and locked. With
    // possui_centro_custo at 1 and possui_objeto_custo at 3 the user chooses, and the present
    // value is kept. With possui_centro_custo at 0 the object is cleared and locked, which also
    // happens when the query returned no row, since the getters then give 0.
    if (possui_centro_custo() == 1 && possui_objeto_custo() == 1) {
        // The account's only permitted cost object is the item's, and cannot be changed.
        item.fieldByName(QStringLiteral("Objeto Custo"))
            .setValue(Q_ContaContabil->fieldByName(QStringLiteral("codigo_objeto_custo")).value());
        item.fieldByName(u("Descrição Objeto Custo"))
            .setValue(Q_ContaContabil->fieldByName(QStringLiteral("descricao")).value());
        SpeedButton8->setEnabled(false);
        DBEdit1->setReadOnly(true);
    } else if (possui_centro_custo() != 0) {
        SpeedButton8->setEnabled(true);
        DBEdit1->setReadOnly(false);
    } else {
        item.fieldByName(QStringLiteral("Objeto Custo")).clear();
        item.fieldByName(u("Descrição Objeto Custo")).clear();
        SpeedButton8->setEnabled(false);
        DBEdit1->setReadOnly(true);
    }
}

// Used by the browser before it posts an item: it repeats the rule for the account last looked up,
// so the getters it asks next are up to date.
void TF_ItemLancamento::verifica_conta_contabil()
{
    verifica_conta_contabil(codigo_empenho);
}

// Callers compare the result with 1 and with more than 1, so it works as a number of permitted
// objects and not just as a yes or no. A closed or empty query counts as 0.
int TF_ItemLancamento::possui_objeto_custo() const
{
    return Q_ContaContabil->isActive() && !Q_ContaContabil->isEmpty()
               ? static_cast<int>(Q_ContaContabil->fieldByName(QStringLiteral("possui_objeto_custo")).asInteger())
               : 0;
}

int TF_ItemLancamento::possui_centro_custo() const
{
    return Q_ContaContabil->isActive() && !Q_ContaContabil->isEmpty()
               ? static_cast<int>(Q_ContaContabil->fieldByName(QStringLiteral("possui_centro_custo")).asInteger())
               : 0;
}

// Gives 0 when no account row is loaded, so callers ask possui_objeto_custo first and use this key
// only when that is above zero.
double TF_ItemLancamento::codigo_conta_contabil() const
{
    return Q_ContaContabil->isActive() && !Q_ContaContabil->isEmpty()
               ? Q_ContaContabil->fieldByName(QStringLiteral("codigo_conta_contabil")).asNumber()
               : 0.0;
}

void TF_ItemLancamento::DBEdit1KeyDown(QObject*, int& key, Qt::KeyboardModifiers)
{
    // As with DBEdit4, the field may be read-only and still receive keys, so F3 must respect the
    // locked button.
    if (key == Qt::Key_F3 && SpeedButton8->isEnabled())
        SpeedButton8->click();
}

void TF_ItemLancamento::SpeedButton8Click(QObject*)
{
    if (!itemEditing())
        return;
    setActiveControl(DBEdit1);
    // Brings Q_ContaContabil up to date before possui_objeto_custo is asked below.
    if (plano_contas_unificado == 1)
        verifica_conta_contabil(codigo_empenho);
    // Several permitted cost objects: only those are offered.
    const bool onlyPermitted = plano_contas_unificado == 1 && possui_objeto_custo() > 1;
    // A null account leaves the search unrestricted by account. With the unified chart and 3
    // permitted objects the account's key is passed; with the chart's rule off, null is passed
    // whatever the query holds.
    const QStringList statement = lancamento::items::userCostObjectSearch(
        UsuarioBanco(), onlyPermitted ? data::Value(codigo_conta_contabil()) : data::Value());
    const data::Value chosen = pesquisa(statement, 2);
    if (chosen.isNull())
        return;
    Browser->Q_Lancamento->fieldByName(QStringLiteral("Objeto Custo")).setValue(chosen);
    DBEdit1Exit(SpeedButton8);
}

void TF_ItemLancamento::DBEdit1Exit(QObject*)
{
    if (!itemEditing())
        return;
    data::Field& costObject = Browser->Q_Lancamento->fieldByName(QStringLiteral("Objeto Custo"));
    Browser->Q_Lancamento->fieldByName(u("Descrição Objeto Custo"))
        .setValue(BuscaValor(QStringLiteral("korva_ger.objeto_custo"), QStringLiteral("descricao"),
                             QStringLiteral("codigo_objeto_custo"), QString(), costObject.value().toNumber()));
    // An emptied field may be left freely. The description was refreshed before this test, so it
    // does not keep the name of the object just removed.
    if (DBEdit1->text().trimmed().isEmpty())
        return;
    if (const auto falha = lancamento::verifica::objetoCusto(costObject.value(), true)) {
        ui::messageBox(falha->texto, ui::MsgIcon::Warning, ui::MsgButtons::Ok);
        // The focus goes back to the field after the message, and the abort then stops whatever
        // action led here without showing a second message. The refused code stays in the field
        // for the user to correct.
        setActiveControl(DBEdit1);
        throw data::Abort();
    }
}

// ---- foreign currency -------------------------------------------------------------------------

void TF_ItemLancamento::DBEdit6Exit(QObject*)
{
    data::Query& item = *Browser->Q_Lancamento;
    // Without a foreign amount the exchange date and rate are left as they are.
    if (item.fieldByName(QStringLiteral("Moeda Estrangeira")).asNumber() == 0)
        return;
    OneOff rate({QStringLiteral("SELECT /*PRG# 4826*/ korva_fin.valor_indice(moeda_estrangeira1,trunc(sysdate)) cambio "),
                 QStringLiteral("  FROM korva.config_korva ")});
    rate.open();
    // Date and rate are written together or not at all, so a date is not set without the rate that
    // belongs to it.
    if (rate.isEmpty())
        return;
    // The server's day at midnight UTC, the form in which the browser also stores its dates, so no
    // time of day enters the field.
    item.fieldByName(u("Data Câmbio")).setValue(data::Value(QDateTime(DataHoraServidor().date(), QTime(0, 0), Qt::UTC)));
    item.fieldByName(u("Valor Câmbio")).setValue(rate.fieldByName(QStringLiteral("cambio")).value());
}

void TF_ItemLancamento::DBEdit7Exit(QObject*)
{
    data::Query& item = *Browser->Q_Lancamento;
    const double foreign = item.fieldByName(QStringLiteral("Moeda Estrangeira")).asNumber();
    if (foreign == 0)
        return;
    // A foreign amount of 100 at a rate of 5.25 gives 525, replacing any value already there. The
    // browser makes the same calculation before posting, but only when the value is still null.
    item.fieldByName(QStringLiteral("Valor")).setValue(item.fieldByName(u("Valor Câmbio")).asNumber() * foreign);
}

void TF_ItemLancamento::focusExchangeDate()
{
    // The browser calls this before it shows its message about the exchange data, so the user
    // returns to the date once the message is closed.
    setActiveControl(cxDBDateEdit1);
}
