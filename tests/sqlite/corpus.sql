-- Every statement text the program runs, in its Oracle dialect; entries are separated by a
-- line holding only "/". Each must translate and prepare against the journal schema.
BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;
/
select RAZAO_SOCIAL NOME from KORVA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa
/
SELECT LOGOTIPO FROM KORVA_FIS.EMPRESA
 WHERE CODIGO_EMPRESA = KORVA.PKG_KORVA.GET_EMPRESA
/
select user "USER" from dual
/
SELECT descricao FROM korva_ger.objeto_custo WHERE codigo_objeto_custo = :1
/
SELECT NOME FROM KORVA_FIN.CONTA_CORRENTE WHERE NUMERO_CONTA = :1
AND (1 = 1)
/
SELECT plano_contas_unificado FROM KORVA.CONFIG_KORVA
/
SELECT tela_item_lancamento_contabil FROM KORVA.CONFIG_KORVA
/
select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual
/
SELECT KORVA_FIS.SQ_LANCAMENTO_CONTABIL.NEXTVAL SEQUENCIAL FROM DUAL
/
SELECT KORVA_FIS.SQ_ITEM_LANCAMENTO_CONTABIL.NEXTVAL SEQUENCIAL FROM DUAL
/
SELECT SYSDATE "Data" FROM DUAL
/
select * from korva.korva_session where name like '*BDE*%' order by n_value
/
delete korva.korva_session where name like '*BDE*%'
/
SET ROLE KORVA_USER IDENTIFIED BY ABCDEFGHIJKLMNOPQRSTUVWXYZ012
/
BEGIN KORVA.SET_NLS_PARAMETERS; END;
/
select korva.pkg_erro.mensagem_erro(:1) mensagem from dual
/
BEGIN  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;
/
BEGIN  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;
/
SELECT NVL(korva.pkg_korva.get_NO_INSERT,0) NO_INSERT, NVL(korva.pkg_korva.get_NO_UPDATE,0) NO_UPDATE, NVL(korva.pkg_korva.get_NO_DELETE,0) NO_DELETE from DUAL
/
SELECT * FROM (
SELECT CODIGO_EMPRESA "Código", RAZAO_SOCIAL "Razão Social" FROM KORVA_FIS.EMPRESA
)
/* Clausula WHERE */
WHERE Upper("Razão Social") LIKE :WordSearch
/* Clausula ORDER BY */
ORDER BY "Razão Social"
/
SELECT * FROM (
SELECT /*PRG #4827*/ CODIGO_EMPRESA  "Codigo Empresa", CODIGO_EMPRESA || '-' || RAZAO_SOCIAL EMPRESA, RAZAO_SOCIAL "Razão Social" FROM KORVA_FIS.EMPRESA
)
/* Clausula WHERE */
WHERE "Codigo Empresa" >= 1 AND "Razão Social" LIKE '%a%' AND "Codigo Empresa" <= 10
/* Clausula ORDER BY */
/
SELECT * FROM (
SELECT L.DATA "Data", L.DOCUMENTO "Documento" FROM KORVA_FIS.LANCAMENTO_CONTABIL L
)
/* Clausula WHERE */
WHERE "Data" >= TO_DATE('01/03/2024', 'DD-MM-YYYY') OR "Documento" = 'NF ''1'''
/* Clausula ORDER BY */
ORDER BY "Data" DESC
/
SELECT T.*  FROM (
SELECT O.CODIGO_OBJETO_CUSTO "Objeto de Custo", O.DESCRICAO "Descrição", 0 SEL FROM KORVA_GER.OBJETO_CUSTO O WHERE O.ATIVO = 1
) T 
/* Clausula WHERE */
/* Clausula ORDER BY */
/
SELECT /*PRG #4827*/ * FROM(
SELECT * FROM (
SELECT /*+ index (LC FIS0569_0026) index (HI FIS0248_0005)*/
       LC.SEQUENCIAL_DIA, LC.ID_LANCAMENTO_CONTABIL, LC.ID_HISTORICO,
       HI.CODIGO_HISTORICO "Histórico", HI.DESCRICAO "Descrição Histórico",
       LC.DOCUMENTO "Documento", LC.COMPLEMENTO "Complemento", LC.Valor "Valor",
       LC.CODIGO_EMPRESA "Código Empresa", LC.DATA "Data", LC.DATA_CRIACAO "Data Criação",
       LC.ORIGEM "Origem", LC.USUARIO_CRIACAO, LC.USUARIO_ALTERACAO, LC.DATA_CRIACAO, LC.DATA_ALTERACAO,
       NVL((SELECT SUM(DECODE(i.tipo, 'C', i.valor, -i.valor)) FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL i
             WHERE i.ID_LANCAMENTO_CONTABIL = LC.ID_LANCAMENTO_CONTABIL), 0) "Diferença"
  FROM KORVA_FIS.LANCAMENTO_CONTABIL LC, KORVA_FIS.HISTORICO HI
 WHERE LC.ID_HISTORICO = HI.ID_HISTORICO
   AND LC.CODIGO_EMPRESA = :EMPRESA
   AND LC.DATA BETWEEN :DATA_INICIAL AND :DATA_FINAL
   AND ( EXISTS (SELECT 1 FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I
                  WHERE I.ID_LANCAMENTO_CONTABIL = LC.ID_LANCAMENTO_CONTABIL
                    AND NVL(I.ID_FILIAL,0) = DECODE(:ID_FILIAL,1,0,0,NVL(I.ID_FILIAL,0), (:ID_FILIAL - 1)))
         OR NOT EXISTS (SELECT 1 FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I
                         WHERE I.ID_LANCAMENTO_CONTABIL = LC.ID_LANCAMENTO_CONTABIL) )
 ORDER BY LC.SEQUENCIAL_DIA
)
WHERE :FILTRO = 0 OR (:FILTRO = 1 AND "Origem" = 0) OR (:FILTRO = 2 AND "Diferença" <> 0)
)
/
INSERT INTO /*PRG #4827*/ KORVA_FIS.LANCAMENTO_CONTABIL
  (ID_LANCAMENTO_CONTABIL, ID_HISTORICO, CODIGO_EMPRESA, DATA, DOCUMENTO, COMPLEMENTO, DATA_CRIACAO, ORIGEM, VALOR)
