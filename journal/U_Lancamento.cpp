#include "U_Lancamento.h"

#include "CopiaLancamento.h"
#include "ItemEditorLink.h"
#include "LancamentoStatements.h"
#include "U_DataEstorno.h"
#include "U_ImportaLancamentos.h"
#include "U_LancamentoDetalhe.h"
#include "VerificaItem.h"

#include <data/DataSource.h>
#include <data/DatabaseError.h>
#include <data/Field.h>
#include <data/Query.h>
#include <lang/TranslationTable.h>
#include <library/SessionRoutines.h>
#include <ui/BusyCursor.h>
#include <ui/DBGrid.h>
#include <ui/DataControls.h>
#include <ui/DateEdit.h>
#include <ui/GridView.h>
#include <ui/Handler.h>
#include <ui/MessageBox.h>
#include <ui/ModalResult.h>
#include <ui/RadioGroup.h>

#include <QDate>
#include <QTimer>

#include <cmath>
#include <memory>
#include <optional>

namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// A one-off statement on the library's connection, freed by the routine that runs it.
class OneOff {
public:
    explicit OneOff(const QStringList& statement)
    {
        q_.setDatabaseName(QStringLiteral("Data_Base"));
        q_.setSql(statement);
    }
    OneOff& bind(const QString& name, const data::Value& value)
    {
        q_.paramByName(name).setValue(value);
        return *this;
    }
    // Opens the statement: its first row is current; empty when it returned none.
    data::Query& open()
    {
        q_.open();
        return q_;
    }
    void exec() { q_.execSql(); }

private:
    data::Query q_;
};

// Display formats given once the query is open: its controls show the values again with them.
void setFormats(data::Query& q, std::initializer_list<const char*> fields, const QString& format)
{
    q.disableControls();
    for (const char* name : fields)
        q.fieldByName(u(name)).setDisplayFormat(format);
    q.enableControls();
}

// A check that failed: its message with one OK button, then the silent abort.
[[noreturn]] void refuse(const QString& message, ui::MsgIcon icon)
{
    ui::messageBox(message, icon, ui::MsgButtons::Ok);
    throw data::Abort();
}

QDateTime dayOf(const QDate& date)
{
    return QDateTime(date, QTime(0, 0), Qt::UTC);
}

} // namespace

TF_Lancamento::TF_Lancamento(QWidget* owner)
    : TCF_Lancamento(owner)
{
    B_Novo->onClick = [this](QObject* s) { B_NovoClick(s); };
    B_Duplica->onClick = [this](QObject* s) { B_DuplicaClick(s); };
    B_Estorna->onClick = [this](QObject* s) { B_EstornaClick(s); };
    Duplica1->onClick = [this](QObject* s) { Duplica1Click(s); };
    Estorna1->onClick = [this](QObject* s) { Estorna1Click(s); };
    Importa1->onClick = [this](QObject* s) { Importa1Click(s); };
    DBLookupComboBox1->onCloseUp = [this](QObject* s) { DBLookupComboBox1CloseUp(s); };
    DBLookupComboBox1->onExit = [this](QObject* s) { DBLookupComboBox1Exit(s); };
    // A click on a filter option searches again at once.
    cxRadioGroup1->onClick = [this](QObject* s) { B_LocalizaClick(s); };
    cxGrid1DBTVLancamento->onFocusedRecordChanged = [this](QObject* s) { cxGrid1DBTVLancamentoFocusedRecordChanged(s); };
    cxGrid1DBTVLancamento->onCellDblClick = [this](QObject* s) { cxGrid1DBTVLancamentoCellDblClick(s); };
    DBGrid2->onDblClick = [this](QObject* s) { DBGrid2DblClick(s); };
    DBGrid2->onDrawColumnCell = [this](QObject* s, ui::CellDraw& c) { DBGrid2DrawColumnCell(s, c); };
    MainTable->afterInsert = [this](data::Query& q) { MainTableAfterInsert(q); };
    MainTable->beforePost = [this](data::Query& q) { MainTableBeforePost(q); };
    Q_Lancamento->afterInsert = [this](data::Query& q) { Q_LancamentoAfterInsert(q); };
    Q_Lancamento->beforePost = [this](data::Query& q) { Q_LancamentoBeforePost(q); };
    Q_Lancamento->afterDelete = [this](data::Query& q) { Q_LancamentoAfterDelete(q); };
    Q_Lancamento->afterOpen = [this](data::Query& q) { Q_LancamentoAfterOpen(q); };
    Q_Diferenca->afterOpen = [this](data::Query& q) { Q_DiferencaAfterOpen(q); };
    setActiveControl(DBLookupComboBox1);
    create();
}

