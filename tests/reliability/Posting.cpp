#include "Posting.h"

#include <framework/C_DetailGrid5.h>
#include <framework/NumEdit.h>
#include <journal/LancamentoStatements.h>
#include <journal/U_Lancamento.h>
#include <journal/U_LancamentoDetalhePartidaDobrada.h>
#include <library/SessionRoutines.h>
#include <ui/ModalResult.h>

#include <data/Field.h>
#include <data/Query.h>
#include <data/UpdateSql.h>

#include <QDateTime>

#include <stdexcept>

namespace reliability {

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// The browser's list of one day of the company's entries, every branch, no filter.
void listDay(data::Query& entries, QDate day)
{
    const QDateTime midnight(day, QTime(0, 0));
    entries.paramByName(u("EMPRESA")).setValue(1.0);
    entries.paramByName(u("DATA_INICIAL")).setValue(midnight);
    entries.paramByName(u("DATA_FINAL")).setValue(midnight);
    entries.paramByName(u("ID_FILIAL")).setValue(0.0);
    entries.paramByName(u("FILTRO")).setValue(0.0);
}

QString amount(unsigned cents) { return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0')); }

} // namespace

// The browser's two datasets with their update statements, and the edit window whose save runs
// on them, as the header and item editors use it; and a browser, never shown, whose current
// entry the double-entry dialog books into.
struct Poster::Windows {
    data::UpdateSql entryUpdate;
    data::UpdateSql itemUpdate;
    data::Query entries;
    data::Query items;
    TF_DetailGrid5 editor;
    TF_Lancamento browser{nullptr};

    explicit Windows(QDate day)
    {
        entryUpdate.setInsertSql(lancamento::sql::insertEntry());
        entryUpdate.setModifySql(lancamento::sql::modifyEntry());
        entryUpdate.setDeleteSql(lancamento::sql::deleteEntry());
        itemUpdate.setInsertSql(lancamento::sql::insertItem());
        itemUpdate.setModifySql(lancamento::sql::modifyItem());
        itemUpdate.setDeleteSql(lancamento::sql::deleteItem());

        entries.setDatabaseName(u("Data_Base"));
        entries.setSql(lancamento::sql::entries());
        listDay(entries, day);
        entries.setCachedUpdates(true);
        entries.setUpdateObject(&entryUpdate);

        items.setDatabaseName(u("Data_Base"));
        items.setSql(lancamento::sql::items());
        items.paramByName(u("ID_LANCAMENTO_CONTABIL")).setValue(-1.0);
        items.setCachedUpdates(true);
        items.setUpdateObject(&itemUpdate);
    }

    // Reopened for every save, so that a long run keeps no growing list of records.
    // A save that failed leaves its record pending; the next round starts without it.
    void start(data::Query& q)
    {
        if (q.updatesPending())
            q.cancelUpdates();
        q.close();
        q.open();
        editor.MainTable = &q;
    }

    // The browser lists the entry's day with the entry focused, as it stands when the user opens
    // the dialog from it.
    void focusBrowser(QDate day, double entry)
    {
        data::Query& listed = *browser.MainTable;
        listed.close();
        listDay(listed, day);
        listed.open();
        if (!listed.locate(u("ID_LANCAMENTO_CONTABIL"), {data::Value(entry)}))
            throw std::runtime_error("the saved entry is not in the browser's list");
    }

    void fillItem(double entry, double key, const char* type, const QString& value)
    {
        items.fieldByName(u("ID_ITEM_LANCAMENTO")).setValue(key);
        items.fieldByName(u("ID_LANCAMENTO_CONTABIL")).setValue(entry);
        items.fieldByName(u("Tipo")).setValue(QString::fromLatin1(type));
        items.fieldByName(u("Empresa")).setValue(1.0);
        items.fieldByName(u("Conta")).setValue(1101.0);
        items.fieldByName(u("Valor")).setValue(value.toDouble());
        items.fieldByName(u("Origem Analítica")).setValue(u("."));
        items.fieldByName(u("Moeda Estrangeira")).setValue(0.0);
        items.fieldByName(u("Valor Câmbio")).setValue(0.0);
    }
};

Poster::Poster(QDate day, Report report)
    : w_(std::make_unique<Windows>(day))
    , day_(day)
    , report_(std::move(report))
{
}

Poster::~Poster() = default;

void Poster::round()
{
    const auto draw = [this](const char* kind, const char* sequence) {
        const double key = ProximoSequencial(QString::fromLatin1(sequence));
        report_(QStringLiteral("key %1 %2").arg(QLatin1String(kind)).arg(static_cast<qint64>(key)));
        return key;
    };
    // Amounts walk through every number of cents, so that a lost or doubled item shows in the sums.
    const auto nextAmount = [this] {
        cents_ = cents_ % 999'983 + 7'919;
        return amount(cents_);
    };

    const double entry = draw("E", "KORVA_FIS.SQ_LANCAMENTO_CONTABIL");
    const QString total = nextAmount();
    w_->start(w_->entries);
    w_->editor.Novo();
    data::Query& e = w_->entries;
    e.fieldByName(u("ID_LANCAMENTO_CONTABIL")).setValue(entry);
    e.fieldByName(u("Código Empresa")).setValue(1.0);
    e.fieldByName(u("Data")).setValue(QDateTime(day_, QTime(0, 0)));
    e.fieldByName(u("Documento")).setValue(documentPrefix() + QString::number(static_cast<qint64>(entry)));
    e.fieldByName(u("DATA_CRIACAO")).setValue(QDateTime::currentDateTime());
    e.fieldByName(u("Origem")).setValue(0.0);
    e.fieldByName(u("Valor")).setValue(total.toDouble());
    e.fieldByName(u("Histórico")).setValue(100.0);
    report_(QStringLiteral("begin H %1").arg(static_cast<qint64>(entry)));
    w_->editor.Grava();
    report_(QStringLiteral("commit"));

    // The double entry, booked by the double-entry dialog's confirmation: its one block writes
    // both items, drawing their keys from the sequence itself, in one transaction.
    w_->focusBrowser(day_, entry);
    TF_LancamentoDetalhePartidaDobrada dialog(&w_->browser, &w_->browser);
    dialog.FormShow(nullptr);
    dialog.Debito.NumConta->setValue(1101);
    dialog.Credito.NumConta->setValue(1101);
    dialog.NumValor->setValue(static_cast<long double>(total.toDouble()));
    report_(QStringLiteral("begin P %1 %2").arg(static_cast<qint64>(entry)).arg(total));
    dialog.SpeedButton2Click(nullptr);
    if (dialog.modalResult() != ui::mrOk)
        throw std::runtime_error("the double-entry dialog did not book the pair");
    report_(QStringLiteral("commit"));

    // Then a debit and a credit of another value, each saved alone as the item editor saves them.
    const QString single = nextAmount();
    for (const char* type : {"D", "C"}) {
        const double item = draw("I", "KORVA_FIS.SQ_ITEM_LANCAMENTO_CONTABIL");
        w_->start(w_->items);
        w_->editor.Novo();
        w_->fillItem(entry, item, type, single);
        report_(QStringLiteral("begin I %1 %2 %3 %4")
                    .arg(static_cast<qint64>(entry))
                    .arg(static_cast<qint64>(item))
                    .arg(QLatin1String(type))
                    .arg(single));
        w_->editor.Grava();
        report_(QStringLiteral("commit"));
    }
}

} // namespace reliability