SELECT :ID_LANCAMENTO_CONTABIL, ID_HISTORICO, :"Código Empresa", :"Data", :"Documento", :"Complemento",
       :DATA_CRIACAO, :"Origem", :"Valor"
  FROM KORVA_FIS.HISTORICO
 WHERE CODIGO_HISTORICO = :"Histórico"
/
UPDATE /*PRG #4827*/ KORVA_FIS.LANCAMENTO_CONTABIL SET
  ID_LANCAMENTO_CONTABIL = :ID_LANCAMENTO_CONTABIL,
  ID_HISTORICO = (SELECT ID_HISTORICO FROM KORVA_FIS.HISTORICO WHERE CODIGO_HISTORICO = :"Histórico"),
  CODIGO_EMPRESA = :"Código Empresa", DATA = :"Data", DOCUMENTO = :"Documento", COMPLEMENTO =:"Complemento",
  ORIGEM = :"Origem", VALOR = :"Valor", USUARIO_ALTERACAO = TRIM(USER), DATA_ALTERACAO = SYSDATE
WHERE ID_LANCAMENTO_CONTABIL = :OLD_ID_LANCAMENTO_CONTABIL
/
delete from /*PRG #4827*/ KORVA_FIS.LANCAMENTO_CONTABIL where ID_LANCAMENTO_CONTABIL = :OLD_ID_LANCAMENTO_CONTABIL
/
SELECT /*PRG #4827*/ * FROM(
SELECT IL.ID_ITEM_LANCAMENTO, IL.ID_LANCAMENTO_CONTABIL, IL.TIPO "Tipo", FI.CODIGO_FILIAL "Filial",
       EM.RAZAO_SOCIAL "Descrição Filial", CC.CONTA "Conta", CC.DESCRICAO "Descrição Conta",
       CC.PERMITE_LANCAMENTO_ME "Permite Lançamento ME", OC.CODIGO_OBJETO_CUSTO "Objeto Custo",
       OC.DESCRICAO "Descrição Objeto Custo", IL.ORIGEM_ANALITICA "Origem Analítica",
       IL.CODIGO_ANALITICO "Código Analítico", IL.VALOR "Valor", IL.VALOR_MOEDA_ESTRANGEIRA "Moeda Estrangeira",
       IL.DATA_CAMBIO "Data Câmbio", IL.VALOR_CAMBIO "Valor Câmbio", LC.CODIGO_EMPRESA "Empresa",
       IL.complemento "Complemento"
  FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL IL, KORVA_FIS.CONTA_CONTABIL CC, KORVA_GER.OBJETO_CUSTO OC,
       KORVA_FIS.FILIAL FI, KORVA_FIS.EMPRESA EM, KORVA_FIS.LANCAMENTO_CONTABIL LC
 WHERE IL.CODIGO_CONTA_CONTABIL = CC.CODIGO_CONTA_CONTABIL
   AND IL.CODIGO_OBJETO_CUSTO = OC.CODIGO_OBJETO_CUSTO(+)
   AND IL.ID_FILIAL = FI.ID_FILIAL(+)
   AND FI.CODIGO_EMPRESA_FILIAL = EM.CODIGO_EMPRESA(+)
   AND IL.ID_LANCAMENTO_CONTABIL = LC.ID_LANCAMENTO_CONTABIL
   AND IL.ID_LANCAMENTO_CONTABIL = :ID_LANCAMENTO_CONTABIL
)
/
insert into /*PRG #4827*/ KORVA_FIS.ITEM_LANCAMENTO_CONTABIL
  (ID_ITEM_LANCAMENTO, CODIGO_CONTA_CONTABIL, ID_FILIAL, CODIGO_OBJETO_CUSTO, ID_LANCAMENTO_CONTABIL, TIPO, VALOR,
   ORIGEM_ANALITICA, CODIGO_ANALITICO, VALOR_MOEDA_ESTRANGEIRA, DATA_CAMBIO, VALOR_CAMBIO, COMPLEMENTO)
