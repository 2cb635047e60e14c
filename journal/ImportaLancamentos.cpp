/*
 * Turns a CSV file into accounting entries in three steps: le parses it, verifica checks it
 * against the database and grava inserts it. A file whose structure is wrong stops le with
 * ArquivoInvalido, while a bad value is recorded with its line and column and reading goes on.
 * verifica adds its findings to that same list and sorts it by line. grava does not look at the
 * list, so the caller has to run the steps in this order and stop when the list is not empty.
 */
#include "ImportaLancamentos.h"

#include "ArquivoCsv.h"
#include "ItemLookups.h"
#include "LancamentoStatements.h"
#include "VerificaItem.h"

#include <data/Field.h>
#include <data/Query.h>
#include <data/Transaction.h>
#include <data/UpdateSql.h>
#include <framework/UserRights.h>
#include <library/SessionRoutines.h>

#include <QHash>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace lancamento::importacao {

namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Indexed by the value of Coluna, so the titles must stay in the order of that enumeration. They
// are both the headings expected in the file and the column names shown with an occurrence.
constexpr std::array<const char*, colunas> titulos{
    "Lançamento", "Data", "Histórico", "Documento", "Complemento",
    "Tipo", "Filial", "Conta", "Objeto Custo", "Origem Analítica", "Código Analítico",
    "Valor", "Moeda Estrangeira", "Data Câmbio", "Valor Câmbio",
};

// The columns that belong to the entry and not to the item; le compares them between rows of the
// same entry.
constexpr std::array<Coluna, 4> cabecalho{Coluna::Data, Coluna::Historico, Coluna::Documento, Coluna::Complemento};

// Amounts are added in millionths, as whole numbers: binary fractions would leave a balanced
// entry a hair off zero.
qint64 milionesimos(double valor)
{
    // In doubles 0.1 + 0.2 - 0.3 leaves about 5.6e-17; here it is 100000 + 200000 - 300000 = 0, so
    // a sum can be compared with zero exactly.
    return std::llround(valor * 1e6);
}

// One row being read: its fields in column order and what reading it found.
class Leitura {
public:
    // Keeps references only: the row, the locale, the texts and the list must all outlive the
    // reader.
    Leitura(const Linha& linha, const QLocale& numeros, const Textos& textos, std::vector<Ocorrencia>& ocorrencias)
        : linha_(linha)
        , numeros_(numeros)
        , textos_(textos)
        , ocorrencias_(ocorrencias)
    {
    }

    // Indexing by column works because le has already put the fields into the order of Coluna.
    // Surrounding blanks are dropped, so a field of blanks counts as empty.
    QString texto(Coluna c) const { return linha_.campos.at(static_cast<int>(c)).trimmed(); }
    bool vazio(Coluna c) const { return texto(c).isEmpty(); }
    const Textos& textos() const { return textos_; }

    void ocorre(Coluna c, const QString& texto)
    {
        ocorrencias_.push_back({linha_.linha, titulo(c), texto});
    }
    // A value the row must hold.
    bool exige(Coluna c)
    {
        if (!vazio(c))
            return true;
        ocorre(c, textos_.obrigatorio);
        return false;
    }
    // A number in the user's notation; null when the field is empty or no number.
    data::Value numero(Coluna c)
    {
        // An empty field is no error here; a column that must be filled is tested with exige
        // first.
        if (vazio(c))
            return {};
        bool ok = false;
        const double valor = numeros_.toDouble(texto(c), &ok);
        // The test for a finite value also turns away text such as "inf", which can parse as a
        // double.
        if (!ok || !std::isfinite(valor)) {
            ocorre(c, textos_.numero.arg(texto(c)));
            return {};
        }
        return valor;
    }
    std::optional<QDate> dia(Coluna c)
    {
        if (vazio(c))
            return std::nullopt;
        // The date format is fixed, whatever the user's locale, which applies to numbers only. A
        // day that does not exist, such as 31/02/2024, is reported like any other unreadable text.
        const QDate d = QDate::fromString(texto(c), QStringLiteral("dd/MM/yyyy"));
        if (!d.isValid()) {
            ocorre(c, textos_.data.arg(texto(c)));
            return std::nullopt;
        }
        return d;
    }

private:
    const Linha& linha_;
    const QLocale& numeros_;
    const Textos& textos_;
    std::vector<Ocorrencia>& ocorrencias_;
};

