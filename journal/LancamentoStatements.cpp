#include "LancamentoStatements.h"

namespace lancamento::sql {

namespace {

QStringList lines(const char* utf8)
{
    return QString::fromUtf8(utf8).split(QLatin1Char('\n'));
}

// The branch selector condition every statement that filters items shares: value 1 keeps the
// items without a branch, 0 keeps every item, any other value the items of branch value - 1.
#define BRANCH_OF(I) "NVL(" I ".ID_FILIAL,0) = DECODE(:ID_FILIAL,1,0,0,NVL(" I ".ID_FILIAL,0), (:ID_FILIAL - 1))"

// The chart an item's account number is looked up in: the owner of a company listed as a
// branch, else the company itself.
#define ACCOUNT_COMPANY                                                                                 \
    "(SELECT CODIGO_EMPRESA FROM (SELECT F.CODIGO_EMPRESA FROM KORVA_FIS.FILIAL F\n"                  \
    "                              WHERE F.CODIGO_EMPRESA_FILIAL = :\"Empresa\"\n"                  \
    "                             UNION ALL SELECT :\"Empresa\" CODIGO_EMPRESA FROM DUAL) WHERE ROWNUM = 1) Fi"

// The item's branch code resolved within the entry's company, or the affiliated record the
// company is booked as; no row leaves the item at the head office.
#define ITEM_BRANCH                                                                                     \
    "(SELECT F.ID_FILIAL FROM KORVA_FIS.FILIAL F, KORVA_FIS.LANCAMENTO_CONTABIL L\n"                 \
    "  WHERE L.ID_LANCAMENTO_CONTABIL = :ID_LANCAMENTO_CONTABIL AND F.CODIGO_FILIAL = :\"Filial\"\n"  \
    "    AND F.CODIGO_EMPRESA = L.CODIGO_EMPRESA\n"                                                    \
    " UNION\n"                                                                                          \
    " SELECT F.ID_FILIAL FROM KORVA_FIS.FILIAL F, KORVA_FIS.LANCAMENTO_CONTABIL L\n"                  \
    "  WHERE L.ID_LANCAMENTO_CONTABIL = :ID_LANCAMENTO_CONTABIL AND F.CODIGO_FILIAL = :\"Filial\"\n"  \
    "    AND F.CODIGO_EMPRESA_FILIAL = L.CODIGO_EMPRESA AND F.COLIGADA = 1)"

// One select of the branch list: affiliated (COLIGADA 1, listed under their own record) or
// ordinary branches (COLIGADA 0, listed under their owner), of permitted company records only.
#define BRANCH_ROWS(COLIGADA, ORDENAR, OWNER)                                                           \
    "SELECT F.ID_FILIAL + 1 ID_FILIAL, F.CODIGO_EMPRESA, F.CODIGO_EMPRESA_FILIAL, F.CODIGO_FILIAL,\n" \
    "       '(' || TO_CHAR(F.CODIGO_FILIAL,'09') || ') ' || E.RAZAO_SOCIAL RAZAO_SOCIAL, " ORDENAR " ordenar\n" \
    "  FROM KORVA_FIS.FILIAL F, KORVA_FIS.EMPRESA E\n"                                                 \
    " WHERE F.CODIGO_EMPRESA_FILIAL = E.CODIGO_EMPRESA AND F.COLIGADA = " COLIGADA "\n"               \
    "   AND " OWNER " = DECODE(:CODIGO_EMPRESA, 0, F.CODIGO_EMPRESA, :CODIGO_EMPRESA)\n"              \
    "   AND F.CODIGO_EMPRESA_FILIAL IN (SELECT CODIGO_EMPRESA FROM KORVA.EMPRESAS_PERMITIDAS)\n"

} // namespace

QStringList entries()
{
    // The last line closes the outer select, so criteria and orderings of the filter and the
    // title sorts go after it.
    // Every entry passes the branch condition when every branch is chosen (one with items has
    // an item of some branch), so it is not asked then. For one branch the entry's own items
    // are counted rather than tested with EXISTS: PostgreSQL turns such an EXISTS under an OR
    // into a hash of every item of the branch, a scan that grows with the whole table, where
    // the count looks up the entry's few items by index.
    return lines(
        "SELECT /*PRG #4827*/ * FROM(\n"
        "SELECT * FROM (\n"
        "SELECT /*+ index (LC FIS0569_0026) index (HI FIS0248_0005)*/\n"
        "       LC.SEQUENCIAL_DIA, LC.ID_LANCAMENTO_CONTABIL, LC.ID_HISTORICO,\n"
        "       HI.CODIGO_HISTORICO \"Histórico\", HI.DESCRICAO \"Descrição Histórico\",\n"
        "       LC.DOCUMENTO \"Documento\", LC.COMPLEMENTO \"Complemento\", LC.Valor \"Valor\",\n"
        "       LC.CODIGO_EMPRESA \"Código Empresa\", LC.DATA \"Data\", LC.DATA_CRIACAO \"Data Criação\",\n"
        "       LC.ORIGEM \"Origem\", LC.USUARIO_CRIACAO, LC.USUARIO_ALTERACAO, LC.DATA_CRIACAO, LC.DATA_ALTERACAO,\n"
        "       NVL((SELECT SUM(DECODE(i.tipo, 'C', i.valor, -i.valor)) FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL i\n"
        "             WHERE i.ID_LANCAMENTO_CONTABIL = LC.ID_LANCAMENTO_CONTABIL), 0) \"Diferença\"\n"
        "  FROM KORVA_FIS.LANCAMENTO_CONTABIL LC, KORVA_FIS.HISTORICO HI\n"
        " WHERE LC.ID_HISTORICO = HI.ID_HISTORICO\n"
        "   AND LC.CODIGO_EMPRESA = :EMPRESA\n"
        "   AND LC.DATA BETWEEN :DATA_INICIAL AND :DATA_FINAL\n"
        "   AND (:ID_FILIAL = 0\n"
        "        OR (SELECT COUNT(*) FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I\n"
        "             WHERE I.ID_LANCAMENTO_CONTABIL = LC.ID_LANCAMENTO_CONTABIL AND " BRANCH_OF("I") ") > 0\n"
        "        OR NOT EXISTS (SELECT 1 FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I\n"
        "                        WHERE I.ID_LANCAMENTO_CONTABIL = LC.ID_LANCAMENTO_CONTABIL))\n"
        " ORDER BY LC.SEQUENCIAL_DIA)\n"
        " WHERE (:FILTRO = 0) OR (:FILTRO = 1 AND \"Origem\" = 0) OR (:FILTRO = 2 AND \"Diferença\" <> 0))");
}

QStringList insertEntry()
{
    // A history code that does not exist selects no row: the apply fails with "Update failed".
    return lines(
        "INSERT INTO /*PRG #4827*/ KORVA_FIS.LANCAMENTO_CONTABIL\n"
        " (ID_LANCAMENTO_CONTABIL, ID_HISTORICO, CODIGO_EMPRESA, DATA, DOCUMENTO, COMPLEMENTO, DATA_CRIACAO, ORIGEM, VALOR)\n"
        "SELECT :ID_LANCAMENTO_CONTABIL, ID_HISTORICO, :\"Código Empresa\", :\"Data\", :\"Documento\", :\"Complemento\",\n"
        " :DATA_CRIACAO, :\"Origem\", :\"Valor\"\n"
        "  FROM KORVA_FIS.HISTORICO WHERE CODIGO_HISTORICO = :\"Histórico\"");
}

QStringList modifyEntry()
{
    return lines(
        "UPDATE /*PRG #4827*/ KORVA_FIS.LANCAMENTO_CONTABIL SET\n"
        " ID_LANCAMENTO_CONTABIL = :ID_LANCAMENTO_CONTABIL,\n"
        " ID_HISTORICO = (SELECT ID_HISTORICO FROM KORVA_FIS.HISTORICO WHERE CODIGO_HISTORICO = :\"Histórico\"),\n"
        " CODIGO_EMPRESA = :\"Código Empresa\", DATA = :\"Data\", DOCUMENTO = :\"Documento\",\n"
        " COMPLEMENTO =:\"Complemento\", ORIGEM = :\"Origem\", VALOR = :\"Valor\",\n"
        " USUARIO_ALTERACAO = TRIM(USER), DATA_ALTERACAO = SYSDATE\n"
        " WHERE ID_LANCAMENTO_CONTABIL = :OLD_ID_LANCAMENTO_CONTABIL");
}

QStringList deleteEntry()
{
    return lines("delete from /*PRG #4827*/ KORVA_FIS.LANCAMENTO_CONTABIL\n"
                 " where ID_LANCAMENTO_CONTABIL = :OLD_ID_LANCAMENTO_CONTABIL");
}

QStringList items()
{
    return lines(
        "SELECT /*PRG #4827*/ * FROM(\n"
        "SELECT IL.ID_ITEM_LANCAMENTO, IL.ID_LANCAMENTO_CONTABIL, IL.TIPO \"Tipo\", FI.CODIGO_FILIAL \"Filial\",\n"
        "       EM.RAZAO_SOCIAL \"Descrição Filial\", CC.CONTA \"Conta\", CC.DESCRICAO \"Descrição Conta\",\n"
        "       CC.PERMITE_LANCAMENTO_ME \"Permite Lançamento ME\", OC.CODIGO_OBJETO_CUSTO \"Objeto Custo\",\n"
        "       OC.DESCRICAO \"Descrição Objeto Custo\", IL.ORIGEM_ANALITICA \"Origem Analítica\",\n"
        "       IL.CODIGO_ANALITICO \"Código Analítico\", IL.VALOR \"Valor\", IL.VALOR_MOEDA_ESTRANGEIRA \"Moeda Estrangeira\",\n"
        "       IL.DATA_CAMBIO \"Data Câmbio\", IL.VALOR_CAMBIO \"Valor Câmbio\", LC.CODIGO_EMPRESA \"Empresa\",\n"
        "       IL.complemento \"Complemento\"\n"
        "  FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL IL, KORVA_FIS.CONTA_CONTABIL CC, KORVA_GER.OBJETO_CUSTO OC,\n"
        "       KORVA_FIS.FILIAL FI, KORVA_FIS.EMPRESA EM, KORVA_FIS.LANCAMENTO_CONTABIL LC\n"
        " WHERE IL.CODIGO_CONTA_CONTABIL = CC.CODIGO_CONTA_CONTABIL\n"
        "   AND IL.CODIGO_OBJETO_CUSTO = OC.CODIGO_OBJETO_CUSTO(+)\n"
        "   AND IL.ID_FILIAL = FI.ID_FILIAL(+)\n"
        "   AND FI.CODIGO_EMPRESA_FILIAL = EM.CODIGO_EMPRESA(+)\n"
        "   AND IL.ID_LANCAMENTO_CONTABIL = LC.ID_LANCAMENTO_CONTABIL\n"
        "   AND IL.ID_LANCAMENTO_CONTABIL = :ID_LANCAMENTO_CONTABIL)");
}

QStringList insertItem()
{
    // An account number outside the chart of the entry's company group, or no "Empresa",
    // selects no row: the apply fails with "Update failed".
    return lines(
        "insert into /*PRG #4827*/ KORVA_FIS.ITEM_LANCAMENTO_CONTABIL (ID_ITEM_LANCAMENTO, CODIGO_CONTA_CONTABIL,\n"
        " ID_FILIAL, CODIGO_OBJETO_CUSTO, ID_LANCAMENTO_CONTABIL, TIPO, VALOR, ORIGEM_ANALITICA, CODIGO_ANALITICO,\n"
        " VALOR_MOEDA_ESTRANGEIRA, DATA_CAMBIO, VALOR_CAMBIO, COMPLEMENTO)\n"
        "SELECT :ID_ITEM_LANCAMENTO, C.CODIGO_CONTA_CONTABIL, " ITEM_BRANCH ",\n"
        " :\"Objeto custo\", :ID_LANCAMENTO_CONTABIL, :\"Tipo\", :\"Valor\", :\"Origem Analítica\", :\"Código Analítico\",\n"
        " :\"Moeda Estrangeira\", :\"Data Câmbio\", :\"Valor Câmbio\", :\"Complemento\"\n"
        "  FROM KORVA_FIS.CONTA_CONTABIL C, " ACCOUNT_COMPANY "\n"
        " WHERE C.CONTA = :\"Conta\" AND C.codigo_empresa = Fi.codigo_empresa");
}

QStringList modifyItem()
{
    return lines(
        "update /*PRG #4827*/ KORVA_FIS.ITEM_LANCAMENTO_CONTABIL SET ID_ITEM_LANCAMENTO = :ID_ITEM_LANCAMENTO,\n"
        " CODIGO_CONTA_CONTABIL = (SELECT C.CODIGO_CONTA_CONTABIL FROM KORVA_FIS.CONTA_CONTABIL C, " ACCOUNT_COMPANY "\n"
        "                           WHERE C.CONTA = :\"Conta\" AND C.codigo_empresa = Fi.codigo_empresa),\n"
        " ID_FILIAL = " ITEM_BRANCH ",\n"
        " CODIGO_OBJETO_CUSTO = :\"Objeto custo\", ID_LANCAMENTO_CONTABIL = ID_LANCAMENTO_CONTABIL, TIPO = :\"Tipo\",\n"
        " VALOR = :\"Valor\", ORIGEM_ANALITICA = :\"Origem Analítica\", CODIGO_ANALITICO = :\"Código Analítico\",\n"
        " VALOR_MOEDA_ESTRANGEIRA = :\"Moeda Estrangeira\", DATA_CAMBIO = :\"Data Câmbio\", VALOR_CAMBIO = :\"Valor Câmbio\",\n"
        " COMPLEMENTO = :\"Complemento\"\n"
        " where ID_ITEM_LANCAMENTO = :OLD_ID_ITEM_LANCAMENTO");
}

QStringList deleteItem()
{
    return lines("delete from /*PRG #4827*/ KORVA_FIS.ITEM_LANCAMENTO_CONTABIL\n"
                 " where ID_ITEM_LANCAMENTO = :OLD_ID_ITEM_LANCAMENTO");
}

QStringList periodTotals()
{
    // No origin filter; all three columns are null when no item qualifies.
    return lines(
        "SELECT CREDITO, DEBITO, DEBITO - CREDITO DIFERENCA FROM (\n"
        "SELECT /*+ index (L FIS0569_0026) index (I FIS0567_0025) */\n"
        "       SUM(DECODE(I.TIPO, 'C', I.VALOR, 0)) CREDITO, SUM(DECODE(I.TIPO, 'D', I.VALOR, 0)) DEBITO\n"
        "  FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I, KORVA_FIS.LANCAMENTO_CONTABIL L\n"
        " WHERE I.ID_LANCAMENTO_CONTABIL = L.ID_LANCAMENTO_CONTABIL\n"
        "   AND L.DATA BETWEEN :DATA_INICIAL AND :DATA_FINAL AND L.CODIGO_EMPRESA = :empresa\n"
        "   AND " BRANCH_OF("I") ")");
}

QStringList entryDifference()
{
    return lines("SELECT SUM(DECODE(i.tipo, 'C', i.valor, -i.valor)) Valor from korva_fis.item_lancamento_contabil i\n"
                 " where i.id_lancamento_contabil = :id_lancamento_contabil");
}

QStringList branches()
{
    return lines("SELECT /*PRG #4827*/  * FROM (\n"
                 BRANCH_ROWS("1", "0", "F.CODIGO_EMPRESA_FILIAL")
                 "UNION\n"
                 BRANCH_ROWS("0", "1", "F.CODIGO_EMPRESA")
                 "UNION SELECT 1, 1, 1, 1, '<Matriz>', 1 FROM DUAL\n"
                 "UNION SELECT 0, 0, 0, 0, '<Todas>', 1 FROM DUAL\n"
                 "ORDER BY ordenar, RAZAO_SOCIAL)");
}

QStringList companies()
{
    return lines(
        "SELECT /*PRG #4827*/ CODIGO_EMPRESA  \"Codigo Empresa\", CODIGO_EMPRESA || '-' || RAZAO_SOCIAL EMPRESA,\n"
        "       RAZAO_SOCIAL \"Razão Social\"\n"
        "  FROM KORVA_FIS.EMPRESA\n"
        " WHERE CODIGO_EMPRESA NOT IN (SELECT CODIGO_EMPRESA_FILIAL FROM KORVA_FIS.FILIAL\n"
        "                               WHERE CODIGO_EMPRESA <> CODIGO_EMPRESA_FILIAL AND COLIGADA = 0)");
}

QStringList defaultBranch()
{
    return lines("SELECT korva_fis.pkg_filial.empresa_filial(:codigo_empresa, :id_filial) codigo_empresa\n"
                 "FROM dual");
}

QStringList owningCompany()
{
    return lines("SELECT CODIGO_EMPRESA                                              \n"
                 "  FROM (SELECT CODIGO_EMPRESA                                      \n"
                 "          FROM KORVA_FIS.FILIAL                                    \n"
                 "         WHERE CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA             \n"
                 "           AND COLIGADA = 0                                        \n"
                 "        UNION ALL                                                  \n"
                 "        SELECT CODIGO_EMPRESA                                      \n"
                 "          FROM KORVA_FIS.EMPRESA                                   \n"
                 "         WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA                    \n"
                 "       ) WHERE ROWNUM = 1                                          ");
}

QStringList alterRight()
{
    return lines("select /*PRG #4827*/ alterar_lancamento_contabil permite_alterar from korva_rh.funcionario \n"
                 " where username = user ");
}

QStringList affiliatedCompany()
{
    return lines(" select /*6033*/ 1 from korva_fis.filial \n"
                 "  where codigo_empresa_filial = :codigo_empresa \n"
                 "    and coligada = 1 ");
}

QStringList resetItemChangeFlag()
{
    // "::" is an escaped colon: the server receives the assignment ":=".
    return lines(" begin \n"
                 " korva_fis.pkg_lancamento_contabil.v_alteracao_item_lancamento ::= 0; \n"
                 " commit;\n"
                 " end;");
}

QStringList historyRule()
{
    return lines("SELECT /*PRG #4827*/ permite_partida_simples FROM korva_fis.historico \n"
                 " WHERE codigo_historico = :codigo_historico ");
}

QStringList accountFacts()
{
    return lines(" Select /*PRG #4827*/ possui_centro_custo, origem_analitica, ativa from korva_fis.conta_contabil \n"
                 "  where conta = :conta \n"
                 "    and codigo_empresa = :empresa");
}

QStringList permittedCostObject()
{
    return lines("SELECT /*PRG #4827*/ O.CODIGO_OBJETO_CUSTO \"Objeto Custo\", O.DESCRICAO \"Descrição\" "
                 "FROM KORVA_GER.OBJETO_CUSTO O WHERE O.ATIVO = 1 \n"
                 "   AND EXISTS (SELECT 1 FROM korva_fis.conta_contabil_objeto_custo co "
                 "WHERE co.codigo_objeto_custo = o.codigo_objeto_custo \n"
                 "                  AND co.codigo_conta_contabil = :codigo_conta_contabil)\n"
                 "   AND O.codigo_objeto_custo = :codigo_objeto_custo");
}

QStringList entryCompany()
{
    return lines(" Select codigo_empresa from korva_fis.lancamento_contabil \n"
                 "  where id_lancamento_contabil = :id_lancamento_contabil  ");
}

QStringList entryToCopy()
{
    // Named as the entries' fields that the entry's insert statement binds.
    return lines(
        "SELECT /*PRG #4827*/ LC.ID_LANCAMENTO_CONTABIL, HI.CODIGO_HISTORICO \"Histórico\",\n"
        "       LC.CODIGO_EMPRESA \"Código Empresa\", LC.DATA \"Data\", LC.DOCUMENTO \"Documento\",\n"
        "       LC.COMPLEMENTO \"Complemento\", LC.DATA_CRIACAO, LC.ORIGEM \"Origem\", LC.VALOR \"Valor\"\n"
        "  FROM KORVA_FIS.LANCAMENTO_CONTABIL LC, KORVA_FIS.HISTORICO HI\n"
        " WHERE LC.ID_HISTORICO = HI.ID_HISTORICO\n"
        "   AND LC.ID_LANCAMENTO_CONTABIL = :ID_LANCAMENTO_CONTABIL");
}

} // namespace lancamento::sql
