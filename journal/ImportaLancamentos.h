#pragma once

#include <data/Value.h>

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <vector>

// Entries read from a CSV file (docs/import.md): one row per item, the entry's header on its
// rows, consecutive rows with the same entry key forming one entry. Reading finds what no
// database is needed for (a bad number, date, type); checking runs the item editor's and the
// double-entry dialog's checks on every item; writing puts every entry into the database in
// one transaction, through the statements of a typed entry, or nothing.
namespace lancamento::importacao {

enum class Coluna {
    Lancamento, Data, Historico, Documento, Complemento,
    Tipo, Filial, Conta, ObjetoCusto, OrigemAnalitica, CodigoAnalitico,
    Valor, MoedaEstrangeira, DataCambio, ValorCambio,
};
constexpr int colunas = 15;
// The column's name in the file's first line.
QString titulo(Coluna coluna);

// A file that cannot be read as entries: nothing of it is checked or written.
class ArquivoInvalido : public std::runtime_error {
public:
    enum class Motivo {
        AspasAbertas,   // linha: where the quoted field opens
        TextoAposAspas, // linha
        Codificacao,    // not UTF-8
        ColunaAusente,  // nome: a column the first line lacks
        ColunaEstranha, // nome: a name the first line holds twice or that is no column
        NumeroDeCampos, // linha, campos, esperados
        SemItens,
    };
    explicit ArquivoInvalido(Motivo motivo, int linha = 0, const QString& nome = QString(), int campos = 0,
                             int esperados = 0);
    Motivo motivo;
    int linha;
    QString nome;
    int campos;
    int esperados;
};

// The user may no longer insert entries.
class InclusaoNegada : public std::runtime_error {
public:
    InclusaoNegada()
        : std::runtime_error("insert denied")
    {
    }
};

// The texts of what reading finds, in the user's language; %1 is the value read.
struct Textos {
    QString numero;      // not a number in the user's notation
    QString data;        // not a day "dd/mm/yyyy"
    QString tipo;        // neither "D" nor "C"
    QString origem;      // no analytic origin code
    QString obrigatorio; // a value the entry needs
    QString historico;   // no such history
    QString difere;      // a header value unlike the one on the entry's first row
};

struct Item {
    int linha = 0;
    bool debito = true;
    double filial = 0;
    double conta = 0;
    data::Value objeto;
    QString origem = QStringLiteral(".");
    data::Value codigoAnalitico;
    double valor = 0;
    double moeda = 0;
    data::Value dataCambio;
    double valorCambio = 0;
};

struct Lancamento {
    QString chave;
    int linha = 0;
    QDate data;
    data::Value historico;
    QString documento;
    QString complemento;
    std::vector<Item> itens;
};

// What a row holds that keeps the file from being written: the row's line, the column's name
// (empty for the whole row) and the text the user reads.
struct Ocorrencia {
    int linha;
    QString coluna;
    QString texto;
};

// One row of the file as the window lists it.
struct Linha {
    int linha;
    QStringList campos;
};

struct Arquivo {
    std::vector<Linha> linhas;
    std::vector<Lancamento> lancamentos;
    std::vector<Ocorrencia> ocorrencias;
    int itens() const;
};

// Called now and then with the work done and the whole of it.
using Progresso = std::function<void(qint64 feito, qint64 total)>;

// The file's rows read into entries, with what reading finds. Numbers are read with the
// decimal mark of `numeros`; the separator is chosen as csv::separador says.
Arquivo le(const QByteArray& conteudo, const QLocale& numeros, const Textos& textos);

// The checks that the item editor and the double-entry dialog make before they write, on every
// item of every entry for the company, and the history's rule on each entry's balance; what
// they refuse joins the file's findings, in line order.
void verifica(Arquivo& arquivo, const data::Value& empresa, const Textos& textos, const Progresso& progresso);

// Writes every entry of the file for the company in one transaction on the library's
// connection: each header and item through the insert statements of a typed entry and item,
// keys from the sequences, origin 0. A refusal (the user's insert right withdrawn, a statement
// the server fails) rolls everything back and propagates. Returns the new entries' keys.
std::vector<double> grava(const Arquivo& arquivo, const data::Value& empresa, const Progresso& progresso);

} // namespace lancamento::importacao
