/*
 * Builds the SQL texts and origin mappings behind the account, branch and cost-object lookups, and
 * runs the search dialog over such a text. An origin index from 0 to 5 ties the tables together:
 * an account's letter or an item's stored code is turned into the index, and the index selects the
 * table, name column and key column that the name lookup and the party search use. The statement
 * builders return lists of lines and touch no database. Some leave named parameters for the caller
 * to bind, while the searches carry their values in the text through literal.
 */
#include "ItemLookups.h"

#include <library/SessionRoutines.h>
#include <search/C_PesquisaGlobal5.h>

#include <array>

namespace lancamento::items {

namespace {

// Column titles such as "Descrição" hold UTF-8 bytes, and fromLatin1 would turn each accented
// letter into two characters.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Indexed by origin, so the order must match originCodes and the letters in originIndexOfAccount.
// Origins 2 and 4 share the client table, 3 and 5 the supplier table; they differ only in the
// stored code. Entry 0 is a placeholder that analyticParty does not hand out.
const std::array<AnalyticParty, 6> parties{{
    {nullptr, nullptr, nullptr},
    {"KORVA_FIN.CONTA_CORRENTE", "NOME", "NUMERO_CONTA"},
    {"KORVA_FIN.CLIENTE", "RAZAO_SOCIAL", "CODIGO_CLIENTE"},
    {"KORVA_MAT.FORNECEDOR", "RAZAO_SOCIAL", "CODIGO_FORNECEDOR"},
    {"KORVA_FIN.CLIENTE", "RAZAO_SOCIAL", "CODIGO_CLIENTE"},
    {"KORVA_MAT.FORNECEDOR", "RAZAO_SOCIAL", "CODIGO_FORNECEDOR"},
}};

const std::array<const char*, 6> originCodes{".", "DAB", "DAC", "DAF", "AC", "AF"};

} // namespace

// Null becomes the bare word NULL, so a comparison with "=" built from it matches no row.
QString literal(const data::Value& value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    // QString::number ignores the user's locale, so the decimal mark is a point, as SQL needs. Up
    // to 15 significant digits are kept: 1234.5 gives 1234.5.
    if (value.type() == data::FieldType::Integer || value.type() == data::FieldType::Number)
        return QString::number(value.toNumber(), 'g', 15);
    // Other types go in as quoted text: D'Avila becomes 'D''Avila'.
    QString text = value.toText();
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// Sets only the connection name and the text; binding parameters and opening are left to the
// routine that declares the object.
OneOff::OneOff(const QStringList& statement)
{
    setDatabaseName(QStringLiteral("Data_Base"));
    setSql(statement);
}

// The line breaks also separate words: without them "UNION ALL" and a following "SELECT" would run
// together. The dialog gets only text, so the statement must already contain its values.
data::Value pesquisa(const QStringList& statement, int defaultField)
{
    return F_PesquisaGlobal5->Open(statement.join(QLatin1Char('\n')), 1, defaultField, 3, pgWordSearch, QString());
}

// Null for origin 0 and for an index out of range, -1 included, so callers must test the result
// before using it.
const AnalyticParty* analyticParty(int originIndex)
{
    return originIndex >= 1 && originIndex <= 5 ? &parties[static_cast<std::size_t>(originIndex)] : nullptr;
}

// An index outside 0 to 5 falls back to ".", the code of origin 0.
QString originCode(int originIndex)
{
    return QString::fromLatin1(
        originCodes[originIndex >= 0 && originIndex <= 5 ? static_cast<std::size_t>(originIndex) : 0]);
}

// The match is exact and case-sensitive. "DAF" gives 3, while an empty text gives -1, not 0.
int originIndexOfCode(const QString& code)
{
    for (std::size_t i = 0; i < originCodes.size(); ++i)
        if (code == QLatin1String(originCodes[i]))
            return static_cast<int>(i);
    return -1;
}

int originIndexOfAccount(const QString& letter)
{
    static const QString letters = QStringLiteral("BCFLR");
    // Only the first character counts, in upper case. "F" is found at 2 and gives origin 3; a
    // letter not found gives -1 and so origin 0.
    const int at = letter.isEmpty() ? -1 : letters.indexOf(letter.at(0));
    return at + 1;
}

QString analyticName(int originIndex, const data::Value& code)
{
    const AnalyticParty* party = analyticParty(originIndex);
    return party ? BuscaValor(u(party->table), u(party->name), u(party->key), QString(), code).toText() : QString();
}

// The decode yields a cost object only when exactly one is permitted; max merely turns that one
// row into a scalar. With three permitted, the count is 3 and the code is null. The outer join
// then still returns the account, with a null description.
QStringList accountRule(const QString& tag)
{
    return {QStringLiteral("select ") + tag + QStringLiteral("tmp.*, o.descricao from ("),
            QStringLiteral("  select e.codigo_empenho, c.possui_centro_custo,"),
            QStringLiteral("         (select count(*) from korva_fis.conta_contabil_objeto_custo co"),
            QStringLiteral("           where co.codigo_conta_contabil = c.codigo_conta_contabil) possui_objeto_custo,"),
            QStringLiteral("         decode((select count(*) from korva_fis.conta_contabil_objeto_custo co"),
            QStringLiteral("                  where co.codigo_conta_contabil = c.codigo_conta_contabil), 1,"),
            QStringLiteral("                (select max(co.codigo_objeto_custo) from korva_fis.conta_contabil_objeto_custo co"),
            QStringLiteral("                  where co.codigo_conta_contabil = c.codigo_conta_contabil), null) codigo_objeto_custo,"),
            QStringLiteral("         c.codigo_conta_contabil, c.conta"),
            QStringLiteral("    from korva_ger.empenho e, korva_fis.conta_contabil c"),
            QStringLiteral("   where e.codigo_empenho = c.conta"),
            QStringLiteral("     and e.codigo_empenho = :codigo_empenho"),
            QStringLiteral("     and c.codigo_empresa = :codigo_empresa) tmp, korva_ger.objeto_custo o"),
            QStringLiteral(" where tmp.codigo_objeto_custo = o.codigo_objeto_custo(+)")};
}

QStringList branchNameLookup(bool companyItself)
{
    QStringList lines;
    // The two selects differ only in this last condition, and COLIGADA 0 or 1 keeps a branch
    // record from matching both.
    for (const char* own : {"   AND FILIAL.CODIGO_EMPRESA = :EMPRESA AND FILIAL.COLIGADA = 0",
                            "   AND FILIAL.CODIGO_EMPRESA_FILIAL = :EMPRESA AND FILIAL.COLIGADA = 1"}) {
        if (!lines.isEmpty())
            lines << QStringLiteral("UNION ALL");
        lines << QStringLiteral("SELECT /*PRG# 8154*/ EMPRESA.RAZAO_SOCIAL")
              << QStringLiteral("  FROM KORVA_FIS.FILIAL, KORVA_FIS.EMPRESA")
              << QStringLiteral(" WHERE FILIAL.CODIGO_EMPRESA_FILIAL = EMPRESA.CODIGO_EMPRESA")
              << QStringLiteral("   AND FILIAL.CODIGO_FILIAL = :FILIAL") << QString::fromLatin1(own);
    }
    if (companyItself)
        lines << QStringLiteral("UNION ALL") << QStringLiteral("SELECT EMPRESA.RAZAO_SOCIAL")
              << QStringLiteral("  FROM korva_fis.empresa") << QStringLiteral(" WHERE codigo_empresa = :EMPRESA")
              << QStringLiteral("   and :FILIAL = 0 ")
              << QStringLiteral("   and codigo_empresa not in (select codigo_empresa_filial from korva_fis.filial)");
    return lines;
}

// The flag column comes before ATIVA and shifts its position, so reading by column name works for
// both forms. The parentheses around the OR keep the active and account conditions applied to both
// company cases.
QStringList sideAccountLookup(bool withCostObjectFlag)
{
    return {QStringLiteral("SELECT /*PRG# 8154*/ C.DESCRICAO, C.ORIGEM_ANALITICA, ")
                + (withCostObjectFlag ? QStringLiteral("C.POSSUI_CENTRO_CUSTO, ") : QString()) + QStringLiteral("C.ATIVA"),
            QStringLiteral("  FROM KORVA_FIS.CONTA_CONTABIL C"),
            QStringLiteral(" WHERE ( C.CODIGO_EMPRESA = :EMPRESA"),
            QStringLiteral("         OR C.CODIGO_EMPRESA IN ( SELECT CODIGO_EMPRESA FROM KORVA_FIS.FILIAL"),
            QStringLiteral("                                   WHERE CODIGO_EMPRESA_FILIAL = :EMPRESA ) )"),
            QStringLiteral("   AND C.ATIVA = 1"),
            QStringLiteral("   AND C.CONTA = :CONTA")};
}

QStringList affiliatedBranch()
{
    return {QStringLiteral(" select /*PRG# 4826*/ codigo_filial from korva_fis.filial "),
            QStringLiteral("  where codigo_empresa_filial = :codigo_empresa "),
            QStringLiteral("    and coligada              = 1 ")};
}

// The company is written into the text twice because pesquisa takes no parameters.
QStringList accountSearch(const QString& tag, const data::Value& company)
{
    const QString code = literal(company);
    return {u("SELECT ") + tag + u("CONTA \"Conta\", CLASSIFICACAO \"Classificação\", DESCRICAO \"Descrição\""),
            QStringLiteral("  FROM KORVA_FIS.CONTA_CONTABIL"),
            QStringLiteral(" WHERE ATIVA = 1"),
            QStringLiteral("   AND (CODIGO_EMPRESA = ") + code,
            QStringLiteral("        OR CODIGO_EMPRESA IN (SELECT CODIGO_EMPRESA FROM KORVA_FIS.FILIAL"),
            QStringLiteral("                               WHERE CODIGO_EMPRESA_FILIAL = ") + code + QStringLiteral("))"),
            QStringLiteral("   AND korva_fis.pkg_conta_contabil.possui_filhos(codigo_conta_contabil) = 0"),
            QStringLiteral(" ORDER BY CLASSIFICACAO")};
}

// Joins two sources: cost objects linked through OBJETO_CUSTO_FUNCIONARIO and the one on the
// employee's own record. Wrapping them as T lets one outer condition restrict both.
QStringList userCostObjectSearch(const QString& user, const data::Value& permittedOf)
{
    const QString name = literal(user);
    QStringList statement{
        QStringLiteral("SELECT T.* FROM ("),
        u("SELECT /*PRG# 1707*/ O.CODIGO_OBJETO_CUSTO \"Objeto de Custo\", O.DESCRICAO \"Descrição\""),
        QStringLiteral("  FROM KORVA_GER.OBJETO_CUSTO O, KORVA_GER.OBJETO_CUSTO_FUNCIONARIO C, KORVA_RH.FUNCIONARIO F"),
        QStringLiteral(" WHERE C.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO"),
        QStringLiteral("   AND F.CODIGO_FUNCIONARIO = C.CODIGO_FUNCIONARIO"),
        QStringLiteral("   AND O.ATIVO = 1"),
        QStringLiteral("   AND F.USERNAME = ") + name,
        QStringLiteral("UNION ALL"),
        u("SELECT /*PRG# 1707*/ O.CODIGO_OBJETO_CUSTO \"Objeto de Custo\", O.DESCRICAO \"Descrição\""),
        QStringLiteral("  FROM KORVA_GER.OBJETO_CUSTO O, KORVA_RH.FUNCIONARIO F"),
        QStringLiteral(" WHERE F.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO"),
        QStringLiteral("   AND O.ATIVO = 1"),
        QStringLiteral("   AND F.USERNAME = ") + name,
        QStringLiteral(") T")};
    // The quoted alias must be spelled exactly as in both inner selects, since Oracle treats
    // quoted names as case-sensitive.
    if (!permittedOf.isNull())
        statement << QStringLiteral(" WHERE EXISTS (SELECT 1 FROM KORVA_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO ")
                  << QStringLiteral("   WHERE CO.CODIGO_OBJETO_CUSTO = T.\"Objeto de Custo\"")
                  << QStringLiteral("     AND CO.CODIGO_CONTA_CONTABIL = ") + literal(permittedOf)
                  << QStringLiteral(" ) ") << QStringLiteral(" ORDER BY T.\"Objeto de Custo\"");
    return statement;
}

// Returns an empty list when the origin has no party, so callers must check before opening a
// search. Origin 3 lists CODIGO_FORNECEDOR and RAZAO_SOCIAL from KORVA_MAT.FORNECEDOR, in code
// order.
QStringList analyticSearch(const QString& tag, int originIndex)
{
    const AnalyticParty* party = analyticParty(originIndex);
    if (!party)
        return {};
    const QString key = QString::fromLatin1(party->key);
    return {u("SELECT ") + tag + key + u(" \"Código\", ") + QString::fromLatin1(party->name) + u(" \"Descrição\""),
            u("  FROM ") + QString::fromLatin1(party->table), u(" ORDER BY ") + key};
}

} // namespace lancamento::items
