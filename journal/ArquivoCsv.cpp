/*
 * Turns the bytes of a CSV file into records of text fields. The steps fit together in this order:
 * textoUtf8 decodes the bytes, separador picks the dividing character, and le walks the text once,
 * character by character. The functions share no state, and a fault leaves as an Invalido with its
 * reason and line, so a faulty text yields no partial result.
 */
#include "ArquivoCsv.h"

#include <QStringDecoder>

namespace lancamento::csv {

Invalido::Invalido(Motivo m, int l)
    : std::runtime_error("invalid CSV")
    , motivo(m)
    , linha(l)
{
}

QChar separador(const QString& texto)
{
    const qsizetype fim = texto.indexOf(QLatin1Char('\n'));
    // Without a line break the whole text is the first line. A first line "Data;Valor" gives ";"
    // even if the next line holds "1,5".
    const QStringView primeira = QStringView(texto).left(fim < 0 ? texto.size() : fim);
    return primeira.contains(QLatin1Char(';')) ? QLatin1Char(';') : QLatin1Char(',');
}

std::vector<Registro> le(const QString& texto, QChar sep)
{
    std::vector<Registro> registros;
    Registro atual{1, {}};
    QString campo;
    int linha = 1;
    // Whether the record has anything yet: a line with nothing on it is no record.
    bool comConteudo = false;
    // Whether the next character is the first of a field, where a quote opens a quoted one.
    bool inicioCampo = true;
    const auto fechaRegistro = [&] {
        // A line holding just "" is a record with one empty field, because comConteudo is set;
        // "a;" closes with two fields, the second empty.
        if (comConteudo || !campo.isEmpty() || !atual.campos.isEmpty()) {
            atual.campos << campo;
            registros.push_back(std::move(atual));
        }
        // linha is raised after this call, so the next record starts at linha + 1; a dropped blank
        // line still counts.
        atual = Registro{linha + 1, {}};
        campo.clear();
        comConteudo = false;
        inicioCampo = true;
    };
    const qsizetype n = texto.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = texto.at(i);
        if (c == QLatin1Char('"') && inicioCampo) {
            // A quoted field: up to the quote that is not doubled.
            const int inicio = linha;
            ++i;
            for (;; ++i) {
                if (i >= n)
                    throw Invalido(Invalido::Motivo::AspasAbertas, inicio);
                const QChar q = texto.at(i);
                if (q == QLatin1Char('"')) {
                    if (i + 1 < n && texto.at(i + 1) == QLatin1Char('"')) {
                        campo += q;
                        ++i;
                        continue;
                    }
                    break;
                }
                if (q == QLatin1Char('\n'))
                    ++linha;
                campo += q;
            }
            comConteudo = true;
            inicioCampo = false;
            // After the closing quote comes the end of the field or of the record.
            const qsizetype depois = i + 1;
            if (depois < n) {
                const QChar d = texto.at(depois);
                const bool crlf = d == QLatin1Char('\r') && depois + 1 < n && texto.at(depois + 1) == QLatin1Char('\n');
                if (d != sep && d != QLatin1Char('\n') && !crlf)
                    throw Invalido(Invalido::Motivo::TextoAposAspas, linha);
            }
            // i stays on the closing quote, so the loop moves on to the separator or line break,
            // which ends the field below.
            continue;
        }
        if (c == sep) {
            atual.campos << campo;
            campo.clear();
            comConteudo = true;
            inicioCampo = true;
            continue;
        }
        if (c == QLatin1Char('\r') && i + 1 < n && texto.at(i + 1) == QLatin1Char('\n'))
            continue;
        if (c == QLatin1Char('\n')) {
            fechaRegistro();
            ++linha;
            continue;
        }
        campo += c;
        inicioCampo = false;
    }
    fechaRegistro();
    return registros;
}

QString textoUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = decoder(bytes);
    // The conversion runs when the result becomes a QString, so the error is read after it. A
    // stateless decoder also reports a sequence cut off at the end.
    if (decoder.hasError())
        throw Invalido(Invalido::Motivo::Codificacao, 0);
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    return texto;
}

} // namespace lancamento::csv