SELECT :ID_ITEM_LANCAMENTO, C.CODIGO_CONTA_CONTABIL,
       (SELECT ID_FILIAL FROM KORVA_FIS.FILIAL WHERE CODIGO_FILIAL = :"Filial"
           AND CODIGO_EMPRESA = (SELECT CODIGO_EMPRESA FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = :ID_LANCAMENTO_CONTABIL)
        UNION
        SELECT ID_FILIAL FROM KORVA_FIS.FILIAL WHERE CODIGO_FILIAL = :"Filial" AND COLIGADA = 1
           AND CODIGO_EMPRESA_FILIAL = (SELECT CODIGO_EMPRESA FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = :ID_LANCAMENTO_CONTABIL)),
       :"Objeto custo", :ID_LANCAMENTO_CONTABIL, :"Tipo", :"Valor", :"Origem Analítica", :"Código Analítico",
       :"Moeda Estrangeira", :"Data Câmbio", :"Valor Câmbio", :"Complemento"
  FROM KORVA_FIS.CONTA_CONTABIL C,
       (SELECT CODIGO_EMPRESA FROM (SELECT CODIGO_EMPRESA, 0 ORDEM FROM KORVA_FIS.FILIAL WHERE CODIGO_EMPRESA_FILIAL = :"Empresa"
                                    UNION ALL SELECT :"Empresa", 1 FROM DUAL ORDER BY 2) WHERE ROWNUM = 1) Fi
 WHERE C.CONTA = :"Conta"
   AND C.codigo_empresa = Fi.codigo_empresa