TF_Lancamento::~TF_Lancamento() = default;

// ---- life cycle -------------------------------------------------------------------------------

void TF_Lancamento::FormCreate(QObject* Sender)
{
    TCF_Lancamento::FormCreate(Sender);
    cxGrid1DBTVLancamento->setStyles(WindowsStandard());
    F_LancamentoDetalhe = new TF_LancamentoDetalhe(this);
    Q_Empresa->open();
}

void TF_Lancamento::FormShow(QObject* Sender)
{
    TCF_Lancamento::FormShow(Sender);

    OneOff owner(lancamento::sql::owningCompany());
    data::Query& company = owner.bind(QStringLiteral("CODIGO_EMPRESA"), EmpresaAtual().toNumber()).open();
    if (!company.isEmpty()) {
        DBLookupComboBox1->setKeyValue(company.field(0).value());
        DBLookupComboBox1CloseUp(DBLookupComboBox1);
    }

    Q_Filial->close();
    Q_Filial->paramByName(QStringLiteral("CODIGO_EMPRESA")).setValue(empresaSelecionada());
    Q_Filial->open();
    DBLookupComboBox2->setKeyValue(0.0);

    cxDateEdit2->setDate(QDate::currentDate());
    cxDateEdit1->setDate(QDate::currentDate());

    OneOff rights(lancamento::sql::alterRight());
    data::Query& right = rights.open();
    permite_alterar = right.isEmpty() ? 0 : static_cast<int>(right.fieldByName(QStringLiteral("permite_alterar")).asInteger());

    // A configuration without the value cannot be read as a number: the show ends here.
    const data::Value unified = LeConfiguracao(QStringLiteral("plano_contas_unificado"));
    if (unified.isNull())
        throw data::DatabaseError(QStringLiteral("'' is not a valid integer value"));
    plano_contas_unificado = static_cast<int>(unified.toInteger());
}

void TF_Lancamento::FormDestroy(QObject* Sender)
{
    TCF_Lancamento::FormDestroy(Sender);
    delete F_LancamentoDetalhe;
    F_LancamentoDetalhe = nullptr;
    MainTable->close();
}

void TF_Lancamento::FormKeyPress(QObject* Sender, QChar& Key)
{
    TCF_Lancamento::FormKeyPress(Sender, Key);
}

// ---- company and branch -----------------------------------------------------------------------

double TF_Lancamento::empresaSelecionada() const
{
    return Q_Empresa->isActive() && !Q_Empresa->isEmpty()
               ? Q_Empresa->fieldByName(QStringLiteral("Codigo Empresa")).asNumber()
               : 0.0;
}

bool TF_Lancamento::EmpresaColigada(double codigoEmpresa) const
{
    OneOff check(lancamento::sql::affiliatedCompany());
    return !check.bind(QStringLiteral("codigo_empresa"), codigoEmpresa).open().isEmpty();
}

void TF_Lancamento::ativa_filiais()
{
    Q_Filial->close();
    Q_Filial->paramByName(QStringLiteral("CODIGO_EMPRESA")).setValue(empresaSelecionada());
    Q_Filial->open();
    // An affiliated company is a branch of its own: its list cannot be changed.
    const bool affiliated = EmpresaColigada(empresaSelecionada());
    DBLookupComboBox2->setEnabled(!affiliated);
    QPalette p = DBLookupComboBox2->palette();
    p.setColor(QPalette::Base, affiliated ? palette().color(QPalette::Inactive, QPalette::Window)
                                          : palette().color(QPalette::Active, QPalette::Base));
    DBLookupComboBox2->setPalette(p);
    Q_Filial->first();
    DBLookupComboBox2->setKeyValue(Q_Filial->fieldByName(QStringLiteral("ID_FILIAL")).value());
}

