/*
 * Supplies the master data that the demo's journal entries refer to: companies, accounts, cost
 * objects, users with their rights, and exchange rates, plus the record of the database role.
 * loadRegisters runs the script and then stores the role, leaving the transaction to its caller.
 * requireSession is the guard that loadDemo calls before either step.
 */
#include "DemoRegisters.h"

#include "Session.h"
#include "SharedSql.h"
#include "Sql.h"

#include "data/DatabaseError.h"

namespace server {

namespace shared {

// Rows come before the rows that name them: companies before branches and accounts, cost objects
// and users before employees, the currency before its quotations and before the configuration that
// selects it. Keep that order when adding data, since a foreign key checked per statement must
// find its parent row already there. CONTA is CLASSIFICACAO without the dots, so '1.1.01' gives
// 1101, and the same number may exist in several companies: 1101 is account 103 in company 1 and
// 202 in company 2. Items therefore refer to CODIGO_CONTA_CONTABIL.
const char* registers()
{
    // Several rows exist for one case each. Account 108 is inactive, 107 alone has
    // PERMITE_LANCAMENTO_ME set, and 206 has a number that company 1 lacks. The accounts with
    // POSSUI_CENTRO_CUSTO 1 (115, 118, 204) are the ones with linked cost objects; 116 has 2 and
    // no links. Cost object 40 is inactive yet still linked to account 118 and to employee 1.
    // Branch 3 is the one with COLIGADA 1 and points to company 3. Index 2 has no quotation for 2
    // and 3 March, and index 1 has none at all.
    return R"sql(
INSERT INTO KORVA_FIS__EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, LOGOTIPO) VALUES
  (1, 'Alfa Distribuidora Ltda', X'89504e470d0a1a0a0000000d49484452000000180000000c0802000000f752ea220000001c4944415478da63e052c92288ae2c10278818460d1a3568d4207c080028c733c00209a9d50000000049454e44ae426082'),
  (2, 'Beta Indústria S.A.', NULL),
  (3, 'Gama Serviços Ltda', NULL),
  (11, 'Alfa Distribuidora - Filial Campinas', NULL),
  (12, 'Alfa Distribuidora - Filial Santos', NULL);

INSERT INTO KORVA_FIS__FILIAL (ID_FILIAL, CODIGO_EMPRESA, CODIGO_EMPRESA_FILIAL, CODIGO_FILIAL, COLIGADA) VALUES
  (1, 1, 11, 1, 0),
  (2, 1, 12, 2, 0),
  (3, 1, 3, 5, 1);

INSERT INTO KORVA_FIS__HISTORICO (ID_HISTORICO, CODIGO_HISTORICO, DESCRICAO, TIPO, PERMITE_PARTIDA_SIMPLES) VALUES
  (1, 100, 'Pagamento a fornecedor', 'D', 0),
  (2, 200, 'Recebimento de cliente', 'C', 0),
  (3, 300, 'Ajuste de saldo', 'A', 1),
  (4, 400, 'Transferência entre contas', 'T', 0),
  (5, 500, 'Provisão de despesas', 'D', 1);

INSERT INTO KORVA_GER__OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO, ATIVO) VALUES
  (10, 'Administração', 1),
  (20, 'Comercial', 1),
  (30, 'Produção', 1),
  (40, 'Projeto Encerrado', 0),
  (50, 'Logística', 1);

INSERT INTO KORVA_FIS__CONTA_CONTABIL
  (CODIGO_CONTA_CONTABIL, CONTA, CLASSIFICACAO, DESCRICAO, CODIGO_EMPRESA, ATIVA, ORIGEM_ANALITICA,
   POSSUI_CENTRO_CUSTO, PERMITE_LANCAMENTO_ME) VALUES
  (101, 1, '1', 'ATIVO', 1, 1, '.', 0, 0),
  (102, 11, '1.1', 'ATIVO CIRCULANTE', 1, 1, '.', 0, 0),
  (103, 1101, '1.1.01', 'Caixa', 1, 1, '.', 0, 0),
  (104, 1102, '1.1.02', 'Banco Conta Movimento', 1, 1, 'B', 0, 0),
  (105, 1103, '1.1.03', 'Clientes', 1, 1, 'C', 0, 0),
  (106, 1104, '1.1.04', 'Adiantamento a Fornecedores', 1, 1, 'R', 0, 0),
  (107, 1105, '1.1.05', 'Aplicações em Moeda Estrangeira', 1, 1, '.', 0, 1),
  (108, 1106, '1.1.06', 'Caixa Antigo (inativa)', 1, 0, '.', 0, 0),
  (109, 2, '2', 'PASSIVO', 1, 1, '.', 0, 0),
  (110, 21, '2.1', 'PASSIVO CIRCULANTE', 1, 1, '.', 0, 0),
  (111, 2101, '2.1.01', 'Fornecedores', 1, 1, 'F', 0, 0),
  (112, 2102, '2.1.02', 'Adiantamento de Clientes', 1, 1, 'L', 0, 0),
  (113, 3, '3', 'DESPESAS', 1, 1, '.', 0, 0),
  (114, 31, '3.1', 'DESPESAS OPERACIONAIS', 1, 1, '.', 0, 0),
  (115, 3101, '3.1.01', 'Despesas Administrativas', 1, 1, '.', 1, 0),
  (116, 3102, '3.1.02', 'Despesas Comerciais', 1, 1, '.', 2, 0),
  (117, 3103, '3.1.03', 'Despesas Financeiras', 1, 1, '.', 0, 0),
  (118, 3104, '3.1.04', 'Despesas com Viagens', 1, 1, '.', 1, 0),
  (119, 4, '4', 'RECEITAS', 1, 1, '.', 0, 0),
  (120, 4101, '4.1.01', 'Receita de Vendas', 1, 1, '.', 0, 0),
  (201, 1, '1', 'ATIVO', 2, 1, '.', 0, 0),
  (202, 1101, '1.1.01', 'Caixa', 2, 1, '.', 0, 0),
  (203, 1102, '1.1.02', 'Bancos', 2, 1, 'B', 0, 0),
  (204, 3101, '3.1.01', 'Despesas Gerais', 2, 1, '.', 1, 0),
  (205, 4101, '4.1.01', 'Receitas', 2, 1, '.', 0, 0),
  (206, 9901, '9.9.01', 'Conta exclusiva da Beta', 2, 1, '.', 0, 0);

INSERT INTO KORVA_GER__EMPENHO (CODIGO_EMPENHO, DESCRICAO) VALUES
  (1101, 'Caixa'), (1102, 'Bancos'), (2101, 'Fornecedores'), (3101, 'Despesas Administrativas'),
  (3102, 'Despesas Comerciais'), (3103, 'Despesas Financeiras'), (3104, 'Despesas com Viagens'),
  (4101, 'Receitas');

INSERT INTO KORVA_FIS__CONTA_CONTABIL_OBJETO_CUSTO (CODIGO_CONTA_CONTABIL, CODIGO_OBJETO_CUSTO) VALUES
  (115, 10),
  (118, 10), (118, 20), (118, 40),
  (204, 20);

INSERT INTO KORVA__USUARIO (USERNAME, NOME) VALUES
  ('KORVA', 'Administrador do ERP'),
  ('ANA', 'Ana Souza'),
  ('BRUNO', 'Bruno Lima'),
  ('CARLA', 'Carla Dias');
INSERT INTO KORVA__USUARIO_DIREITO (USERNAME, NO_INSERT, NO_UPDATE, NO_DELETE) VALUES
  ('KORVA', 0, 0, 0), ('ANA', 0, 0, 0), ('BRUNO', 0, 0, 0), ('CARLA', 1, 1, 1);
INSERT INTO KORVA__USUARIO_EMPRESA (USERNAME, CODIGO_EMPRESA) VALUES
  ('KORVA', 1), ('KORVA', 2), ('KORVA', 3), ('KORVA', 11), ('KORVA', 12),
  ('ANA', 1), ('ANA', 2), ('ANA', 3), ('ANA', 11), ('ANA', 12),
  ('BRUNO', 1), ('BRUNO', 3), ('BRUNO', 11),
  ('CARLA', 1);

INSERT INTO KORVA_RH__FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, ALTERAR_LANCAMENTO_CONTABIL, CODIGO_OBJETO_CUSTO) VALUES
  (1, 'Ana Souza', 'ANA', 1, 10),
  (2, 'Bruno Lima', 'BRUNO', 0, 30),
  (3, 'Carla Dias', 'CARLA', 0, 20);
