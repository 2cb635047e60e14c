#include "Server.h"

#include "Session.h"
#include "Sql.h"

namespace server {

namespace {

// The ERP's tables. Names follow the driver's rule SCHEMA.TABLE -> SCHEMA__TABLE; declared
// types are the Oracle ones so that the driver types every field (DATE a date-time, NUMBER a
// number) also when a result is empty.
const char* const tables = R"sql(
CREATE TABLE KORVA__CONFIG_KORVA (
  ID_CONFIG NUMBER(1) NOT NULL PRIMARY KEY CHECK (ID_CONFIG = 1),
  PLANO_CONTAS_UNIFICADO NUMBER(1),
  TELA_ITEM_LANCAMENTO_CONTABIL CHAR(1),
  MOEDA_ESTRANGEIRA1 NUMBER(6)
);
CREATE TABLE KORVA__USUARIO (
  USERNAME VARCHAR2(30) NOT NULL PRIMARY KEY,
  NOME VARCHAR2(60)
);
CREATE TABLE KORVA__USUARIO_DIREITO (
  USERNAME VARCHAR2(30) NOT NULL PRIMARY KEY REFERENCES KORVA__USUARIO (USERNAME),
  NO_INSERT NUMBER(1) NOT NULL DEFAULT 0,
  NO_UPDATE NUMBER(1) NOT NULL DEFAULT 0,
  NO_DELETE NUMBER(1) NOT NULL DEFAULT 0
);
CREATE TABLE KORVA__USUARIO_EMPRESA (
  USERNAME VARCHAR2(30) NOT NULL REFERENCES KORVA__USUARIO (USERNAME),
  CODIGO_EMPRESA NUMBER(6) NOT NULL REFERENCES KORVA_FIS__EMPRESA (CODIGO_EMPRESA),
  PRIMARY KEY (USERNAME, CODIGO_EMPRESA)
);
CREATE TABLE KORVA__ERRO_MENSAGEM (
  ID_ERRO_MENSAGEM NUMBER(6) NOT NULL PRIMARY KEY,
  TEXTO_ERRO VARCHAR2(200) NOT NULL,
  MENSAGEM VARCHAR2(2000) NOT NULL
);

CREATE TABLE KORVA_FIS__EMPRESA (
  CODIGO_EMPRESA NUMBER(6) NOT NULL PRIMARY KEY,
  RAZAO_SOCIAL VARCHAR2(60) NOT NULL,
  LOGOTIPO BLOB
);
CREATE TABLE KORVA_FIS__FILIAL (
  ID_FILIAL NUMBER(6) NOT NULL PRIMARY KEY,
  CODIGO_EMPRESA NUMBER(6) NOT NULL REFERENCES KORVA_FIS__EMPRESA (CODIGO_EMPRESA),
  CODIGO_EMPRESA_FILIAL NUMBER(6) NOT NULL REFERENCES KORVA_FIS__EMPRESA (CODIGO_EMPRESA),
  CODIGO_FILIAL NUMBER(4) NOT NULL,
  COLIGADA NUMBER(1) NOT NULL DEFAULT 0 CHECK (COLIGADA IN (0, 1))
);
CREATE INDEX KORVA_FIS__FILIAL_EMPRESA ON KORVA_FIS__FILIAL (CODIGO_EMPRESA, CODIGO_FILIAL);
CREATE INDEX KORVA_FIS__FILIAL_EMPRESA_FILIAL ON KORVA_FIS__FILIAL (CODIGO_EMPRESA_FILIAL);

CREATE TABLE KORVA_FIS__HISTORICO (
  ID_HISTORICO NUMBER(8) NOT NULL,
  CODIGO_HISTORICO NUMBER(8) NOT NULL UNIQUE,
  DESCRICAO VARCHAR2(100) NOT NULL,
  TIPO VARCHAR2(1),
  PERMITE_PARTIDA_SIMPLES NUMBER(1) NOT NULL DEFAULT 1
);
CREATE UNIQUE INDEX FIS0248_0005 ON KORVA_FIS__HISTORICO (ID_HISTORICO);

CREATE TABLE KORVA_FIS__CONTA_CONTABIL (
  CODIGO_CONTA_CONTABIL NUMBER(10) NOT NULL PRIMARY KEY,
  CONTA NUMBER(10) NOT NULL,
  CLASSIFICACAO VARCHAR2(30) NOT NULL,
  DESCRICAO VARCHAR2(100) NOT NULL,
  CODIGO_EMPRESA NUMBER(6) NOT NULL REFERENCES KORVA_FIS__EMPRESA (CODIGO_EMPRESA),
  ATIVA NUMBER(1) NOT NULL DEFAULT 1,
  ORIGEM_ANALITICA VARCHAR2(1) NOT NULL DEFAULT '.',
  POSSUI_CENTRO_CUSTO NUMBER(1) NOT NULL DEFAULT 0,
  PERMITE_LANCAMENTO_ME NUMBER(1) NOT NULL DEFAULT 0,
  UNIQUE (CODIGO_EMPRESA, CONTA)
);
-- Sub-accounts are found by their classification: "1.1" holds "1.1.01", "1.1.02", ...
CREATE INDEX KORVA_FIS__CONTA_CONTABIL_CLASSIFICACAO ON KORVA_FIS__CONTA_CONTABIL (CODIGO_EMPRESA, CLASSIFICACAO);

CREATE TABLE KORVA_FIS__CONTA_CONTABIL_OBJETO_CUSTO (
  CODIGO_CONTA_CONTABIL NUMBER(10) NOT NULL REFERENCES KORVA_FIS__CONTA_CONTABIL (CODIGO_CONTA_CONTABIL),
  CODIGO_OBJETO_CUSTO NUMBER(8) NOT NULL REFERENCES KORVA_GER__OBJETO_CUSTO (CODIGO_OBJETO_CUSTO),
  PRIMARY KEY (CODIGO_CONTA_CONTABIL, CODIGO_OBJETO_CUSTO)
);

CREATE TABLE KORVA_FIS__PERIODO_CONTABIL_FECHADO (
  CODIGO_EMPRESA NUMBER(6) NOT NULL REFERENCES KORVA_FIS__EMPRESA (CODIGO_EMPRESA),
  DATA_INICIAL DATE NOT NULL,
  DATA_FINAL DATE NOT NULL,
  PRIMARY KEY (CODIGO_EMPRESA, DATA_INICIAL)
);

CREATE TABLE KORVA_FIS__LANCAMENTO_CONTABIL (
  ID_LANCAMENTO_CONTABIL NUMBER(12) NOT NULL PRIMARY KEY,
  SEQUENCIAL_DIA NUMBER(8),
  ID_HISTORICO NUMBER(8) NOT NULL REFERENCES KORVA_FIS__HISTORICO (ID_HISTORICO),
  CODIGO_EMPRESA NUMBER(6) NOT NULL REFERENCES KORVA_FIS__EMPRESA (CODIGO_EMPRESA),
  DATA DATE NOT NULL,
  DOCUMENTO VARCHAR2(20),
  COMPLEMENTO VARCHAR2(200),
  VALOR NUMBER(15,2),
  ORIGEM NUMBER(3) NOT NULL DEFAULT 0,
  DATA_CRIACAO DATE,
  USUARIO_CRIACAO VARCHAR2(30),
  USUARIO_ALTERACAO VARCHAR2(30),
  DATA_ALTERACAO DATE
);
CREATE INDEX FIS0569_0026 ON KORVA_FIS__LANCAMENTO_CONTABIL (CODIGO_EMPRESA, DATA);

CREATE TABLE KORVA_FIS__ITEM_LANCAMENTO_CONTABIL (
  ID_ITEM_LANCAMENTO NUMBER(12) NOT NULL PRIMARY KEY,
  ID_LANCAMENTO_CONTABIL NUMBER(12) NOT NULL REFERENCES KORVA_FIS__LANCAMENTO_CONTABIL (ID_LANCAMENTO_CONTABIL),
  TIPO CHAR(1) NOT NULL CHECK (TIPO IN ('D', 'C')),
  CODIGO_CONTA_CONTABIL NUMBER(10) NOT NULL REFERENCES KORVA_FIS__CONTA_CONTABIL (CODIGO_CONTA_CONTABIL),
  ID_FILIAL NUMBER(6) REFERENCES KORVA_FIS__FILIAL (ID_FILIAL),
  CODIGO_OBJETO_CUSTO NUMBER(8) REFERENCES KORVA_GER__OBJETO_CUSTO (CODIGO_OBJETO_CUSTO),
  VALOR NUMBER(15,2) NOT NULL,
  ORIGEM_ANALITICA VARCHAR2(3) NOT NULL DEFAULT '.' CHECK (ORIGEM_ANALITICA IN ('.', 'DAB', 'DAC', 'DAF', 'AC', 'AF')),
  CODIGO_ANALITICO NUMBER(10),
  VALOR_MOEDA_ESTRANGEIRA NUMBER(15,2) DEFAULT 0,
  DATA_CAMBIO DATE,
  VALOR_CAMBIO NUMBER(15,6) DEFAULT 0,
  COMPLEMENTO VARCHAR2(200)
);
CREATE INDEX FIS0567_0025 ON KORVA_FIS__ITEM_LANCAMENTO_CONTABIL (ID_LANCAMENTO_CONTABIL);

CREATE TABLE KORVA_GER__OBJETO_CUSTO (
  CODIGO_OBJETO_CUSTO NUMBER(8) NOT NULL PRIMARY KEY,
  DESCRICAO VARCHAR2(60) NOT NULL,
  ATIVO NUMBER(1) NOT NULL DEFAULT 1
);
CREATE TABLE KORVA_GER__OBJETO_CUSTO_FUNCIONARIO (
  CODIGO_OBJETO_CUSTO NUMBER(8) NOT NULL REFERENCES KORVA_GER__OBJETO_CUSTO (CODIGO_OBJETO_CUSTO),
  CODIGO_FUNCIONARIO NUMBER(8) NOT NULL REFERENCES KORVA_RH__FUNCIONARIO (CODIGO_FUNCIONARIO),
  PRIMARY KEY (CODIGO_OBJETO_CUSTO, CODIGO_FUNCIONARIO)
);
CREATE TABLE KORVA_GER__EMPENHO (
  CODIGO_EMPENHO NUMBER(10) NOT NULL PRIMARY KEY,
  DESCRICAO VARCHAR2(100)
);

CREATE TABLE KORVA_FIN__CONTA_CORRENTE (
  NUMERO_CONTA NUMBER(10) NOT NULL PRIMARY KEY,
  NOME VARCHAR2(60) NOT NULL
);
CREATE TABLE KORVA_FIN__CLIENTE (
  CODIGO_CLIENTE NUMBER(10) NOT NULL PRIMARY KEY,
  RAZAO_SOCIAL VARCHAR2(60) NOT NULL
);
CREATE TABLE KORVA_FIN__INDICE (
  CODIGO_INDICE NUMBER(6) NOT NULL PRIMARY KEY,
  DESCRICAO VARCHAR2(60) NOT NULL
);
CREATE TABLE KORVA_FIN__COTACAO_INDICE (
  CODIGO_INDICE NUMBER(6) NOT NULL REFERENCES KORVA_FIN__INDICE (CODIGO_INDICE),
  DATA DATE NOT NULL,
  VALOR NUMBER(15,6) NOT NULL,
  PRIMARY KEY (CODIGO_INDICE, DATA)
);

CREATE TABLE KORVA_MAT__FORNECEDOR (
  CODIGO_FORNECEDOR NUMBER(10) NOT NULL PRIMARY KEY,
  RAZAO_SOCIAL VARCHAR2(60) NOT NULL
);

CREATE TABLE KORVA_RH__FUNCIONARIO (
  CODIGO_FUNCIONARIO NUMBER(8) NOT NULL PRIMARY KEY,
  NOME VARCHAR2(60) NOT NULL,
  USERNAME VARCHAR2(30) UNIQUE,
  ALTERAR_LANCAMENTO_CONTABIL NUMBER(1) NOT NULL DEFAULT 0,
  CODIGO_OBJETO_CUSTO NUMBER(8) REFERENCES KORVA_GER__OBJETO_CUSTO (CODIGO_OBJETO_CUSTO)
);

-- The companies the session's user may work with.
CREATE VIEW KORVA__EMPRESAS_PERMITIDAS AS
  SELECT U.CODIGO_EMPRESA FROM KORVA__USUARIO_EMPRESA U WHERE U.USERNAME = user();

-- Sequences drawn by the driver's nextval('schema.name').
CREATE TABLE oracle_sequence (
  name TEXT NOT NULL PRIMARY KEY,
  last_value INTEGER NOT NULL DEFAULT 0,
  increment INTEGER NOT NULL DEFAULT 1
);
INSERT INTO oracle_sequence (name, last_value, increment) VALUES
  ('korva_fis.sq_lancamento_contabil', 0, 1),
  ('korva_fis.sq_item_lancamento_contabil', 0, 1);
-- A value once handed out is never handed out again: a sequence only moves forward.
CREATE TRIGGER oracle_sequence_forward BEFORE UPDATE ON oracle_sequence
  WHEN NEW.name IS NOT OLD.name OR NEW.increment IS NOT OLD.increment
    OR (OLD.increment >= 0 AND NEW.last_value < OLD.last_value)
    OR (OLD.increment < 0 AND NEW.last_value > OLD.last_value)
  BEGIN SELECT RAISE(ABORT, 'a sequence only moves forward: its values were handed out already'); END;

-- The server's own records, never reachable by a session's statements.
CREATE TABLE server_setting (
  name TEXT NOT NULL PRIMARY KEY,
  value TEXT
);
INSERT INTO server_setting (name, value) VALUES ('clock_offset_seconds', '0');
CREATE TABLE server_role (
  name TEXT NOT NULL PRIMARY KEY,
  salt TEXT NOT NULL,
  iterations INTEGER NOT NULL,
  hash TEXT NOT NULL
);
)sql";

// A refused posting is signalled by server_ctb_online(entry, company, date, document,
// account), which records the inconsistencies and raises the error; the conditions stay in
// plain SQL so that a valid posting never leaves the engine.
QString closedDay(const QString& company, const QString& date)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM KORVA_FIS__PERIODO_CONTABIL_FECHADO P"
                          " WHERE P.CODIGO_EMPRESA = %1 AND %2 >= substr(P.DATA_INICIAL, 1, 10)"
                          " AND %2 < date(P.DATA_FINAL, '+1 day'))")
        .arg(company, date);
}

