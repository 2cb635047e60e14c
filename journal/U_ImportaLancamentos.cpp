/*
 * Imports journal entries from a CSV file the user picks. Executa drives the steps: the file is
 * read whole, parsed and verified, its rows are listed with what was found in them, and after OK
 * the entries are written. The parsed file stays in arquivo_, which the grid's model, the summary
 * label and the OK handler read, so it must be filled before the list is shown. Findings in rows
 * block the OK button, while a file that cannot be taken at all ends in recusa, which shows a
 * message and throws data::Abort.
 */
#include "U_ImportaLancamentos.h"

#include <data/DatabaseError.h>
#include <lang/Dispatcher.h>
#include <lang/TranslationTable.h>
#include <library/U_Datamodule_Library.h>
#include <ui/BusyCursor.h>
#include <ui/Controls.h>
#include <ui/MessageBox.h>
#include <ui/ModalResult.h>

#include <QAbstractTableModel>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QProgressDialog>
#include <QTableView>
#include <QVBoxLayout>

#include <map>

namespace {

using namespace lancamento::importacao;

// The order Portuguese, Spanish, English is the order of the language numbers tested in numeros():
// 2 is Spanish, 3 is English.
QStringList texts(const char* pt, const char* es, const char* en)
{
    return {QString::fromUtf8(pt), QString::fromUtf8(es), QString::fromUtf8(en)};
}

// The file's rows as read: their line, what was found in them (where the eye looks first), then
// their fields.
class LinhasModel : public QAbstractTableModel {
public:
    // The file is held by reference and must outlive the model. Its findings are gathered into
    // achados_ once, here, so findings added later would not show; lista builds a new model for
    // each file.
    LinhasModel(const Arquivo& arquivo, QString linha, QString ocorrencias, QObject* parent)
        : QAbstractTableModel(parent)
        , arquivo_(arquivo)
        , linha_(std::move(linha))
        , ocorrencias_(std::move(ocorrencias))
    {
        for (const Ocorrencia& o : arquivo.ocorrencias) {
            // The first finding of a line creates an empty text, and later ones are joined to it.
            // A finding "a" in column X and then a finding "b" without a column give "X: a; b".
            QString& texto = achados_[o.linha];
            if (!texto.isEmpty())
                texto += QStringLiteral("; ");
            texto += o.coluna.isEmpty() ? o.texto : o.coluna + QStringLiteral(": ") + o.texto;
        }
    }
    int rowCount(const QModelIndex& parent) const override
    {
        // A table has no child rows, so a valid parent gets 0.
        return parent.isValid() ? 0 : static_cast<int>(arquivo_.linhas.size());
    }
    // Two columns, the line number and the findings, come before the file's own fields; data and
    // headerData take the same 2 off again.
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : colunas + 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const Linha& l = arquivo_.linhas[static_cast<std::size_t>(index.row())];
        // Looked up by the line number the row carries, not by its position in the grid: the two
        // need not agree, and findings are recorded by line.
        const auto achado = achados_.find(l.linha);
        // The column is not asked, so a row with a finding is red in all its cells.
        if (role == Qt::ForegroundRole)
            return achado != achados_.end() ? QVariant(QColor(Qt::red)) : QVariant();
        if (role != Qt::DisplayRole)
            return {};
        if (index.column() == 0)
            return l.linha;
        if (index.column() == 1)
            return achado != achados_.end() ? achado->second : QString();
        // Grid column 2 is field 0. at() does no range correction, so a row must hold a field for
        // each of the colunas columns.
        return l.campos.at(index.column() - 2);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        if (section == 0)
            return linha_;
        if (section == 1)
            return ocorrencias_;
        // Section 2 is the Coluna of value 0, so the enumeration must keep the order of the fields
        // in campos.
        return titulo(static_cast<Coluna>(section - 2));
    }

private:
    const Arquivo& arquivo_;
    QString linha_;
    QString ocorrencias_;
    std::map<int, QString> achados_;
};