INSERT INTO KORVA_GER__OBJETO_CUSTO_FUNCIONARIO (CODIGO_OBJETO_CUSTO, CODIGO_FUNCIONARIO) VALUES
  (20, 1), (40, 1), (50, 2);

INSERT INTO KORVA_FIN__CONTA_CORRENTE (NUMERO_CONTA, NOME) VALUES
  (1001, 'Banco Alvorada - Ag 0001 CC 12345-6'),
  (1002, 'Banco Horizonte - Ag 0420 CC 98765-4');
INSERT INTO KORVA_FIN__CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL) VALUES
  (501, 'Mercado Central Ltda'),
  (502, 'Padaria Pão Quente ME'),
  (503, 'Restaurante Sabor & Arte Ltda');
INSERT INTO KORVA_MAT__FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL) VALUES
  (701, 'Cerealista Vale Verde Ltda'),
  (702, 'Transportadora Rápida S.A.'),
  (703, 'Embalagens Forte Ltda');

INSERT INTO KORVA_FIN__INDICE (CODIGO_INDICE, DESCRICAO) VALUES (1, 'Real'), (2, 'Dólar americano');
INSERT INTO KORVA_FIN__COTACAO_INDICE (CODIGO_INDICE, DATA, VALOR) VALUES
  (2, '2024-03-01 00:00:00', 4.9712),
  (2, '2024-03-04 00:00:00', 4.965),
  (2, '2024-03-05 00:00:00', 4.9598),
  (2, '2024-03-06 00:00:00', 4.9487),
  (2, '2024-03-07 00:00:00', 4.932),
  (2, '2024-03-08 00:00:00', 4.9401);