QString closedEntry(const QString& entry)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM KORVA_FIS__LANCAMENTO_CONTABIL L, KORVA_FIS__PERIODO_CONTABIL_FECHADO P"
                          " WHERE L.ID_LANCAMENTO_CONTABIL = %1 AND P.CODIGO_EMPRESA = L.CODIGO_EMPRESA"
                          " AND L.DATA >= substr(P.DATA_INICIAL, 1, 10) AND L.DATA < date(P.DATA_FINAL, '+1 day'))")
        .arg(entry);
}

QString parentAccount(const QString& account)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM KORVA_FIS__CONTA_CONTABIL A, KORVA_FIS__CONTA_CONTABIL F"
                          " WHERE A.CODIGO_CONTA_CONTABIL = %1 AND F.CODIGO_EMPRESA = A.CODIGO_EMPRESA"
                          " AND F.CLASSIFICACAO > A.CLASSIFICACAO || '.' AND F.CLASSIFICACAO < A.CLASSIFICACAO || '/')")
        .arg(account);
}

QString entryRefusal(const QString& row)
{
    return QStringLiteral("SELECT server_ctb_online(%1.ID_LANCAMENTO_CONTABIL, %1.CODIGO_EMPRESA, %1.DATA, %1.DOCUMENTO, NULL)")
        .arg(row);
}