// The columns of the first line, as the index of each column in a row.
std::array<int, colunas> leCabecalho(const QStringList& nomes)
{
    std::array<int, colunas> posicao;
    // -1 marks a title not yet seen. It serves both to detect a repeated title and, at the end, a
    // missing one.
    posicao.fill(-1);
    for (int i = 0; i < nomes.size(); ++i) {
        const QString nome = nomes.at(i).trimmed();
        // Titles are matched by name without regard to case, so the file may have its columns in
        // any order.
        const auto it = std::find_if(titulos.begin(), titulos.end(), [&nome](const char* t) {
            return nome.compare(u(t), Qt::CaseInsensitive) == 0;
        });
        const auto coluna = static_cast<std::size_t>(it - titulos.begin());
        // The order of the two tests matters: for an unknown title the index lies one past the end
        // of posicao and must not be read. A repeated title is refused for the same reason as an
        // unknown one.
        if (it == titulos.end() || posicao[coluna] >= 0)
            throw ArquivoInvalido(ArquivoInvalido::Motivo::ColunaEstranha, 1, nome);
        posicao[coluna] = i;
    }
    // Every column has to be present, even those whose fields may be left empty.
    for (std::size_t c = 0; c < posicao.size(); ++c)
        if (posicao[c] < 0)
            throw ArquivoInvalido(ArquivoInvalido::Motivo::ColunaAusente, 1, u(titulos[c]));
    return posicao;
}

// Returns an item even when some of its fields were refused. Those are in the list of occurrences
// by then, and verifica leaves such a row out of its item checks.
Item leItem(Leitura& r)
{
    Item item;
    if (r.exige(Coluna::Tipo)) {
        const QString tipo = r.texto(Coluna::Tipo).toUpper();
        if (tipo != QLatin1String("D") && tipo != QLatin1String("C"))
            r.ocorre(Coluna::Tipo, r.textos().tipo.arg(r.texto(Coluna::Tipo)));
        // A refused type ends up as a credit, the row having been reported just above.
        item.debito = tipo == QLatin1String("D");
    }
    // The branch is not demanded: an empty field adds no occurrence here.
    item.filial = r.numero(Coluna::Filial).toNumber();
    if (r.exige(Coluna::Conta))
        item.conta = r.numero(Coluna::Conta).toNumber();
    item.objeto = r.numero(Coluna::ObjetoCusto);
    // An empty field leaves the item's default origin in place; a filled one is accepted in lower
    // case too.
    if (!r.vazio(Coluna::OrigemAnalitica))
        item.origem = r.texto(Coluna::OrigemAnalitica).toUpper();
    if (items::originIndexOfCode(item.origem) < 0)
        r.ocorre(Coluna::OrigemAnalitica, r.textos().origem.arg(r.texto(Coluna::OrigemAnalitica)));
    // The number is read before it may be discarded, so that an unreadable code is reported even
    // when the row has no origin.
    item.codigoAnalitico = r.numero(Coluna::CodigoAnalitico);
    // Without an origin the code refers to nothing: the item editor clears it too.
    if (item.origem == QLatin1String("."))
        item.codigoAnalitico = data::Value();
    item.moeda = r.numero(Coluna::MoedaEstrangeira).toNumber();
    // Midnight UTC is also the form in which grava writes the entry's date.
    if (const auto d = r.dia(Coluna::DataCambio))
        item.dataCambio = QDateTime(*d, QTime(0, 0), Qt::UTC);
    // Read before the value because the value may derive from it: with the value empty, a foreign
    // amount of 100 at a rate of 5.25 gives 525. A value that is filled in is taken as it stands
    // and not compared with that product.
    item.valorCambio = r.numero(Coluna::ValorCambio).toNumber();
    // A foreign amount without a value in the ledger's currency is worth its amount at the
    // rate, as the item editor books it.
    if (r.vazio(Coluna::Valor) && item.moeda != 0)
        item.valor = item.valorCambio * item.moeda;
    else if (r.exige(Coluna::Valor))
        item.valor = r.numero(Coluna::Valor).toNumber();
    return item;
}