// Shown only when the work lasts: a short file is done before it would appear.
class BarraProgresso {
public:
    BarraProgresso(QWidget* owner, const QString& texto)
        : dialog_(texto, QString(), 0, 100, owner)
    {
        dialog_.setObjectName(QStringLiteral("ProgressoImportacao"));
        // For a modal progress dialog setValue also processes events, which lets it appear and
        // repaint while the work runs in this same thread. The modality keeps the user's input out
        // of the owner window meanwhile.
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setCancelButton(nullptr);
        dialog_.setMinimumDuration(500);
        // Without these two the dialog would reset and hide itself on reaching its maximum. It
        // goes away when the BarraProgresso is destroyed at the end of its block.
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
    }
    lancamento::importacao::Progresso funcao()
    {
        // The function captures this object, so it may be called only while the BarraProgresso
        // lives.
        return [this](qint64 feito, qint64 total) {
            // The total is known only from the call, so the range is set each time, before the
            // value that has to lie in it. Both are narrowed to int.
            dialog_.setMaximum(static_cast<int>(total));
            dialog_.setValue(static_cast<int>(feito));
        };
    }

private:
    QProgressDialog dialog_;
};

} // namespace

// The company given here is kept for the whole run: verifica checks the file against it and grava
// writes with it.
TF_ImportaLancamentos::TF_ImportaLancamentos(QWidget* owner, const data::Value& empresa)
    : TFilter5(owner, QStringLiteral("F_ImportaLancamentos"))
    , empresa_(empresa)
{
    setClientSize(900, 440);
    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(8, 8, 8, 8);
    Label1 = new ui::Label(QStringLiteral("Label1"), clientArea());
    Grid_Linhas = new QTableView(clientArea());
    Grid_Linhas->setObjectName(QStringLiteral("Grid_Linhas"));
    Grid_Linhas->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid_Linhas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_Linhas->verticalHeader()->hide();
    layout->addWidget(Label1);
    layout->addWidget(Grid_Linhas, 1);
    setActiveControl(Grid_Linhas);

    siLang_F_ImportaLancamentos = new lang::TranslationTable(
        QStringLiteral("siLang_F_ImportaLancamentos"), this,
        DataModule_Library ? DataModule_Library->siLangDispatcher_Main : nullptr);
    auto* t = siLang_F_ImportaLancamentos;
    t->addCaption(objectName(), texts("Importar lançamentos", "Importar asientos", "Import entries"));
    t->addCaption(QStringLiteral("SpeedButton2"), texts("&Importar", "&Importar", "&Import"));
    t->addCaption(QStringLiteral("SpeedButton1"), texts("&Cancela", "&Cancelar", "&Cancel"));
    // lista fills the places in the order entries, items, findings; a translation may move %1, %2
    // and %3 but must keep their meaning.
    t->addString(QStringLiteral("IDS_0"), texts("%1 lançamentos, %2 itens, %3 ocorrências",
                                                "%1 asientos, %2 partidas, %3 incidencias",
                                                "%1 entries, %2 items, %3 findings"));
    t->addString(QStringLiteral("IDS_1"), texts("Linha", "Línea", "Line"));
    t->addString(QStringLiteral("IDS_2"), texts("Ocorrências", "Incidencias", "Findings"));
    t->addString(QStringLiteral("IDS_3"), texts("Arquivo CSV (*.csv)", "Archivo CSV (*.csv)", "CSV file (*.csv)"));
    t->addString(QStringLiteral("IDS_4"), texts("O arquivo %1 não pôde ser lido: %2", "No se pudo leer el archivo %1: %2",
                                                "The file %1 could not be read: %2"));
    t->addString(QStringLiteral("IDS_5"), texts("Linha %1: aspas não fechadas.", "Línea %1: comillas sin cerrar.",
                                                "Line %1: unclosed quote."));
    t->addString(QStringLiteral("IDS_6"), texts("Linha %1: texto após as aspas de fechamento.",
                                                "Línea %1: texto tras las comillas de cierre.",
                                                "Line %1: text after the closing quote."));
    t->addString(QStringLiteral("IDS_7"), texts("O arquivo não está em UTF-8.", "El archivo no está en UTF-8.",
                                                "The file is not UTF-8."));
    t->addString(QStringLiteral("IDS_8"), texts("Falta a coluna \"%1\" na primeira linha.",
                                                "Falta la columna \"%1\" en la primera línea.",
                                                "The first line lacks the column \"%1\"."));
    t->addString(QStringLiteral("IDS_9"), texts("A coluna \"%1\" da primeira linha é desconhecida ou repetida.",
                                                "La columna \"%1\" de la primera línea es desconocida o repetida.",
                                                "The column \"%1\" of the first line is unknown or repeated."));
    t->addString(QStringLiteral("IDS_10"), texts("Linha %1: %2 campos, a primeira linha tem %3.",
                                                 "Línea %1: %2 campos, la primera línea tiene %3.",
                                                 "Line %1: %2 fields, the first line has %3."));
    t->addString(QStringLiteral("IDS_11"), texts("O arquivo não tem itens.", "El archivo no tiene partidas.",
                                                 "The file has no items."));
    t->addString(QStringLiteral("IDS_12"), texts("Número inválido: %1", "Número inválido: %1", "Not a number: %1"));
    t->addString(QStringLiteral("IDS_13"), texts("Data inválida: %1", "Fecha inválida: %1", "Not a date: %1"));
    t->addString(QStringLiteral("IDS_14"), texts("Tipo deve ser D ou C: %1", "El tipo debe ser D o C: %1",
                                                 "Type must be D or C: %1"));
    t->addString(QStringLiteral("IDS_15"), texts("Origem analítica inexistente: %1", "Origen analítico inexistente: %1",
                                                 "No such analytic origin: %1"));
    t->addString(QStringLiteral("IDS_16"), texts("Campo obrigatório", "Campo obligatorio", "Required"));
    t->addString(QStringLiteral("IDS_17"), texts("Histórico inexistente: %1", "Concepto inexistente: %1",
                                                 "No such history: %1"));
    t->addString(QStringLiteral("IDS_18"), texts("Difere da linha %1 do mesmo lançamento",
                                                 "Difiere de la línea %1 del mismo asiento",
                                                 "Differs from line %1 of the same entry"));
    t->addString(QStringLiteral("IDS_19"), texts("Verificando o arquivo...", "Verificando el archivo...",
                                                 "Checking the file..."));
    t->addString(QStringLiteral("IDS_20"), texts("Gravando os lançamentos...", "Grabando los asientos...",
                                                 "Writing the entries..."));
    t->addString(QStringLiteral("IDS_21"), texts("Usuário sem permissão para incluir lançamentos.",
                                                 "Usuario sin permiso para incluir asientos.",
                                                 "The user may not insert entries."));
    // Called last, when the controls and the texts registered for them exist.
    create();
}