// Whether the branch list still holds the branches of another company than the one chosen.
// Only then is it filled again: the focus leaving the company list (a click on "&Localiza",
// the search after an edit) or the list closing up without another company keeps the user's
// branch, "<Todas>" included.
bool TF_Lancamento::outraEmpresa()
{
    const data::Param& listed = Q_Filial->paramByName(QStringLiteral("CODIGO_EMPRESA"));
    return !Q_Filial->isActive() || listed.isNull() || listed.asNumber() != empresaSelecionada();
}

void TF_Lancamento::DBLookupComboBox1CloseUp(QObject*)
{
    if (outraEmpresa())
        ativa_filiais();
}

void TF_Lancamento::DBLookupComboBox1Exit(QObject*)
{
    if (DBLookupComboBox1->shownText().isEmpty()) {
        DBLookupComboBox1->setFocus();
        ui::messageBox(u("Atenção campo empresa é obrigatório! "), ui::MsgIcon::Information, ui::MsgButtons::Ok);
    }
    if (outraEmpresa())
        ativa_filiais();
}

// ---- search -----------------------------------------------------------------------------------

QDateTime TF_Lancamento::inicio() const
{
    return cxDateEdit2->date().isValid() ? dayOf(cxDateEdit2->date()) : QDateTime();
}

QDateTime TF_Lancamento::fim() const
{
    return cxDateEdit1->date().isValid() ? dayOf(cxDateEdit1->date()) : QDateTime();
}

void TF_Lancamento::B_LocalizaClick(QObject* Sender)
{
    TCF_Lancamento::B_LocalizaClick(Sender);
    // A year of a busy company takes a moment: the hourglass shows until the lists are filled.
    const ui::BusyCursor wait(ui::Cursor::Hourglass);
    MainTable->close();
    MainTable->paramByName(QStringLiteral("EMPRESA")).setValue(empresaSelecionada());
    MainTable->paramByName(QStringLiteral("DATA_INICIAL")).setValue(data::Value(inicio()));
    MainTable->paramByName(QStringLiteral("DATA_FINAL")).setValue(data::Value(fim()));
    MainTable->paramByName(QStringLiteral("FILTRO")).setValue(std::max(cxRadioGroup1->itemIndex(), 0));
    MainTable->paramByName(QStringLiteral("ID_FILIAL")).setValue(Q_Filial->fieldByName(QStringLiteral("ID_FILIAL")).value());
    MainTable->open();
    Q_Lancamento->close();
    Q_Lancamento->open();
    // The totals of a busy year take as long as its entries: they are read once the first
    // entries are painted. Until then they show nothing rather than the last search's, and the
    // hourglass stays.
    bindTotais(true);
    totaisPendentes_ = std::make_unique<ui::BusyCursor>(ui::Cursor::Hourglass);
    QTimer::singleShot(0, this, [this] { ui::runHandler(this, [this] { concluiTotais(); }); });
}

void TF_Lancamento::concluiTotais()
{
    if (!totaisPendentes_)
        return;
    const std::unique_ptr<ui::BusyCursor> wait = std::move(totaisPendentes_);
    // An editor may have read them again meanwhile.
    if (!Q_Diferenca->isActive())
        Q_Diferenca->open();
}

// The period totals with the dates and company bound again, closed; the branch value is bound
// again only by a search, other callers keep the last one.
void TF_Lancamento::bindTotais(bool bindBranch)
{
    Q_Diferenca->close();
    Q_Diferenca->paramByName(QStringLiteral("DATA_INICIAL")).setValue(data::Value(inicio()));
    Q_Diferenca->paramByName(QStringLiteral("DATA_FINAL")).setValue(data::Value(fim()));
    if (bindBranch)
        Q_Diferenca->paramByName(QStringLiteral("ID_FILIAL"))
            .setValue(Q_Filial->fieldByName(QStringLiteral("ID_FILIAL")).value());
    Q_Diferenca->paramByName(QStringLiteral("EMPRESA")).setValue(empresaSelecionada());
}

void TF_Lancamento::leTotais(bool bindBranch)
{
    bindTotais(bindBranch);
    Q_Diferenca->open();
    totaisPendentes_.reset();
}