// Runs the lookup only when the key is new and keeps its result, a passed check as well as a
// refusal. The key must name the kind of check and every argument that can vary within a run, or
// one row would receive another's answer.
verifica::Resultado lembra(QHash<QString, verifica::Resultado>& memoria, const QString& chave,
                           const std::function<verifica::Resultado()>& consulta)
{
    const auto it = memoria.constFind(chave);
    if (it != memoria.constEnd())
        return *it;
    return *memoria.insert(chave, consulta());
}

Coluna colunaDo(verifica::Campo campo)
{
    switch (campo) {
    case verifica::Campo::Filial: return Coluna::Filial;
    case verifica::Campo::Conta: return Coluna::Conta;
    case verifica::Campo::ObjetoCusto: return Coluna::ObjetoCusto;
    case verifica::Campo::OrigemAnalitica: return Coluna::OrigemAnalitica;
    case verifica::Campo::CodigoAnalitico: return Coluna::CodigoAnalitico;
    case verifica::Campo::Valor: return Coluna::Valor;
    case verifica::Campo::Cambio: return Coluna::ValorCambio;
    }
    // Reached only by a value outside the enumeration, as each case above returns.
    return Coluna::Conta;
}

} // namespace

QString titulo(Coluna coluna)
{
    return u(titulos[static_cast<std::size_t>(coluna)]);
}

// The text of what() is the same for every reason; the details for the user are in the fields. The
// two field counts matter only when a row has the wrong number of fields.
ArquivoInvalido::ArquivoInvalido(Motivo m, int l, const QString& n, int c, int e)
    : std::runtime_error("invalid import file")
    , motivo(m)
    , linha(l)
    , nome(n)
    , campos(c)
    , esperados(e)
{
}

// The total that verifica and grava report their progress against.
int Arquivo::itens() const
{
    int n = 0;
    for (const Lancamento& l : lancamentos)
        n += static_cast<int>(l.itens.size());
    return n;
}

Arquivo le(const QByteArray& conteudo, const QLocale& numerosDoUsuario, const Textos& textos)
{
    std::vector<csv::Registro> registros;
    // Errors of the CSV reader are translated, so that callers have one exception type to handle
    // for an unusable file. Any reason not named below is treated as an encoding error.
    try {
        const QString texto = csv::textoUtf8(conteudo);
        registros = csv::le(texto, csv::separador(texto));
    } catch (const csv::Invalido& e) {
        using M = csv::Invalido::Motivo;
        const auto motivo = e.motivo == M::AspasAbertas     ? ArquivoInvalido::Motivo::AspasAbertas
                            : e.motivo == M::TextoAposAspas ? ArquivoInvalido::Motivo::TextoAposAspas
                                                            : ArquivoInvalido::Motivo::Codificacao;
        throw ArquivoInvalido(motivo, e.linha);
    }
    if (registros.empty())
        throw ArquivoInvalido(ArquivoInvalido::Motivo::SemItens);
    // The headings are checked before the number of rows, so a file with headings alone and one of
    // them wrong is reported for the heading.
    const std::array<int, colunas> posicao = leCabecalho(registros.front().campos);
    const int esperados = static_cast<int>(registros.front().campos.size());
    if (registros.size() < 2)
        throw ArquivoInvalido(ArquivoInvalido::Motivo::SemItens);

    // A thousands separator would make "1.250" in one notation 1250 and in the other 1.25:
    // only the decimal mark is taken.
    QLocale numeros = numerosDoUsuario;
    // With a decimal comma, "1250,50" is read as 1250.5 and "1.250" is reported as no number. The
    // option is set on a copy of the user's locale.
    numeros.setNumberOptions(QLocale::RejectGroupSeparator);

    Arquivo arquivo;
    arquivo.linhas.reserve(registros.size() - 1);
    for (std::size_t r = 1; r < registros.size(); ++r) {
        const csv::Registro& registro = registros[r];
        // One row of the wrong length stops the whole file: its fields could no longer be matched
        // to columns with certainty.
        if (registro.campos.size() != esperados)
            throw ArquivoInvalido(ArquivoInvalido::Motivo::NumeroDeCampos, registro.linha, QString(),
                                  static_cast<int>(registro.campos.size()), esperados);
        Linha linha{registro.linha, {}};
        // Puts the fields into the order of Coluna. If "Data" is the third heading, its position
        // is 2, and the row's third field moves to index 1, where "Data" stands among the titles.
        for (int p : posicao)
            linha.campos << registro.campos.at(p);
        arquivo.linhas.push_back(std::move(linha));
    }

    // Points at the row that opened the current entry. The pointer stays valid because
    // arquivo.linhas was filled completely above and does not grow in this loop.
    const Linha* primeira = nullptr;
    for (const Linha& linha : arquivo.linhas) {
        Leitura r(linha, numeros, textos, arquivo.ocorrencias);
        const QString chave = r.texto(Coluna::Lancamento);
        // A row without an entry key belongs to no entry: it is reported and yields no item.
        if (!r.exige(Coluna::Lancamento))
            continue;
        // Only neighbouring rows are grouped. Keys in the order A, A, B, A give three entries, the
        // last one separate from the first. Keys are compared as text, so 1 and 01 are different
        // entries.
        if (arquivo.lancamentos.empty() || arquivo.lancamentos.back().chave != chave) {
            Lancamento novo;
            novo.chave = chave;
            novo.linha = linha.linha;
            // A missing or unreadable date leaves a null date in the entry; either way an
            // occurrence has been recorded.
            if (r.exige(Coluna::Data))
                novo.data = r.dia(Coluna::Data).value_or(QDate());
            if (r.exige(Coluna::Historico))
                novo.historico = r.numero(Coluna::Historico);
            novo.documento = r.texto(Coluna::Documento);
            novo.complemento = r.texto(Coluna::Complemento);
            arquivo.lancamentos.push_back(std::move(novo));
            primeira = &linha;
        } else {
            // The header is the first row's; a later row may repeat it, not change it.
            Leitura daPrimeira(*primeira, numeros, textos, arquivo.ocorrencias);
            // Texts are compared, not values: a history of 7 in the first row and 07 in a later
            // one is reported as a difference.
            for (Coluna c : cabecalho)
                if (!r.vazio(c) && r.texto(c) != daPrimeira.texto(c))
                    r.ocorre(c, textos.difere.arg(primeira->linha));
        }
        // Each row that has a key gives one item, including the row that opened the entry.
        Item item = leItem(r);
        item.linha = linha.linha;
        arquivo.lancamentos.back().itens.push_back(std::move(item));
    }
    return arquivo;
}