INSERT INTO KORVA__CONFIG_KORVA (ID_CONFIG, PLANO_CONTAS_UNIFICADO, TELA_ITEM_LANCAMENTO_CONTABIL, MOEDA_ESTRANGEIRA1) VALUES
  (1, 1, 'S', 2);

)sql";
}

// The demo's role password is documented in server/README.md; only its salted hash is kept.
const RoleRecordText demoRole{"KORVA_USER", "8ae8cf2e12b11a6c6ce9f29bd23f78b3", 20000,
                              "199301132feca40a7fdf35fed1f4684352efb4dc4d2805499965a886efb1c257"};

} // namespace shared

// Opens neither a transaction nor an InternalScope, so the caller must hold both, as loadDemo
// does; otherwise a failure halfway could leave part of the registers behind.
void loadRegisters(sqlite3* db)
{
    // The script holds accented names, so it must be decoded as UTF-8; the role's fields below are
    // plain ASCII, for which Latin-1 gives the same text.
    sql::exec(db, QString::fromUtf8(shared::registers()));
    const shared::RoleRecordText& role = shared::demoRole;
    // Salt, iteration count and hash belong together: a password check has to repeat the same
    // derivation, so changing one of them without recomputing the hash would shut out the right
    // password.
    storeRoleRecord(db, QString::fromLatin1(role.name), QString::fromLatin1(role.salt), role.iterations,
                    QString::fromLatin1(role.hash));
}

void requireSession(sqlite3* db)
{
    // Session::of gives null for a connection that has no session. takeRefusal treats that as
    // nothing to report, but a load cannot go on without one, so here it becomes an exception.
    if (!Session::of(db))
        throw data::DatabaseError(QStringLiteral("The server's functions are not installed on this connection"));
}

} // namespace server