// ---- commands ---------------------------------------------------------------------------------

void TF_Lancamento::aplicaOrigem()
{
    if (!MainTable->isActive() || MainTable->isEmpty())
        return;
    const std::int64_t origem = MainTable->fieldByName(QStringLiteral("Origem")).asInteger();
    // The captions are Portuguese in every language: they replace the translated ones.
    QString caption = QStringLiteral("&Altera");
    if (origem != 0) {
        B_Exclui->setEnabled(false);
        if (permite_alterar == 0)
            caption = QStringLiteral("Consult&a");
    } else {
        B_Exclui->setEnabled(!NO_Delete);
    }
    Exclui1->setEnabled(B_Exclui->isEnabled());
    B_Altera->setCaption(caption);
    Altera1->setCaption(caption);
}

void TF_Lancamento::cxGrid1DBTVLancamentoFocusedRecordChanged(QObject*)
{
    aplicaOrigem();
}

void TF_Lancamento::B_NovoClick(QObject*)
{
    F_LancamentoDetalhe->NovoRegistro(*MainTable);
}

void TF_Lancamento::B_AlteraClick(QObject* Sender)
{
    TCF_Lancamento::B_AlteraClick(Sender);
    const data::Value key = MainTable->fieldByName(QStringLiteral("ID_LANCAMENTO_CONTABIL")).value();
    const std::int64_t origem = MainTable->fieldByName(QStringLiteral("Origem")).asInteger();
    // Typed here: alter. Another origin: alter with the right, except the integration's (99),
    // which is only consulted; without the right only consulted.
    const bool alter = origem == 0 || (permite_alterar != 0 && origem != 99);
    if (alter)
        F_LancamentoDetalhe->AlteraRegistro(*MainTable);
    else
        F_LancamentoDetalhe->ConsultaRegistro(*MainTable);
    if (MainTable->isActive())
        MainTable->locate(QStringLiteral("ID_LANCAMENTO_CONTABIL"), {key});
}

void TF_Lancamento::B_ExcluiClick(QObject* Sender)
{
    TCF_Lancamento::B_ExcluiClick(Sender);
    F_LancamentoDetalhe->ExcluiRegistro(*MainTable, true, 0);
    leTotais(false);
}

// ---- duplicate and reverse --------------------------------------------------------------------

bool TF_Lancamento::podeCopiar() const
{
    return !NO_Insert && MainTable->isActive() && !MainTable->isEmpty();
}

void TF_Lancamento::ativaCopias()
{
    const bool pode = podeCopiar();
    for (QObject* command : std::initializer_list<QObject*>{B_Duplica, B_Estorna, Duplica1, Estorna1})
        command->setProperty("enabled", pode);
    // An import needs no entry in the list, only the right.
    Importa1->setEnabled(!NO_Insert);
}

bool TF_Lancamento::mostraLancamento(double chave, const QDate& dia)
{
    if (dia < cxDateEdit2->date() || dia > cxDateEdit1->date()) {
        cxDateEdit2->setDate(dia);
        cxDateEdit1->setDate(dia);
    }
    B_LocalizaClick(this);
    return MainTable->locate(QStringLiteral("ID_LANCAMENTO_CONTABIL"), {chave});
}

// A copy of the focused entry dated the server's day, opened in the header editor.
void TF_Lancamento::B_DuplicaClick(QObject*)
{
    // A click runs its handler also while the button is disabled: the right is looked at here.
    if (!podeCopiar())
        return;
    const double origem = MainTable->fieldByName(QStringLiteral("ID_LANCAMENTO_CONTABIL")).asNumber();
    const QDate hoje = DataHoraServidor().date();
    std::optional<double> chave;
    {
        const ui::BusyCursor wait(ui::Cursor::Hourglass);
        chave = lancamento::copiaLancamento(origem, lancamento::Copia::Duplica, hoje, std::nullopt);
    }
    if (!chave)
        refuse(siLang_F_EntryGrid5->string(QStringLiteral("IDS_2")), ui::MsgIcon::Error);
    if (mostraLancamento(*chave, hoje))
        B_AlteraClick(this);
}