QString itemRefusal(const QString& row, bool withAccount)
{
    return QStringLiteral("SELECT server_ctb_online(%1.ID_LANCAMENTO_CONTABIL, NULL, NULL, NULL, %2)")
        .arg(row, withAccount ? row + QStringLiteral(".CODIGO_CONTA_CONTABIL") : QStringLiteral("NULL"));
}

QString triggers()
{
    const QString oldClosed = closedDay(QStringLiteral("OLD.CODIGO_EMPRESA"), QStringLiteral("OLD.DATA"));
    const QString newClosed = closedDay(QStringLiteral("NEW.CODIGO_EMPRESA"), QStringLiteral("NEW.DATA"));
    const QString nextNumber = QStringLiteral(
        "(SELECT COALESCE(MAX(D.SEQUENCIAL_DIA), 0) + 1 FROM KORVA_FIS__LANCAMENTO_CONTABIL D"
        " WHERE D.CODIGO_EMPRESA = NEW.CODIGO_EMPRESA AND D.DATA >= substr(NEW.DATA, 1, 10)"
        " AND D.DATA < date(NEW.DATA, '+1 day') AND D.ID_LANCAMENTO_CONTABIL <> NEW.ID_LANCAMENTO_CONTABIL)");
    const QString itemChanged = QStringLiteral(
        "SELECT package_variable_set('korva_fis.pkg_lancamento_contabil.v_alteracao_item_lancamento', 1)");

    QString s;
    // Entry header: closed periods are immutable; the day's running number and the creating
    // user are the server's; the items go with their entry.
    s += QStringLiteral("CREATE TRIGGER KORVA_FIS__LANCAMENTO_CONTABIL_BI BEFORE INSERT ON KORVA_FIS__LANCAMENTO_CONTABIL"
                        " WHEN %1 BEGIN %2; END;\n").arg(newClosed, entryRefusal(QStringLiteral("NEW")));
    s += QStringLiteral("CREATE TRIGGER KORVA_FIS__LANCAMENTO_CONTABIL_AI AFTER INSERT ON KORVA_FIS__LANCAMENTO_CONTABIL"
                        " BEGIN UPDATE KORVA_FIS__LANCAMENTO_CONTABIL SET USUARIO_CRIACAO = user(),"
                        " SEQUENCIAL_DIA = COALESCE(NEW.SEQUENCIAL_DIA, %1)"
                        " WHERE ID_LANCAMENTO_CONTABIL = NEW.ID_LANCAMENTO_CONTABIL; END;\n").arg(nextNumber);
    s += QStringLiteral("CREATE TRIGGER KORVA_FIS__LANCAMENTO_CONTABIL_BU BEFORE UPDATE ON KORVA_FIS__LANCAMENTO_CONTABIL"
                        " WHEN %1 OR %2 BEGIN %3 WHERE %1; %4 WHERE %2; END;\n")
             .arg(oldClosed, newClosed, entryRefusal(QStringLiteral("OLD")), entryRefusal(QStringLiteral("NEW")));
    s += QStringLiteral("CREATE TRIGGER KORVA_FIS__LANCAMENTO_CONTABIL_AU AFTER UPDATE OF DATA, CODIGO_EMPRESA ON KORVA_FIS__LANCAMENTO_CONTABIL"
                        " WHEN NEW.CODIGO_EMPRESA <> OLD.CODIGO_EMPRESA OR date(NEW.DATA) <> date(OLD.DATA)"
                        " BEGIN UPDATE KORVA_FIS__LANCAMENTO_CONTABIL SET SEQUENCIAL_DIA = %1"
                        " WHERE ID_LANCAMENTO_CONTABIL = NEW.ID_LANCAMENTO_CONTABIL; END;\n")
             .arg(nextNumber);
    s += QStringLiteral("CREATE TRIGGER KORVA_FIS__LANCAMENTO_CONTABIL_BD BEFORE DELETE ON KORVA_FIS__LANCAMENTO_CONTABIL"
                        " WHEN %1 BEGIN %2; END;\n").arg(oldClosed, entryRefusal(QStringLiteral("OLD")));
    s += QStringLiteral("CREATE TRIGGER KORVA_FIS__LANCAMENTO_CONTABIL_AD AFTER DELETE ON KORVA_FIS__LANCAMENTO_CONTABIL"
                        " BEGIN DELETE FROM KORVA_FIS__ITEM_LANCAMENTO_CONTABIL"
                        " WHERE ID_LANCAMENTO_CONTABIL = OLD.ID_LANCAMENTO_CONTABIL; END;\n");

    // Items: no posting into a closed period nor to an account that has sub-accounts.
    const QString newItemEntryClosed = closedEntry(QStringLiteral("NEW.ID_LANCAMENTO_CONTABIL"));
    const QString oldItemEntryClosed = closedEntry(QStringLiteral("OLD.ID_LANCAMENTO_CONTABIL"));
    const QString newParent = parentAccount(QStringLiteral("NEW.CODIGO_CONTA_CONTABIL"));
    s += QStringLiteral("CREATE TRIGGER KORVA_FIS__ITEM_LANCAMENTO_CONTABIL_BI BEFORE INSERT ON KORVA_FIS__ITEM_LANCAMENTO_CONTABIL"
                        " WHEN %1 OR %2 BEGIN %3; END;\n")
             .arg(newItemEntryClosed, newParent, itemRefusal(QStringLiteral("NEW"), true));
    s += QStringLiteral("CREATE TRIGGER KORVA_FIS__ITEM_LANCAMENTO_CONTABIL_BU BEFORE UPDATE ON KORVA_FIS__ITEM_LANCAMENTO_CONTABIL"
                        " WHEN %1 OR %2 OR %3 BEGIN %4 WHERE %1; %5; END;\n")
             .arg(oldItemEntryClosed, newItemEntryClosed, newParent, itemRefusal(QStringLiteral("OLD"), false),
                  itemRefusal(QStringLiteral("NEW"), true));
    s += QStringLiteral("CREATE TRIGGER KORVA_FIS__ITEM_LANCAMENTO_CONTABIL_BD BEFORE DELETE ON KORVA_FIS__ITEM_LANCAMENTO_CONTABIL"
                        " WHEN %1 BEGIN %2; END;\n").arg(oldItemEntryClosed, itemRefusal(QStringLiteral("OLD"), false));
    // A branch code must name one branch for the entry's company: its own branch of that number
    // or the affiliated record the company is booked as. The windows resolve the code in a
    // single-row subquery, which the server refuses when the code names two branches.
    const QString ambiguousBranch = QStringLiteral(
        "NEW.ID_FILIAL IS NOT NULL AND (SELECT COUNT(*) FROM KORVA_FIS__FILIAL B, KORVA_FIS__FILIAL F,"
        " KORVA_FIS__LANCAMENTO_CONTABIL L WHERE B.ID_FILIAL = NEW.ID_FILIAL"
        " AND L.ID_LANCAMENTO_CONTABIL = NEW.ID_LANCAMENTO_CONTABIL AND F.CODIGO_FILIAL = B.CODIGO_FILIAL"
        " AND (F.CODIGO_EMPRESA = L.CODIGO_EMPRESA OR (F.CODIGO_EMPRESA_FILIAL = L.CODIGO_EMPRESA AND F.COLIGADA = 1))) > 1");
    const QString refuseBranch = QStringLiteral(
        "SELECT RAISE(ABORT, 'ORA-01427: single-row subquery returns more than one row"
        " (the branch code names two branches of the entry''s company)')");
    s += QStringLiteral("CREATE TRIGGER KORVA_FIS__ITEM_LANCAMENTO_CONTABIL_BIF BEFORE INSERT ON KORVA_FIS__ITEM_LANCAMENTO_CONTABIL"
                        " WHEN %1 BEGIN %2; END;\n").arg(ambiguousBranch, refuseBranch);
    s += QStringLiteral("CREATE TRIGGER KORVA_FIS__ITEM_LANCAMENTO_CONTABIL_BUF BEFORE UPDATE OF ID_FILIAL ON KORVA_FIS__ITEM_LANCAMENTO_CONTABIL"
                        " WHEN %1 BEGIN %2; END;\n").arg(ambiguousBranch, refuseBranch);
    // Every change of an item raises the package flag that the header's post resets.
    for (const char* event : {"INSERT", "UPDATE", "DELETE"})
        s += QStringLiteral("CREATE TRIGGER KORVA_FIS__ITEM_LANCAMENTO_CONTABIL_A%1 AFTER %2 ON KORVA_FIS__ITEM_LANCAMENTO_CONTABIL"
                            " BEGIN %3; END;\n")
                 .arg(QString(QLatin1Char(event[0])), QString::fromLatin1(event), itemChanged);
    return s;
}