TF_ImportaLancamentos::~TF_ImportaLancamentos() = default;

Textos TF_ImportaLancamentos::textos() const
{
    const auto s = [this](const char* id) { return siLang_F_ImportaLancamentos->string(QString::fromLatin1(id)); };
    // The texts fill Textos by position, so their order must follow the order of its members; a
    // swap would compile and show the wrong message.
    return {s("IDS_12"), s("IDS_13"), s("IDS_14"), s("IDS_15"), s("IDS_16"), s("IDS_17"), s("IDS_18")};
}

// The decimal mark of the user's language: a comma in Portuguese and Spanish, a point in
// English.
QLocale TF_ImportaLancamentos::numeros() const
{
    // Without the library's data module the language counts as 1, which, like any number other
    // than 2 and 3, gives the Portuguese format.
    const int language = DataModule_Library ? DataModule_Library->siLangDispatcher_Main->activeLanguage() : 1;
    if (language == 3)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    if (language == 2)
        return QLocale(QLocale::Spanish, QLocale::Spain);
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

// Never returns normally: after the message it throws. Executa relies on this, going on after its
// calls as if the refused case could not occur.
void TF_ImportaLancamentos::recusa(const QString& texto)
{
    ui::messageBox(texto, ui::MsgIcon::Error, ui::MsgButtons::Ok);
    throw data::Abort();
}

QString TF_ImportaLancamentos::escolheArquivo()
{
    // The owner is this form's parent, as the form itself is not shown until a file has been read.
    QFileDialog dialog(parentWidget(), windowTitle());
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({siLang_F_ImportaLancamentos->string(QStringLiteral("IDS_3")), QStringLiteral("*")});
    dialog.setDirectory(QDir::homePath());
    // An empty name stands for a cancelled choice; Executa then ends without a message.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// Returns the keys of the written entries and the first and last of their dates. A cancel, in the
// file dialog or in the list, gives a default Gravados; refusals leave by data::Abort and other
// exceptions pass on to the caller.
TF_ImportaLancamentos::Gravados TF_ImportaLancamentos::Executa()
{
    const lang::TranslationTable& t = *siLang_F_ImportaLancamentos;
    const QString nome = escolheArquivo();
    if (nome.isEmpty())
        return {};
    QFile arquivo(nome);
    if (!arquivo.open(QIODevice::ReadOnly))
        recusa(t.string(QStringLiteral("IDS_4")).arg(nome, arquivo.errorString()));
    const QByteArray conteudo = arquivo.readAll();
    arquivo.close();

    // The wait cursor and the progress dialog live inside the try block, so both are gone before a
    // handler puts up its message.
    try {
        const ui::BusyCursor wait(ui::Cursor::Hourglass);
        arquivo_ = le(conteudo, numeros(), textos());
        BarraProgresso progresso(parentWidget(), t.string(QStringLiteral("IDS_19")));
        verifica(arquivo_, empresa_, textos(), progresso.funcao());
    } catch (const ArquivoInvalido& e) {
        using M = ArquivoInvalido::Motivo;
        switch (e.motivo) {
        case M::AspasAbertas: recusa(t.string(QStringLiteral("IDS_5")).arg(e.linha));
        case M::TextoAposAspas: recusa(t.string(QStringLiteral("IDS_6")).arg(e.linha));
        case M::Codificacao: recusa(t.string(QStringLiteral("IDS_7")));
        case M::ColunaAusente: recusa(t.string(QStringLiteral("IDS_8")).arg(e.nome));
        case M::ColunaEstranha: recusa(t.string(QStringLiteral("IDS_9")).arg(e.nome));
        case M::NumeroDeCampos: recusa(t.string(QStringLiteral("IDS_10")).arg(e.linha).arg(e.campos).arg(e.esperados));
        case M::SemItens: recusa(t.string(QStringLiteral("IDS_11")));
        }
        // Reached only for a motive without a case above; the exception then goes on to the caller
        // unchanged.
        throw;
    }

    // Must come before showModal, since it fills the grid and decides whether OK is enabled.
    // Nothing has been written by this form yet, so a cancel simply drops the parsed file.
    lista();
    if (showModal() != ui::mrOk)
        return {};

    Gravados gravados;
    try {
        const ui::BusyCursor wait(ui::Cursor::Hourglass);
        BarraProgresso progresso(parentWidget(), t.string(QStringLiteral("IDS_20")));
        gravados.chaves = grava(arquivo_, empresa_, progresso.funcao());
    } catch (const InclusaoNegada&) {
        recusa(t.string(QStringLiteral("IDS_21")));
    }
    for (const Lancamento& l : arquivo_.lancamentos) {
        // An invalid date means none taken yet, so the first entry sets both ends. Entries of the
        // 10th, the 2nd and the 15th of a month give primeiro the 2nd and ultimo the 15th,
        // whatever their order in the file.
        if (!gravados.primeiro.isValid() || l.data < gravados.primeiro)
            gravados.primeiro = l.data;
        if (!gravados.ultimo.isValid() || l.data > gravados.ultimo)
            gravados.ultimo = l.data;
    }
    return gravados;
}

void TF_ImportaLancamentos::lista()
{
    const lang::TranslationTable& t = *siLang_F_ImportaLancamentos;
    // The grid is the model's parent and deletes it with itself; the model reads arquivo_, a
    // member of this form.
    Grid_Linhas->setModel(new LinhasModel(arquivo_, t.string(QStringLiteral("IDS_1")),
                                          t.string(QStringLiteral("IDS_2")), Grid_Linhas));
    Grid_Linhas->resizeColumnsToContents();
    Label1->setText(t.string(QStringLiteral("IDS_0"))
                           .arg(arquivo_.lancamentos.size())
                           .arg(arquivo_.itens())
                           .arg(arquivo_.ocorrencias.size()));
    // One finding is enough to block the whole file: there is no import of just the good rows.
    SpeedButton2->setEnabled(arquivo_.ocorrencias.empty());
}

void TF_ImportaLancamentos::SpeedButton2Click(QObject* Sender)
{
    // A click runs its handler also while the button is disabled: the findings are looked at.
    if (!arquivo_.ocorrencias.empty())
        return;
    // The base class takes the click as OK, which lets showModal in Executa return and the writing
    // begin.
    TFilter5::SpeedButton2Click(Sender);
}