// Shares its name with the namespace lancamento::verifica. In front of "::" C++ looks up only
// namespaces and types, so calls such as verifica::filial still reach the namespace.
void verifica(Arquivo& arquivo, const data::Value& empresa, const Textos& textos, const Progresso& progresso)
{
    // What was read wrong is not looked up: its value is no value the user meant.
    QSet<int> lidasComFalha;
    // Works by line: a fault in an entry's header is recorded on its first row and so also
    // excludes the item of that row from the item checks.
    for (const Ocorrencia& o : arquivo.ocorrencias)
        lidasComFalha.insert(o.linha);
    const bool unificado = LeConfiguracao(QStringLiteral("plano_contas_unificado")).toInteger() == 1;

    // A file books the same few accounts, branches and cost objects over and over: each is
    // looked up once.
    QHash<QString, verifica::Resultado> memoria;
    // Three answers are kept: no value when the history does not exist, false when its entries
    // must balance, true when they need not.
    QHash<QString, std::optional<bool>> historicos;
    // A null value records that the account has no list of permitted cost objects. That answer is
    // kept as well, which is why presence is tested with contains.
    QHash<QString, data::Value> contasContabeis;
    std::vector<Ocorrencia> achadas;
    const auto ocorre = [&achadas](int linha, Coluna c, const QString& texto) {
        achadas.push_back({linha, titulo(c), texto});
    };
    const qint64 total = arquivo.itens();
    qint64 feito = 0;
    for (const Lancamento& l : arquivo.lancamentos) {
        // A null history was already reported by le, whether it was missing or unreadable.
        if (!l.historico.isNull()) {
            const QString h = l.historico.toText();
            if (!historicos.contains(h))
                historicos.insert(h, verifica::permitePartidaSimples(l.historico));
            const std::optional<bool> simples = historicos.value(h);
            if (!simples) {
                ocorre(l.linha, Coluna::Historico, textos.historico.arg(h));
            } else if (!*simples) {
                // Debits count as negative and credits as positive: a debit of 100 against credits
                // of 60 and 40 gives -100000000 + 60000000 + 40000000 = 0. Any other result is
                // reported once, on the entry's first row.
                qint64 diferenca = 0;
                for (const Item& i : l.itens)
                    diferenca += i.debito ? -milionesimos(i.valor) : milionesimos(i.valor);
                if (diferenca != 0)
                    ocorre(l.linha, Coluna::Historico, verifica::partidaSimplesRecusada());
            }
        }
        for (const Item& i : l.itens) {
            // Counted before rows with faults are skipped, so the figure stays in step with the
            // total. With 1200 items the callback runs at 500 and 1000, and not again at the end.
            if (progresso && ++feito % 500 == 0)
                progresso(feito, total);
            if (lidasComFalha.contains(i.linha))
                continue;
            // Records a refusal under the matching column and returns true when the check passed.
            const auto anota = [&](const verifica::Resultado& r) {
                if (r)
                    ocorre(i.linha, colunaDo(r->campo), r->texto);
                return !r;
            };
            // 15 digits keep long codes apart. With the default of 6, accounts 1234567 and 1234568
            // would both become 1.23457e+06 and share one remembered answer.
            const QString conta = QString::number(i.conta, 'g', 15);
            const QString objeto = i.objeto.toText();
            // The lookup runs once for each branch, but its refusal is recorded on every row that
            // uses the branch.
            anota(lembra(memoria, u("filial|") + QString::number(i.filial, 'g', 15),
                         [&] { return verifica::filial(empresa, i.filial); }));
            const bool comObjeto = !i.objeto.isNull();
            // A code counts only together with an origin other than ".", which stands for none.
            const bool comAnalitico = i.origem != QLatin1String(".") && !i.codigoAnalitico.isNull();
            // The key lists all the arguments that vary. The company is left out because it is the
            // same for the whole call.
            const bool contaBoa = anota(lembra(
                memoria, u("conta|%1|%2|%3|%4").arg(conta).arg(i.debito).arg(comObjeto).arg(comAnalitico),
                [&] { return verifica::contaDoLado(empresa, i.conta, i.debito, comObjeto, comAnalitico); }));
            if (comObjeto) {
                const bool ativo = anota(lembra(memoria, u("objeto|") + objeto,
                                                [&] { return verifica::objetoCusto(i.objeto, true); }));
                // Which objects an account permits matters only with a unified chart of accounts,
                // and only once the object and the account have each passed their own check.
                if (unificado && ativo && contaBoa) {
                    // The account's permitted cost objects, when it has any.
                    if (!contasContabeis.contains(conta)) {
                        items::OneOff regra(items::accountRule(QString()));
                        // The parameter named codigo_empenho receives the account number.
                        regra.paramByName(QStringLiteral("codigo_empenho")).setValue(i.conta);
                        regra.paramByName(QStringLiteral("codigo_empresa")).setValue(empresa);
                        regra.open();
                        // The test for an empty result comes first, so that the field is read only
                        // when there is a row.
                        const bool restrita = !regra.isEmpty()
                                              && regra.fieldByName(QStringLiteral("possui_objeto_custo")).asInteger() >= 1;
                        contasContabeis.insert(
                            conta, restrita ? regra.fieldByName(QStringLiteral("codigo_conta_contabil")).value()
                                            : data::Value());
                    }
                    const data::Value contaContabil = contasContabeis.value(conta);
                    if (!contaContabil.isNull())
                        anota(lembra(memoria, u("permitido|%1|%2").arg(contaContabil.toText(), objeto),
                                     [&] { return verifica::objetoPermitido(contaContabil, i.objeto); }));
                }
            }
            anota(verifica::cambio(i.valorCambio, i.moeda));
            anota(verifica::valorPositivo(i.valor));
        }
    }
    // Added only now, after the loops, so the findings of reading come before those of checking.
    arquivo.ocorrencias.insert(arquivo.ocorrencias.end(), achadas.begin(), achadas.end());
    // The sort is stable: findings on the same line keep that order.
    std::stable_sort(arquivo.ocorrencias.begin(), arquivo.ocorrencias.end(),
                     [](const Ocorrencia& a, const Ocorrencia& b) { return a.linha < b.linha; });
}

