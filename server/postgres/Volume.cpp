#include "DataSets.h"
#include "PgConnection.h"
#include "PgServer.h"

#include "server/VolumeRows.h"

#include "data/DatabaseError.h"

namespace server::pg {

namespace {

// Rows go to the server in batches of COPY's text format.
constexpr qsizetype batchBytes = 4 << 20;

QByteArray field(const QString& text)
{
    return text.toUtf8(); // the generated texts hold no tab, newline or backslash
}

QByteArray number(double value)
{
    return QByteArray::number(value, 'f', 2);
}

// The ERP's owner account builds the data sets: the creating user of their entries, as the
// entry trigger makes it in the SQLite form.
const QByteArray builder = QByteArrayLiteral("KORVA");

QByteArray optional(int value)
{
    return value ? QByteArray::number(value) : QByteArrayLiteral("\\N");
}

} // namespace

void buildVolume(Connection& c, std::int64_t entries, const Progress& progress)
{
    if (entries < 0 || entries > maxVolumeEntries)
        throw data::DatabaseError(QStringLiteral("The number of entries must be between 0 and %1").arg(maxVolumeEntries));
    const QString copyEntries = QStringLiteral(
        "COPY korva_fis.lancamento_contabil (id_lancamento_contabil, sequencial_dia, id_historico, codigo_empresa,"
        " data, documento, complemento, valor, origem, data_criacao, usuario_criacao) FROM STDIN");
    const QString copyItems = QStringLiteral(
        "COPY korva_fis.item_lancamento_contabil (id_item_lancamento, id_lancamento_contabil, tipo,"
        " codigo_conta_contabil, id_filial, codigo_objeto_custo, valor, origem_analitica, codigo_analitico,"
        " valor_moeda_estrangeira, valor_cambio) FROM STDIN");

    Transaction transaction(c);
    loadRegisters(c);
    // The generated entries keep every rule (open periods, leaf accounts, one branch per code,
    // their own running numbers): the rules' triggers are off while they are copied, the keys
    // stay checked.
    c.exec(QStringLiteral("ALTER TABLE korva_fis.lancamento_contabil DISABLE TRIGGER USER;"
                          " ALTER TABLE korva_fis.item_lancamento_contabil DISABLE TRIGGER USER"));
    QByteArray entryRows;
    QByteArray itemRows;
    // Items need their entries stored first.
    const auto flush = [&] {
        if (!entryRows.isEmpty())
            c.copyIn(copyEntries, entryRows);
        if (!itemRows.isEmpty())
            c.copyIn(copyItems, itemRows);
        entryRows.clear();
        itemRows.clear();
    };
    const std::int64_t lastItem = volume::generate(entries, [&](const volume::Entry& e, const std::vector<volume::Item>& items) {
        entryRows += QByteArray::number(e.key) + '\t' + QByteArray::number(e.dayNumber) + '\t'
            + QByteArray::number(e.history) + '\t' + QByteArray::number(e.company) + '\t' + field(e.date) + '\t'
            + field(e.document) + '\t' + field(e.complement) + '\t' + number(e.value) + '\t'
            + QByteArray::number(e.origin) + '\t' + field(e.created) + '\t' + builder + '\n';
        for (const volume::Item& i : items)
            itemRows += QByteArray::number(i.key) + '\t' + QByteArray::number(e.key) + '\t' + field(QString(i.type))
                + '\t' + QByteArray::number(i.account) + '\t' + optional(i.branch) + '\t' + optional(i.costObject)
                + '\t' + number(i.value) + '\t' + field(i.origin) + '\t' + optional(i.party) + "\t0\t0\n";
        if (itemRows.size() > batchBytes)
            flush();
    }, progress);
    flush();
    c.exec(QStringLiteral("ALTER TABLE korva_fis.lancamento_contabil ENABLE TRIGGER USER;"
                          " ALTER TABLE korva_fis.item_lancamento_contabil ENABLE TRIGGER USER"));
    setSequence(c, QStringLiteral("korva_fis.sq_lancamento_contabil"), entries);
    setSequence(c, QStringLiteral("korva_fis.sq_item_lancamento_contabil"), lastItem);
    createLogins(c);
    transaction.commit();
}

} // namespace server::pg