// The focused entry reversed on the day the user gives (the server's day proposed).
void TF_Lancamento::B_EstornaClick(QObject*)
{
    if (!podeCopiar())
        return;
    const double origem = MainTable->fieldByName(QStringLiteral("ID_LANCAMENTO_CONTABIL")).asNumber();
    QDate dia;
    {
        const std::unique_ptr<TF_DataEstorno> pergunta =
            std::make_unique<TF_DataEstorno>(this, DataHoraServidor().date());
        if (pergunta->showModal() != ui::mrOk)
            return;
        dia = pergunta->data();
    }
    const QString complemento =
        siLang_F_EntryGrid5->string(QStringLiteral("IDS_1")).arg(static_cast<qint64>(origem));
    std::optional<double> chave;
    {
        const ui::BusyCursor wait(ui::Cursor::Hourglass);
        chave = lancamento::copiaLancamento(origem, lancamento::Copia::Estorna, dia, complemento);
    }
    if (!chave)
        refuse(siLang_F_EntryGrid5->string(QStringLiteral("IDS_2")), ui::MsgIcon::Error);
    mostraLancamento(*chave, dia);
}

void TF_Lancamento::Duplica1Click(QObject*)
{
    B_Duplica->click();
}

void TF_Lancamento::Estorna1Click(QObject*)
{
    B_Estorna->click();
}

// ---- entries from a file ----------------------------------------------------------------------

// The file's entries for the chosen company; once written, the period takes in their days and
// the first of them is the focused entry.
void TF_Lancamento::Importa1Click(QObject*)
{
    // A shortcut or a click runs the handler also while the item is disabled.
    if (NO_Insert)
        return;
    TF_ImportaLancamentos::Gravados gravados;
    {
        const std::unique_ptr<TF_ImportaLancamentos> importa =
            std::make_unique<TF_ImportaLancamentos>(this, data::Value(empresaSelecionada()));
        gravados = importa->Executa();
    }
    if (gravados.chaves.empty())
        return;
    if (!cxDateEdit2->date().isValid() || gravados.primeiro < cxDateEdit2->date())
        cxDateEdit2->setDate(gravados.primeiro);
    if (!cxDateEdit1->date().isValid() || gravados.ultimo > cxDateEdit1->date())
        cxDateEdit1->setDate(gravados.ultimo);
    B_LocalizaClick(this);
    MainTable->locate(QStringLiteral("ID_LANCAMENTO_CONTABIL"), {gravados.chaves.front()});
}

void TF_Lancamento::cxGrid1DBTVLancamentoCellDblClick(QObject*)
{
    Altera1->click();
}

void TF_Lancamento::DBGrid2DblClick(QObject*)
{
    B_Altera->click();
}

void TF_Lancamento::DBGrid2DrawColumnCell(QObject*, ui::CellDraw& Cell)
{
    if (Cell.selected && Cell.focused) {
        Cell.textColor = Qt::white;
        return;
    }
    const data::Field* tipoField = Q_Lancamento->findField(QStringLiteral("Tipo"));
    if (!tipoField)
        return;
    const QString tipo =
        Q_Lancamento->valueAt(DBGrid2->dataModel()->sourceRow(Cell.row), tipoField->index()).toText();
    if (tipo == QLatin1String("D"))
        Cell.textColor = Qt::red;
    else if (tipo == QLatin1String("C"))
        Cell.textColor = Qt::blue;
}

// ---- entries ----------------------------------------------------------------------------------

void TF_Lancamento::MainTableAfterOpen(data::Query& DataSet)
{
    TCF_Lancamento::MainTableAfterOpen(DataSet);
    setFormats(DataSet, {"Valor"}, QStringLiteral(",0.00"));
    // Closing the entries closed their items, and a detail only follows a master while it is
    // open: whoever reopened the entries (a search, the filter, a sort), the focused entry's
    // items come back with them.
    if (!Q_Lancamento->isActive())
        Q_Lancamento->open();
    aplicaOrigem();
    ativaCopias();
}

void TF_Lancamento::MainTableAfterDelete(data::Query& DataSet)
{
    TCF_Lancamento::MainTableAfterDelete(DataSet);
    ativaCopias();
}

