#pragma once

#include "ImportaLancamentos.h"

#include <framework/C_Filter5.h>

#include <QDate>

#include <memory>
#include <vector>

class QTableView;
namespace lang {
class TranslationTable;
}
namespace ui {
class Label;
}

// Entries from a file, for the browser's company: the file asked for, read and checked; every
// row listed with what was found in it; written once the user confirms a file without
// findings. "&Importar" stays disabled while a row has a finding.
class TF_ImportaLancamentos : public TFilter5 {
    Q_OBJECT
public:
    TF_ImportaLancamentos(QWidget* owner, const data::Value& empresa);
    ~TF_ImportaLancamentos() override;

    ui::Label* Label1;
    QTableView* Grid_Linhas;
    lang::TranslationTable* siLang_F_ImportaLancamentos;

    // What was written: the new entries' keys and the days they span.
    struct Gravados {
        std::vector<double> chaves;
        QDate primeiro;
        QDate ultimo;
    };
    // Asks for the file, lists and checks it, and writes it once the user confirms. Nothing
    // is written when the user cancels (empty keys); a file that cannot be read is refused
    // with its message.
    Gravados Executa();

    void SpeedButton2Click(QObject* Sender) override;

private:
    QString escolheArquivo();
    lancamento::importacao::Textos textos() const;
    QLocale numeros() const;
    void lista();
    [[noreturn]] void recusa(const QString& texto);

    data::Value empresa_;
    lancamento::importacao::Arquivo arquivo_;
};