// What the error lookup turns an error's text into; the first row (by key) whose text occurs
// in the error wins. {detalhe} is replaced by the rest of the matching line (after an Oracle error
// number, by the object the error names in parentheses).
const char* const errorMessages = R"sql(
INSERT INTO KORVA__ERRO_MENSAGEM (ID_ERRO_MENSAGEM, TEXTO_ERRO, MENSAGEM) VALUES
 (10, 'CTB_ONLINE', 'A contabilização foi recusada pelo controle contábil: {detalhe}'),
 (20, 'invalid password for role', 'A senha do papel do banco de dados não confere. Verifique a configuração do sistema.'),
 (21, 'ORA-01979', 'A senha do papel do banco de dados não confere. Verifique a configuração do sistema.'),
 (30, 'not authorized', 'Sem permissão de acesso ao banco de dados: o papel do usuário não está habilitado.'),
 (31, 'is prohibited', 'Sem permissão de acesso ao banco de dados: o papel do usuário não está habilitado.'),
 (32, 'ORA-01031', 'Sem permissão de acesso ao banco de dados: privilégios insuficientes.'),
 (40, 'UNIQUE constraint failed', 'Registro já cadastrado: já existe um registro com esta chave ({detalhe}).'),
 (41, 'ORA-00001', 'Registro já cadastrado: já existe um registro com esta chave ({detalhe}).'),
 (50, 'ORA-02292', 'O registro não pode ser excluído porque outros registros fazem referência a ele.'),
 (51, 'ORA-02291', 'O registro faz referência a um registro que não existe.'),
 (52, 'FOREIGN KEY constraint failed', 'Operação não permitida: o registro ainda é referenciado por outros registros ou faz referência a um registro que não existe.'),
 (60, 'NOT NULL constraint failed', 'Campo obrigatório não informado: {detalhe}.'),
 (61, 'ORA-01400', 'Campo obrigatório não informado: {detalhe}.'),
 (62, 'ORA-01407', 'Campo obrigatório não informado: {detalhe}.'),
 (70, 'CHECK constraint failed', 'Valor inválido para o campo: {detalhe}.'),
 (71, 'ORA-02290', 'Valor inválido para o campo.'),
 (80, 'Update failed', 'O registro foi alterado ou excluído por outro usuário. Atualize a consulta e tente novamente.'),
 (90, 'database is locked', 'O banco de dados está ocupado por outro usuário. Tente novamente em instantes.'),
 (91, 'ORA-00054', 'O registro está bloqueado por outro usuário. Tente novamente em instantes.'),
 (100, 'ORA-03113', 'A conexão com o banco de dados foi perdida. Feche o sistema e entre novamente.'),
 (101, 'ORA-03114', 'A conexão com o banco de dados foi perdida. Feche o sistema e entre novamente.'),
 (102, 'not connected', 'A conexão com o banco de dados foi perdida. Feche o sistema e entre novamente.'),
 (103, 'connection lost', 'A conexão com o banco de dados foi perdida. Feche o sistema e entre novamente.'),
 (104, 'disk I/O error', 'A conexão com o banco de dados foi perdida. Feche o sistema e entre novamente.'),
 (105, 'unable to open database file', 'A conexão com o banco de dados foi perdida. Feche o sistema e entre novamente.'),
 (110, 'não existe!', '{linha}');
)sql";

} // namespace

void createSchema(sqlite3* db)
{
    InternalScope internal(db);
    sql::Transaction transaction(db);
    // Tables name each other in their keys before all exist; the check is at use, not here.
    sql::exec(db, QString::fromUtf8(tables));
    sql::exec(db, triggers());
    sql::exec(db, QString::fromUtf8(errorMessages));
    transaction.commit();
}

} // namespace server
