#include "Functions.h"
#include "Sql.h"

namespace server::fn {

namespace {

// 1 when the account has sub-accounts in its company's chart (classification "1.1" holds
// "1.1.01"), else 0; an unknown key has none.
void hasChildren(Session& s, sqlite3_context* ctx, sqlite3_value** argv)
{
    const std::optional<double> key = number(argv[0]);
    if (!key) {
        resultNumber(ctx, 0);
        return;
    }
    InternalScope internal(s.db());
    sql::Statement st(s.db(), QStringLiteral(
        "SELECT EXISTS (SELECT 1 FROM KORVA_FIS__CONTA_CONTABIL A, KORVA_FIS__CONTA_CONTABIL F"
        " WHERE A.CODIGO_CONTA_CONTABIL = ?1 AND F.CODIGO_EMPRESA = A.CODIGO_EMPRESA"
        " AND F.CLASSIFICACAO > A.CLASSIFICACAO || '.' AND F.CLASSIFICACAO < A.CLASSIFICACAO || '/')"));
    st.bind(1, *key);
    st.step();
    resultNumber(ctx, static_cast<double>(st.integer(0)));
}

// The branch number a new item of the company starts with, from the browser's branch list
// value (0 all branches, 1 head office, n >= 2 the branch whose key is n - 1):
// a chosen branch of the company gives its number; otherwise an affiliated company gives the
// number under which it is booked as a branch; otherwise 0, the head office.
void defaultBranch(Session& s, sqlite3_context* ctx, sqlite3_value** argv)
{
    const std::optional<double> company = number(argv[0]);
    const std::optional<double> selector = number(argv[1]);
    if (!company) {
        resultNumber(ctx, 0);
        return;
    }
    InternalScope internal(s.db());
    if (selector && *selector >= 2) {
        sql::Statement st(s.db(), QStringLiteral(
            "SELECT CODIGO_FILIAL FROM KORVA_FIS__FILIAL WHERE ID_FILIAL = ?1"
            " AND (CODIGO_EMPRESA = ?2 OR (CODIGO_EMPRESA_FILIAL = ?2 AND COLIGADA = 1))"));
        st.bind(1, *selector - 1).bind(2, *company);
        if (st.step()) {
            resultNumber(ctx, st.number(0));
            return;
        }
    }
    sql::Statement affiliate(s.db(), QStringLiteral(
        "SELECT CODIGO_FILIAL FROM KORVA_FIS__FILIAL WHERE CODIGO_EMPRESA_FILIAL = ?1 AND COLIGADA = 1"
        " ORDER BY ID_FILIAL"));
    affiliate.bind(1, *company);
    resultNumber(ctx, affiliate.step() ? affiliate.number(0) : 0.0);
}

// The rate of a currency on a day: the last rate published on or before that day (no rate is
// published on weekends and holidays); NULL when there is none.
void rateOfDay(Session& s, sqlite3_context* ctx, sqlite3_value** argv)
{
    const std::optional<double> currency = number(argv[0]);
    const QString day = text(argv[1]).left(10);
    if (!currency || day.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    InternalScope internal(s.db());
    sql::Statement st(s.db(), QStringLiteral(
        "SELECT VALOR FROM KORVA_FIN__COTACAO_INDICE WHERE CODIGO_INDICE = ?1 AND DATA < date(?2, '+1 day')"
        " ORDER BY DATA DESC LIMIT 1"));
    st.bind(1, *currency).bind(2, day);
    resultNumber(ctx, st.step() ? st.optionalNumber(0) : std::nullopt);
}

} // namespace

void registerLedgerFunctions(sqlite3* db, const std::shared_ptr<Session>& session)
{
    define(db, session, "korva_fis__pkg_conta_contabil__possui_filhos", 1,
           [](Session& s, sqlite3_context* ctx, int, sqlite3_value** argv) { hasChildren(s, ctx, argv); });
    define(db, session, "korva_fis__pkg_filial__empresa_filial", 2,
           [](Session& s, sqlite3_context* ctx, int, sqlite3_value** argv) { defaultBranch(s, ctx, argv); });
    define(db, session, "korva_fin__valor_indice", 2,
           [](Session& s, sqlite3_context* ctx, int, sqlite3_value** argv) { rateOfDay(s, ctx, argv); });
}

} // namespace server::fn