/
update /*PRG #4827*/ KORVA_FIS.ITEM_LANCAMENTO_CONTABIL SET
  ID_ITEM_LANCAMENTO = :ID_ITEM_LANCAMENTO,
  CODIGO_CONTA_CONTABIL = (SELECT C.CODIGO_CONTA_CONTABIL FROM KORVA_FIS.CONTA_CONTABIL C
                            WHERE C.CONTA = :"Conta"
                              AND C.CODIGO_EMPRESA = (SELECT CODIGO_EMPRESA FROM (SELECT CODIGO_EMPRESA, 0 ORDEM FROM KORVA_FIS.FILIAL
                                                      WHERE CODIGO_EMPRESA_FILIAL = :"Empresa" UNION ALL SELECT :"Empresa", 1 FROM DUAL ORDER BY 2)
                                                      WHERE ROWNUM = 1)),
  ID_FILIAL = (SELECT ID_FILIAL FROM KORVA_FIS.FILIAL WHERE CODIGO_FILIAL = :"Filial"
                  AND CODIGO_EMPRESA = (SELECT CODIGO_EMPRESA FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = :ID_LANCAMENTO_CONTABIL)),
  CODIGO_OBJETO_CUSTO = :"Objeto custo", TIPO = :"Tipo", VALOR = :"Valor", ORIGEM_ANALITICA = :"Origem Analítica",
  CODIGO_ANALITICO = :"Código Analítico", VALOR_MOEDA_ESTRANGEIRA = :"Moeda Estrangeira", DATA_CAMBIO = :"Data Câmbio",
  VALOR_CAMBIO = :"Valor Câmbio", COMPLEMENTO = :"Complemento"
WHERE ID_ITEM_LANCAMENTO = :OLD_ID_ITEM_LANCAMENTO
/
delete from /*PRG #4827*/ KORVA_FIS.ITEM_LANCAMENTO_CONTABIL where ID_ITEM_LANCAMENTO = :OLD_ID_ITEM_LANCAMENTO
/
SELECT CREDITO, DEBITO, DEBITO - CREDITO DIFERENCA FROM (
SELECT /*+ index (L FIS0569_0026) index (I FIS0567_0025) */
       SUM(DECODE(I.TIPO, 'C', I.VALOR, 0)) CREDITO, SUM(DECODE(I.TIPO, 'D', I.VALOR, 0)) DEBITO
  FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I, KORVA_FIS.LANCAMENTO_CONTABIL L
 WHERE I.ID_LANCAMENTO_CONTABIL = L.ID_LANCAMENTO_CONTABIL
   AND L.DATA BETWEEN :DATA_INICIAL AND :DATA_FINAL
   AND L.CODIGO_EMPRESA = :empresa
   AND NVL(I.ID_FILIAL,0) = DECODE(:id_filial,1,0,0,NVL(I.ID_FILIAL,0), (:id_filial - 1))
)
/
SELECT SUM(DECODE(i.tipo, 'C', i.valor, -i.valor)) Valor
  from korva_fis.item_lancamento_contabil i where i.id_lancamento_contabil = :id_lancamento_contabil
/
SELECT /*PRG #4827*/  * FROM (
SELECT F.ID_FILIAL + 1 ID_FILIAL, F.CODIGO_EMPRESA, F.CODIGO_EMPRESA_FILIAL, F.CODIGO_FILIAL,
       '(' || TO_CHAR(F.CODIGO_FILIAL,'09') || ') ' || E.RAZAO_SOCIAL RAZAO_SOCIAL, 0 ordenar
  FROM KORVA_FIS.FILIAL F, KORVA_FIS.EMPRESA E
 WHERE F.CODIGO_EMPRESA_FILIAL = E.CODIGO_EMPRESA AND F.COLIGADA = 1
   AND (F.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA OR (:CODIGO_EMPRESA = 0 AND F.CODIGO_EMPRESA_FILIAL = F.CODIGO_EMPRESA))
   AND F.CODIGO_EMPRESA_FILIAL IN (SELECT CODIGO_EMPRESA FROM KORVA.EMPRESAS_PERMITIDAS)
UNION
SELECT F.ID_FILIAL + 1, F.CODIGO_EMPRESA, F.CODIGO_EMPRESA_FILIAL, F.CODIGO_FILIAL,
       '(' || TO_CHAR(F.CODIGO_FILIAL,'09') || ') ' || E.RAZAO_SOCIAL, 1
  FROM KORVA_FIS.FILIAL F, KORVA_FIS.EMPRESA E
 WHERE F.CODIGO_EMPRESA_FILIAL = E.CODIGO_EMPRESA AND F.COLIGADA = 0
   AND (F.CODIGO_EMPRESA = :CODIGO_EMPRESA OR :CODIGO_EMPRESA = 0)
   AND F.CODIGO_EMPRESA_FILIAL IN (SELECT CODIGO_EMPRESA FROM KORVA.EMPRESAS_PERMITIDAS)
UNION
SELECT 1, 1, 1, 1, '<Matriz>', 1 FROM DUAL
UNION
SELECT 0, 0, 0, 0, '<Todas>', 1 FROM DUAL
ORDER BY ordenar, RAZAO_SOCIAL
)
/
SELECT /*PRG #4827*/ CODIGO_EMPRESA  "Codigo Empresa", CODIGO_EMPRESA || '-' || RAZAO_SOCIAL EMPRESA, RAZAO_SOCIAL "Razão Social"
  FROM KORVA_FIS.EMPRESA
 WHERE CODIGO_EMPRESA NOT IN (SELECT CODIGO_EMPRESA_FILIAL FROM KORVA_FIS.FILIAL
                               WHERE CODIGO_EMPRESA <> CODIGO_EMPRESA_FILIAL AND COLIGADA = 0)
