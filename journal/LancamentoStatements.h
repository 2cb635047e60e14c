#pragma once

#include <QStringList>

// The statements behind the journal browser's datasets and checks, in the database's dialect,
// each as the list of lines its query holds. Field names are the column titles (accents and
// blanks included); the program tag and the optimizer hints are part of the texts.
//
// Branch selector values (the branch list returns ID_FILIAL shifted by one): 0 every branch,
// 1 items without a branch (head office), n >= 2 the branch whose ID_FILIAL is n - 1.
namespace lancamento::sql {

// ---- datasets of the browser
QStringList entries();          // MainTable: EMPRESA, DATA_INICIAL, DATA_FINAL, ID_FILIAL, FILTRO
QStringList insertEntry();      // UPD_MainTable
QStringList modifyEntry();
QStringList deleteEntry();
QStringList items();            // Q_Lancamento: ID_LANCAMENTO_CONTABIL from the focused entry
QStringList insertItem();       // UpdateSQL1
QStringList modifyItem();
QStringList deleteItem();
QStringList periodTotals();     // Q_Diferenca: DATA_INICIAL, DATA_FINAL, empresa, id_filial
QStringList entryDifference();  // Q_VerificaDiferenca: id_lancamento_contabil
QStringList branches();         // Q_Filial: CODIGO_EMPRESA (0 any)
QStringList companies();        // Q_Empresa
QStringList defaultBranch();    // Q_FilialDefault: codigo_empresa, id_filial

// ---- one-off statements of the browser's handlers
QStringList owningCompany();          // CODIGO_EMPRESA: the owner of an ordinary branch's record, else itself
QStringList alterRight();             // the session user's right to alter entries of other origins
QStringList affiliatedCompany();      // codigo_empresa: a row when the company is an affiliated one
QStringList resetItemChangeFlag();    // the server block that clears the item-change package variable
QStringList historyRule();            // codigo_historico: permite_partida_simples
QStringList accountFacts();           // conta, empresa: possui_centro_custo, origem_analitica, ativa
QStringList permittedCostObject();    // codigo_conta_contabil, codigo_objeto_custo
QStringList entryCompany();           // id_lancamento_contabil: codigo_empresa of the saved entry
QStringList entryToCopy();            // ID_LANCAMENTO_CONTABIL: the saved header, as the entry insert binds it

} // namespace lancamento::sql
