/*
 * Makes a new entry from a stored one, with its items either unchanged or with debit and credit
 * swapped. Header and items are read whole into vectors of values, adjusted by field name, and
 * written through insert statements that take their values from those same field positions.
 * Reading, key generation and writing share one transaction, and the new key is returned only
 * after the commit.
 */
#include "CopiaLancamento.h"

#include "LancamentoStatements.h"

#include <data/Connection.h>
#include <data/Field.h>
#include <data/Query.h>
#include <data/Transaction.h>
#include <data/UpdateSql.h>
#include <library/SessionRoutines.h>

#include <QTime>

#include <algorithm>
#include <vector>

namespace lancamento {

namespace {

// A dataset's rows as the values an update statement binds, one vector per row.
using Row = std::vector<data::Value>;

// Values are stored in the query's field order; set and get rely on this to find a value by its
// field's index. A row must therefore be used only with the query it was read from.
std::vector<Row> rows(data::Query& q)
{
    q.readAll();
    std::vector<Row> all;
    for (int r = 0; r < q.recordCount(); ++r) {
        Row row;
        for (int c = 0; c < q.fieldCount(); ++c)
            row.push_back(q.valueAt(r, c));
        all.push_back(std::move(row));
    }
    return all;
}

void set(Row& row, const data::Query& q, const QString& field, const data::Value& value)
{
    row[static_cast<std::size_t>(q.fieldByName(field).index())] = value;
}

const data::Value& get(const Row& row, const data::Query& q, const QString& field)
{
    return row[static_cast<std::size_t>(q.fieldByName(field).index())];
}

void insere(const QStringList& statement, const data::Query& dataset, const Row& row)
{
    data::UpdateSql insert;
    insert.setInsertSql(statement);
    insert.apply(data::UpdateKind::Insert, dataset, row.data(), row.data());
}

} // namespace

std::optional<double> copiaLancamento(double origem, Copia copia, const QDate& dia,
                                      const std::optional<QString>& complemento)
{
    data::Query header;
    header.setDatabaseName(QStringLiteral("Data_Base"));
    header.setSql(sql::entryToCopy());
    data::Query items;
    items.setDatabaseName(QStringLiteral("Data_Base"));
    items.setSql(sql::items());

    data::Transaction transaction(header.connection());
    // Read inside the transaction, so that what is copied is what is stored now.
    header.paramByName(QStringLiteral("ID_LANCAMENTO_CONTABIL")).setValue(origem);
    header.open();
    std::vector<Row> entry = rows(header);
    // Nothing has been written yet, so leaving without a commit changes nothing.
    if (entry.empty())
        return std::nullopt;
    items.paramByName(QStringLiteral("ID_LANCAMENTO_CONTABIL")).setValue(origem);
    items.open();
    std::vector<Row> lines = rows(items);
    // The copies keep the order in which the items were written.
    std::sort(lines.begin(), lines.end(), [&items](const Row& a, const Row& b) {
        // Keys are compared as numbers, because as text 10 would sort before 9.
        return get(a, items, QStringLiteral("ID_ITEM_LANCAMENTO")).toNumber()
               < get(b, items, QStringLiteral("ID_ITEM_LANCAMENTO")).toNumber();
    });

    // The row is changed in place: whatever is not set below goes into the copy as it was read.
    Row& novo = entry.front();
    // Drawn before the items are handled, since each of them carries this key.
    const double chave = ProximoSequencial(QStringLiteral("KORVA_FIS.SQ_LANCAMENTO_CONTABIL"));
    set(novo, header, QStringLiteral("ID_LANCAMENTO_CONTABIL"), chave);
    set(novo, header, QStringLiteral("Data"), data::Value(QDateTime(dia, QTime(0, 0), Qt::UTC)));
    set(novo, header, QStringLiteral("Origem"), 0);
    set(novo, header, QStringLiteral("DATA_CRIACAO"), data::Value(DataHoraServidor()));
    // A given but empty text replaces the original complement; only an absent one keeps it.
    if (complemento)
        set(novo, header, QStringLiteral("Complemento"), *complemento);
    insere(sql::insertEntry(), header, novo);

    for (Row& item : lines) {
        set(item, items, QStringLiteral("ID_ITEM_LANCAMENTO"),
            ProximoSequencial(QStringLiteral("KORVA_FIS.SQ_ITEM_LANCAMENTO_CONTABIL")));
        set(item, items, QStringLiteral("ID_LANCAMENTO_CONTABIL"), chave);
        // A debit of 100 and a credit of 100 become a credit of 100 and a debit of 100. The
        // amounts keep their sign; only the side changes.
        if (copia == Copia::Estorna) {
            const bool debito = get(item, items, QStringLiteral("Tipo")).toText() == QLatin1String("D");
            set(item, items, QStringLiteral("Tipo"), debito ? QStringLiteral("C") : QStringLiteral("D"));
        }
        insere(sql::insertItem(), items, item);
    }
    // An exception before this point skips the commit, so a header is not left behind with only
    // part of its items.
    transaction.commit();
    return chave;
}

} // namespace lancamento