void TF_Lancamento::MainTableAfterPost(data::Query& DataSet)
{
    TCF_Lancamento::MainTableAfterPost(DataSet);
    aplicaOrigem();
    ativaCopias();
}

void TF_Lancamento::MainTableAfterInsert(data::Query& DataSet)
{
    DataSet.fieldByName(QStringLiteral("ID_LANCAMENTO_CONTABIL"))
        .setValue(ProximoSequencial(QStringLiteral("KORVA_FIS.SQ_LANCAMENTO_CONTABIL")));
    // The earlier of the period's start and the server's day.
    const QDate serverDay = DataHoraServidor().date();
    const QDate start = cxDateEdit2->date();
    DataSet.fieldByName(QStringLiteral("DATA"))
        .setValue(data::Value(dayOf(start.isValid() && start <= serverDay ? start : serverDay)));
    DataSet.fieldByName(QStringLiteral("Origem")).setValue(0);
    DataSet.fieldByName(u("Código Empresa")).setValue(empresaSelecionada());
    DataSet.fieldByName(QStringLiteral("USUARIO_CRIACAO")).setValue(UsuarioBanco());
    DataSet.fieldByName(QStringLiteral("DATA_CRIACAO")).setValue(data::Value(DataHoraServidor()));
}

void TF_Lancamento::MainTableBeforePost(data::Query& DataSet)
{
    OneOff(lancamento::sql::resetItemChangeFlag()).exec();
    if (DataSet.fieldByName(QStringLiteral("ORIGEM")).asInteger() != 0)
        return;
    const std::optional<bool> simples = lancamento::verifica::permitePartidaSimples(DataSet.fieldByName(u("histórico")).value());
    if (!simples || *simples)
        return;
    // The history demands a balanced entry: its saved items must sum to zero.
    Q_VerificaDiferenca->close();
    Q_VerificaDiferenca->paramByName(QStringLiteral("id_lancamento_contabil"))
        .setValue(DataSet.fieldByName(QStringLiteral("ID_LANCAMENTO_CONTABIL")).value());
    Q_VerificaDiferenca->open();
    if (!Q_VerificaDiferenca->isEmpty() && Q_VerificaDiferenca->fieldByName(QStringLiteral("valor")).asNumber() != 0)
        refuse(lancamento::verifica::partidaSimplesRecusada(), ui::MsgIcon::Error);
}

// ---- items ------------------------------------------------------------------------------------

void TF_Lancamento::Q_LancamentoAfterInsert(data::Query& DataSet)
{
    DataSet.fieldByName(QStringLiteral("ID_LANCAMENTO_CONTABIL"))
        .setValue(MainTable->fieldByName(QStringLiteral("ID_LANCAMENTO_CONTABIL")).value());
    DataSet.fieldByName(QStringLiteral("ID_ITEM_LANCAMENTO"))
        .setValue(ProximoSequencial(QStringLiteral("KORVA_FIS.SQ_ITEM_LANCAMENTO_CONTABIL")));
    DataSet.fieldByName(QStringLiteral("Tipo")).setValue(QStringLiteral("D"));
    DataSet.fieldByName(u("Origem Analítica")).setValue(QStringLiteral("."));
    DataSet.fieldByName(QStringLiteral("Moeda Estrangeira")).setValue(0);
    DataSet.fieldByName(u("Valor Câmbio")).setValue(0);

    Q_FilialDefault->close();
    Q_FilialDefault->paramByName(QStringLiteral("codigo_empresa")).setValue(static_cast<std::int64_t>(empresaSelecionada()));
    Q_FilialDefault->paramByName(QStringLiteral("id_filial"))
        .setValue(Q_Filial->fieldByName(QStringLiteral("id_filial")).asInteger());
    Q_FilialDefault->open();
    DataSet.fieldByName(QStringLiteral("Filial")).setValue(Q_FilialDefault->fieldByName(QStringLiteral("codigo_empresa")).asInteger());
    if (F_ItemLancamento)
        F_ItemLancamento->DBEdit2Exit();
    propoeContrapartida(DataSet);
}

