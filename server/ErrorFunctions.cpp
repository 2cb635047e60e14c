/*
 * Gives SQL the functions that explain errors and keep track of refused postings. One turns an
 * engine error into the text a user reads, through a table of patterns and messages. Another runs
 * inside the posting triggers: it looks for the faults of an entry, puts them in the session's
 * inconsistency list and throws, which fails the statement. The list lives in memory, so it
 * outlasts the rollback of that statement; a later call writes it to a temporary table, and a last
 * one empties it. The refusal must therefore come before the recording, and the recording before
 * the clearing.
 */
#include "Functions.h"
#include "Sql.h"

#include "data/DatabaseError.h"

#include <QRegularExpression>
#include <QStringList>

namespace server::fn {

namespace {

// Starts the text of both kinds of fault, so it also appears in the error of the refused
// statement.
const QString postingMark = QStringLiteral("CTB_ONLINE");
const QString entryKind = QStringLiteral("LANÇAMENTO CONTÁBIL");

// The rest of the line after the matched text, as a person reads it: internal table names
// shown with their schema ("KORVA_FIS__X" as "KORVA_FIS.X"). After an Oracle error number it is
// the object the error names in parentheses, unquoted ("KORVA_FIS.HISTORICO.CODIGO_HISTORICO"
// of `ORA-01400: cannot insert NULL into ("KORVA_FIS"."HISTORICO"."CODIGO_HISTORICO")`).
QString detailAfter(const QString& pattern, const QString& line, qsizetype end)
{
    // The anchors matter: only a pattern that is nothing but an error number asks for the named
    // object; a longer pattern takes the rest of the line.
    static const QRegularExpression oracleNumber(QStringLiteral("^ORA-\\d{5}$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression namedObject(QStringLiteral("\\(([^()]+)\\)"));
    if (oracleNumber.match(pattern).hasMatch()) {
        // The search starts behind the matched number, so parentheses earlier in the line are
        // ignored. Without a pair after it, the plain rest of the line is used below.
        const QRegularExpressionMatch named = namedObject.match(line, end);
        if (named.hasMatch())
            return named.captured(1).remove(QLatin1Char('"'));
    }
    QString detail = line.mid(end).trimmed();
    // Strips repeated separators too: with the pattern "constraint failed", the rest ":
    // KORVA_FIS__X.Y" becomes "KORVA_FIS__X.Y", and then "KORVA_FIS.X.Y".
    while (detail.startsWith(QLatin1Char(':')) || detail.startsWith(QLatin1Char('-')))
        detail = detail.mid(1).trimmed();
    return detail.replace(QStringLiteral("__"), QStringLiteral("."));
}

// Goes through the patterns in key order and tries each on all lines before the next, so the
// lowest ID_ERRO_MENSAGEM that matches anywhere wins, even when a later pattern matches an earlier
// line. Specific patterns need lower keys than general ones.
QString userMessage(Session& s, const QString& errorText)
{
    const QString trimmed = errorText.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Erro não identificado no banco de dados.");

    InternalScope internal(s.db());
    sql::Statement st(s.db(), QStringLiteral(
        "SELECT TEXTO_ERRO, MENSAGEM FROM KORVA__ERRO_MENSAGEM ORDER BY ID_ERRO_MENSAGEM"));
    const QStringList lines = trimmed.split(QLatin1Char('\n'));
    while (st.step()) {
        const QString pattern = st.text(0);
        for (const QString& line : lines) {
            // The pattern is literal text, not a regular expression, and letter case does not
            // count. An empty pattern is found at 0 in the first line, so it would hide the rows
            // after it.
            const qsizetype at = line.indexOf(pattern, 0, Qt::CaseInsensitive);
            if (at < 0)
                continue;
            QString message = st.text(1);
            QString detail = detailAfter(pattern, line, at + pattern.size());
            // Nothing behind the pattern: the whole line stands in, so that {detalhe} is not
            // replaced by an empty text.
            if (detail.isEmpty())
                detail = line.trimmed();
            message.replace(QStringLiteral("{detalhe}"), detail);
            message.replace(QStringLiteral("{linha}"), line.trimmed());
            return message;
        }
    }
    // Unknown errors still tell the user what the database said.
    return QStringLiteral("Erro no banco de dados:\n") + trimmed;
}

struct EntryFacts {
    std::optional<double> company;
    QString date;
    QString document;
};

// The arguments are entry key, company, date and document. A given company means the trigger
// passed the row's own values, which are used as they are; without it they are read from the
// stored entry. If there is no such entry, the company stays empty and the date and document stay
// as passed.
EntryFacts entryFacts(Session& s, sqlite3_value** argv)
{
    EntryFacts facts{number(argv[1]), text(argv[2]), text(argv[3])};
    if (facts.company)
        return facts;
    sql::Statement st(s.db(), QStringLiteral(
        "SELECT CODIGO_EMPRESA, DATA, DOCUMENTO FROM KORVA_FIS__LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = ?1"));
    // Without a key the parameter stays NULL, and a comparison with NULL finds no row.
    if (const auto entry = number(argv[0]))
        st.bind(1, *entry);
    if (st.step())
        facts = {st.optionalNumber(0), st.text(1), st.text(2)};
    return facts;
}

// Called by the posting triggers once their conditions found a fault: describes each fault,
// keeps them as the session's inconsistencies of the refused posting and fails the statement.
void refusePosting(Session& s, sqlite3_context* ctx, sqlite3_value** argv)
{
    InternalScope internal(s.db());
    const std::optional<double> entry = number(argv[0]);
    const std::optional<double> account = number(argv[4]);
    const EntryFacts facts = entryFacts(s, argv);

    QStringList faults;
    // The period check needs both values; without them only the account check below can refuse the
    // posting.
    if (facts.company && !facts.date.isEmpty()) {
        // Dates compare as text, and both end days count whole. For a period ending 2024-01-31 the
        // upper bound is "2024-02-01", exclusive, so "2024-01-31 18:30:00" is still closed;
        // cutting DATA_INICIAL to ten characters does the same for a time on the first day.
        sql::Statement closed(s.db(), QStringLiteral(
            "SELECT DATA_INICIAL, DATA_FINAL FROM KORVA_FIS__PERIODO_CONTABIL_FECHADO WHERE CODIGO_EMPRESA = ?1"
            " AND ?2 >= substr(DATA_INICIAL, 1, 10) AND ?2 < date(DATA_FINAL, '+1 day')"));
        closed.bind(1, *facts.company).bind(2, facts.date);
        // One step only: where several closed periods cover the date, just one is reported.
        if (closed.step())
            faults << QStringLiteral("%1: período contábil fechado de %2 a %3 na empresa %4 (lançamento %5, data %6)")
                          .arg(postingMark, shownDate(closed.text(0)), shownDate(closed.text(1)),
                               shownNumber(facts.company), shownNumber(entry), shownDate(facts.date));
    }
    if (account) {
        // Sub-accounts are found by a text range, since "/" directly follows "." in ASCII. For
        // "1.1" the range runs from "1.1." to "1.1/": "1.1.01" lies inside, while "1.10" lies
        // beyond it.
        sql::Statement parent(s.db(), QStringLiteral(
            "SELECT A.CONTA, A.CLASSIFICACAO, A.DESCRICAO FROM KORVA_FIS__CONTA_CONTABIL A"
            " WHERE A.CODIGO_CONTA_CONTABIL = ?1 AND EXISTS (SELECT 1 FROM KORVA_FIS__CONTA_CONTABIL F"
            " WHERE F.CODIGO_EMPRESA = A.CODIGO_EMPRESA AND F.CLASSIFICACAO > A.CLASSIFICACAO || '.'"
            " AND F.CLASSIFICACAO < A.CLASSIFICACAO || '/')"));
        parent.bind(1, *account);
        if (parent.step())
            faults << QStringLiteral("%1: a conta contábil %2 (%3 - %4) possui contas filhas e não aceita lançamentos"
                                     " (lançamento %5)")
                          .arg(postingMark, shownNumber(parent.optionalNumber(0)), parent.text(1), parent.text(2),
                               shownNumber(entry));
    }
    // Without a fault the trigger's call yields NULL and the statement goes on; the list of an
    // earlier refusal is left untouched.
    if (faults.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }

    // The list holds the faults of the latest refusal only, each starting as not yet recorded.
    s.inconsistencies.clear();
    for (const QString& fault : faults)
        s.inconsistencies.push_back({facts.company, facts.date, entry, entryKind, facts.document, fault, false});
    // Thrown after the list is filled: the exception becomes the statement's error, one fault to a
    // line.
    throw data::DatabaseError(faults.join(QLatin1Char('\n')));
}

// Copies the session's list into the temporary table. The recorded mark makes a repeated call
// harmless: faults written before are skipped, not inserted twice.
void recordInconsistencies(Session& s, sqlite3_context* ctx)
{
    InternalScope internal(s.db());
    sql::Statement insert(s.db(), QStringLiteral(
        "INSERT INTO temp.KORVA_FIS__INCONSISTENCIA_CONTABILIZACAO"
        " (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
    for (Inconsistency& i : s.inconsistencies) {
        if (i.recorded)
            continue;
        insert.reset();
        if (i.company)
            insert.bind(1, *i.company);
        insert.bind(2, i.date.isEmpty() ? QString() : i.date);
        if (i.key)
            insert.bind(3, *i.key);
        insert.bind(4, i.kind).bind(5, i.document.isEmpty() ? QString() : i.document).bind(6, i.error);
        insert.run();
        // Set only after the insert succeeded, so a fault whose insert throws stays due for the
        // next call.
        i.recorded = true;
    }
    sqlite3_result_null(ctx);
}

} // namespace

void registerErrorFunctions(sqlite3* db, const std::shared_ptr<Session>& session)
{
    define(db, session, "korva__pkg_erro__mensagem_erro", 1, [](Session& s, sqlite3_context* ctx, int, sqlite3_value** argv) {
        resultText(ctx, userMessage(s, text(argv[0])));
    });
    // The arguments are entry key, company, date, document and account. This is the one function
    // here that triggers may call; the others keep the default use and work only in direct
    // statements.
    define(db, session, "server_ctb_online", 5, [](Session& s, sqlite3_context* ctx, int, sqlite3_value** argv) {
        refusePosting(s, ctx, argv);
    }, Use::Schema); // the posting control's triggers
    define(db, session, "korva_fis__pkg_inconsistencia_contabil__grava_inconsistencia", 0,
           [](Session& s, sqlite3_context* ctx, int, sqlite3_value**) { recordInconsistencies(s, ctx); });
    define(db, session, "korva_fis__pkg_inconsistencia_contabil__zera_inconsistencia", 0,
           [](Session& s, sqlite3_context* ctx, int, sqlite3_value**) {
               // Empties the list in memory only; rows already written to the temporary table
               // stay.
               s.inconsistencies.clear();
               sqlite3_result_null(ctx);
           });
}

} // namespace server::fn