/
SELECT korva_fis.pkg_filial.empresa_filial(:codigo_empresa, :id_filial) codigo_empresa
FROM dual
/
 select /*6033*/ 1 from korva_fis.filial 
  where codigo_empresa_filial = :codigo_empresa 
    and coligada = 1 
/
SELECT CODIGO_EMPRESA                                        
  FROM (                                                     
        SELECT CODIGO_EMPRESA                                
          FROM KORVA_FIS.FILIAL                              
         WHERE CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA       
           AND COLIGADA = 0                                  
        UNION ALL                                            
        SELECT CODIGO_EMPRESA                                
          FROM KORVA_FIS.EMPRESA                             
         WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA              
       ) WHERE ROWNUM = 1                                    
/
select /*PRG #4827*/ alterar_lancamento_contabil permite_alterar from korva_rh.funcionario 
 where username = user 
/
 begin 
 korva_fis.pkg_lancamento_contabil.v_alteracao_item_lancamento ::= 0; 
 commit;
 end;
/
SELECT /*PRG #4827*/ permite_partida_simples FROM korva_fis.historico 
 WHERE codigo_historico = :codigo_historico 
/
 Select /*PRG #4827*/ possui_centro_custo, origem_analitica, ativa from korva_fis.conta_contabil 
  where conta = :conta 
    and codigo_empresa = :empresa
/
SELECT /*PRG #4827*/ O.CODIGO_OBJETO_CUSTO "Objeto Custo", O.DESCRICAO "Descrição" FROM KORVA_GER.OBJETO_CUSTO O WHERE O.ATIVO = 1 
   AND EXISTS (SELECT 1 FROM korva_fis.conta_contabil_objeto_custo co WHERE co.codigo_objeto_custo = o.codigo_objeto_custo 
                  AND co.codigo_conta_contabil = :codigo_conta_contabil)
   AND O.codigo_objeto_custo = :codigo_objeto_custo
/
 Select codigo_empresa from korva_fis.lancamento_contabil 
  where id_lancamento_contabil = :id_lancamento_contabil  
/
SELECT permite_partida_simples FROM korva_fis.historico 
 WHERE codigo_historico = :codigo_historico 
