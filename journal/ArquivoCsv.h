#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

// Comma-separated values as RFC 4180 writes them: records end with CRLF or LF (the last may
// have none), a field is either plain or enclosed in double quotes, and a quote inside a quoted
// field is written twice. A quoted field may hold separators and line breaks.
namespace lancamento::csv {

struct Registro {
    int linha; // the file's line where the record starts, from 1
    QStringList campos;
};

// A text that is no CSV; `linha` is the line where the fault lies (0: the whole file).
class Invalido : public std::runtime_error {
public:
    enum class Motivo { AspasAbertas, TextoAposAspas, Codificacao };
    Invalido(Motivo motivo, int linha);
    Motivo motivo;
    int linha;
};

// The separator of a file: ";" when its first line holds one, else ",". The first line names
// the columns, and no column's name holds either.
QChar separador(const QString& texto);

// Every record of the text, blank lines left out.
std::vector<Registro> le(const QString& texto, QChar separador);

// The bytes of a file as UTF-8 text, without the byte-order mark that some programs write.
QString textoUtf8(const QByteArray& bytes);

} // namespace lancamento::csv
