// The search dialogs' statements on a volume database on the PostgreSQL server, written as the
// dialogs write them (the caller's statement wrapped between the marker lines, the condition
// and the ordering rewritten by the dialogs' own functions, the search text bound), through
// the data layer and the driver against the same translated statement run with libpq directly
// on the same connection. Run when LANCAMENTO_TEST_BACKENDS names postgres:
//   bench_pg_dialogs --benchmark_counters_tabular=true
// or scripts/bench. Both sides must give the same rows, cell by cell, before either is timed;
// figures as in bench_pg_search (wall time, best round warm, median of three fresh processes).

#include "PgCompare.h"

#include "journal/ItemLookups.h"
#include "search/SearchStatement.h"

namespace {

using pgbench::Statement;

// The journal's lookup dialog (and the multiple-selection one) around the caller's statement.
QStringList wrapped(const QStringList& caller, const QString& head = QStringLiteral("SELECT * FROM ("),
                    const QString& tail = QStringLiteral(")"))
{
    return QStringList{head} << caller << tail << search::whereMarker() << search::orderByMarker();
}

// A search typed into the dialog: upper case, the condition on one column, the text bound.
Statement searched(QStringList lines, const QString& column, const QString& operation, const QString& text)
{
    const search::Comparison c = search::Predicado(operation, search::caseText(search::CaseMode::Upper, text));
    search::replaceCondition(lines, QStringLiteral("WHERE ") + search::columnExpression(search::CaseMode::Upper, column)
                                        + QLatin1Char(' ') + c.text);
    return {lines.join(QLatin1Char('\n')), {{search::searchParameter(), c.pattern}}};
}

Statement sortedBy(Statement s, const QString& column)
{
    QStringList lines = s.oracle.split(QLatin1Char('\n'));
    search::replaceOrdering(lines, column);
    s.oracle = lines.join(QLatin1Char('\n'));
    return s;
}

// The item windows' account lookup as it opens: every leaf account of company 1 and of the
// companies it is a branch of, each asked whether it has sub-accounts.
Statement accountsOpened()
{
    return {wrapped(lancamento::items::accountSearch(QStringLiteral("/*PRG# 4826*/ "), 1.0)).join(QLatin1Char('\n')), {}};
}

// The analytic lookup on clients, searched by name ("Contendo", the journal's third operator).
Statement clientsSearched()
{
    return searched(wrapped(lancamento::items::analyticSearch(QStringLiteral("/*PRG# 4826*/ "), 2)),
                    QString::fromUtf8("Descrição"), QStringLiteral("Contendo"), QStringLiteral("a"));
}

// The multiple-selection dialog over the year's entries of company 1, searched by document.
Statement entriesTicked()
{
    const QStringList caller{
        QString::fromUtf8("SELECT 0 SEL, LC.ID_LANCAMENTO_CONTABIL \"Lançamento\", LC.DOCUMENTO \"Documento\","),
        QString::fromUtf8("       LC.DATA \"Data\", LC.VALOR \"Valor\", LC.COMPLEMENTO \"Complemento\""),
        QStringLiteral("  FROM KORVA_FIS.LANCAMENTO_CONTABIL LC"),
        QStringLiteral(" WHERE LC.CODIGO_EMPRESA = 1")};
    return searched(wrapped(caller, QStringLiteral("SELECT T.*  FROM ("), QStringLiteral(") T ")),
                    QStringLiteral("Documento"), QStringLiteral("Iniciado"), QStringLiteral("doc 1"));
}

// The entries with their history, searched by the history's name and sorted by a click on the
// date's title.
Statement entriesByHistory()
{
    const QStringList caller{
        QString::fromUtf8("SELECT LC.ID_LANCAMENTO_CONTABIL \"Lançamento\", HI.DESCRICAO \"Histórico\", LC.DATA \"Data\","),
        QStringLiteral("       LC.DOCUMENTO \"Documento\""),
        QStringLiteral("  FROM KORVA_FIS.LANCAMENTO_CONTABIL LC, KORVA_FIS.HISTORICO HI"),
        QStringLiteral(" WHERE LC.ID_HISTORICO = HI.ID_HISTORICO")};
    return sortedBy(searched(wrapped(caller), QString::fromUtf8("Histórico"), QStringLiteral("Iniciado"),
                             QStringLiteral("p")),
                    QStringLiteral("Data"));
}

// The oldest dialog: the caller's statement holds the word-search parameter itself.
Statement complementWordSearch()
{
    return {QStringLiteral("SELECT LC.DOCUMENTO, LC.DATA, LC.COMPLEMENTO, LC.VALOR\n"
                           "  FROM KORVA_FIS.LANCAMENTO_CONTABIL LC\n"
                           " WHERE UPPER(LC.COMPLEMENTO) LIKE :WordSearch\n"
                           " ORDER BY LC.DOCUMENTO"),
            {{QStringLiteral("WordSearch"), QStringLiteral("%VOLUME 12%")}}};
}

struct Case {
    const char* name;
    const char* title;
    Statement (*statement)();
    qint64 fewest;
};

const Case kCases[] = {
    {"accounts", "item windows' account lookup, opened (company 1)", accountsOpened, 10},
    {"clients", "analytic lookup on clients, name containing \"A\"", clientsSearched, 1},
    {"entries-ticked", "multiple selection over company 1's entries, document starting \"DOC 1\"", entriesTicked, 1000},
    {"entries-history", "entries with history, history starting \"P\", sorted by date", entriesByHistory, 1000},
    {"complement", "oldest dialog, complement containing \"VOLUME 12\"", complementWordSearch, 100},
};

const bool registered = [] {
    for (const Case& c : kCases)
        pgbench::registerFirstRuns(c.name, c.statement);
    return true;
}();

void BM_Dialog(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    pgbench::compare(state, c.name, c.title, c.statement, c.fewest);
}

} // namespace

BENCHMARK(BM_Dialog)->Name("Dialog")->DenseRange(0, std::size(kCases) - 1)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return pgbench::runMain(argc, argv);
}