/
select 'Nenhum' descricao, '.' origem from dual
union all select 'D.A.B. - Diário Banco', 'DAB' from dual
union all select 'D.A.C. - Diário Cliente', 'DAC' from dual
union all select 'D.A.F. - Diário Fornecedor', 'DAF' from dual
union all select 'A.C. - Diário Adiantamento Cliente', 'AC' from dual
union all select 'A.F. - Diário Adiantamento Fornecedor', 'AF' from dual
/
select o.descricao, o.origem from (
select 'Nenhum' descricao, '.' origem from dual
union all select 'D.A.B. - Diário Banco', 'DAB' from dual
union all select 'A.F. - Diário Adiantamento Fornecedor', 'AF' from dual
) o where o.origem = :p_origem
/
SELECT /*PRG# 4826*/ tmp.*, o.descricao FROM (
SELECT e.codigo_empenho, c.possui_centro_custo,
       (SELECT COUNT(*) FROM korva_fis.conta_contabil_objeto_custo co WHERE co.codigo_conta_contabil = c.codigo_conta_contabil) possui_objeto_custo,
       DECODE((SELECT COUNT(*) FROM korva_fis.conta_contabil_objeto_custo co WHERE co.codigo_conta_contabil = c.codigo_conta_contabil), 1,
              (SELECT co.codigo_objeto_custo FROM korva_fis.conta_contabil_objeto_custo co WHERE co.codigo_conta_contabil = c.codigo_conta_contabil), NULL) codigo_objeto_custo,
       c.codigo_conta_contabil, c.conta
  FROM korva_ger.empenho e, korva_fis.conta_contabil c
 WHERE e.codigo_empenho = c.conta AND e.codigo_empenho = :codigo_empenho AND c.codigo_empresa = :codigo_empresa
) tmp, korva_ger.objeto_custo o
WHERE tmp.codigo_objeto_custo = o.codigo_objeto_custo(+)
/
 select /*PRG# 4826*/ codigo_filial from korva_fis.filial 
  where codigo_empresa_filial = :codigo_empresa 
    and coligada              = 1 
/
SELECT /*PRG# 4826*/ F.CODIGO_FILIAL "Filial", E.CODIGO_EMPRESA "Empresa", E.Razao_Social "Razão Social"
  FROM KORVA_FIS.FILIAL F, KORVA_FIS.EMPRESA E
 WHERE F.CODIGO_EMPRESA_FILIAL = E.CODIGO_EMPRESA AND F.CODIGO_EMPRESA = 1 AND F.COLIGADA = 0
/
SELECT /*PRG# 4826*/ EMPRESA.RAZAO_SOCIAL
  FROM KORVA_FIS.FILIAL, KORVA_FIS.EMPRESA
 WHERE FILIAL.CODIGO_EMPRESA_FILIAL = EMPRESA.CODIGO_EMPRESA
   AND FILIAL.CODIGO_FILIAL = :FILIAL
   AND FILIAL.CODIGO_EMPRESA = :EMPRESA
/
SELECT /*PRG# 4826*/ CONTA "Conta", CLASSIFICACAO "Classificação", DESCRICAO "Descrição"
  FROM KORVA_FIS.CONTA_CONTABIL
 WHERE ATIVA = 1
   AND (CODIGO_EMPRESA = 1 OR CODIGO_EMPRESA IN (SELECT CODIGO_EMPRESA FROM KORVA_FIS.FILIAL WHERE CODIGO_EMPRESA_FILIAL = 1))
   AND korva_fis.pkg_conta_contabil.possui_filhos(codigo_conta_contabil) = 0
 ORDER BY CLASSIFICACAO
/
SELECT /*PRG# 4826*/ C.DESCRICAO, C.ORIGEM_ANALITICA, C.ATIVA, C.PERMITE_LANCAMENTO_ME,  E.CODIGO_EMPENHO FROM KORVA_FIS.CONTA_CONTABIL C, KORVA_GER.EMPENHO E
 WHERE C.CONTA = E.CODIGO_EMPENHO(+)
   AND ( (C.CODIGO_EMPRESA = :EMPRESA) 
             OR ( C.CODIGO_EMPRESA IN ( SELECT CODIGO_EMPRESA FROM KORVA_FIS.FILIAL 
                                         WHERE CODIGO_EMPRESA_FILIAL = :EMPRESA )  ) 
                           ) 
   AND C.ATIVA = 1 
   AND C.CONTA = :CONTA