// Writes every entry of the file or none, and returns the new keys in the order of the file. It
// repeats none of the checks made by verifica.
std::vector<double> grava(const Arquivo& arquivo, const data::Value& empresa, const Progresso& progresso)
{
    items::OneOff header(sql::entryToCopy());
    items::OneOff itens(sql::items());
    data::UpdateSql insereLancamento;
    insereLancamento.setInsertSql(sql::insertEntry());
    data::UpdateSql insereItem;
    insereItem.setInsertSql(sql::insertItem());

    data::Transaction transaction(header.connection());
    // The window was opened with the right; the server's word now is what counts.
    if (readUserRights().NO_Insert)
        throw InclusaoNegada();
    // No row has the key 0: the datasets give the fields the statements bind, empty.
    header.paramByName(QStringLiteral("ID_LANCAMENTO_CONTABIL")).setValue(0);
    header.open();
    itens.paramByName(QStringLiteral("ID_LANCAMENTO_CONTABIL")).setValue(0);
    itens.open();
    // Sets a value at the position its field has in the dataset. A field that is not set stays a
    // null value in the row.
    const auto campo = [](const data::Query& q, std::vector<data::Value>& row, const char* name, const data::Value& v) {
        row[static_cast<std::size_t>(q.fieldByName(u(name)).index())] = v;
    };

    // Taken once, so that all entries of one import carry the same moment of creation.
    const data::Value criacao(DataHoraServidor());
    const qint64 total = arquivo.itens();
    qint64 feito = 0;
    std::vector<double> chaves;
    for (const Lancamento& l : arquivo.lancamentos) {
        // The entry's value is the sum of its debits, added in millionths: 10.10 and 20.20 give
        // 10100000 + 20200000, written as 30.3. An entry with credits only gets the value 0.
        qint64 debitos = 0;
        for (const Item& i : l.itens)
            if (i.debito)
                debitos += milionesimos(i.valor);
        const double chave = ProximoSequencial(QStringLiteral("KORVA_FIS.SQ_LANCAMENTO_CONTABIL"));
        std::vector<data::Value> entrada(static_cast<std::size_t>(header.fieldCount()));
        campo(header, entrada, "ID_LANCAMENTO_CONTABIL", chave);
        campo(header, entrada, "Histórico", l.historico);
        campo(header, entrada, "Código Empresa", empresa);
        campo(header, entrada, "Data", QDateTime(l.data, QTime(0, 0), Qt::UTC));
        campo(header, entrada, "Documento", l.documento);
        campo(header, entrada, "Complemento", l.complemento);
        campo(header, entrada, "DATA_CRIACAO", criacao);
        campo(header, entrada, "Origem", 0);
        campo(header, entrada, "Valor", static_cast<double>(debitos) / 1e6);
        // The entry goes in ahead of its items, which refer to it by the key just drawn.
        insereLancamento.apply(data::UpdateKind::Insert, header, entrada.data(), entrada.data());

        for (const Item& i : l.itens) {
            std::vector<data::Value> item(static_cast<std::size_t>(itens.fieldCount()));
            campo(itens, item, "ID_ITEM_LANCAMENTO", ProximoSequencial(QStringLiteral("KORVA_FIS.SQ_ITEM_LANCAMENTO_CONTABIL")));
            campo(itens, item, "ID_LANCAMENTO_CONTABIL", chave);
            campo(itens, item, "Tipo", i.debito ? QStringLiteral("D") : QStringLiteral("C"));
            campo(itens, item, "Filial", i.filial);
            campo(itens, item, "Conta", i.conta);
            campo(itens, item, "Objeto Custo", i.objeto);
            campo(itens, item, "Origem Analítica", i.origem);
            campo(itens, item, "Código Analítico", i.codigoAnalitico);
            campo(itens, item, "Valor", i.valor);
            campo(itens, item, "Moeda Estrangeira", i.moeda);
            campo(itens, item, "Data Câmbio", i.dataCambio);
            campo(itens, item, "Valor Câmbio", i.valorCambio);
            campo(itens, item, "Empresa", empresa);
            insereItem.apply(data::UpdateKind::Insert, itens, item.data(), item.data());
            // Counts items inserted but not yet committed; a later failure still undoes them.
            if (progresso && ++feito % 500 == 0)
                progresso(feito, total);
        }
        chaves.push_back(chave);
    }
    // The single commit for the whole file. An exception before it means that no entry is kept and
    // the caller receives no keys.
    transaction.commit();
    return chaves;
}

} // namespace lancamento::importacao