// An entry whose saved items do not balance: the new item proposes the side and the amount
// that balance it. The server sums the items as decimals, as the entries' list does, so an
// entry that balances only in decimal (0.10 + 0.20 against 0.30) keeps the defaults.
void TF_Lancamento::propoeContrapartida(data::Query& item)
{
    Q_VerificaDiferenca->close();
    Q_VerificaDiferenca->paramByName(QStringLiteral("id_lancamento_contabil"))
        .setValue(MainTable->fieldByName(QStringLiteral("ID_LANCAMENTO_CONTABIL")).value());
    Q_VerificaDiferenca->open();
    // Credits minus debits; null for an entry without items.
    const double diferenca =
        Q_VerificaDiferenca->isEmpty() ? 0.0 : Q_VerificaDiferenca->fieldByName(QStringLiteral("valor")).asNumber();
    if (diferenca == 0.0)
        return;
    item.fieldByName(QStringLiteral("Tipo")).setValue(diferenca < 0 ? QStringLiteral("C") : QStringLiteral("D"));
    item.fieldByName(QStringLiteral("Valor")).setValue(std::abs(diferenca));
}

void TF_Lancamento::Q_LancamentoBeforePost(data::Query& DataSet)
{
    const auto field = [&DataSet](const char* name) -> data::Field& { return DataSet.fieldByName(u(name)); };

    // An account outside the entry company's own chart is not checked here.
    if (const auto falha = lancamento::verifica::contaDoItem(MainTable->fieldByName(u("Código Empresa")).value(),
                                                             field("Conta").value(), !field("Objeto Custo").isNull(),
                                                             !field("Código Analítico").isNull()))
        refuse(falha->texto, falha->aviso ? ui::MsgIcon::Warning : ui::MsgIcon::Error);

    if (const auto falha =
            lancamento::verifica::cambio(field("Valor Câmbio").asNumber(), field("Moeda Estrangeira").asNumber())) {
        if (F_ItemLancamento)
            F_ItemLancamento->focusExchangeDate();
        refuse(falha->texto, ui::MsgIcon::Error);
    }
    if (field("Valor").isNull() && field("Moeda Estrangeira").asNumber() != 0)
        field("Valor").setValue(field("Valor Câmbio").asNumber() * field("Moeda Estrangeira").asNumber());

    // The unified chart's cost-object rules work on the account the item editor has read.
    if (plano_contas_unificado == 1 && F_ItemLancamento) {
        F_ItemLancamento->verifica_conta_contabil();
        if (F_ItemLancamento->possui_objeto_custo() >= 1)
            if (const auto falha = lancamento::verifica::objetoPermitido(F_ItemLancamento->codigo_conta_contabil(),
                                                                         field("Objeto Custo").value()))
                refuse(falha->texto, ui::MsgIcon::Error);
        if (F_ItemLancamento->possui_centro_custo() == 0 && !field("Objeto Custo").isNull())
            field("Objeto Custo").clear();
    }

    OneOff company(lancamento::sql::entryCompany());
    data::Query& saved = company.bind(QStringLiteral("id_lancamento_contabil"),
                                      MainTable->fieldByName(QStringLiteral("ID_LANCAMENTO_CONTABIL")).value())
                             .open();
    if (!saved.isEmpty())
        field("Empresa").setValue(saved.fieldByName(QStringLiteral("codigo_empresa")).value());
}

void TF_Lancamento::Q_LancamentoAfterDelete(data::Query& DataSet)
{
    if (MainTable->fieldByName(QStringLiteral("Origem")).asInteger() == 99)
        refuse(u("Origem do tipo \"Integração WS\" não pode ser excluída !"), ui::MsgIcon::Error);
    // Forgets only what was applied already: the deletion just made stays pending and reaches
    // the database when the caller applies the cache inside its transaction.
    DataSet.commitUpdates();
    leTotais(false);
}

void TF_Lancamento::Q_LancamentoAfterOpen(data::Query& DataSet)
{
    setFormats(DataSet, {"Valor", "Moeda Estrangeira", "Valor Câmbio"}, QStringLiteral(",0.00"));
}

void TF_Lancamento::Q_DiferencaAfterOpen(data::Query& DataSet)
{
    setFormats(DataSet, {"Credito", "Debito", "Diferenca"}, QStringLiteral("##,###,##0.00"));
}