/
SELECT T.* FROM (
SELECT /*PRG# 1707*/ O.CODIGO_OBJETO_CUSTO "Objeto de Custo", O.DESCRICAO "Descrição"
  FROM KORVA_GER.OBJETO_CUSTO O, KORVA_GER.OBJETO_CUSTO_FUNCIONARIO C, KORVA_RH.FUNCIONARIO F
 WHERE C.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO AND F.CODIGO_FUNCIONARIO = C.CODIGO_FUNCIONARIO
   AND O.ATIVO = 1 AND F.USERNAME = 'TESTER'
UNION ALL
SELECT /*PRG# 1707*/ O.CODIGO_OBJETO_CUSTO "Objeto de Custo", O.DESCRICAO "Descrição"
  FROM KORVA_GER.OBJETO_CUSTO O, KORVA_RH.FUNCIONARIO F
 WHERE F.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO AND O.ATIVO = 1 AND F.USERNAME = 'TESTER'
) T
 WHERE EXISTS (SELECT 1 FROM KORVA_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO 
   WHERE CO.CODIGO_OBJETO_CUSTO = T."Objeto de Custo" AND CO.CODIGO_CONTA_CONTABIL = 10 ) 
 ORDER BY T."Objeto de Custo"
/
SELECT /*PRG# 4826*/ ativo from KORVA_ger.objeto_custo 
where codigo_objeto_custo = :codigo_objeto_custo 
/
SELECT /*PRG# 4826*/ korva_fin.valor_indice(moeda_estrangeira1,trunc(sysdate)) cambio 
  FROM korva.config_korva 
/
SELECT /*PRG# 8154*/ T.Codigo_Objeto_Custo "Código", T.descricao "Descrição" FROM KORVA_GER.OBJETO_CUSTO T WHERE T.Ativo = 1
   AND EXISTS (SELECT 1 FROM korva_fis.conta_contabil_objeto_custo co WHERE co.codigo_objeto_custo = t.codigo_objeto_custo
                  AND co.codigo_conta_contabil = 10)
 ORDER BY "Código"
/
SELECT /*PRG# 8154*/ descricao, ativo from KORVA_ger.objeto_custo where codigo_objeto_custo = :codigo_objeto_custo
/
SELECT /*PRG# 8154*/ NUMERO_CONTA "Código", NOME "Descrição" FROM KORVA_FIN.CONTA_CORRENTE ORDER BY NUMERO_CONTA
/
SELECT /*PRG# 8154*/ CODIGO_FORNECEDOR "Código", RAZAO_SOCIAL "Descrição" FROM KORVA_MAT.FORNECEDOR ORDER BY CODIGO_FORNECEDOR
/
SELECT /*PRG# 8154*/ EMPRESA.RAZAO_SOCIAL
  FROM KORVA_FIS.FILIAL, KORVA_FIS.EMPRESA
 WHERE FILIAL.CODIGO_EMPRESA_FILIAL = EMPRESA.CODIGO_EMPRESA
   AND FILIAL.CODIGO_FILIAL = :FILIAL
   AND FILIAL.CODIGO_EMPRESA = :EMPRESA
UNION ALL
SELECT EMPRESA.RAZAO_SOCIAL FROM korva_fis.empresa
 WHERE codigo_empresa = :EMPRESA
   and :FILIAL = 0 
   AND codigo_empresa NOT IN (SELECT codigo_empresa_filial FROM korva_fis.filial)
/
SELECT /*PRG #8154*/ O.CODIGO_OBJETO_CUSTO "Objeto Custo", O.DESCRICAO "Descrição" FROM KORVA_GER.OBJETO_CUSTO O WHERE O.ATIVO = 1
   AND EXISTS (SELECT 1 FROM korva_fis.conta_contabil_objeto_custo co WHERE co.codigo_objeto_custo = o.codigo_objeto_custo
                  AND co.codigo_conta_contabil = :codigo_conta_contabil)
   AND O.codigo_objeto_custo = :codigo_objeto_custo
/
BEGIN
/* gerando item a débito*/
IF (:conta_debito <> 0) THEN
INSERT INTO /*PRG #8154*/ KORVA_FIS.ITEM_LANCAMENTO_CONTABIL
  (ID_ITEM_LANCAMENTO, CODIGO_CONTA_CONTABIL, ID_FILIAL, CODIGO_OBJETO_CUSTO, ID_LANCAMENTO_CONTABIL, TIPO, VALOR,
   ORIGEM_ANALITICA, CODIGO_ANALITICO, COMPLEMENTO)
SELECT KORVA_FIS.SQ_ITEM_LANCAMENTO_CONTABIL.NEXTVAL, C.CODIGO_CONTA_CONTABIL, Fi.id_filial,
       DECODE(:codigo_objeto_custo_debito, 0, NULL, :codigo_objeto_custo_debito), :ID_LANCAMENTO_CONTABIL, 'D', :VALOR,
       DECODE(:origem_analitica_debito, 0, '.', 1, 'DAB', 2, 'DAC', 3, 'DAF', 4, 'AC', 5, 'AF'),
       DECODE(:codigo_analitico_debito, 0, NULL, :codigo_analitico_debito), :complemento_debito
  FROM KORVA_FIS.CONTA_CONTABIL C,
       (SELECT codigo_empresa, id_filial FROM korva_fis.filial
         WHERE codigo_empresa_filial = :codigo_empresa AND codigo_filial = :codigo_filial AND coligada = 1
        UNION ALL
        SELECT codigo_empresa, id_filial FROM korva_fis.filial
         WHERE codigo_empresa = :codigo_empresa AND codigo_filial = :codigo_filial AND coligada = 0
        UNION ALL
        SELECT codigo_empresa, NULL FROM korva_fis.empresa
         WHERE codigo_empresa = :codigo_empresa AND :codigo_filial = 0
           AND codigo_empresa NOT IN (SELECT codigo_empresa_filial FROM korva_fis.filial)) Fi
 WHERE C.CONTA = :conta_debito
   AND C.CODIGO_EMPRESA = Fi.codigo_empresa;
IF SQL%ROWCOUNT = 0 THEN
RAISE_APPLICATION_ERROR(-20101, 'Conta débito inexistente nesta empresa !');
END IF;
END IF;
/* gerando item a crédito*/
IF (:conta_credito <> 0) THEN
INSERT INTO /*PRG #8154*/ KORVA_FIS.ITEM_LANCAMENTO_CONTABIL
  (ID_ITEM_LANCAMENTO, CODIGO_CONTA_CONTABIL, ID_FILIAL, CODIGO_OBJETO_CUSTO, ID_LANCAMENTO_CONTABIL, TIPO, VALOR,
   ORIGEM_ANALITICA, CODIGO_ANALITICO, COMPLEMENTO)
SELECT KORVA_FIS.SQ_ITEM_LANCAMENTO_CONTABIL.NEXTVAL, C.CODIGO_CONTA_CONTABIL, Fi.id_filial,
       DECODE(:codigo_objeto_custo_credito, 0, NULL, :codigo_objeto_custo_credito), :ID_LANCAMENTO_CONTABIL, 'C', :VALOR,
       DECODE(:origem_analitica_credito, 0, '.', 1, 'DAB', 2, 'DAC', 3, 'DAF', 4, 'AC', 5, 'AF'),
       DECODE(:codigo_analitico_credito, 0, NULL, :codigo_analitico_credito), :complemento_credito
  FROM KORVA_FIS.CONTA_CONTABIL C,
       (SELECT codigo_empresa, id_filial FROM korva_fis.filial
         WHERE codigo_empresa_filial = :codigo_empresa AND codigo_filial = :codigo_filial AND coligada = 1
        UNION ALL
        SELECT codigo_empresa, id_filial FROM korva_fis.filial
         WHERE codigo_empresa = :codigo_empresa AND codigo_filial = :codigo_filial AND coligada = 0
        UNION ALL
        SELECT codigo_empresa, NULL FROM korva_fis.empresa
         WHERE codigo_empresa = :codigo_empresa AND :codigo_filial = 0
           AND codigo_empresa NOT IN (SELECT codigo_empresa_filial FROM korva_fis.filial)) Fi
 WHERE C.CONTA = :conta_credito
   AND C.CODIGO_EMPRESA = Fi.codigo_empresa;
IF SQL%ROWCOUNT = 0 THEN
RAISE_APPLICATION_ERROR(-20102, 'Conta crédito inexistente nesta empresa !');
END IF;
END IF;
END;
/
select i.*,
       substr(i.descricao_erro, 1, 250) descricao
  from korva_fis.inconsistencia_contabilizacao i
order by i.data,
         i.especie
